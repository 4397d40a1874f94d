#pragma once
// EventTriggerListener: the one pointer listener of a scene object, with one
// TouchHandle per event type (created on first use). Clicks are refused
// while the listener is disabled, a global click lock (isLockAllClick) or
// this object's lock (islockSelfClick) is held, scripts flag loading
// (isLoading), or a button on the object is disabled or not interactable.
// The second click of a double click reaches the click handler, then the
// double-click handler. IngnoreClick (set by drag widgets) keeps clicks and
// sounds away from this object's handlers; the double-click handler still
// runs. Other events run their handler with no lock check.
//
// Locks are timed by routines on the persistent CoroutineController, so
// they are released even when the object is destroyed first. Main thread
// only; handlers may replace handlers and destroy the object.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "ui/TouchHandle.h"

namespace tideshell {

enum class EnumTouchEventType : std::int32_t {
    OnBeginDrag = 0,
    OnCancel = 1,
    OnDeselect = 2,
    OnDrag = 3,
    OnDrop = 4,
    OnEndDrag = 5,
    OnInitializePotentialDrag = 6,
    OnMove = 7,
    OnClick = 8,
    OnDoubleClick = 9,
    OnDown = 10,
    OnEnter = 11,
    OnExit = 12,
    OnUp = 13,
    OnScroll = 14,
    OnSelect = 15,
    OnSubmit = 16,
    OnUpdateSelected = 17,
};
inline constexpr int kTouchEventTypeCount = 18;

class EventTriggerListener final : public engine::EventTrigger {
    ENGINE_COMPONENT(EventTriggerListener, engine::EventTrigger)
public:
    EventTriggerListener() = default;

    static engine::Ref<EventTriggerListener> Get(const engine::Ref<engine::GameObject>& go);
    static engine::Ref<EventTriggerListener> Get(const engine::Ref<engine::Transform>& transform);
    static engine::Ref<EventTriggerListener> Get(const engine::Ref<engine::Button>& btn);

    // Types outside 0..17 are ignored.
    void SetEventHandle(EnumTouchEventType type, TouchHandle::Callback callback, std::string audioName = {},
                        ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);
    void SetEventHandle(int type, TouchHandle::Callback callback, std::string audioName = {},
                        ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);
    // The handler of a type, or nothing when never set.
    TouchHandle* Handle(EnumTouchEventType type) const;
    void RemoveHandle(TouchHandle* handle);
    void RemoveClick();
    void RemoveAllHandle();

    // Whether a click may be taken now (enabled, no lock, not loading).
    bool CanClick() const;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnCancel(engine::PointerEventData& eventData) override;
    void OnDeselect(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnDrop(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
    void OnMove(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnScroll(engine::PointerEventData& eventData) override;
    void OnSelect(engine::PointerEventData& eventData) override;
    void OnSubmit(engine::PointerEventData& eventData) override;
    void OnUpdateSelected(engine::PointerEventData& eventData) override;

    bool IngnoreClick = false;
    bool islockSelfClick = false;
    static inline bool isLockAllClick = false;
    static inline bool isLoading = false;

protected:
    void OnDestroy() override;

private:
    void Raise(EnumTouchEventType type, engine::PointerEventData& eventData);
    std::array<std::unique_ptr<TouchHandle>, kTouchEventTypeCount> handles_;
};

}  // namespace tideshell
