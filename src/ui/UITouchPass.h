#pragma once
// UITouchPass: a transparent layer that hands pointer events on to what
// lies below it. For each event it walks the objects under the pointer,
// nearest first (skipping its own hit): the first that handles the event
// (at or above the hit in the hierarchy) receives it, unless that one is
// another pass-through layer; a ray-cast-target graphic that handles
// nothing stops the walk. Drags and scrolls go straight to the object that
// took the potential drag. Selection events carry no pointer and are not
// passed. Main thread only; receivers may destroy objects.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEventData.h"

namespace tideshell {

class UITouchPass final : public engine::Behaviour, public engine::IUIEventHandler {
    ENGINE_COMPONENT(UITouchPass, engine::Behaviour)
public:
    UITouchPass() = default;

    // Passes one event kind; answers the object that received it.
    engine::Ref<engine::GameObject> PassEvent(engine::UIEvent event, engine::PointerEventData& eventData);

    engine::Ref<engine::GameObject> CacheGameObject;
    std::vector<engine::RaycastResult> result;

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;
};

}  // namespace tideshell
