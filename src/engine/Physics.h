#pragma once
// Physics over the colliders (Collider.h): ray casts, and contacts with
// their hooks. The headless engine simulates no bodies; colliders answer
// rays and report the contacts their shapes make.
//
// Once per fixed step, right after FixedUpdate (FrameLoop.h), the physics
// step finds the pairs of enabled colliders in contact (overlapping, or
// injected by a test) and raises, on the enabled behaviours of both objects:
// Enter for a pair new in this step, Stay for a pair still in contact, Exit
// for a pair no longer in contact while both colliders still exist. A pair
// with a trigger raises the trigger hooks, else the collision hooks. Hooks
// may destroy objects and add or remove colliders; such changes take effect
// in the next step.
//
// Main thread only.
#include <limits>

#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Math.h"

namespace engine {

class Transform;

struct RaycastHit {
    Ref<Collider> collider;
    Ref<Transform> transform;
    Vector3 point;
    // The surface's outward direction where the ray entered.
    Vector3 normal;
    float distance = 0;
};

class Physics {
public:
    // The nearest enabled 3D collider (triggers included) of an active
    // object on a layer of layerMask whose shape the ray enters within
    // maxDistance. Boxes turn and scale with their transform; spheres scale
    // by the largest axis. A ray starting inside a shape does not hit it.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = -1);

    // Tests: the pair counts as in contact from the next physics step until
    // RemoveContact, whether the shapes overlap or not.
    static void InjectContact(const Ref<Collider>& a, const Ref<Collider>& b);
    static void RemoveContact(const Ref<Collider>& a, const Ref<Collider>& b);
    static void InjectContact2D(const Ref<Collider2D>& a, const Ref<Collider2D>& b);
    static void RemoveContact2D(const Ref<Collider2D>& a, const Ref<Collider2D>& b);

    // Pairs in contact after the last physics step (3D and 2D).
    static int ContactCount();
};

namespace detail {
// The physics step (frame loop, after each fixed step's FixedUpdate).
void RunPhysicsStep();
// Forgets colliders, contacts and injected pairs (engine reset).
void ResetPhysics();
// Adds an enabled collider to the step's list (Collider::OnEnable).
void TrackCollider(Collider& collider);
void TrackCollider(Collider2D& collider);
}  // namespace detail

}  // namespace engine
