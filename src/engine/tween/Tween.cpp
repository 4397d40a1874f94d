/*
 * Runs a single tween: setters configure it and return it for chaining, and Step advances its
 * clock, turning the time past the delay into a loop index and a progress for ApplyAt. The start
 * callback runs once, before the first value is applied, whether Step, Complete or Goto gets there
 * first. Endings go through Finish or Kill, which clear active_, run the callbacks and have Tweens
 * forget the tween.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/tween/Tweens.h"

namespace engine {

Tween::Tween(std::string kind, float duration, std::function<void()> start, std::function<void(float)> apply)
    : kind_(std::move(kind)),
      duration_(std::max(0.0f, duration)),
      start_(std::move(start)),
      apply_(std::move(apply)) {}

Tween& Tween::SetEase(Ease ease) {
    ease_ = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    delay_ = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    loops_ = loops == 0 ? 1 : loops;
    loopType_ = type;
    return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    ignoreTimeScale_ = ignoreTimeScale;
    return *this;
}
Tween& Tween::SetTarget(const Ref<Object>& target) {
    target_ = target;
    // Remembers that a target was given, so a null target_ later means destroyed rather than never
    // set.
    hasTarget_ = static_cast<bool>(target);
    return *this;
}
Tween& Tween::SetId(std::string id) {
    id_ = std::move(id);
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    // Listeners add up here, while OnUpdate and OnKill replace the previous callback.
    if (callback) onComplete_.push_back(std::move(callback));
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    onUpdate_ = std::move(callback);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> callback) {
    onKill_ = std::move(callback);
    return *this;
}

float Tween::Elapsed() const {
    float played = std::max(0.0f, time_ - delay_);
    if (duration_ <= 0) return 0;
    if (loops_ < 0 || played < duration_ * static_cast<float>(loops_)) return std::fmod(played, duration_);
    return duration_;
}

void Tween::ApplyAt(float loopProgress, int loopIndex) {
    float p = loopProgress;
    // Odd loops run backwards, so a yoyo with two loops ends at its start value.
    if (loopType_ == LoopType::Yoyo && loopIndex % 2 == 1) p = 1 - p;
    apply_(EvaluateEase(ease_, p));
}

void Tween::Finish(bool completed) {
    if (!active_) return;
    // The tween may be the last owner of its callbacks' captures: keep it
    // alive until they have run.
    auto self = shared_from_this();
    completed_ = completed;
    if (completed && !autoKill_) {
        playing_ = false;
        // Copied, not moved, so the listeners remain for a completion after Restart, and one that
        // adds another does not disturb this iteration.
        auto callbacks = onComplete_;
        for (auto& cb : callbacks) cb();
        return;
    }
    // Cleared before the callbacks run, so a Kill or Complete from inside one returns at once.
    active_ = false;
    if (completed) {
        auto callbacks = std::move(onComplete_);
        for (auto& cb : callbacks) {
            // A listener's exception is logged so that the remaining listeners, OnKill and Forget
            // still run.
            try {
                cb();
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
    }
    if (auto cb = std::move(onKill_)) cb();
    Tweens::Forget(this);
}

void Tween::Step(float scaledDt, float unscaledDt) {
    if (!active_ || !playing_) return;
    if (TargetDestroyed()) {
        Finish(false);
        return;
    }
    time_ += ignoreTimeScale_ ? unscaledDt : scaledDt;
    // The start value is captured after the delay, so changes made to it while waiting are
    // respected.
    if (time_ < delay_) return;
    if (!started_) {
        started_ = true;
        if (start_) start_();
    }
    float played = time_ - delay_;
    // A duration of 0 with finite loops completes on the first step past the delay; with endless
    // loops it applies progress 1 on every step.
    bool done = loops_ > 0 && (duration_ <= 0 || played >= duration_ * static_cast<float>(loops_));
    if (done) {
        ApplyAt(1, loops_ - 1);
        if (onUpdate_) onUpdate_();
        Finish(true);
        return;
    }
    // With a duration of 2 and 5 seconds played, the index is 2 and the progress 0.5.
    int loopIndex = duration_ > 0 ? static_cast<int>(played / duration_) : 0;
    ApplyAt(duration_ > 0 ? std::fmod(played, duration_) / duration_ : 1, loopIndex);
    if (onUpdate_) onUpdate_();
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete && !completed_) Complete();
    // With auto-kill, Complete has already ended the tween and run OnKill. Without it the tween is
    // still active and is ended below.
    if (!active_) return;
    auto self = shared_from_this();
    active_ = false;
    if (auto cb = std::move(onKill_)) cb();
    Tweens::Forget(this);
}

void Tween::Complete() {
    if (!active_) return;
    if (!started_) {
        started_ = true;
        if (start_) start_();
    }
    // The value is skipped for a destroyed target, but completion still follows.
    if (!TargetDestroyed()) ApplyAt(1, loops_ > 0 ? loops_ - 1 : 0);
    Finish(true);
}

void Tween::Pause() { playing_ = false; }
void Tween::Play() { playing_ = true; }

void Tween::Rewind() {
    if (!active_) return;
    // Before the start callback has run there is no captured value to go back to. started_ stays
    // true, so a restart reuses the first captured start.
    if (started_ && !TargetDestroyed()) ApplyAt(0, 0);
    time_ = 0;
    playing_ = false;
    completed_ = false;
}

void Tween::Restart() {
    if (!active_) return;
    Rewind();
    playing_ = true;
}

void Tween::Goto(float seconds) {
    if (!active_) return;
    if (!started_) {
        started_ = true;
        if (start_) start_();
    }
    time_ = delay_ + std::max(0.0f, seconds);
    float played = time_ - delay_;
    int loopIndex = duration_ > 0 ? static_cast<int>(played / duration_) : 0;
    // Past the last loop this shows the end value without finishing; if the tween is playing, the
    // next Step completes it.
    if (loops_ > 0 && loopIndex >= loops_) {
        ApplyAt(1, loops_ - 1);
        return;
    }
    ApplyAt(duration_ > 0 ? std::fmod(played, duration_) / duration_ : 1, loopIndex);
}

}  // namespace engine
