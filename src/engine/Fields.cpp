/*
 * Builds the error texts of field reading and reads the fixed-size number arrays behind the
 * vector, quaternion and color codecs.
 */
#include "engine/Fields.h"

namespace engine::detail {

void ThrowFieldType(const char* expected, const nlohmann::json& value) {
    // Appended piecewise: g++ 12 at -O3 warns falsely on "literal" + string.
    std::string got = value.type_name();
    // Only primitives show their value, as in "expected a boolean, got number 5"; arrays and
    // objects show just their type.
    if (value.is_primitive()) got.append(" ").append(value.dump());
    if (got.size() > 80) {
        got.resize(77);
        got.append("...");
    }
    std::string text = "expected ";
    text.append(expected).append(", got ").append(got);
    throw FieldError(text);
}

std::string PrefixFieldError(const std::string& where, const std::exception& e) {
    // Nested locations read as one path: "slots[0].name: expected ...".
    std::string inner = e.what();
    bool nested = !inner.empty() && (inner.front() == '[' || inner.front() == '.');
    return where + (nested ? "" : ": ") + inner;
}

// out needs room for maxCount floats. Slots past the array's length keep their old value, which
// Color uses for its default alpha.
void ReadNumbers(const nlohmann::json& value, float* out, std::size_t minCount, std::size_t maxCount,
                 const char* expected) {
    if (!value.is_array() || value.size() < minCount || value.size() > maxCount) ThrowFieldType(expected, value);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) ThrowFieldType(expected, value);
        out[i] = value[i].get<float>();
    }
}

}  // namespace engine::detail
