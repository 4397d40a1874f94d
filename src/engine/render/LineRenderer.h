#pragma once
// LineRenderer: a line through positionCount points, with widths and colours
// along it, closed when loop is set. Points are in world space unless
// useWorldSpace is off (then in the object's local space). Nothing is drawn;
// the state reads back as set. Index access outside 0..positionCount-1
// throws std::out_of_range. Main thread only.
#include <vector>

#include "engine/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer final : public Renderer {
    ENGINE_COMPONENT(LineRenderer, Renderer)
public:
    LineRenderer() = default;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Keeps the first points, new ones at the origin; throws
    // std::invalid_argument for a negative count.
    void SetPositionCount(int count);
    Vector3 GetPosition(int index) const;
    void SetPosition(int index, Vector3 position);
    const std::vector<Vector3>& GetPositions() const { return positions_; }
    // Replaces every point (and the count).
    void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }

    float startWidth = 1;
    float endWidth = 1;
    float widthMultiplier = 1;
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool loop = false;
    bool useWorldSpace = true;

    // Where point index lies in the world, whichever space the points are in.
    Vector3 WorldPosition(int index) const;

    static void DescribeType(ComponentTypeBuilder<LineRenderer>& type);

private:
    void CheckIndex(int index) const;
    std::vector<Vector3> positions_;
};

}  // namespace engine
