#pragma once
// VertexHelper: the vertex buffer a UI graphic fills when its mesh is
// rebuilt (Graphic.h): vertices with a position, a 32-bit colour and a
// texture coordinate, and triangles as index triples into them. Nothing is
// drawn; what was added reads back.
//
// Guarantee: every triangle index names a vertex added before it; a triangle
// that does not is refused with std::invalid_argument and nothing is added.
// Main thread only.
#include <vector>

#include "engine/Fields.h"

#include "engine/Math.h"
#include "engine/bundle/ImageAssets.h"

namespace engine {

struct UIVertex {
    Vector3 position;
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
    constexpr bool operator==(const UIVertex&) const = default;
};

class VertexHelper {
public:
    void Clear();
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(Vector3 position, Color32 color, Vector2 uv0) { vertices_.push_back({position, color, uv0}); }
    void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
    void AddTriangle(int index0, int index1, int index2);

    // The vertex at index (throws std::out_of_range past the end).
    UIVertex GetUIVertex(int index) const { return vertices_.at(static_cast<std::size_t>(index)); }
    void SetUIVertex(const UIVertex& vertex, int index) { vertices_.at(static_cast<std::size_t>(index)) = vertex; }

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

// The channels of a 32-bit colour and back (rounded, limited to 0..255).
Color32 ToColor32(Color color);
Color ToColor(Color32 color);
// Channel by channel, t limited to 0..1.
Color32 LerpColor32(Color32 a, Color32 b, float t);

// Template form of a 32-bit colour: [r, g, b] or [r, g, b, a], each 0..255
// (alpha 255 when left out).
template <>
struct FieldCodec<Color32> {
    static constexpr const char* label = "Color32";
    static void Read(const nlohmann::json& j, Color32& out, FieldReader&);
    static void Copy(const Color32& s, Color32& d, const CloneMap&) { d = s; }
};

}  // namespace engine
