#pragma once
// EventTrigger: a component that takes every event-system entry point, each
// a virtual for derived listeners to override (the base does nothing).
// Main thread only.
#include "engine/Component.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class EventTrigger : public Behaviour, public IUIEventHandler {
    ENGINE_COMPONENT(EventTrigger, Behaviour)
public:
    EventTrigger() = default;

    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnCancel(PointerEventData&) {}
    virtual void OnDeselect(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnDrop(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnInitializePotentialDrag(PointerEventData&) {}
    virtual void OnMove(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnScroll(PointerEventData&) {}
    virtual void OnSelect(PointerEventData&) {}
    virtual void OnSubmit(PointerEventData&) {}
    virtual void OnUpdateSelected(PointerEventData&) {}

    bool HandlesUIEvent(UIEvent) const override { return true; }
    void OnUIEvent(UIEvent event, PointerEventData& eventData) override;
};

}  // namespace engine
