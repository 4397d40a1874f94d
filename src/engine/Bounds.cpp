/*
 * Works on the box's low and high corners, and SetMinMax turns them back into centre and extents
 * for both Encapsulate forms.
 */
#include "engine/Bounds.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vector3 Bounds::Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void Bounds::SetMinMax(Vector3 a, Vector3 b) {
    // Sorting each axis keeps the extents from going negative: x values 4 and 2 give low 2, high
    // 4, extent 1 and centre 3.
    const Vector3 low{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const Vector3 high{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    extents = (high - low) * 0.5f;
    center = low + extents;
}

bool Bounds::Contains(Vector3 p) const {
    const Vector3 low = min(), high = max();
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z;
}

void Bounds::Encapsulate(Vector3 p) {
    const Vector3 low = min(), high = max();
    SetMinMax({std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)},
              {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)});
}

void Bounds::Encapsulate(const Bounds& other) {
    // Two opposite corners are enough, as the box is aligned to the axes.
    Encapsulate(other.min());
    Encapsulate(other.max());
}

bool Bounds::Intersects(const Bounds& other) const {
    const Vector3 a0 = min(), a1 = max(), b0 = other.min(), b1 = other.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
    const Vector3 low = min(), high = max();
    // std::clamp needs its upper limit not below the lower; with a negative extent the answer on
    // that axis is low.
    return {std::clamp(p.x, low.x, std::max(low.x, high.x)), std::clamp(p.y, low.y, std::max(low.y, high.y)),
            std::clamp(p.z, low.z, std::max(low.z, high.z))};
}

}  // namespace engine
