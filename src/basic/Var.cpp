/*
 * Holds the conversions behind the typed variables: text forms of objects, number and bool
 * parsing, and the byte array and object setters. The templates in the header call the detail
 * helpers, so a change here reaches several kinds at once. Failed parses give 0 or false; a
 * wrongly typed object given to a byte variable throws.
 */
#include "basic/Var.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "basic/CompositeFormat.h"
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace tideshell::BasicLib {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Exists only to give plain objects a type of their own for OtherObject::As.
struct PlainObject {};

}  // namespace

// Each call allocates anew; since OtherObject compares pointers, two plain objects are unequal.
OtherObject OtherObject::NewPlain() { return Of<PlainObject>(std::make_shared<const PlainObject>(), "Object"); }

std::string EngineObjectText(const EngineObject& object) {
    engine::Object* live = object.Get();
    if (!live) return "null";
    if (auto* gameObject = dynamic_cast<engine::GameObject*>(live)) return gameObject->name() + " (GameObject)";
    const std::string type = engine::DemangleTypeName(typeid(*live).name());
    // Drops the namespace: "engine::Camera" becomes "Camera", and a name without a colon stays
    // whole.
    const std::string shortType = type.substr(type.rfind(':') == std::string::npos ? 0 : type.rfind(':') + 1);
    if (auto* component = dynamic_cast<engine::Component*>(live)) {
        return component->owner().name() + " (" + shortType + ")";
    }
    return shortType;
}

// A boxed bool reads "True" or "False" here, while SetBool on a text variable stores lower case.
// The bool branch must stay ahead of the last one, where std::to_string would turn true into "1".
std::string ObjectText(const VarObject& object) {
    return std::visit(
        [](const auto& value) -> std::string {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::monostate>) return "";
            else if constexpr (std::is_same_v<V, bool>) return value ? "True" : "False";
            else if constexpr (std::is_same_v<V, std::string>) return value;
            else if constexpr (std::is_same_v<V, ByteArray>) return value ? "Byte[]" : "";
            else if constexpr (std::is_same_v<V, EngineObject>) return EngineObjectText(value);
            else if constexpr (std::is_same_v<V, OtherObject>) return value.text;
            else if constexpr (std::is_floating_point_v<V>) return detail::NumberText(value);
            else return std::to_string(value);
        },
        object);
}

namespace detail {

// The limits are checked first because casting a double outside the target range is undefined.
// -2^63 itself fits, hence the strict comparison. Callers narrow afterwards: 300.7 becomes 300,
// and 44 in a byte.
std::int64_t TruncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exact as a double; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// std::from_chars takes neither leading white space nor '+', so both are removed first. The end
// check refuses trailing characters: "12abc" gives 0, as does "300" for a byte.
template <class T>
T ParseInteger(const std::string& text) {
    std::string_view digits = Trimmed(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    T value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}
// The template body is visible only here, so each further width needs its own instantiation to
// link.
template std::uint8_t ParseInteger<std::uint8_t>(const std::string&);
template std::int16_t ParseInteger<std::int16_t>(const std::string&);
template std::int32_t ParseInteger<std::int32_t>(const std::string&);
template std::int64_t ParseInteger<std::int64_t>(const std::string&);

double ParseFloating(const std::string& text) {
    std::string_view digits = Trimmed(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Out of range parses as infinity, as the platform's parse does.
    if (error == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
        // std::from_chars leaves value untouched on this error, so the sign comes from the text:
        // "-1e999" gives minus infinity.
        return digits.front() == '-' ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    }
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

// Anything but "true" is false, "1" included.
bool ParseBool(const std::string& text) {
    std::string lower(Trimmed(text));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "true";
}

std::string NumberText(double value) { return CompositeFormat::ToText(value); }
// A separate overload keeps the float from being widened: 0.1f as a double would read
// 0.10000000149011612.
std::string NumberText(float value) { return CompositeFormat::ToText(value); }

}  // namespace detail

void BytesVar::SetString(const std::string& v) {
    // Allocates a new array instead of refilling the old one, which a caller may still share.
    if (!v.empty()) mValue = std::make_shared<std::vector<std::uint8_t>>(v.begin(), v.end());
}

void BytesVar::SetBytes(const ByteArray& v, bool bdump, int, int) {
    if (!v) return;
    mValue = bdump ? std::make_shared<std::vector<std::uint8_t>>(*v) : v;
}

// The array is shared with the box, not copied. When the cast fails, the held array stays as it
// was.
void BytesVar::SetObject(const VarObject& v) {
    if (v.index() == 0) return;
    const ByteArray* bytes = std::get_if<ByteArray>(&v);
    if (!bytes) throw InvalidCastError("Specified cast is not valid: the object is no byte array");
    mValue = *bytes;
}

std::string BytesVar::GetString() const { return mValue ? std::string(mValue->begin(), mValue->end()) : std::string(); }

VarObject BytesVar::GetObject() const {
    // Returns the empty variant, not a null array inside it, because other kinds test index() to
    // see whether there is an object.
    if (!mValue) return {};
    return mValue;
}

// A null array empties the box, so its index reads 0. The dump flag is ignored: the array is
// shared either way.
void ObjectVar::SetBytes(const ByteArray& v, bool, int, int) {
    if (v) mValue = v;
    else mValue = std::monostate{};
}

void ObjectVar::SetUObject(const EngineObject& v) {
    // A reference to a destroyed object is kept, so the box does not count as empty.
    if (v.IsNull() && !v.IsDestroyed()) mValue = std::monostate{};
    else mValue = v;
}

}  // namespace tideshell::BasicLib
