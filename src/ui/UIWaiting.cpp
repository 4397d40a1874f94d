/*
 * Fades the busy indicator in and polls its count until it can close; OnStart launches both the
 * fade and the Watch routine.
 */
#include "ui/UIWaiting.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"

namespace tideshell {
namespace {

constexpr float kFadeInSeconds = 0.2f;
constexpr float kCheckSeconds = 0.01f;

}  // namespace

void UIWaiting::OnStart() {
    auto group = owner().GetOrAddComponent<engine::CanvasGroup>();
    // The alpha is read before it is zeroed, so the fade ends at the object's own opacity.
    const float alpha = group->alpha();
    group->SetAlpha(0);
    engine::Tweens::DOFade(group, alpha, kFadeInSeconds)->SetEase(engine::Ease::Linear);
    Watch(engine::Ref<UIWaiting>(this));
}

// The window's Delay stops with the indicator, and this routine with it.
GameAwaiter<> UIWaiting::Watch(engine::Ref<UIWaiting> self) {
    while (true) {
        co_await self->Delay(kCheckSeconds);
        // Ends the loop when something else has closed the window.
        if (self->isClosing || self->isClosed) co_return;
        if (self->referenceCount_ < 1) {
            self->Close();
            co_return;
        }
    }
}

}  // namespace tideshell
