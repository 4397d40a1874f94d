#pragma once
// Camera: what a scene object looks through. Headless, so it only carries
// the settings scripts and the shell read (draw order, projection size,
// which layers it sees); nothing is rendered. Main thread only.
#include <cstdint>

#include "engine/Component.h"

namespace engine {

class Camera : public Behaviour {
    ENGINE_COMPONENT(Camera, Behaviour)
public:
    Camera() = default;

    // Cameras draw in ascending depth; the higher one ends on top.
    float depth = 0;
    bool orthographic = false;
    // Half the view's height in world units when orthographic.
    float orthographicSize = 5;
    // Bit per layer the camera sees; all layers by default.
    std::int32_t cullingMask = -1;

    // The camera of the first active object tagged "MainCamera"; empty when none.
    static Ref<Camera> main();

    static void DescribeType(ComponentTypeBuilder<Camera>& type);
};

}  // namespace engine
