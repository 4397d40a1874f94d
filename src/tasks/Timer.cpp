/*
 * Keeps one timer id, with 0 for none; every start goes through Stop first, and moves hand the id
 * over.
 */
#include "tasks/Timer.h"

#include <utility>

#include "tasks/TimerCore.h"

namespace tideshell {

Timer::~Timer() { Stop(); }

// Zeroing the source keeps its destructor from cancelling the timer just taken over.
Timer::Timer(Timer&& other) noexcept : timerId_(std::exchange(other.timerId_, 0)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        Stop();
        timerId_ = std::exchange(other.timerId_, 0);
    }
    return *this;
}

void Timer::Start(float interval, std::function<void(float)> callback) {
    Stop();
    timerId_ = TimerCore::Schedule(interval, std::move(callback));
}

void Timer::StartOnce(float interval, std::function<void()> callback) {
    Stop();
    timerId_ = TimerCore::ScheduleOnce(interval, std::move(callback));
}

GameAwaiter<> Timer::Delay(float interval) {
    GameAwaiterSource<> source;
    // Filed under timerId_, so Stop can cancel this delay, unlike one from TimerCore::Delay.
    StartOnce(interval, [source]() mutable { source.SetResult(); });
    return source.Awaiter();
}

void Timer::Stop() {
    if (timerId_ == 0) return;
    TimerCore::Unschedule(timerId_);
    timerId_ = 0;
}

}  // namespace tideshell
