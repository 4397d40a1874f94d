#pragma once
// Rigidbody: the motion state of a body, as scripts read and set it. Forces
// added during a frame accumulate (readable until the next fixed step);
// each fixed step turns them and gravity into velocity, moves the object by
// its velocity and turns it by its angular velocity, then clears them.
// Kinematic bodies ignore forces and gravity and move only where
// MovePosition/MoveRotation (applied at the next fixed step) or their
// transform puts them. There is no collision response: colliders report
// contacts whether or not a body is attached (Collider.h). Main thread only.
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

class Rigidbody final : public Behaviour {
    ENGINE_COMPONENT(Rigidbody, Behaviour)
public:
    Rigidbody() = default;

    Vector3 velocity{};
    // Degrees per second about each axis.
    Vector3 angularVelocity{};
    bool isKinematic = false;
    bool useGravity = true;

    float mass() const { return mass_; }
    // Throws std::invalid_argument unless mass > 0.
    void SetMass(float mass);

    // Force and Acceleration act over the next fixed step (accumulated);
    // Impulse and VelocityChange change the velocity at once. Ignored by
    // kinematic bodies.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    // The force (mass x acceleration) waiting for the next fixed step.
    Vector3 GetAccumulatedForce() const { return force_; }
    // The place and turn the next fixed step gives the object.
    void MovePosition(Vector3 position) { movePosition_ = position; }
    void MoveRotation(Quaternion rotation) { moveRotation_ = rotation; }
    Vector3 position() const;
    Quaternion rotation() const;

    // Gravity of every body (world units per second squared).
    static Vector3 gravity;

    static void DescribeType(ComponentTypeBuilder<Rigidbody>& type);

protected:
    void FixedUpdate() override;

private:
    float mass_ = 1;
    Vector3 force_{};
    std::optional<Vector3> movePosition_;
    std::optional<Quaternion> moveRotation_;
};

}  // namespace engine
