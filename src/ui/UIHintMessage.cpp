/*
 * Runs a short message from its entrance to its closing as one coroutine, while upward pushes move
 * it independently. OnStart launches Live, which awaits the entrance, the waiting time and the
 * fade in turn and then closes the window. RaiseUp may come at any point between, since it tweens
 * only the vertical position while Live works on alpha and scale.
 */
#include "ui/UIHintMessage.h"

#include <cmath>

#include "engine/RectTransform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/MethodExtension.h"
#include "ui/TweenAwait.h"

namespace tideshell {
namespace {

constexpr float kPopInSeconds = 0.3f;
constexpr float kFadeOutSeconds = 0.5f;

}  // namespace

void UIHintMessage::DescribeType(engine::ComponentTypeBuilder<UIHintMessage>& type) {
    type.Field("LifeInSeconds", &UIHintMessage::LifeInSeconds)
        .Field("MoveDuration", &UIHintMessage::MoveDuration)
        .Field("OffsetSpacingY", &UIHintMessage::OffsetSpacingY)
        .Field("_panel", &UIHintMessage::_panel)
        .Field("_label", &UIHintMessage::_label);
}

void UIHintMessage::SetLangText(std::string lanKey, FormatArgs args) {
    MethodExtension::SetText(_label, std::move(lanKey), std::move(args));
}

void UIHintMessage::RaiseUp() {
    auto rect = _panel ? _panel->GetComponent<engine::RectTransform>() : engine::Ref<engine::RectTransform>();
    if (!rect) return;
    // The target accumulates in whole units: a height of 60.7 with spacing 10 adds 70, so two
    // pushes aim at 140 even if the first move is unfinished.
    offsetY_ += OffsetSpacingY + static_cast<int>(std::trunc(rect->rect().height));
    // Stopped where it is, without its completion: the next move starts there.
    if (tweener_) tweener_->Kill();
    engine::Ref<UIHintMessage> self(this);
    tweener_ = engine::Tweens::To([rect] { return rect ? rect->anchoredPosition().y : 0.0f; },
                                  [rect](float y) {
                                      if (rect) rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
                                  },
                                  static_cast<float>(offsetY_), MoveDuration);
    tweener_->SetTarget(rect).SetEase(engine::Ease::OutQuad).OnComplete([self] {
        // Dropping the finished tween means a later RaiseUp has nothing to kill.
        if (self) self->tweener_.reset();
    });
}

// The returned awaiter is discarded: nothing waits for the routine, which ends by closing the
// window itself.
void UIHintMessage::OnStart() { Live(engine::Ref<UIHintMessage>(this)); }

// The window's Delay and the panel's tweens stop with the hint, and this
// routine with them.
GameAwaiter<> UIHintMessage::Live(engine::Ref<UIHintMessage> self) {
    engine::Ref<engine::GameObject> panel = self->_panel ? self->_panel : self->thisObj;
    auto group = panel->GetOrAddComponent<engine::CanvasGroup>();
    // The prefab's alpha, and its scale below, are read before being zeroed because they are the
    // values the entrance returns to.
    const float alpha = group->alpha();
    group->SetAlpha(0);
    // Not awaited, so the fade runs beside the scale tween of equal length. With the default life
    // the hint closes after about 0.3 + 3 + 0.5 = 3.8 s.
    engine::Tweens::DOFade(group, alpha, kPopInSeconds);
    const engine::Vector3 scale = panel->transform()->localScale();
    panel->transform()->SetLocalScale(engine::Vector3{0, 0, 0});
    co_await AwaitTween(engine::Tweens::DOScale(panel->transform(), scale, kPopInSeconds));
    co_await self->Delay(self->LifeInSeconds);
    co_await AwaitTween(engine::Tweens::DOFade(group, 0.0f, kFadeOutSeconds));
    self->Close();
}

}  // namespace tideshell
