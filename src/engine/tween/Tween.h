#pragma once
// Tween: one running animation of a value over time, stepped by the tween
// manager (Tweens) once per frame from the frame loop's system hooks.
//
// A tween waits its delay, then captures its start value and moves toward
// its end over its duration through its ease (out-quad unless set). It ends
// by completing (value at its end, OnComplete listeners run once) or by
// Kill (value left where it is, no completion unless asked). A tween with a
// target dies silently when the target is destroyed.
//
// Ownership: the manager holds every live tween; callers keep TweenPtr
// handles, which stay valid (and report !IsActive) after the tween ended.
// Main thread only; callbacks may start and kill tweens.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

enum class LoopType { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
public:
    // Built by Tweens; kind names what it animates ("fade", "move", ...).
    // start captures the start value; apply sets the value at eased
    // progress (0 at the start, 1 at the end).
    Tween(std::string kind, float duration, std::function<void()> start, std::function<void(float)> apply);

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // loops < 0: forever. Each loop runs the whole duration.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Steps with unscaled time when true.
    Tween& SetUpdate(bool ignoreTimeScale);
    // Tied to target: killed with it, found by Tweens::Kill(target).
    Tween& SetTarget(const Ref<Object>& target);
    Tween& SetId(std::string id);
    // With false the tween stays alive after completing (paused at its end,
    // so it can be rewound and restarted) until killed.
    Tween& SetAutoKill(bool autoKill);
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnKill(std::function<void()> callback);

    // Ends the tween; with complete it first jumps to the end and completes.
    void Kill(bool complete = false);
    // Jumps to the end and completes.
    void Complete();
    void Pause();
    void Play();
    // Back to the start value, paused.
    void Rewind();
    // From the start again (delay included), playing.
    void Restart();
    // Moves to an elapsed time (seconds after the delay) without callbacks.
    void Goto(float seconds);

    const std::string& kind() const { return kind_; }
    const std::string& id() const { return id_; }
    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && playing_; }
    bool IsComplete() const { return completed_; }
    float Duration() const { return duration_; }
    float Delay() const { return delay_; }
    // Seconds played after the delay, within the current loop.
    float Elapsed() const;
    Ease ease() const { return ease_; }
    bool HasTarget() const { return hasTarget_; }
    const void* TargetKey() const { return target_.Key(); }
    bool TargetDestroyed() const { return hasTarget_ && target_.IsNull(); }

    // One step of dt seconds (the manager's use).
    void Step(float scaledDt, float unscaledDt);

private:
    void ApplyAt(float loopProgress, int loopIndex);
    void Finish(bool completed);

    std::string kind_;
    std::string id_;
    float duration_;
    float delay_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    bool ignoreTimeScale_ = false;
    bool autoKill_ = true;
    Ease ease_ = Ease::Unset;
    Ref<Object> target_;
    bool hasTarget_ = false;
    std::function<void()> start_;
    std::function<void(float)> apply_;
    std::vector<std::function<void()>> onComplete_;
    std::function<void()> onUpdate_;
    std::function<void()> onKill_;
    float time_ = 0;  // seconds since play, delay included
    bool started_ = false;
    bool playing_ = true;
    bool active_ = true;
    bool completed_ = false;
};

}  // namespace engine
