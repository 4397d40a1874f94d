#pragma once
// CanvasGroup: alpha and pointer blocking for a whole subtree of controls.
// Groups multiply their alpha down the hierarchy. Main thread only.
#include "engine/Component.h"

namespace engine {

class CanvasGroup : public Behaviour {
    ENGINE_COMPONENT(CanvasGroup, Behaviour)
public:
    CanvasGroup() = default;

    float alpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha); }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // When false, nothing below the group is hit by the pointer.
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool value) { blocksRaycasts_ = value; }

    static void DescribeType(ComponentTypeBuilder<CanvasGroup>& type) {
        type.Field("alpha", &CanvasGroup::alpha_)
            .Field("interactable", &CanvasGroup::interactable_)
            .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts_);
    }

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

}  // namespace engine
