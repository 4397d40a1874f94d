/*
 * Applies one sorting layer and order to a group of renderers and reports their highest render
 * queue. Execute fills the list that GetCurrentRendererQueue later reads, so renderers added since
 * then count only after another Execute.
 */
#include "effects/MeshDeep.h"

#include <algorithm>

#include "engine/Fields.h"
#include "engine/GameObject.h"

namespace tideshell {

void MeshDeep::DescribeType(engine::ComponentTypeBuilder<MeshDeep>& type) {
    type.Field("strLayer", &MeshDeep::strLayer).Field("sortingOrder", &MeshDeep::sortingOrder);
}

void MeshDeep::Execute() {
    renderers = gameObject()->GetComponentsInChildren<engine::Renderer>();
    for (const auto& renderer : renderers) {
        renderer->SetSortingLayerName(strLayer);
        renderer->SetSortingOrder(sortingOrder);
    }
}

void MeshDeep::SetLayer(const std::string& layer) {
    // An unchanged name returns before Execute, so it does not refresh the list either.
    if (layer == strLayer) return;
    strLayer = layer;
    Execute();
}

int MeshDeep::GetCurrentRendererQueue() {
    int queue = 0;
    for (const auto& renderer : renderers) {
        if (!renderer) continue;
        const auto materials = renderer->HasMaterialInstances() ? renderer->materials() : renderer->sharedMaterials();
        for (const auto& material : materials) {
            if (material) queue = std::max(queue, material->renderQueue());
        }
    }
    return queue;
}

}  // namespace tideshell
