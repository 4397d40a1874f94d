/*
 * Recolours a UI mesh by vertex height in two passes, one to find the vertical extent and one to
 * blend. The blend replaces each vertex's earlier colour.
 */
#include "effects/MyGradient.h"

#include <algorithm>

namespace tideshell {

void MyGradient::DescribeType(engine::ComponentTypeBuilder<MyGradient>& type) {
    type.Field("topColor", &MyGradient::topColor).Field("bottomColor", &MyGradient::bottomColor);
}

void MyGradient::ModifyMesh(engine::VertexHelper& vh) {
    const auto& vertices = vh.vertices();
    if (vertices.empty()) return;
    const auto [lowest, highest] = std::minmax_element(
        vertices.begin(), vertices.end(), [](const auto& a, const auto& b) { return a.position.y < b.position.y; });
    const float bottom = lowest->position.y;
    const float height = highest->position.y - bottom;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        engine::UIVertex vertex = vh.GetUIVertex(i);
        // With a bottom of 10 and a height of 40, a vertex at 20 gets t = 0.25. The check avoids
        // dividing by zero on a flat mesh.
        const float t = height > 0 ? (vertex.position.y - bottom) / height : 0.0f;
        vertex.color = engine::LerpColor32(bottomColor, topColor, t);
        vh.SetUIVertex(vertex, i);
    }
}

}  // namespace tideshell
