#pragma once
// TouchHandle: one pointer handler of an EventTriggerListener: the
// callback, its click sound and its click lock. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/PointerEventData.h"

namespace tideshell {

enum class ButtonLockType : std::int32_t { None = 0, LockAll = 1, LockSelf = 2 };

class TouchHandle {
public:
    using Callback = std::function<void(engine::PointerEventData&)>;

    Callback CallbackEvent;
    std::string AudioName;
    ButtonLockType LockType = ButtonLockType::None;
    float LockTime = 0.5f;

    // Replaces the callback and the sound and lock settings.
    void SetHandle(Callback callback, std::string audioName, ButtonLockType lockType, float lockTime);
    // Plays the sound, takes the lock, then calls the callback (see
    // EventTriggerListener for the rules).
    void CallEventHandle(const engine::Ref<engine::GameObject>& listenerObject, engine::PointerEventData& eventData);
    void DestroyHandle() { CallbackEvent = nullptr; }
};

}  // namespace tideshell
