// Angles between vectors and the rotation builders of Math.h.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Math.h"

namespace engine {
namespace {

constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float AngleFromCosine(float dot, float lengths) {
    // Below this the direction of either vector is noise.
    if (lengths < 1e-15f) return 0;
    return std::acos(std::clamp(dot / lengths, -1.0f, 1.0f)) * kRadToDeg;
}

// The rotation whose matrix has the orthonormal columns r, u, f.
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    float trace = r.x + u.y + f.z;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (r.x > u.y && r.x > f.z) {
        float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (u.y > f.z) {
        float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return q.normalized();
}

}  // namespace

float Vector2::Angle(Vector2 from, Vector2 to) {
    return AngleFromCosine(Dot(from, to), from.magnitude() * to.magnitude());
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    float angle = Angle(from, to);
    return from.x * to.y - from.y * to.x < 0 ? -angle : angle;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    return AngleFromCosine(Dot(from, to), from.magnitude() * to.magnitude());
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float angle = Angle(from, to);
    return Dot(axis, Cross(from, to)) < 0 ? -angle : angle;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float cosine = Dot(a, b);
    // q and -q are the same rotation: take the shorter arc.
    if (cosine < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float wa = 1 - t, wb = t;
    // Nearly equal: the sine below vanishes, and a straight blend is exact enough.
    if (cosine < 0.9995f) {
        float theta = std::acos(cosine);
        float sine = std::sin(theta);
        wa = std::sin((1 - t) * theta) / sine;
        wb = std::sin(t * theta) / sine;
    }
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero()) return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    if (r == Vector3::zero()) return AngleAxis(f.y > 0 ? -90.0f : 90.0f, Vector3::right());
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

}  // namespace engine
