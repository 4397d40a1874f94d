/*
 * Registers the light's fields by name and keeps the ambient colour in one process-wide variable
 * that RenderSettings reads and writes.
 */
#include "engine/render/Light.h"

namespace engine {
namespace {

constexpr Color kDefaultAmbient{0.212f, 0.227f, 0.259f, 1};

// Returns a reference so that the setter and the reset assign to the same variable the getter
// reads.
Color& Ambient() {
    static Color ambient = kDefaultAmbient;
    return ambient;
}

}  // namespace

void Light::DescribeType(ComponentTypeBuilder<Light>& type) {
    type.Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range);
}

Color RenderSettings::ambientLight() { return Ambient(); }
void RenderSettings::SetAmbientLight(Color color) { Ambient() = color; }

namespace detail {
void ResetRenderSettings() { Ambient() = kDefaultAmbient; }
}  // namespace detail

}  // namespace engine
