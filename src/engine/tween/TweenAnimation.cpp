/*
 * Turns the component's settings into one tween and keeps it for replays. Build makes the tween
 * through Tweens, which lists it for stepping; tween() caches it and builds again once the cached
 * one is no longer active. Start goes through tween() too, so an earlier DOPlay or DORestart
 * doesn't lead to a second tween. With auto-kill off the tween outlasts its completion, so
 * CreateTween and OnDestroy end it through DOKill.
 */
#include "engine/tween/TweenAnimation.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Build reads these fields when it makes a tween, so a later change reaches an existing tween only
// through a rebuild.
void TweenAnimation::DescribeType(ComponentTypeBuilder<TweenAnimation>& type) {
    type.Field("animationType", &TweenAnimation::animationType)
        .Field("duration", &TweenAnimation::duration)
        .Field("delay", &TweenAnimation::delay)
        .Field("easeType", &TweenAnimation::easeType)
        .Field("loops", &TweenAnimation::loops)
        .Field("loopType", &TweenAnimation::loopType)
        .Field("endValueV3", &TweenAnimation::endValueV3)
        .Field("endValueFloat", &TweenAnimation::endValueFloat)
        .Field("autoPlay", &TweenAnimation::autoPlay)
        .Field("id", &TweenAnimation::id)
        .Field("vibrato", &TweenAnimation::vibrato)
        .Field("randomness", &TweenAnimation::randomness)
        .Field("fadeOut", &TweenAnimation::fadeOut);
}

TweenPtr TweenAnimation::Build() {
    Ref<Transform> t = transform();
    TweenPtr built;
    switch (animationType) {
        case AnimationType::Move: built = Tweens::DOMove(t, endValueV3, duration); break;
        case AnimationType::LocalMove: built = Tweens::DOLocalMove(t, endValueV3, duration); break;
        case AnimationType::AnchorPos:
            built = Tweens::DOAnchorPos(t.As<RectTransform>(), {endValueV3.x, endValueV3.y}, duration);
            break;
        case AnimationType::Scale: built = Tweens::DOScale(t, endValueV3, duration); break;
        case AnimationType::Rotate: built = Tweens::DOLocalRotate(t, endValueV3, duration); break;
        case AnimationType::ShakePosition:
            built = Tweens::DOShakePosition(t, duration, endValueV3, vibrato, fadeOut, randomness);
            break;
        case AnimationType::Fade:
            // A CanvasGroup on the object wins over a graphic; without one, a Graphic is fetched
            // or added to have a color to fade.
            if (auto group = GetComponent<CanvasGroup>())
                built = Tweens::DOFade(group, endValueFloat, duration);
            else
                built = Tweens::DOFade(owner().GetOrAddComponent<Graphic>(), endValueFloat, duration);
            break;
    }
    // A shake keeps its even pace; its fade-out is the envelope.
    if (animationType != AnimationType::ShakePosition) built->SetEase(easeType);
    built->SetDelay(delay).SetLoops(loops, loopType).SetId(id).SetAutoKill(false);
    Ref<TweenAnimation> self(this);
    // Captures a Ref instead of a bare this and runs a copy of the list, since a listener may add
    // another and so reallocate the vector.
    built->OnComplete([self] {
        if (!self) return;
        auto listeners = self->onComplete_;
        for (auto& l : listeners) l();
    });
    if (!autoPlay) built->Pause();
    return built;
}

TweenPtr TweenAnimation::tween() {
    // A kill from outside, such as Tweens::KillAll, leaves tween_ set but inactive, so testing the
    // pointer alone isn't enough.
    if (!tween_ || !tween_->IsActive()) tween_ = Build();
    return tween_;
}

void TweenAnimation::Start() { tween(); }

void TweenAnimation::DOPlay() { tween()->Play(); }
void TweenAnimation::DOPause() {
    if (tween_) tween_->Pause();
}
void TweenAnimation::DORestart() { tween()->Restart(); }
void TweenAnimation::DORewind() { tween()->Rewind(); }
void TweenAnimation::DOComplete() {
    if (tween_) tween_->Complete();
}
void TweenAnimation::DOKill() {
    if (tween_) tween_->Kill();
    tween_ = nullptr;
}

void TweenAnimation::CreateTween() {
    // The manager holds its own reference, so overwriting tween_ alone would leave the old tween
    // running beside the new one.
    DOKill();
    tween_ = Build();
}

void TweenAnimation::OnDestroy() { DOKill(); }

}  // namespace engine
