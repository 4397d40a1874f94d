/*
 * Turns the designer's local shape values into world-space centres, half extents and radii. Each
 * value is computed from the owner's transform on request and nothing is cached, so a moved or
 * rescaled object is right at the next query. Enabling a collider hands it to the physics
 * tracking.
 */
#include "engine/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Physics.h"

namespace engine {
namespace {

// Mirrored objects have negative scale; the absolute value keeps extents positive, so -2 counts as
// 2.
Vector3 AbsScale(const Component& c) {
    Vector3 s = c.owner().transformRef().lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace

void Collider::DescribeType(ComponentTypeBuilder<Collider>& type) {
    type.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
}
void Collider::OnEnable() { detail::TrackCollider(*this); }
Vector3 Collider::worldCenter() const { return owner().transformRef().TransformPoint(center); }

void BoxCollider::DescribeType(ComponentTypeBuilder<BoxCollider>& type) { type.Field("size", &BoxCollider::size); }
// Size (1, 2, 1) under scale (2, 1, 1) gives (1, 1, 0.5).
Vector3 BoxCollider::worldHalfExtents() const { return Vector3::Scale(size, AbsScale(*this)) * 0.5f; }

void SphereCollider::DescribeType(ComponentTypeBuilder<SphereCollider>& type) {
    type.Field("radius", &SphereCollider::radius);
}
float SphereCollider::worldRadius() const {
    Vector3 s = AbsScale(*this);
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale (1, 3, 2) gives
    // 1.5.
    return radius * std::max({s.x, s.y, s.z});
}

void Collider2D::DescribeType(ComponentTypeBuilder<Collider2D>& type) {
    type.Field("isTrigger", &Collider2D::isTrigger).Field("offset", &Collider2D::offset);
}
void Collider2D::OnEnable() { detail::TrackCollider(*this); }
Vector2 Collider2D::worldCenter() const {
    return static_cast<Vector2>(owner().transformRef().TransformPoint(Vector3(offset)));
}

void BoxCollider2D::DescribeType(ComponentTypeBuilder<BoxCollider2D>& type) {
    type.Field("size", &BoxCollider2D::size);
}
Vector2 BoxCollider2D::worldHalfExtents() const {
    Vector3 s = AbsScale(*this);
    return {size.x * s.x * 0.5f, size.y * s.y * 0.5f};
}

void CircleCollider2D::DescribeType(ComponentTypeBuilder<CircleCollider2D>& type) {
    type.Field("radius", &CircleCollider2D::radius);
}
float CircleCollider2D::worldRadius() const {
    Vector3 s = AbsScale(*this);
    // Depth scale has no effect on a flat shape, so z is left out.
    return radius * std::max(s.x, s.y);
}

}  // namespace engine
