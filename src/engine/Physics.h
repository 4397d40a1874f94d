#pragma once
// Physics queries: ray casts against box colliders. The headless engine
// simulates no bodies; colliders only answer rays, which is what the shell
// asks of them (what lies under a touch). Main thread only.
#include <limits>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Transform;

// A box around the object's origin, in its local space (rotation and scale
// of the transform apply).
class BoxCollider : public Behaviour {
    ENGINE_COMPONENT(BoxCollider, Behaviour)
public:
    BoxCollider() = default;
    Vector3 center;
    Vector3 size{1, 1, 1};
    static void DescribeType(ComponentTypeBuilder<BoxCollider>& type);
};

struct RaycastHit {
    Ref<BoxCollider> collider;
    Ref<Transform> transform;
    Vector3 point;
    float distance = 0;
};

class Physics {
public:
    // The nearest enabled collider of an active object on a layer of
    // layerMask whose box the ray enters within maxDistance. A ray starting
    // inside a box does not hit that box.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = -1);
};

}  // namespace engine
