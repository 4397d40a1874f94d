/*
 * Fans a single event call out to one virtual method per event kind. Since HandlesUIEvent accepts
 * everything, an active trigger also ends the upward handler search at its object, so ancestors do
 * not receive those events.
 */
#include "engine/ui/EventTrigger.h"

namespace engine {

void EventTrigger::OnUIEvent(UIEvent event, PointerEventData& e) {
    // Every UIEvent value has a case and there is no default, so a new value needs its own line
    // here.
    switch (event) {
        case UIEvent::BeginDrag: OnBeginDrag(e); break;
        case UIEvent::Cancel: OnCancel(e); break;
        case UIEvent::Deselect: OnDeselect(e); break;
        case UIEvent::Drag: OnDrag(e); break;
        case UIEvent::Drop: OnDrop(e); break;
        case UIEvent::EndDrag: OnEndDrag(e); break;
        case UIEvent::InitializePotentialDrag: OnInitializePotentialDrag(e); break;
        case UIEvent::Move: OnMove(e); break;
        case UIEvent::PointerClick: OnPointerClick(e); break;
        case UIEvent::PointerDown: OnPointerDown(e); break;
        case UIEvent::PointerEnter: OnPointerEnter(e); break;
        case UIEvent::PointerExit: OnPointerExit(e); break;
        case UIEvent::PointerUp: OnPointerUp(e); break;
        case UIEvent::Scroll: OnScroll(e); break;
        case UIEvent::Select: OnSelect(e); break;
        case UIEvent::Submit: OnSubmit(e); break;
        case UIEvent::UpdateSelected: OnUpdateSelected(e); break;
    }
}

}  // namespace engine
