/*
 * Applies the configured sorting once in Start, so later changes to order, isUI or isClick have no
 * effect.
 */
#include "ui/UIDepth.h"

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/SpriteRenderer.h"

namespace tideshell {

void UIDepth::Start() {
    if (isUI) {
        auto canvas = owner().GetOrAddComponent<engine::Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(order);
        // isClick counts only in this branch; sprite renderers get no raycaster.
        if (isClick) owner().GetOrAddComponent<engine::GraphicRaycaster>();
        return;
    }
    for (auto& renderer : owner().GetComponentsInChildren<engine::SpriteRenderer>(true)) renderer->SetSortingOrder(order);
}

}  // namespace tideshell
