#pragma once
// Renderers: what draws an object, with its materials and its place in the
// sorting order. Nothing is drawn; the state reads back as set.
//
// Materials: sharedMaterials are the assets the renderer was given (held as
// Ref, never owned). The first read of materials makes the renderer's own
// copy of each shared material and hands those out from then on, so a
// script can change its renderer's look without touching the asset or other
// renderers sharing it. The renderer owns its copies; they go with it.
// Setting the shared materials drops the copies. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/bundle/Material.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace engine {

class Mesh;

class Renderer : public Component {
    ENGINE_COMPONENT(Renderer, Component)
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    const std::string& sortingLayerName() const { return sortingLayerName_; }
    void SetSortingLayerName(std::string name) { sortingLayerName_ = std::move(name); }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    const std::vector<Ref<Material>>& sharedMaterials() const { return shared_; }
    void SetSharedMaterials(std::vector<Ref<Material>> materials);
    // The first shared material, or empty.
    Ref<Material> sharedMaterial() const;
    void SetSharedMaterial(const Ref<Material>& material) { SetSharedMaterials({material}); }

    // The renderer's own copies of its shared materials (made on the first
    // call; a shared material that is gone stays an empty entry).
    std::vector<Ref<Material>> materials();
    // The first of materials(), or empty.
    Ref<Material> material();
    // Whether materials() has made the copies yet.
    bool HasMaterialInstances() const { return instanced_; }

    // The renderer keeps a copy of block; GetPropertyBlock copies it into
    // dest (an empty block when none was set).
    void SetPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock_ = block; }
    void GetPropertyBlock(MaterialPropertyBlock& dest) const { dest = propertyBlock_; }
    bool HasPropertyBlock() const { return !propertyBlock_.isEmpty(); }

    static void DescribeType(ComponentTypeBuilder<Renderer>& type);

protected:
    Renderer() = default;

private:
    bool enabled_ = true;
    std::string sortingLayerName_ = "Default";
    int sortingOrder_ = 0;
    std::vector<Ref<Material>> shared_;
    std::vector<std::shared_ptr<Material>> instances_;
    bool instanced_ = false;
    MaterialPropertyBlock propertyBlock_;
};

// Draws the mesh of the object's MeshFilter.
class MeshRenderer final : public Renderer {
    ENGINE_COMPONENT(MeshRenderer, Renderer)
};

// Holds the mesh a MeshRenderer on the same object draws. sharedMesh is the
// asset (held as Ref); mesh makes the filter's own copy on first use, as
// Renderer does for materials.
class MeshFilter final : public Component {
    ENGINE_COMPONENT(MeshFilter, Component)
public:
    const Ref<Mesh>& sharedMesh() const { return shared_; }
    // Drops the filter's copy.
    void SetSharedMesh(const Ref<Mesh>& mesh);
    // The filter's own copy of the shared mesh (an empty mesh when none is
    // set), made on the first call.
    Ref<Mesh> mesh();

private:
    Ref<Mesh> shared_;
    std::shared_ptr<Mesh> instance_;
};

}  // namespace engine
