/*
 * Stores vertex data and keeps the arrays consistent by checking each new array against the ones
 * already held before moving it in. Vertices therefore go in first, since colours, texture
 * coordinates and triangles are checked against the current vertex count. To change the count
 * later, per-vertex data has to be emptied first.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {

template <class T>
void CheckPerVertex(const char* what, const std::vector<T>& values, std::size_t vertexCount) {
    if (!values.empty() && values.size() != vertexCount) {
        throw std::invalid_argument(std::string("Mesh: ") + what + " has " + std::to_string(values.size()) +
                                    " entries for " + std::to_string(vertexCount) + " vertices");
    }
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Create(std::string name) { return std::make_shared<Mesh>(std::move(name)); }

// Writes the fields directly without checks, because the source's setters already enforced the
// same rules.
std::shared_ptr<Mesh> Mesh::Copy(const Mesh& source) {
    auto mesh = std::make_shared<Mesh>(source.name());
    mesh->vertices_ = source.vertices_;
    mesh->colors_ = source.colors_;
    mesh->uv_ = source.uv_;
    mesh->triangles_ = source.triangles_;
    return mesh;
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    // Comparing the largest index is enough, as SetTriangles refuses negative ones. With triangles
    // {0, 1, 2} and two vertices, 2 >= 2 throws; with no triangles the iterator is end() and the
    // test is skipped.
    const auto largest = std::max_element(triangles_.begin(), triangles_.end());
    if (largest != triangles_.end() && *largest >= static_cast<int>(vertices.size())) {
        throw std::invalid_argument("Mesh: the triangles refer to vertex " + std::to_string(*largest) + " but only " +
                                    std::to_string(vertices.size()) + " vertices were given");
    }
    CheckPerVertex("colors", colors_, vertices.size());
    CheckPerVertex("uv", uv_, vertices.size());
    // Assigned after the last check, so a throw leaves the old data in place.
    vertices_ = std::move(vertices);
}

void Mesh::SetColors(std::vector<Color> colors) {
    CheckPerVertex("colors", colors, vertices_.size());
    colors_ = std::move(colors);
}

void Mesh::SetUv(std::vector<Vector2> uv) {
    CheckPerVertex("uv", uv, vertices_.size());
    uv_ = std::move(uv);
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    if (triangles.size() % 3 != 0) {
        throw std::invalid_argument("Mesh: " + std::to_string(triangles.size()) +
                                    " triangle indices are not a multiple of 3");
    }
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        if (triangles[i] < 0 || triangles[i] >= vertexCount()) {
            throw std::invalid_argument("Mesh: triangle index " + std::to_string(triangles[i]) + " at position " +
                                        std::to_string(i) + " is out of bounds for " + std::to_string(vertexCount()) +
                                        " vertices");
        }
    }
    triangles_ = std::move(triangles);
}

// Empties the arrays directly: SetVertices with an empty list would throw while triangles still
// refer to vertices.
void Mesh::Clear() {
    triangles_.clear();
    vertices_.clear();
    colors_.clear();
    uv_.clear();
}

}  // namespace engine
