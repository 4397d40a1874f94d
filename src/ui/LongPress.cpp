/*
 * Times a press with a single routine: pointer down starts it, and up or exit stops it, so onDown
 * runs only if the press outlasts the delay. It steers clicks through IngnoreClick on the object's
 * listener.
 */
#include "ui/LongPress.h"

#include "engine/Transform.h"

namespace tideshell {

void LongPress::Awake() { button = GetComponent<engine::Button>(); }

void LongPress::StopPress() {
    if (pressRoutine_) StopRoutine(pressRoutine_);
    pressRoutine_ = 0;
}

// The event data is copied because the routine uses it after the wait, when the caller's object
// may be gone.
engine::Routine LongPress::Press(engine::PointerEventData eventData) {
    eventTrigger = GetComponent<EventTriggerListener>();
    // With forbidClick set, this lifts the mute left by an earlier long press, so a short press
    // can click.
    if (eventTrigger) eventTrigger->IngnoreClick = !forbidClick;
    co_await engine::WaitForSeconds{delay};
    // The wait is over, so a later StopPress must not stop this routine by its old id.
    pressRoutine_ = 0;
    if (onDown) onDown(transform(), eventData);
    if (eventTrigger) eventTrigger->IngnoreClick = true;
}

void LongPress::OnPointerDown(engine::PointerEventData& eventData) {
    if (button && !(button->isActiveAndEnabled() && button->interactable())) return;
    // A second press before the release restarts the delay.
    StopPress();
    pressRoutine_ = StartRoutine(Press(eventData));
}

void LongPress::OnPointerUp(engine::PointerEventData& eventData) {
    StopPress();
    if (onUp) onUp(transform(), eventData);
}

void LongPress::OnPointerExit(engine::PointerEventData& eventData) {
    StopPress();
    if (onExit) onExit(transform(), eventData);
}

bool LongPress::HandlesUIEvent(engine::UIEvent event) const {
    return event == engine::UIEvent::PointerDown || event == engine::UIEvent::PointerUp ||
           event == engine::UIEvent::PointerExit;
}

void LongPress::OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    switch (event) {
    case engine::UIEvent::PointerDown: OnPointerDown(eventData); break;
    case engine::UIEvent::PointerUp: OnPointerUp(eventData); break;
    case engine::UIEvent::PointerExit: OnPointerExit(eventData); break;
    default: break;
    }
}

}  // namespace tideshell
