/*
 * Keeps shared assets apart from private copies, which are made when first asked for. The copies
 * are owned here through shared_ptr and handed out as Ref, so replacing the shared asset releases
 * them and the next read copies anew.
 */
#include "engine/render/Renderer.h"

#include "engine/Fields.h"
#include "engine/render/Mesh.h"

namespace engine {

void Renderer::DescribeType(ComponentTypeBuilder<Renderer>& type) {
    type.Field("enabled", &Renderer::enabled_)
        .Field("sortingLayerName", &Renderer::sortingLayerName_)
        .Field("sortingOrder", &Renderer::sortingOrder_);
}

void Renderer::SetSharedMaterials(std::vector<Ref<Material>> materials) {
    shared_ = std::move(materials);
    instances_.clear();
    // A separate flag, because an empty instances_ may also mean that an empty material list was
    // already copied.
    instanced_ = false;
}

Ref<Material> Renderer::sharedMaterial() const { return shared_.empty() ? Ref<Material>() : shared_.front(); }

std::vector<Ref<Material>> Renderer::materials() {
    if (!instanced_) {
        instances_.clear();
        for (const Ref<Material>& shared : shared_) {
            std::shared_ptr<Material> copy;
            if (shared) copy = Material::Copy(*shared);
            // A missing material still adds an empty entry, so that indices match those of
            // shared_.
            instances_.push_back(std::move(copy));
        }
        instanced_ = true;
    }
    std::vector<Ref<Material>> result;
    result.reserve(instances_.size());
    for (const auto& instance : instances_) result.push_back(MakeRef(instance.get()));
    return result;
}

Ref<Material> Renderer::material() {
    const std::vector<Ref<Material>> all = materials();
    return all.empty() ? Ref<Material>() : all.front();
}

void MeshFilter::SetSharedMesh(const Ref<Mesh>& mesh) {
    shared_ = mesh;
    instance_.reset();
}

Ref<Mesh> MeshFilter::mesh() {
    // Later edits to the shared mesh do not reach a copy already made.
    if (!instance_) instance_ = shared_ ? Mesh::Copy(*shared_) : Mesh::Create();
    return MakeRef(instance_.get());
}

}  // namespace engine
