/*
 * Forwards pointer events from a covering layer to the objects beneath it. OnUIEvent sends most
 * kinds through PassEvent, which ray-casts at the event position and picks a receiver. The
 * receiver of a potential drag is kept in CacheGameObject, and later drag, scroll and end events
 * go to it without a new ray cast.
 */
#include "ui/UITouchPass.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Graphic.h"

namespace tideshell {
namespace {

bool IsPointerEvent(engine::UIEvent event) {
    switch (event) {
    case engine::UIEvent::Select:
    case engine::UIEvent::Deselect:
    case engine::UIEvent::Submit:
    case engine::UIEvent::Move:
    case engine::UIEvent::Cancel:
    case engine::UIEvent::UpdateSelected: return false;
    default: return true;
    }
}

// One ray-cast target among the object's graphics is enough to make it block.
bool BlocksRaycasts(const engine::GameObject& object) {
    for (const auto& graphic : object.GetComponents<engine::Graphic>())
        if (graphic->raycastTarget()) return true;
    return false;
}

}  // namespace

engine::Ref<engine::GameObject> UITouchPass::PassEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    if (!IsPointerEvent(event)) return {};
    // The layer's own hit is taken from the current ray cast, or from the dragged object when
    // there is none.
    const engine::Ref<engine::GameObject> self =
        eventData.pointerCurrentRaycast ? eventData.pointerCurrentRaycast : eventData.pointerDrag;
    result = engine::EventSystem::RaycastAll(eventData.position);
    // Receivers may change the scene; the hits are walked from this copy.
    const std::vector<engine::RaycastResult> hits = result;
    for (const auto& hit : hits) {
        if (!hit.gameObject || hit.gameObject == self) continue;
        // The handler may be an ancestor of the hit, so a hit on a label can reach the button
        // around it.
        const auto handler = engine::EventSystem::GetEventHandler(hit.gameObject, event);
        if (!handler) {
            if (BlocksRaycasts(*hit.gameObject)) return {};
            continue;
        }
        // Stopping here keeps two stacked layers from passing one event back and forth without
        // end.
        if (handler->GetComponent<UITouchPass>()) return {};
        engine::EventSystem::Execute(handler, event, eventData);
        return handler;
    }
    return {};
}

// Selection kinds are accepted here, but PassEvent drops them through IsPointerEvent.
bool UITouchPass::HandlesUIEvent(engine::UIEvent event) const {
    switch (event) {
    case engine::UIEvent::PointerClick:
    case engine::UIEvent::PointerDown:
    case engine::UIEvent::PointerUp:
    case engine::UIEvent::PointerEnter:
    case engine::UIEvent::Select:
    case engine::UIEvent::Deselect:
    case engine::UIEvent::Submit:
    case engine::UIEvent::Move:
    case engine::UIEvent::InitializePotentialDrag:
    case engine::UIEvent::BeginDrag:
    case engine::UIEvent::Drag:
    case engine::UIEvent::Scroll:
    case engine::UIEvent::EndDrag: return true;
    default: return false;
    }
}

void UITouchPass::OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    switch (event) {
    case engine::UIEvent::PointerDown:
        PassEvent(event, eventData);
        if (engine::Input::GetButtonDown("Submit") && eventData.pointerCurrentRaycast)
            engine::EventSystem::Execute(eventData.pointerCurrentRaycast, engine::UIEvent::Submit, eventData);
        break;
    case engine::UIEvent::InitializePotentialDrag: CacheGameObject = PassEvent(event, eventData); break;
    case engine::UIEvent::Drag:
    case engine::UIEvent::Scroll:
        if (CacheGameObject) engine::EventSystem::Execute(CacheGameObject, event, eventData);
        break;
    case engine::UIEvent::EndDrag:
        // The end event is delivered before the cache is cleared; afterwards drags and scrolls go
        // nowhere until the next potential drag.
        if (CacheGameObject) engine::EventSystem::Execute(CacheGameObject, event, eventData);
        CacheGameObject = {};
        break;
    default: PassEvent(event, eventData); break;
    }
}

}  // namespace tideshell
