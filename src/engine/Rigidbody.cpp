/*
 * Moves a body by one fixed step at a time from its velocity and the forces gathered since the
 * last step. AddForce either adds to the pending force or changes velocity at once, and
 * FixedUpdate uses up the pending force. Requested moves are applied last, so they override where
 * the velocity took the body.
 */
#include "engine/Rigidbody.h"

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

Vector3 Rigidbody::gravity{0, -9.81f, 0};

void Rigidbody::DescribeType(ComponentTypeBuilder<Rigidbody>& type) {
    type.Field("velocity", &Rigidbody::velocity)
        .Field("angularVelocity", &Rigidbody::angularVelocity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("mass", &Rigidbody::mass_);
}

void Rigidbody::SetMass(float mass) {
    // Written as a negation so that NaN is refused too.
    if (!(mass > 0)) throw std::invalid_argument("Rigidbody.mass must be greater than 0");
    mass_ = mass;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force: force_ = force_ + force; break;
        // Multiplied by mass because the step divides the whole sum by it, leaving the
        // acceleration as given.
        case ForceMode::Acceleration: force_ = force_ + force * mass_; break;
        case ForceMode::Impulse: velocity = velocity + force / mass_; break;
        case ForceMode::VelocityChange: velocity = velocity + force; break;
    }
}

Vector3 Rigidbody::position() const { return owner().transformRef().position(); }
Quaternion Rigidbody::rotation() const { return owner().transformRef().rotation(); }

void Rigidbody::FixedUpdate() {
    Transform& transform = owner().transformRef();
    const float step = Time::fixedDeltaTime();
    if (!isKinematic) {
        Vector3 acceleration = force_ / mass_;
        if (useGravity) acceleration = acceleration + gravity;
        // Velocity changes before the position uses it. From rest with gravity alone and a step of
        // 0.02, velocity becomes -0.1962 and the body drops 0.003924 in that same step.
        velocity = velocity + acceleration * step;
        transform.SetPosition(transform.position() + velocity * step);
        if (angularVelocity != Vector3::zero()) {
            transform.SetRotation(Quaternion::Euler(angularVelocity * step) * transform.rotation());
        }
    }
    // Cleared for kinematic bodies as well, so a force added before the switch does not act once
    // the body is dynamic again.
    force_ = {};
    if (movePosition_) transform.SetPosition(*movePosition_);
    if (moveRotation_) transform.SetRotation(*moveRotation_);
    movePosition_.reset();
    moveRotation_.reset();
}

}  // namespace engine
