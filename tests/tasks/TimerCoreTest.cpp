/*
 * Runs timers on a clock the tests move by hand, covering conversion to milliseconds, repeating
 * and one-shot timers, delays awaited by routines, and the Timer owner object. Scheduling alone
 * calls nothing: callbacks come from TimerCore::Run, which the fixture calls after moving the
 * clock. A timer is due once its interval has been passed, not just reached, so a delay of 500 ms
 * resumes at 501. The last test lets the engine's frame loop make that call instead.
 */
#include "tasks/TimerCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/Clock.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "tasks/Timer.h"

namespace tideshell {
namespace {

// A manual clock and a fresh wheel on it; Frame advances the clock by whole
// milliseconds and runs the timers, as the frame driver does.
class TimerCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTick(100000);
        TimerCore::Reset();
    }
    void Frame(std::uint32_t milliseconds) {
        SetTick(tick_ + milliseconds);
        TimerCore::Run();
    }
    // Half a millisecond in, so the tick never depends on rounding.
    void SetTick(std::uint32_t tick) {
        tick_ = tick;
        clock_.clock().Set((tick + 0.5) / 1000.0);
    }
    engine::ScopedManualClock clock_;
    std::uint32_t tick_ = 0;
};

TEST(TimerCoreConversion, SecondsToMilliseconds) {
    struct Case {
        float seconds;
        std::uint32_t milliseconds;
    };
    // Fractions of a millisecond are cut off, negative values and NaN give 0, and 1e10 s, which is
    // 1e13 ms, stops at the largest 32-bit value.
    const Case cases[] = {
        {0.0f, 0},
        {0.0005f, 0},
        {-1.0f, 0},
        {0.016f, 16},
        {1.5f, 1500},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e10f, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(TimerCore::ToMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST_F(TimerCoreTest, ScheduleRepeatsEveryPeriodUntilUnscheduledFromInside) {
    std::vector<float> elapsed;
    std::int32_t id = 0;
    // The callback captures id by reference because the id is known only after Schedule returns;
    // the first call comes in a later Run, when it is set. Frames of 17 ms each pass the 16 ms
    // period, so three calls need three frames, and the other seven show that unscheduling from
    // inside holds.
    id = TimerCore::Schedule(0.016f, [&](float seconds) {
        elapsed.push_back(seconds);
        if (elapsed.size() == 3) TimerCore::Unschedule(id);
    });
    for (int frame = 0; frame < 10; ++frame) Frame(17);
    ASSERT_EQ(elapsed.size(), 3u);
    for (float seconds : elapsed) EXPECT_NEAR(seconds, 0.017f, 0.0011f);
    EXPECT_EQ(TimerCore::Wheel().LiveCount(), 0u);
}

TEST_F(TimerCoreTest, ScheduleOnceCallsOnceWithoutArgument) {
    int calls = 0;
    TimerCore::ScheduleOnce(0.05f, [&] { ++calls; });
    Frame(50);
    EXPECT_EQ(calls, 0);
    Frame(2);
    EXPECT_EQ(calls, 1);
    Frame(1000);
    EXPECT_EQ(calls, 1);
}

GameAwaiter<> WaitThenCount(float seconds, int& resumed) {
    co_await TimerCore::Delay(seconds);
    ++resumed;
}

TEST_F(TimerCoreTest, DelayOfZeroOrLessResumesInALaterFrame) {
    // 0.0004 s also comes to 0 ms, so all three values behave alike: the routine resumes not in
    // the current millisecond but in the next.
    for (float seconds : {0.0f, -1.0f, 0.0004f}) {
        int resumed = 0;
        GameAwaiter<> routine = WaitThenCount(seconds, resumed);
        TimerCore::Run();  // same millisecond: still waiting
        EXPECT_EQ(resumed, 0) << seconds;
        Frame(1);
        EXPECT_EQ(resumed, 1) << seconds;
        EXPECT_TRUE(routine.IsCompleted());
    }
}

TEST_F(TimerCoreTest, DelayResumesInsideTheRunAfterItsInterval) {
    int resumed = 0;
    GameAwaiter<> routine = WaitThenCount(0.5f, resumed);
    Frame(500);
    EXPECT_EQ(resumed, 0);
    Frame(1);
    EXPECT_EQ(resumed, 1);
}

TEST_F(TimerCoreTest, TimerOwnsOneTimerAtATime) {
    Timer timer;
    EXPECT_FALSE(timer.HasStart());
    int first = 0, second = 0;
    timer.Start(0.01f, [&](float) { ++first; });
    // Starting again replaces the running timer, so one stays live; 11 ms pass its 10 ms interval
    // and only the second callback counts.
    timer.Start(0.01f, [&](float) { ++second; });
    EXPECT_EQ(TimerCore::Wheel().LiveCount(), 1u);
    Frame(11);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    timer.Stop();
    EXPECT_FALSE(timer.HasStart());
    EXPECT_EQ(TimerCore::Wheel().LiveCount(), 0u);
}

TEST_F(TimerCoreTest, FinishedOneShotKeepsItsIdUntilStopped) {
    Timer timer;
    int calls = 0;
    timer.StartOnce(0.0f, [&] { ++calls; });
    Frame(1);
    EXPECT_EQ(calls, 1);
    // HasStart tells whether an id is held, not whether the timer is still pending.
    EXPECT_TRUE(timer.HasStart());
    timer.Stop();  // unscheduling the finished id does nothing
    EXPECT_FALSE(timer.HasStart());
}

struct FrameProbe {
    bool* destroyed;
    ~FrameProbe() { *destroyed = true; }
};

GameAwaiter<> AwaitThenCount(GameAwaiter<> delay, bool* destroyed, int& resumed) {
    FrameProbe probe{destroyed};
    co_await delay;
    ++resumed;
}

// The replaced delay never completes; the routine awaiting it is released
// with the cancelled timer instead of waiting for good.
TEST_F(TimerCoreTest, TimerDelayReplacesTheEarlierDelay) {
    Timer timer;
    bool firstGone = false, secondGone = false;
    int resumed = 0;
    GameAwaiter<> first = AwaitThenCount(timer.Delay(0.01f), &firstGone, resumed);
    // The second Delay on the same timer cancels the first, whose routine is destroyed at its
    // wait, so resumed ends at 1 and not 2.
    GameAwaiter<> second = AwaitThenCount(timer.Delay(0.01f), &secondGone, resumed);
    Frame(50);
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_TRUE(first.IsAbandoned());
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(second.IsCompleted());
    EXPECT_EQ(resumed, 1);
}

TEST_F(TimerCoreTest, DestroyingATimerStopsItsTimer) {
    int calls = 0;
    {
        Timer timer;
        timer.Start(0.01f, [&](float) { ++calls; });
        // The move hands the running timer over, so it is the end of moved that cancels it.
        Timer moved = std::move(timer);
        EXPECT_FALSE(timer.HasStart());
        EXPECT_TRUE(moved.HasStart());
    }
    Frame(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TimerCore::Wheel().LiveCount(), 0u);
}

TEST_F(TimerCoreTest, ResetDropsPendingTimers) {
    int calls = 0;
    TimerCore::ScheduleOnce(0.01f, [&] { ++calls; });
    TimerCore::Reset();
    Frame(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TimerCore::Schedule(1.0f, [](float) {}), 1);
}

// The engine frame loop runs the timers once per frame until the controller
// takes the call over.
TEST(TimerCoreFrameLoop, DelayZeroResumesInTheNextFrame) {
    engine::EngineTestScope scope;
    TimerCore::Reset();
    TimerCore::AttachToFrameLoop();
    // The second attach adds nothing, as the hook count of 1 shows; a second hook would run the
    // timers twice per frame.
    TimerCore::AttachToFrameLoop();
    int hooks = 0;
    for (const std::string& name : engine::FrameLoop::SystemHookNames()) hooks += name == "TimerCore";
    EXPECT_EQ(hooks, 1);

    int resumed = 0;
    GameAwaiter<> routine = WaitThenCount(0.0f, resumed);
    engine::FrameLoop::RunFrame();  // same millisecond as the request
    EXPECT_EQ(resumed, 0);
    scope.Step();
    EXPECT_EQ(resumed, 1);

    TimerCore::DetachFromFrameLoop();
    EXPECT_FALSE(TimerCore::IsAttachedToFrameLoop());
    // Detached, three frames leave the routine waiting until the test calls Run itself.
    routine = WaitThenCount(0.0f, resumed);
    scope.StepFrames(3);
    EXPECT_EQ(resumed, 1);
    TimerCore::Run();
    EXPECT_EQ(resumed, 2);
    // The attachment is process-wide, so it is put back for tests that follow.
    TimerCore::AttachToFrameLoop();
}

}  // namespace
}  // namespace tideshell
