#include "engine/Camera.h"

#include "engine/GameObject.h"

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

}  // namespace engine
