#pragma once
// Colliders: the shapes physics contacts and ray casts work on. 3D boxes and
// spheres, 2D boxes and circles; a trigger reports trigger contacts instead
// of collisions. Shapes follow their object's world position and scale;
// rotation is not modelled (boxes stay axis-aligned). There are no rigid
// bodies: any two enabled colliders of the same kind (3D or 2D) that
// overlap are in contact. Main thread only.
#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Collider : public Behaviour {
    ENGINE_COMPONENT(Collider, Behaviour)
public:
    bool isTrigger = false;
    // Offset of the shape's centre in the object's local space.
    Vector3 center{};

    Vector3 worldCenter() const;
    // The world box around the shape (a point at the centre for a shape
    // without extent).
    virtual Bounds bounds() const { return {worldCenter(), Vector3::zero()}; }

    static void DescribeType(ComponentTypeBuilder<Collider>& type);

protected:
    Collider() = default;
    void OnEnable() override;
};

class BoxCollider final : public Collider {
    ENGINE_COMPONENT(BoxCollider, Collider)
public:
    BoxCollider() = default;
    Vector3 size{1, 1, 1};
    // Half the box's world size on each axis.
    Vector3 worldHalfExtents() const;
    Bounds bounds() const override { return {worldCenter(), worldHalfExtents() * 2.0f}; }
    static void DescribeType(ComponentTypeBuilder<BoxCollider>& type);
};

class SphereCollider final : public Collider {
    ENGINE_COMPONENT(SphereCollider, Collider)
public:
    SphereCollider() = default;
    float radius = 0.5f;
    // The radius scaled by the largest axis of the world scale.
    float worldRadius() const;
    Bounds bounds() const override {
        const float diameter = worldRadius() * 2.0f;
        return {worldCenter(), {diameter, diameter, diameter}};
    }
    static void DescribeType(ComponentTypeBuilder<SphereCollider>& type);
};

class Collider2D : public Behaviour {
    ENGINE_COMPONENT(Collider2D, Behaviour)
public:
    bool isTrigger = false;
    Vector2 offset{};

    Vector2 worldCenter() const;

    static void DescribeType(ComponentTypeBuilder<Collider2D>& type);

protected:
    Collider2D() = default;
    void OnEnable() override;
};

class BoxCollider2D final : public Collider2D {
    ENGINE_COMPONENT(BoxCollider2D, Collider2D)
public:
    BoxCollider2D() = default;
    Vector2 size{1, 1};
    Vector2 worldHalfExtents() const;
    static void DescribeType(ComponentTypeBuilder<BoxCollider2D>& type);
};

class CircleCollider2D final : public Collider2D {
    ENGINE_COMPONENT(CircleCollider2D, Collider2D)
public:
    CircleCollider2D() = default;
    float radius = 0.5f;
    float worldRadius() const;
    static void DescribeType(ComponentTypeBuilder<CircleCollider2D>& type);
};

// What collision hooks receive: the other collider of the contact, its
// object, and a contact point (between the two shapes' centres).
struct Collision {
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    Ref<Transform> transform;
    Vector3 point{};
};

struct Collision2D {
    Ref<Collider2D> collider;
    // The receiving side's own collider.
    Ref<Collider2D> otherCollider;
    Ref<GameObject> gameObject;
    Ref<Transform> transform;
    Vector2 point{};
};

}  // namespace engine
