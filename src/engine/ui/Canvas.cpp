/*
 * Works out which canvas decides the draw order and the event camera by walking up the transforms.
 * Nothing is cached, so reparenting or disabling a canvas counts from the next call.
 */
#include "engine/ui/Canvas.h"

#include "engine/GameObject.h"

namespace engine {

void Canvas::DescribeType(ComponentTypeBuilder<Canvas>& type) {
    type.Field("overrideSorting", &Canvas::overrideSorting_)
        .Field("sortingOrder", &Canvas::sortingOrder_)
        .Field("planeDistance", &Canvas::planeDistance_)
        .Field("renderMode", &Canvas::renderMode_)
        .Field("worldCamera", &Canvas::worldCamera_);
}

const Canvas* Canvas::ParentCanvas() const {
    for (const Transform* t = owner().transformRef().ParentPtr(); t; t = t->ParentPtr())
        for (const auto& c : t->owner().GetComponents<Canvas>())
            if (c->enabled()) return c.Get();
    return nullptr;
}

Ref<Camera> Canvas::eventCamera() const {
    const Canvas* root = this;
    while (const Canvas* parent = root->ParentCanvas()) root = parent;
    // The root decides; a nested canvas's own mode and camera aren't looked at.
    if (root->renderMode_ == RenderMode::ScreenSpaceOverlay) return {};
    return root->worldCamera_;
}

bool Canvas::isRootCanvas() const { return ParentCanvas() == nullptr; }

// Under a root at 5, a nested canvas set to 9 gives 5 without the override and 9 with it, as do
// canvases that inherit from it.
int Canvas::renderOrder() const {
    const Canvas* canvas = this;
    // Walk up through nested canvases that inherit their parent's order.
    while (!canvas->overrideSorting_) {
        const Canvas* parent = canvas->ParentCanvas();
        if (!parent) break;
        canvas = parent;
    }
    return canvas->sortingOrder_;
}

}  // namespace engine
