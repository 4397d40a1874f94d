/*
 * Keeps the points of a line and guards access to them by index. GetPosition and SetPosition go
 * through CheckIndex, and WorldPosition builds on GetPosition, so a bad index throws the same
 * error from all three.
 */
#include "engine/render/LineRenderer.h"

#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {

void LineRenderer::DescribeType(ComponentTypeBuilder<LineRenderer>& type) {
    type.Field("positions", &LineRenderer::positions_)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("widthMultiplier", &LineRenderer::widthMultiplier)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("loop", &LineRenderer::loop)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

void LineRenderer::SetPositionCount(int count) {
    // Must come before the cast: a negative count converted to size_t would become a huge size.
    if (count < 0) throw std::invalid_argument("LineRenderer.positionCount cannot be negative (" + std::to_string(count) + ")");
    positions_.resize(static_cast<std::size_t>(count));
}

// With three points, index 3 is reported as outside 0..2. An empty line rejects any index.
void LineRenderer::CheckIndex(int index) const {
    if (index < 0 || index >= positionCount()) {
        throw std::out_of_range("LineRenderer position index " + std::to_string(index) + " is outside 0.." +
                                std::to_string(positionCount() - 1));
    }
}

Vector3 LineRenderer::GetPosition(int index) const {
    CheckIndex(index);
    return positions_[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    CheckIndex(index);
    positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::WorldPosition(int index) const {
    const Vector3 point = GetPosition(index);
    // The object's transform is consulted only for local points, so moving the object leaves
    // world-space points where they are.
    return useWorldSpace ? point : owner().transformRef().TransformPoint(point);
}

}  // namespace engine
