#pragma once
// Camera: what a scene object looks through. Headless, so it only carries
// the settings scripts and the shell read (draw order, projection size,
// which layers it sees); nothing is rendered. Main thread only.
#include <cstdint>

#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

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

    // World to camera space (camera space looks down -z): the transform's
    // world-to-local matrix with z flipped, until a matrix is set; the set
    // one stays (the transform no longer counts) until the reset.
    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& matrix) { customWorldToCamera_ = matrix; }
    void ResetWorldToCameraMatrix() { customWorldToCamera_.reset(); }
    bool hasCustomWorldToCameraMatrix() const { return customWorldToCamera_.has_value(); }

    static void DescribeType(ComponentTypeBuilder<Camera>& type);

private:
    std::optional<Matrix4x4> customWorldToCamera_;
};

}  // namespace engine
