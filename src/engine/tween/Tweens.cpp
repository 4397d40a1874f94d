/*
 * Builds tweens for common properties and advances them once a frame. The property factories wrap
 * a getter and a setter in ValueTween, or a computed offset in Shake, and hand the result to Add,
 * which lists it and hooks Step into the frame loop. Stepping and killing work on copies of that
 * one list, because callbacks may add or remove entries. The property setters test their target on
 * each call, so a tween whose object is gone writes nothing.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/FrameLoop.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

struct Manager {
    std::vector<TweenPtr> tweens;
    FrameLoop::HookHandle hook;
};

Manager& manager() {
    // Never destroyed: the hook handle must not outlive the frame loop's table at exit.
    static Manager& m = *new Manager;
    return m;
}

// The two callbacks share one heap value: the first stores where the target stands when the tween
// starts, the second blends from there. With a start of 2 and an end of 10, progress 0.25 sets 2 +
// 8 * 0.25 = 4.
template <class V>
TweenPtr ValueTween(const char* kind, const Ref<Object>& target, float duration, std::function<V()> get,
                    std::function<void(V)> set, V end) {
    auto start = std::make_shared<V>();
    auto tween = std::make_shared<Tween>(
        kind, duration, [start, get] { *start = get(); },
        [start, set, end](float p) { set(*start + (end - *start) * p); });
    tween->SetTarget(target);
    return Tweens::Add(tween);
}

// Same shake offsets every run: a fixed sequence of directions. Each shake
// turns back from the last one, give or take up to `randomness` degrees.
Vector3 ShakeOffset(float progress, float duration, Vector3 strength, int vibrato, float randomness,
                    bool fadeOut) {
    // Exactly zero at the end, so the target lands on its origin even without fade-out.
    if (progress >= 1) return {};
    // Counts the shakes so far: duration 1, vibrato 10 and progress 0.25 give t = 2.5, so step is
    // 2 and within 0.5, halfway from direction 2 to direction 3; fade-out scales that by 0.75. The
    // minimum of 1 keeps a vibrato of zero from freezing the shake.
    float t = progress * duration * static_cast<float>(std::max(1, vibrato));
    int step = static_cast<int>(t);
    float within = t - static_cast<float>(step);
    const float spread = std::clamp(randomness, 0.0f, 180.0f) * 0.017453293f;
    auto dir = [spread](int i) {
        // The unsigned product wraps by definition, and its remainder of 0 to 3600 maps to a
        // jitter of -1 to 1.
        unsigned h = static_cast<unsigned>(i) * 2654435761u;
        float jitter = static_cast<float>(h % 3601) / 1800.0f - 1.0f;
        float a = static_cast<float>(i) * 3.1415927f + 0.7853982f + jitter * spread;
        return Vector3{std::cos(a), std::sin(a), std::cos(a * 0.5f)};
    };
    // The first step leaves from zero, so the shake begins without a jump.
    Vector3 from = step == 0 ? Vector3{} : dir(step);
    Vector3 to = dir(step + 1);
    Vector3 d = from + (to - from) * within;
    float amount = fadeOut ? 1 - progress : 1;
    return Vector3::Scale(d, strength) * amount;
}

// The origin is read in the start callback and each update sets origin plus offset, so offsets
// don't add up over the frames.
TweenPtr Shake(const char* kind, const Ref<Transform>& transform, float duration, Vector3 strength, int vibrato,
               float randomness, bool fadeOut, bool scale) {
    auto origin = std::make_shared<Vector3>();
    Ref<Transform> t = transform;
    auto tween = std::make_shared<Tween>(
        kind, duration,
        [origin, t, scale] {
            if (t) *origin = scale ? t->localScale() : t->localPosition();
        },
        [origin, t, duration, strength, vibrato, randomness, fadeOut, scale](float p) {
            if (!t) return;
            Vector3 v = *origin + ShakeOffset(p, duration, strength, vibrato, randomness, fadeOut);
            if (scale)
                t->SetLocalScale(v);
            else
                t->SetLocalPosition(v);
        });
    // Shakes run evenly; the fade-out gives their envelope.
    tween->SetEase(Ease::Linear).SetTarget(transform);
    return Tweens::Add(tween);
}

}  // namespace

TweenPtr Tweens::Add(TweenPtr tween) {
    Manager& m = manager();
    if (!m.hook.active()) m.hook = FrameLoop::AddSystemHook("Tweens", [] { Tweens::Step(); });
    m.tweens.push_back(tween);
    return tween;
}

TweenPtr Tweens::Float(float from, float to, float duration, std::function<void(float)> setter) {
    // No start callback, because from is already known at the call, and no target, so a caller who
    // wants Kill(target) to find this tween sets one.
    return Add(std::make_shared<Tween>("float", duration, nullptr,
                                       [from, to, setter](float p) { setter(from + (to - from) * p); }));
}

TweenPtr Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                    float duration) {
    return ValueTween<float>("float", nullptr, duration, std::move(getter), std::move(setter), endValue);
}

// SetAlpha clamps to 0..1, so a fade from 0 to an end of 2 is already full at half progress.
TweenPtr Tweens::DOFade(const Ref<CanvasGroup>& group, float endAlpha, float duration) {
    Ref<CanvasGroup> g = group;
    return ValueTween<float>(
        "fade", group, duration, [g] { return g ? g->alpha() : 0.0f; },
        [g](float a) {
            if (g) g->SetAlpha(a);
        },
        endAlpha);
}

// The color is read again at each update, so changes made meanwhile to red, green and blue survive
// the fade.
TweenPtr Tweens::DOFade(const Ref<Graphic>& graphic, float endAlpha, float duration) {
    Ref<Graphic> g = graphic;
    return ValueTween<float>(
        "fade", graphic, duration, [g] { return g ? g->color().a : 0.0f; },
        [g](float a) {
            if (!g) return;
            Color c = g->color();
            c.a = a;
            g->SetColor(c);
        },
        endAlpha);
}

TweenPtr Tweens::DOMove(const Ref<Transform>& transform, Vector3 end, float duration) {
    Ref<Transform> t = transform;
    return ValueTween<Vector3>(
        "move", transform, duration, [t] { return t ? t->position() : Vector3{}; },
        [t](Vector3 v) {
            if (t) t->SetPosition(v);
        },
        end);
}

TweenPtr Tweens::DOLocalMove(const Ref<Transform>& transform, Vector3 end, float duration) {
    Ref<Transform> t = transform;
    return ValueTween<Vector3>(
        "localMove", transform, duration, [t] { return t ? t->localPosition() : Vector3{}; },
        [t](Vector3 v) {
            if (t) t->SetLocalPosition(v);
        },
        end);
}

TweenPtr Tweens::DOAnchorPos(const Ref<RectTransform>& rect, Vector2 end, float duration) {
    Ref<RectTransform> r = rect;
    return ValueTween<Vector2>(
        "anchorPos", rect, duration, [r] { return r ? r->anchoredPosition() : Vector2{}; },
        [r](Vector2 v) {
            if (r) r->SetAnchoredPosition(v);
        },
        end);
}

TweenPtr Tweens::DOScale(const Ref<Transform>& transform, Vector3 end, float duration) {
    Ref<Transform> t = transform;
    return ValueTween<Vector3>(
        "scale", transform, duration, [t] { return t ? t->localScale() : Vector3{}; },
        [t](Vector3 v) {
            if (t) t->SetLocalScale(v);
        },
        end);
}

TweenPtr Tweens::DOScale(const Ref<Transform>& transform, float end, float duration) {
    return DOScale(transform, Vector3{end, end, end}, duration);
}

// Angles blend per axis as plain numbers, not along the shorter way round: 350 to 10 passes 180 at
// half progress.
TweenPtr Tweens::DOLocalRotate(const Ref<Transform>& transform, Vector3 end, float duration) {
    Ref<Transform> t = transform;
    return ValueTween<Vector3>(
        "rotate", transform, duration, [t] { return t ? t->localEulerAngles() : Vector3{}; },
        [t](Vector3 v) {
            if (t) t->SetLocalEulerAngles(v);
        },
        end);
}

TweenPtr Tweens::DOShakePosition(const Ref<Transform>& transform, float duration, Vector3 strength, int vibrato,
                                 bool fadeOut, float randomness) {
    // Shake takes randomness before fadeOut, the reverse of this signature; bool and float convert
    // to each other, so a swap would compile unnoticed.
    return Shake("shakePosition", transform, duration, strength, vibrato, randomness, fadeOut, false);
}

TweenPtr Tweens::DOShakeScale(const Ref<Transform>& transform, float duration, Vector3 strength, int vibrato,
                              bool fadeOut, float randomness) {
    return Shake("shakeScale", transform, duration, strength, vibrato, randomness, fadeOut, true);
}

int Tweens::Kill(const Ref<Object>& target, bool complete) {
    int count = 0;
    // ActiveOf returns a copy that holds references, so a Kill that leads to Forget can't disturb
    // this loop.
    for (const auto& t : ActiveOf(target)) {
        t->Kill(complete);
        ++count;
    }
    return count;
}

int Tweens::KillById(std::string_view id, bool complete) {
    int count = 0;
    for (const auto& t : Active())
        if (t->id() == id) {
            t->Kill(complete);
            ++count;
        }
    return count;
}

void Tweens::KillAll(bool complete) {
    for (const auto& t : Active()) t->Kill(complete);
}

bool Tweens::IsTweening(const Ref<Object>& target) { return !ActiveOf(target).empty(); }

std::vector<TweenPtr> Tweens::Active() {
    std::vector<TweenPtr> out;
    // The list may still hold tweens whose target is destroyed; filtering them here keeps them out
    // of the kill calls and their counts.
    for (const auto& t : manager().tweens)
        if (t->IsActive() && !t->TargetDestroyed()) out.push_back(t);
    return out;
}

std::vector<TweenPtr> Tweens::ActiveOf(const Ref<Object>& target) {
    std::vector<TweenPtr> out;
    if (!target) return out;
    for (const auto& t : Active())
        if (t->HasTarget() && t->TargetKey() == target.Key()) out.push_back(t);
    return out;
}

void Tweens::Step() {
    // Callbacks start and kill tweens: step a snapshot, new ones wait a frame.
    auto snapshot = manager().tweens;
    float dt = Time::deltaTime(), udt = Time::unscaledDeltaTime();
    // A tween killed by an earlier callback in this pass is still in the snapshot and gets its
    // Step call; the snapshot also keeps forgotten tweens alive until the loop ends.
    for (const auto& t : snapshot) t->Step(dt, udt);
}

void Tweens::Forget(const Tween* tween) {
    std::erase_if(manager().tweens, [tween](const TweenPtr& t) { return t.get() == tween; });
}

}  // namespace engine
