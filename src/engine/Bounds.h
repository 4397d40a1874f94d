#pragma once
// Bounds: an axis-aligned box by centre and extents (half the size). The
// box is closed: points on its faces are inside, and boxes that only touch
// intersect. Extents are never negative once set through size, SetMinMax or
// Encapsulate; a box built with negative extents contains nothing.
#include "engine/Math.h"

namespace engine {

struct Bounds {
    Vector3 center{};
    Vector3 extents{};

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    constexpr Vector3 size() const { return extents * 2.0f; }
    void SetSize(Vector3 size) { extents = Abs(size) * 0.5f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    void SetMin(Vector3 min) { SetMinMax(min, max()); }
    void SetMax(Vector3 max) { SetMinMax(min(), max); }
    // The box from min to max (corners in any order).
    void SetMinMax(Vector3 min, Vector3 max);

    bool Contains(Vector3 point) const;
    // Grows the box to take in the point or the other box.
    void Encapsulate(Vector3 point);
    void Encapsulate(const Bounds& other);
    bool Intersects(const Bounds& other) const;
    // Grows the size by amount on every axis (extents by half of it).
    void Expand(float amount) { extents = extents + Vector3(amount, amount, amount) * 0.5f; }
    void Expand(Vector3 amount) { extents = extents + amount * 0.5f; }
    // The point of the box nearest to point (point itself when inside).
    Vector3 ClosestPoint(Vector3 point) const;

    constexpr bool operator==(const Bounds&) const = default;

private:
    static Vector3 Abs(Vector3 v);
};

}  // namespace engine
