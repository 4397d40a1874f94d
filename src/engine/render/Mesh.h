#pragma once
// Mesh: vertex positions with optional per-vertex colours and texture
// coordinates, and triangles as index triples into the vertices. Nothing is
// drawn; the data reads back as set.
//
// Guarantees: every triangle index names an existing vertex, and colours and
// texture coordinates are either absent or one per vertex. A change that
// would break either is refused with std::invalid_argument and leaves the
// mesh as it was. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/bundle/Asset.h"

namespace engine {

class Mesh final : public Asset {
public:
    // A new empty mesh owned by the caller.
    static std::shared_ptr<Mesh> Create(std::string name = "Mesh");
    // A copy of source's data, owned by the caller.
    static std::shared_ptr<Mesh> Copy(const Mesh& source);

    explicit Mesh(std::string name) : Asset(std::move(name)) {}

    const std::vector<Vector3>& vertices() const { return vertices_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    // Refused when a triangle refers past the new count, or when colours or
    // texture coordinates are set and the count changes.
    void SetVertices(std::vector<Vector3> vertices);

    const std::vector<Color>& colors() const { return colors_; }
    // Empty, or one per vertex.
    void SetColors(std::vector<Color> colors);
    const std::vector<Vector2>& uv() const { return uv_; }
    // Empty, or one per vertex.
    void SetUv(std::vector<Vector2> uv);

    const std::vector<int>& triangles() const { return triangles_; }
    // A multiple of three indices, each in 0..vertexCount-1.
    void SetTriangles(std::vector<int> triangles);

    // Drops all data.
    void Clear();

private:
    std::vector<Vector3> vertices_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
};

}  // namespace engine
