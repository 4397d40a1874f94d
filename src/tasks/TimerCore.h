#pragma once
// TimerCore: the process-wide timer service over the millisecond wheel.
// Intervals are seconds, converted by ToMilliseconds. Run is called once per
// frame; callbacks and Delay continuations run inside it. Until the
// application controller drives Run itself, the engine frame loop does: the
// wheel's first use attaches Run as the "TimerCore" system hook, and the
// controller detaches it when it takes the call over.
//
// Thread: main thread only. The wheel is created on first use with
// engine::Clock::TickMilliseconds as its tick source; Reset replaces it
// (tests: call Reset after installing a ManualClock so the wheel starts at
// that clock's tick).
#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "tasks/GameAwaiter.h"
#include "tasks/TimerLayering.h"

namespace tideshell {

class TimerCore {
public:
    // Repeating timer; the callback receives the seconds elapsed since its
    // period started. Returns the timer id. The callable itself is kept in
    // the wheel: one of up to TimerCallback::kInlineBytes (a lambda with a
    // few captures, a script's luabind::UniqueFunction) costs no allocation.
    template <class F>
        requires std::invocable<std::decay_t<F>&, float>
    static std::int32_t Schedule(float interval, F&& callback) {
        return Wheel().AddTimer(ToMilliseconds(interval), true, std::forward<F>(callback));
    }
    // One-shot timer, callback called without argument. Returns the timer id.
    template <class F>
        requires std::invocable<std::decay_t<F>&>
    static std::int32_t ScheduleOnce(float interval, F&& callback) {
        return Wheel().AddTimer(ToMilliseconds(interval), false, CalledOnce<std::decay_t<F>>{std::forward<F>(callback)});
    }
    // Ids that are not live are ignored.
    static void Unschedule(std::int32_t timerId) {
        if (wheel_ != nullptr) wheel_->RemoveTimer(timerId);
    }
    static void Run() { Wheel().Run(); }
    // Inside a timer's callback: that timer's id.
    static std::int32_t FiringTimerId() { return Wheel().FiringTimerId(); }
    // Completed by a one-shot timer of that interval, from inside Run. Delay(0)
    // completes at the first run whose tick differs from the current one, so
    // an awaiting routine resumes in a later frame. Cannot be cancelled.
    static GameAwaiter<> Delay(float interval);

    // max(seconds * 1000, 0) as a float, truncated; NaN gives 0, values
    // beyond the 32-bit range give the largest interval.
    static std::uint32_t ToMilliseconds(float seconds) {
        const float milliseconds = seconds * 1000.0f;
        if (!(milliseconds > 0.0f)) return 0;
        if (milliseconds >= 4294967296.0f) return UINT32_MAX;
        return static_cast<std::uint32_t>(milliseconds);
    }

    // Run as a system hook of engine::FrameLoop, once per frame. Attaching
    // twice keeps one hook; after a detach, first use no longer attaches.
    static void AttachToFrameLoop();
    static void DetachFromFrameLoop();
    static bool IsAttachedToFrameLoop();

    // The process-wide wheel (created on first use).
    static TimerLayering& Wheel() {
        if (wheel_ != nullptr) [[likely]] return *wheel_;
        return MakeWheel();
    }
    // Drops every timer and starts a fresh wheel on tickSource (empty: the
    // engine clock's tick). Not from inside a timer callback.
    static void Reset(TimerLayering::TickSource tickSource = {});

private:
    [[gnu::noinline]] static TimerLayering& MakeWheel();
    // The wheel while it is in service, for the inline paths: null before
    // first use and while Reset lets the old wheel go.
    static inline TimerLayering* wheel_ = nullptr;

    // A one-shot callback as the wheel calls it: the elapsed time dropped.
    template <class F>
    struct CalledOnce {
        F callback;
        void operator()(float) { callback(); }
    };
};

}  // namespace tideshell
