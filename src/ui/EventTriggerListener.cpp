/*
 * Routes the engine's pointer events to handlers kept one per event type. Callers reach a listener
 * through Get and fill a slot with SetEventHandle; an engine event then goes through Raise, which
 * finds the slot, to CallEventHandle, which plays the sound, takes the lock and runs the callback
 * in that order. Clicks first have to pass CanClick and the state of a button on the same object,
 * and a single pointer click can raise two event types. The two lock flags are set by the
 * handlers, read by CanClick and cleared by timed routines.
 */
#include "ui/EventTriggerListener.h"

#include <array>
#include <string_view>

#include "audio/AudioManager.h"
#include "core/CoroutineController.h"
#include "engine/Routine.h"

namespace tideshell {
namespace {

// The match is exact and case-sensitive. These names are played by path, so "Btn_Click2" becomes
// "Audios/Btn_Click2"; another name is treated as an asset to fetch a clip for.
bool IsBuiltInClickSound(std::string_view name) {
    static constexpr std::array<std::string_view, 5> kNames{"Btn_Click", "Btn_Click2", "Btn_Click3", "Btn_Click4",
                                                            "Btn_Click5"};
    for (auto n : kNames)
        if (n == name) return true;
    return false;
}

// Each lock clears its own flag when its time is up, even if a later lock
// set the flag again meanwhile.
engine::Routine ReleaseAllLock(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    EventTriggerListener::isLockAllClick = false;
}

// The reference is taken by value so that the suspended routine owns its copy, and it is tested
// after the wait because the listener may be gone by then. The global lock needs no such test: its
// flag is static.
engine::Routine ReleaseSelfLock(engine::Ref<EventTriggerListener> listener, float seconds) {
    co_await engine::WaitForSeconds{seconds};
    if (listener) listener->islockSelfClick = false;
}

}  // namespace

// Replaces all four settings together, so nothing of an earlier registration stays behind.
void TouchHandle::SetHandle(Callback callback, std::string audioName, ButtonLockType lockType, float lockTime) {
    CallbackEvent = std::move(callback);
    AudioName = std::move(audioName);
    LockType = lockType;
    LockTime = lockTime;
}

void TouchHandle::CallEventHandle(const engine::Ref<engine::GameObject>& listenerObject,
                                  engine::PointerEventData& eventData) {
    auto listener = listenerObject ? listenerObject->GetComponent<EventTriggerListener>()
                                   : engine::Ref<EventTriggerListener>();
    // IngnoreClick mutes the sound of every event type, not just of clicks. Without a listener
    // nothing can mute it, so the sound plays.
    if (!AudioName.empty() && !(listener && listener->IngnoreClick)) {
        auto audio = AudioManager::Instance();
        if (IsBuiltInClickSound(AudioName))
            audio->PlayEffectSound2D("Audios/" + AudioName, false);
        else
            audio->PlayEffectSound2DAtVolume(audio->GetClipByAsset(AudioName), 1.0f, false);
    }
    // The lock is taken before the callback runs, so it already holds if the callback leads to
    // another click. With a LockTime of 0.5, a click at 2.0 s shuts out clicks until about 2.5 s.
    // Any event type may take a lock, though it is clicks that are held back by it.
    if (LockType == ButtonLockType::LockSelf && listener) {
        listener->islockSelfClick = true;
        CoroutineController::Instance()->StartRoutine(ReleaseSelfLock(listener, LockTime));
    } else if (LockType == ButtonLockType::LockAll) {
        EventTriggerListener::isLockAllClick = true;
        CoroutineController::Instance()->StartRoutine(ReleaseAllLock(LockTime));
    }
    // The callback may replace this handler: call a copy.
    if (auto callback = CallbackEvent) callback(eventData);
}

// Adds the listener when the object has none, so asking for one can change the object. A null
// argument gives an empty reference, in the two overloads below as well.
engine::Ref<EventTriggerListener> EventTriggerListener::Get(const engine::Ref<engine::GameObject>& go) {
    if (!go) return {};
    return go->GetOrAddComponent<EventTriggerListener>();
}

engine::Ref<EventTriggerListener> EventTriggerListener::Get(const engine::Ref<engine::Transform>& transform) {
    return transform ? Get(transform->gameObject()) : engine::Ref<EventTriggerListener>();
}

engine::Ref<EventTriggerListener> EventTriggerListener::Get(const engine::Ref<engine::Button>& btn) {
    return btn ? Get(btn->gameObject()) : engine::Ref<EventTriggerListener>();
}

void EventTriggerListener::SetEventHandle(int type, TouchHandle::Callback callback, std::string audioName,
                                          ButtonLockType lockType, float lockTime) {
    if (type < 0 || type >= kTouchEventTypeCount) return;
    auto& handle = handles_[static_cast<std::size_t>(type)];
    // The handler object is reused on later registrations, so a pointer obtained from Handle stays
    // valid while the listener lives.
    if (!handle) handle = std::make_unique<TouchHandle>();
    handle->SetHandle(std::move(callback), std::move(audioName), lockType, lockTime);
}

void EventTriggerListener::SetEventHandle(EnumTouchEventType type, TouchHandle::Callback callback,
                                          std::string audioName, ButtonLockType lockType, float lockTime) {
    SetEventHandle(static_cast<int>(type), std::move(callback), std::move(audioName), lockType, lockTime);
}

// The listener keeps ownership of the result. Removing a handler calls DestroyHandle on it but
// leaves it in its slot, so this still returns non-null afterwards.
TouchHandle* EventTriggerListener::Handle(EnumTouchEventType type) const {
    int i = static_cast<int>(type);
    if (i < 0 || i >= kTouchEventTypeCount) return nullptr;
    return handles_[static_cast<std::size_t>(i)].get();
}

void EventTriggerListener::RemoveHandle(TouchHandle* handle) {
    if (handle) handle->DestroyHandle();
}

void EventTriggerListener::RemoveClick() { RemoveHandle(Handle(EnumTouchEventType::OnClick)); }

void EventTriggerListener::RemoveAllHandle() {
    for (auto& handle : handles_)
        if (handle) handle->DestroyHandle();
}

void EventTriggerListener::OnDestroy() { RemoveAllHandle(); }

bool EventTriggerListener::CanClick() const {
    return enabled() && !isLockAllClick && !islockSelfClick && !isLoading;
}

void EventTriggerListener::Raise(EnumTouchEventType type, engine::PointerEventData& eventData) {
    TouchHandle* handle = Handle(type);
    if (!handle) return;
    handle->CallEventHandle(gameObject(), eventData);
}

void EventTriggerListener::OnPointerClick(engine::PointerEventData& eventData) {
    // Tested once for the whole press: a lock taken by the click handler below does not stop the
    // double click of the same press. A lock of 0.5 s from the first click does refuse a second
    // click 0.3 s later, and with it the double click.
    if (!CanClick()) return;
    if (auto button = GetComponent<engine::Button>(); button && (!button->enabled() || !button->interactable()))
        return;
    // The click handler may destroy this object; the double click still
    // belongs to the same press.
    engine::Ref<EventTriggerListener> self(this);
    if (Handle(EnumTouchEventType::OnClick) && !IngnoreClick) Raise(EnumTouchEventType::OnClick, eventData);
    if (!self) return;
    // The count must be exactly 2, so a third quick click with count 3 reaches the click handler
    // alone.
    if (Handle(EnumTouchEventType::OnDoubleClick) && eventData.clickCount == 2)
        Raise(EnumTouchEventType::OnDoubleClick, eventData);
}

void EventTriggerListener::OnBeginDrag(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnBeginDrag, e); }
void EventTriggerListener::OnCancel(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnCancel, e); }
void EventTriggerListener::OnDeselect(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnDeselect, e); }
void EventTriggerListener::OnDrag(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnDrag, e); }
void EventTriggerListener::OnDrop(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnDrop, e); }
void EventTriggerListener::OnEndDrag(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnEndDrag, e); }
void EventTriggerListener::OnInitializePotentialDrag(engine::PointerEventData& e) {
    Raise(EnumTouchEventType::OnInitializePotentialDrag, e);
}
void EventTriggerListener::OnMove(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnMove, e); }
// Down, enter, exit and up drop the word "Pointer" in the enum, so these overrides do not map by
// equal name.
void EventTriggerListener::OnPointerDown(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnDown, e); }
void EventTriggerListener::OnPointerEnter(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnEnter, e); }
void EventTriggerListener::OnPointerExit(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnExit, e); }
void EventTriggerListener::OnPointerUp(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnUp, e); }
void EventTriggerListener::OnScroll(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnScroll, e); }
void EventTriggerListener::OnSelect(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnSelect, e); }
void EventTriggerListener::OnSubmit(engine::PointerEventData& e) { Raise(EnumTouchEventType::OnSubmit, e); }
void EventTriggerListener::OnUpdateSelected(engine::PointerEventData& e) {
    Raise(EnumTouchEventType::OnUpdateSelected, e);
}

}  // namespace tideshell
