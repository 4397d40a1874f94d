#pragma once
// Physics contacts and ray casts over the colliders (Collider.h).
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
#include <optional>

#include "engine/Math.h"
#include "engine/physics/Collider.h"

namespace engine {

struct RaycastHit {
    Ref<Collider> collider;
    Vector3 point{};
    Vector3 normal{};
    float distance = 0;
    Ref<Transform> transform() const { return collider ? collider->transform() : Ref<Transform>(); }
};

class Physics {
public:
    // The nearest enabled collider (triggers included) on objects whose layer
    // bit is in layerMask, that the ray from origin along direction meets
    // within maxDistance; a ray starting inside a shape hits it at distance 0.
    // Nothing for a zero direction.
    static std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction,
                                             float maxDistance = std::numeric_limits<float>::infinity(),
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
