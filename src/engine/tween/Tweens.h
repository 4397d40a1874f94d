#pragma once
// Tweens: starts tweens and steps them. The first tween attaches the
// "Tweens" system hook to the frame loop; each frame it steps every live
// tween (those started during a step first move in the next frame).
//
//   Tweens::DOFade(group, 1, 0.2f)->SetEase(Ease::Linear).OnComplete(done);
//
// Tweens of a component or object take it as their target. Main thread only.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;
class Transform;

class Tweens {
public:
    // A float from `from` to `to`; setter gets each value.
    static TweenPtr Float(float from, float to, float duration, std::function<void(float)> setter);
    // A value read by getter when the tween starts, moved to endValue.
    static TweenPtr To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                       float duration);
    static TweenPtr DOFade(const Ref<CanvasGroup>& group, float endAlpha, float duration);
    static TweenPtr DOFade(const Ref<Graphic>& graphic, float endAlpha, float duration);
    static TweenPtr DOMove(const Ref<Transform>& transform, Vector3 endPosition, float duration);
    static TweenPtr DOLocalMove(const Ref<Transform>& transform, Vector3 endPosition, float duration);
    static TweenPtr DOAnchorPos(const Ref<RectTransform>& rect, Vector2 endPosition, float duration);
    static TweenPtr DOScale(const Ref<Transform>& transform, Vector3 endScale, float duration);
    static TweenPtr DOScale(const Ref<Transform>& transform, float endScale, float duration);
    static TweenPtr DOLocalRotate(const Ref<Transform>& transform, Vector3 endEuler, float duration);
    // Shakes the local position around where it was (strength per axis,
    // vibrato shakes per second, each turning back from the last give or
    // take randomness degrees); ends back there. Deterministic.
    static TweenPtr DOShakePosition(const Ref<Transform>& transform, float duration, Vector3 strength,
                                    int vibrato = 10, bool fadeOut = true, float randomness = 90);
    static TweenPtr DOShakeScale(const Ref<Transform>& transform, float duration, Vector3 strength,
                                 int vibrato = 10, bool fadeOut = true, float randomness = 90);

    // Adds an already built tween (custom kinds) to the manager.
    static TweenPtr Add(TweenPtr tween);

    // Kills the tweens of target (completing them when asked); returns how many.
    static int Kill(const Ref<Object>& target, bool complete = false);
    static int KillById(std::string_view id, bool complete = false);
    static void KillAll(bool complete = false);
    static bool IsTweening(const Ref<Object>& target);
    // Live tweens in start order (tests read what runs).
    static std::vector<TweenPtr> Active();
    static std::vector<TweenPtr> ActiveOf(const Ref<Object>& target);

    // The hook's step.
    static void Step();
    // Drops an ended tween from the manager (the tween's use).
    static void Forget(const Tween* tween);
};

}  // namespace engine
