/*
 * Checks triangle indices as a mesh is filled, and converts, blends and reads 32-bit colours.
 * Float channels are limited to their range before rounding, so the narrowing to a byte cannot
 * wrap.
 */
#include "engine/ui/VertexHelper.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

void VertexHelper::Clear() {
    vertices_.clear();
    indices_.clear();
}

void VertexHelper::AddTriangle(int index0, int index1, int index2) {
    // All three indices are tested before the insert, so a refusal of the last one leaves no
    // partial triple.
    for (int index : {index0, index1, index2})
        if (index < 0 || index >= currentVertCount())
            throw std::invalid_argument("VertexHelper: triangle index " + std::to_string(index) +
                                        " is out of bounds for " + std::to_string(currentVertCount()) + " vertices");
    indices_.insert(indices_.end(), {index0, index1, index2});
}

namespace {
std::uint8_t Channel(float value) {
    if (!(value > 0)) return 0;  // NaN too
    // 0.5 gives 127.5, which lround takes to 128.
    return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255.0f));
}
}  // namespace

void FieldCodec<Color32>::Read(const nlohmann::json& j, Color32& out, FieldReader&) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) detail::ThrowFieldType("an array of 3 or 4 integers 0..255", j);
    std::uint8_t channels[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Compared as long long, before the narrowing below could turn 256 into 0.
        if (!j[i].is_number_integer() || j[i].get<long long>() < 0 || j[i].get<long long>() > 255)
            detail::ThrowFieldType("an array of 3 or 4 integers 0..255", j);
        channels[i] = static_cast<std::uint8_t>(j[i].get<int>());
    }
    // Assigned last, so out is not left with some channels changed when an element is refused.
    out = {channels[0], channels[1], channels[2], channels[3]};
}

Color32 ToColor32(Color color) { return {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)}; }

Color ToColor(Color32 color) { return {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f}; }

Color32 LerpColor32(Color32 a, Color32 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const auto mix = [t](std::uint8_t from, std::uint8_t to) {
        // The difference is taken in int, so it can be negative: 200 to 100 at t = 0.25 gives 175.
        return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

}  // namespace engine
