#pragma once
// Light: a light source on a scene object, and the scene's ambient light.
// Nothing is lit; the settings read back as set, and the direction a light
// shines along is its object's forward axis. Shaders that light by their
// own rules read these (and the globals of Shader.h) instead. Main thread
// only.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class LightType : int { Spot = 0, Directional = 1, Point = 2, Area = 3 };

class Light : public Behaviour {
    ENGINE_COMPONENT(Light, Behaviour)
public:
    Light() = default;

    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1;
    // How far a point or spot light reaches, in world units.
    float range = 10;

    static void DescribeType(ComponentTypeBuilder<Light>& type);
};

// Scene-wide lighting settings; back to their defaults on engine reset.
class RenderSettings {
public:
    // Lights every object from all sides; a dim grey-blue by default.
    static Color ambientLight();
    static void SetAmbientLight(Color color);
};

namespace detail {
void ResetRenderSettings();
}  // namespace detail

}  // namespace engine
