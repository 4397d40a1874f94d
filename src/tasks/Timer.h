#pragma once
// Timer: owns at most one TimerCore timer at a time, for code that restarts
// or stops "its" timer. Starting anew cancels the timer owned before (an
// awaiter of an earlier Delay then never completes: it is abandoned once the
// cancelled timer is released, see GameAwaiterSource). A finished one-shot
// keeps its id: HasStart stays true until the next Start, StartOnce, Delay
// or Stop.
//
// Thread: main thread only. Destroying a Timer stops its timer, so a
// callback never outlives the object that owns it. Move-only.
#include <cstdint>
#include <functional>

#include "tasks/GameAwaiter.h"

namespace tideshell {

class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    bool HasStart() const { return timerId_ != 0; }
    void Start(float interval, std::function<void(float)> callback);
    void StartOnce(float interval, std::function<void()> callback);
    GameAwaiter<> Delay(float interval);
    void Stop();

    std::int32_t TimerId() const { return timerId_; }

private:
    std::int32_t timerId_ = 0;
};

}  // namespace tideshell
