/*
 * Turns pointer events into press and release calls that tween the button and its union transforms
 * between oldScale and a slightly smaller scale. Both calls go to otherScript first and only then
 * look at isPress, so a repeated press or release is still forwarded but starts no second tween
 * here.
 */
#include "ui/ButtonClickAnim.h"

#include "engine/Transform.h"

#include "engine/Log.h"
#include "engine/tween/Tweens.h"

namespace tideshell {

void ButtonClickAnim::SetOtherScript(engine::Ref<ButtonClickAnim> value) {
    if (!value) {
        engine::Log::Error(" set otherScript 失败 the obj is null");
        return;
    }
    otherScript = std::move(value);
}

void ButtonClickAnim::ScaleAll(engine::Vector3 scale, float seconds) {
    engine::Tweens::DOScale(transform(), scale, seconds);
    for (const auto& rect : unionObujects)
        if (rect) engine::Tweens::DOScale(engine::Ref<engine::Transform>(rect.Get()), scale, seconds);
}

void ButtonClickAnim::OnDown() {
    if (running_) return;
    // Raised only around the forwarded call: when A and B name each other, A calls B, B calls A,
    // and that inner call returns at once.
    running_ = true;
    if (otherScript) otherScript->OnDown();
    running_ = false;
    if (isPress) return;
    isPress = true;
    if (PlayAnim) ScaleAll(oldScale * kPressedScale, kPressSeconds);
}

void ButtonClickAnim::OnUp() {
    if (running_) return;
    running_ = true;
    if (otherScript) otherScript->OnUp();
    running_ = false;
    if (!isPress) return;
    isPress = false;
    if (PlayAnim) ScaleAll(oldScale, kReleaseSeconds);
}

bool ButtonClickAnim::HandlesUIEvent(engine::UIEvent event) const {
    return event == engine::UIEvent::PointerDown || event == engine::UIEvent::PointerUp ||
           event == engine::UIEvent::PointerExit;
}

void ButtonClickAnim::OnUIEvent(engine::UIEvent event, engine::PointerEventData&) {
    if (event == engine::UIEvent::PointerDown) {
        OnDown();
    } else {
        // A pointer up followed by an exit arrives here twice; the second finds isPress already
        // false.
        OnUp();
    }
}

}  // namespace tideshell
