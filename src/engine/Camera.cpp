#include "engine/Camera.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {

void Camera::DescribeType(ComponentTypeBuilder<Camera>& type) {
    type.Field("depth", &Camera::depth)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("cullingMask", &Camera::cullingMask);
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
