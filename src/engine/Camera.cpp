#include "engine/Camera.h"

#include <cmath>
#include <numbers>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Half the view's width and height at distance 1 (perspective) or at any
// distance (orthographic).
Vector2 HalfExtent(const Camera& camera) {
    const float halfHeight = camera.orthographic
                                 ? camera.orthographicSize
                                 : std::tan(camera.fieldOfView * std::numbers::pi_v<float> / 360.0f);
    return {halfHeight * camera.aspect(), halfHeight};
}

}  // namespace

float Camera::aspect() const {
    return Screen::height() > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    // Camera space looks down -z; depth in front of the camera is -z.
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    view.z = -view.z;
    const Vector2 half = HalfExtent(*this);
    const float depthScale = orthographic || view.z == 0 ? 1.0f : view.z;
    const float nx = view.x / (half.x * depthScale), ny = view.y / (half.y * depthScale);
    return {(nx * 0.5f + 0.5f) * static_cast<float>(Screen::width()),
            (ny * 0.5f + 0.5f) * static_cast<float>(Screen::height()), view.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector2 half = HalfExtent(*this);
    const float nx = (Screen::width() > 0 ? screen.x / static_cast<float>(Screen::width()) : 0.5f) * 2.0f - 1.0f;
    const float ny = (Screen::height() > 0 ? screen.y / static_cast<float>(Screen::height()) : 0.5f) * 2.0f - 1.0f;
    const float depthScale = orthographic ? 1.0f : screen.z;
    const Vector3 view(nx * half.x * depthScale, ny * half.y * depthScale, -screen.z);
    return worldToCameraMatrix().inverse().MultiplyPoint3x4(view);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    const Vector3 direction = orthographic ? worldToCameraMatrix().inverse().MultiplyVector({0, 0, -1})
                                           : nearPoint - ScreenToWorldPoint({screen.x, screen.y, 0});
    return {nearPoint, direction.normalized()};
}

void Camera::DescribeType(ComponentTypeBuilder<Camera>& type) {
    type.Field("depth", &Camera::depth)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane);
}

Ref<Camera> Camera::main() {
    auto object = GameObject::FindWithTag("MainCamera");
    return object ? object->GetComponent<Camera>() : Ref<Camera>();
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (customWorldToCamera_) return *customWorldToCamera_;
    return Matrix4x4::TRS(Vector3::zero(), Quaternion::identity(), {1, 1, -1}) * owner().transformRef().worldToLocalMatrix();
}

}  // namespace engine
