/*
 * Checks the timer wheel by moving its clock by hand, so a test decides which tick a run sees. A
 * run works through the ticks from the last one up to, but not including, the present one, so a
 * timer due at tick 300 is called by the run at 301. The first tests pin down single rules: slots,
 * cascades, order, removal, callback lifetime, repeats and failures. The last one feeds the same
 * scripted schedule to the wheel and to ReferenceWheel, which steps one tick at a time, and
 * compares the two logs entry by entry.
 */
#include "tasks/TimerLayering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace tideshell {
namespace {

using Position = TimerLayering::SlotPosition;

// A wheel on a hand-driven tick.
struct Rig {
    // The clock lambda holds this, so a Rig must stay where it was built: a copy's wheel would go
    // on reading the first Rig's tick.
    explicit Rig(std::uint32_t start = 0) : tick(start), wheel([this] { return tick; }) {}
    // Sets the tick and runs once.
    void RunAt(std::uint32_t at) {
        tick = at;
        wheel.Run();
    }
    // Declared before wheel, so it already holds start when the wheel's constructor can first ask
    // for the time.
    std::uint32_t tick;
    TimerLayering wheel;
};

struct LogCapture {
    LogCapture()
        : subscription(engine::Log::Subscribe([this](const std::string& message, const std::string&, engine::LogType type) {
              if (type == engine::LogType::Error) errors.push_back(message);
          })) {}
    // Declared before subscription: the handler writes here, and members die in reverse order, so
    // the subscription goes first.
    std::vector<std::string> errors;
    engine::Log::Subscription subscription;
};

TEST(TimerLayering, FiresInTheFirstRunWhoseNowIsPastTheExpiry) {
    // Intervals around every level edge, started at ticks that put the expiry
    // across block boundaries and across the 2^32 wrap.
    const std::uint32_t intervals[] = {0, 1, 2, 255, 256, 257, 300, 16383, 16384, 16385, 70000};
    // With start 0xFFFFFFFF and interval 0 the expiry is the last tick before the wrap, so the
    // timer is due in the run at tick 0.
    const std::uint32_t starts[] = {0, 12345, 0xFFFFFFFFu - 100, 0xFFFFFFFFu, 0xFFFFFF00u};
    for (std::uint32_t start : starts) {
        for (std::uint32_t interval : intervals) {
            Rig rig(start);
            int fired = 0;
            std::uint32_t firedAt = 0;
            float elapsed = 0;
            rig.wheel.AddTimer(interval, false, [&](float seconds) {
                ++fired;
                firedAt = rig.tick;
                elapsed = seconds;
            });
            rig.wheel.Run();  // same tick: never fires
            // Steps one tick at a time and stops at the first firing. The bound of interval + 1 is
            // the latest step allowed, so a timer that is late shows up as fired == 0.
            for (std::uint32_t step = 1; step <= interval + 1 && fired == 0; ++step) rig.RunAt(start + step);
            SCOPED_TRACE("start " + std::to_string(start) + " interval " + std::to_string(interval));
            ASSERT_EQ(fired, 1);
            EXPECT_EQ(firedAt, start + interval + 1);
            // The elapsed time runs to the run's tick, one past the expiry: interval 300 gives
            // 0.301 s.
            EXPECT_FLOAT_EQ(elapsed, static_cast<float>(interval + 1) / 1000.0f);
            EXPECT_EQ(rig.wheel.LiveCount(), 0u);
        }
    }
}

// The distance to the expiry picks the level, while the bits of the expiry tick itself pick the
// slot. From tick 1000, interval 255 still fits level 1; interval 256 expires at 1256 and goes to
// level 2, slot 1256 >> 8 = 4. Both sides of each level edge are listed.
TEST(TimerLayering, SlotChoiceByDistanceFromTheLastTick) {
    struct Case {
        std::uint32_t interval;
        Position where;
    };
    const std::uint32_t start = 1000;
    const Case cases[] = {
        {0, {1, 1000 & 255}},
        {255, {1, (1000 + 255) & 255}},
        {256, {2, ((1000 + 256) >> 8) & 63}},
        {16383, {2, ((1000 + 16383) >> 8) & 63}},
        {16384, {3, ((1000 + 16384) >> 14) & 63}},
        {(1u << 20) - 1, {3, ((1000 + (1u << 20) - 1) >> 14) & 63}},
        {1u << 20, {4, ((1000 + (1u << 20)) >> 20) & 63}},
        {(1u << 26) - 1, {4, ((1000 + (1u << 26) - 1) >> 20) & 63}},
        {1u << 26, {5, (1000 + (1u << 26)) >> 26}},
        {0xF0000000u, {5, (1000 + 0xF0000000u) >> 26}},
    };
    for (const Case& c : cases) {
        Rig rig(start);
        std::int32_t id = rig.wheel.AddTimer(c.interval, false, [](float) {});
        EXPECT_EQ(rig.wheel.Locate(id), c.where) << "interval " << c.interval;
    }
}

TEST(TimerLayering, LevelTwoTimerCascadesAtTheFirstTickOfItsBlock) {
    Rig rig(0);
    int fired = 0;
    std::int32_t id = rig.wheel.AddTimer(300, false, [&](float) { ++fired; });
    // The distance of 300 is past the 256 ticks of level 1, and 300 >> 8 = 1 gives the slot.
    EXPECT_EQ(rig.wheel.Locate(id), (Position{2, 1}));
    rig.RunAt(256);  // processes 0..255: the boundary tick 256 is not reached yet
    EXPECT_EQ(rig.wheel.Locate(id), (Position{2, 1}));
    rig.RunAt(257);  // processes 256: the cascade runs first
    // Seen from tick 256 just 44 ticks remain, so the timer is refiled in level 1, slot 44.
    EXPECT_EQ(rig.wheel.Locate(id), (Position{1, 300 & 255}));
    rig.RunAt(300);
    EXPECT_EQ(fired, 0);
    rig.RunAt(301);
    EXPECT_EQ(fired, 1);
}

TEST(TimerLayering, LevelFiveTimerComesDownThroughEveryLevel) {
    // Started at tick 7, the expiry is 2^26 + 12, in level-5 slot 1. That slot is emptied at tick
    // 2^26, when 12 ticks are left.
    const std::uint32_t interval = (1u << 26) + 5;
    Rig rig(7);
    int fired = 0;
    std::int32_t id = rig.wheel.AddTimer(interval, false, [&](float) { ++fired; });
    EXPECT_EQ(rig.wheel.Locate(id)->level, 5);
    // A single run covers more than 67 million ticks here, and must still stop short of the expiry
    // tick itself.
    rig.RunAt(7 + interval);
    EXPECT_EQ(fired, 0);
    rig.RunAt(7 + interval + 1);
    EXPECT_EQ(fired, 1);
}

// Filing puts a timer at the head of its slot, so three timers lie as 3, 2, 1. A cascade takes
// them in that order and again puts each at the head, which leaves 1, 2, 3.
TEST(TimerLayering, SameTickOrderIsLatestFiledFirstAndACascadeReversesIt) {
    struct Case {
        std::uint32_t interval;
        std::vector<int> order;
    };
    // 10 ms stays in its level-1 slot; 300 ms is refiled by a cascade.
    const Case cases[] = {{10, {3, 2, 1}}, {300, {1, 2, 3}}};
    for (const Case& c : cases) {
        Rig rig(0);
        std::vector<int> order;
        for (int i = 1; i <= 3; ++i) rig.wheel.AddTimer(c.interval, false, [&order, i](float) { order.push_back(i); });
        rig.RunAt(c.interval + 1);
        EXPECT_EQ(order, c.order) << "interval " << c.interval;
    }
}

TEST(TimerLayering, RemovalFromInsideACallback) {
    // Ahead in the same slot list, and due later in the same run.
    for (std::uint32_t secondInterval : {20u, 40u}) {
        Rig rig(0);
        int secondFired = 0;
        std::int32_t second = rig.wheel.AddTimer(secondInterval, false, [&](float) { ++secondFired; });
        rig.wheel.AddTimer(20, false, [&](float) { rig.wheel.RemoveTimer(second); });  // filed later: fires first
        rig.RunAt(100);
        EXPECT_EQ(secondFired, 0) << secondInterval;
        EXPECT_EQ(rig.wheel.LiveCount(), 0u);
    }

    // A repeating timer cancelling itself is re-armed by the walk but never
    // fires again.
    Rig rig(0);
    int fired = 0;
    // Captured by reference, because the id is known only once AddTimer returns. That is before
    // the first run, so the callback sees the real id.
    std::int32_t self = 0;
    self = rig.wheel.AddTimer(1, true, [&](float) {
        ++fired;
        rig.wheel.RemoveTimer(self);
    });
    // The first call comes at tick 2; the remaining ticks give the re-armed timer ample time to
    // fire again if its removal were lost.
    for (std::uint32_t t = 1; t <= 50; ++t) rig.RunAt(t);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(rig.wheel.IsLive(self));
    EXPECT_EQ(rig.wheel.LiveCount(), 0u);
}

TEST(TimerLayering, RemovingIdsThatAreNotLiveDoesNothing) {
    Rig rig(0);
    int fired = 0;
    std::int32_t finished = rig.wheel.AddTimer(0, false, [](float) {});
    rig.RunAt(1);
    std::int32_t live = rig.wheel.AddTimer(5, false, [&](float) { ++fired; });
    // Zero, a negative id, an id not handed out yet and one whose timer has fired: each must leave
    // the live timer alone.
    for (std::int32_t id : {0, -1, 999, finished}) rig.wheel.RemoveTimer(id);
    std::int32_t removedTwice = rig.wheel.AddTimer(5, false, [](float) {});
    rig.wheel.RemoveTimer(removedTwice);
    rig.wheel.RemoveTimer(removedTwice);
    // Removals between runs are settled by the next run, but show at once.
    EXPECT_FALSE(rig.wheel.IsLive(removedTwice));
    EXPECT_TRUE(rig.wheel.IsLive(live));
    EXPECT_EQ(rig.wheel.LiveCount(), 1u);
    rig.RunAt(10);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(rig.wheel.IsLive(live));
    EXPECT_EQ(rig.wheel.AddTimer(1, false, [](float) {}), removedTwice + 1);  // ids never go back
}

TEST(TimerLayering, RemovedAndFinishedCallbacksAreReleasedByTheRun) {
    // A capture's destructor adds and removes timers while the wheel
    // releases it; what it adds lives on and fires.
    Rig rig(0);
    auto held = std::make_shared<int>(0);
    std::vector<std::string> fired;
    // Runs its action on destruction. It is held through a shared_ptr, so copies of the callback
    // share one guard and the action runs once, when the last copy goes.
    struct OnRelease {
        std::function<void()> action;
        ~OnRelease() {
            if (action) action();
        }
    };
    auto adder = [&](const std::string& name) {
        auto guard = std::make_shared<OnRelease>();
        // name is copied because the string passed to adder is a temporary that is gone before the
        // action runs.
        guard->action = [&, name] {
            std::int32_t doomed = rig.wheel.AddTimer(1, false, [&](float) { fired.push_back("doomed"); });
            rig.wheel.RemoveTimer(doomed);
            rig.wheel.AddTimer(1, false, [&, name](float) { fired.push_back("after " + name); });
        };
        return guard;
    };
    std::int32_t removed = rig.wheel.AddTimer(50, false, [held, guard = adder("removed")](float) {});
    rig.wheel.AddTimer(2, false, [held, guard = adder("fired")](float) {});
    // The local pointer and the two callbacks. Each release below lowers the count by one.
    EXPECT_EQ(held.use_count(), 3);
    rig.wheel.RemoveTimer(removed);
    // This run drops the removed callback, whose guard files "after removed" with expiry 2. The
    // run at 5 calls that and the two-tick timer, whose guard then files "after fired" with expiry
    // 6, left for the run at 10.
    rig.RunAt(1);
    EXPECT_EQ(held.use_count(), 2);
    rig.RunAt(5);
    EXPECT_EQ(held.use_count(), 1);
    rig.RunAt(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"after removed", "after fired"}));
    EXPECT_EQ(rig.wheel.LiveCount(), 0u);
}

TEST(TimerLayering, CallbacksKeepTheirCapturesAcrossTableGrowth) {
    // One-word plain callables, larger ones and ones with destructors, filed
    // while the node table grows several times: each fires once with its own
    // captures, and destroying the wheel releases those still pending.
    constexpr int kTimers = 6000;
    auto held = std::make_shared<int>(0);
    // Sized once and not resized, so the pointers into it that the callbacks hold stay valid.
    std::vector<int> calls(kTimers, 0);
    {
        Rig rig(0);
        for (int i = 0; i < kTimers; ++i) {
            // Even timers are due by tick 299 at the latest, well before the run at 400; odd ones
            // are still pending when the wheel is destroyed.
            const std::uint32_t interval = i % 2 == 0 ? 1 + i % 300 : 3600000;
            int* mine = &calls[i];
            if (i % 3 == 0) {
                rig.wheel.AddTimer(interval, false, [mine](float) { ++*mine; });
            } else if (i % 3 == 1) {
                rig.wheel.AddTimer(interval, false, [mine, step = std::int64_t{1}](float) { *mine += static_cast<int>(step); });
            } else {
                rig.wheel.AddTimer(interval, false, [mine, held](float) { ++*mine; });
            }
        }
        // Every third timer holds a copy: 2000 of 6000, plus the local one. Half of those have
        // even numbers, so 1000 copies are left after the run.
        EXPECT_EQ(held.use_count(), 1 + kTimers / 3);
        rig.RunAt(400);
        EXPECT_EQ(held.use_count(), 1 + kTimers / 6);
        EXPECT_EQ(rig.wheel.LiveCount(), static_cast<std::size_t>(kTimers / 2));
    }
    // The odd timers' copies were released with the wheel at the end of the block, without being
    // called.
    EXPECT_EQ(held.use_count(), 1);
    for (int i = 0; i < kTimers; ++i) ASSERT_EQ(calls[i], i % 2 == 0 ? 1 : 0) << "timer " << i;
}

TEST(TimerLayering, RemovedCallbacksAwaitingTheirReleaseSurviveTableGrowth) {
    // Callbacks with destructors removed between runs wait for their
    // release; filing enough timers to grow the table before that run
    // releases them first, each once, and the rest still fire.
    Rig rig(0);
    auto held = std::make_shared<int>(0);
    std::vector<std::int32_t> ids;
    int fired = 0;
    for (int i = 0; i < 600; ++i) ids.push_back(rig.wheel.AddTimer(10 + i % 50, false, [held, &fired](float) { ++fired; }));
    for (int i = 0; i < 600; i += 2) rig.wheel.RemoveTimer(ids[i]);
    EXPECT_EQ(held.use_count(), 601);  // released by the next run
    for (int i = 0; i < 3000; ++i) rig.wheel.AddTimer(10 + i % 50, false, [&fired](float) { ++fired; });
    // The 300 removed callbacks are gone before any run took place; the 300 kept ones and the
    // local pointer remain.
    EXPECT_EQ(held.use_count(), 301);
    // 300 survivors of the first batch and 3000 of the second. The longest interval is 59, so the
    // run at 100 calls them all.
    EXPECT_EQ(rig.wheel.LiveCount(), 3300u);
    for (int i = 1; i < 600; i += 2) EXPECT_TRUE(rig.wheel.IsLive(ids[i]));
    rig.RunAt(100);
    EXPECT_EQ(fired, 3300);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(rig.wheel.LiveCount(), 0u);
}

// A one-word callable of its own type for each N.
template <int N>
auto TaggedCounter(std::vector<int>* seen) {
    // N is part of the closure's type and not a capture, so the object holds just the pointer. A
    // timer called through another type's caller would push the wrong number.
    return [seen](float) { seen->push_back(N); };
}

// Timer N gets interval 1 + N, so no two share an expiry and the numbers must arrive in rising
// order, whatever the order within a slot.
template <int... N>
void AddTaggedCounters(TimerLayering& wheel, std::vector<int>* seen, std::integer_sequence<int, N...>) {
    (wheel.AddTimer(static_cast<std::uint32_t>(1 + N), false, TaggedCounter<N>(seen)), ...);
}

TEST(TimerLayering, ManyOneWordCallableTypesEachCallTheirOwn) {
    // More distinct plain callable types than the wheel keeps typed callers
    // for: every timer still calls its own callable.
    constexpr int kTypes = 400;
    Rig rig(0);
    std::vector<int> seen;
    AddTaggedCounters(rig.wheel, &seen, std::make_integer_sequence<int, kTypes>());
    // The last timer has interval 400 and is due from tick 401 on.
    rig.RunAt(kTypes + 2);
    std::vector<int> expected(kTypes);
    for (int n = 0; n < kTypes; ++n) expected[n] = n;
    EXPECT_EQ(seen, expected);
}

TEST(TimerLayering, RepeatingTimerIsCalledWithTheTimeSinceItsLastRestart) {
    // A one-word callable and a larger one: both keep their start tick where
    // the wheel does, and a re-arm moves it to the run's now.
    struct Calls {
        std::vector<float> small, large;
    } calls;
    Rig rig(1000);
    rig.wheel.AddTimer(10, true, [&calls](float seconds) { calls.small.push_back(seconds); });
    // pad makes the callable larger than one word and, being zero, leaves the time unchanged.
    rig.wheel.AddTimer(10, true, [&calls, pad = std::int64_t{0}](float seconds) { calls.large.push_back(seconds + pad); });
    // Due at 1010, called at 1011 after 11 ms and re-armed for 1021. The run at 1015 is too early,
    // 1030 comes 19 ms after the restart, and 1100 comes 70 ms after that.
    for (std::uint32_t at : {1011u, 1015u, 1030u, 1100u}) rig.RunAt(at);
    const std::vector<float> expected{0.011f, 0.019f, 0.070f};
    EXPECT_EQ(calls.small, expected);
    EXPECT_EQ(calls.large, expected);
}

TEST(TimerLayering, ACallbackThatCannotBeCopiedInLeavesNoTimerBehind) {
    struct FailingCopy {
        FailingCopy() = default;
        FailingCopy(const FailingCopy&) { throw std::runtime_error("no copy"); }
        FailingCopy(FailingCopy&&) noexcept = default;
        void operator()(float) const {}
    };
    Rig rig(0);
    // A const object cannot be moved from, so handing it to AddTimer has to go through the
    // throwing copy.
    const FailingCopy failing;
    EXPECT_THROW(rig.wheel.AddTimer(5, false, failing), std::runtime_error);
    // Ids start at 1, so this is the id the failed timer would have had.
    EXPECT_FALSE(rig.wheel.IsLive(1));
    int fired = 0;
    rig.wheel.AddTimer(5, false, [&fired](float) { ++fired; });
    rig.RunAt(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(rig.wheel.LiveCount(), 0u);
}

TEST(TimerLayering, CatchUpAfterALongPause) {
    Rig rig(0);
    std::vector<float> periods;
    std::vector<int> oneShots;
    rig.wheel.AddTimer(16, true, [&](float seconds) { periods.push_back(seconds); });
    for (int i = 0; i < 5; ++i)
        rig.wheel.AddTimer(1000u * (5 - i), false, [&oneShots, i](float) { oneShots.push_back(i); });
    rig.RunAt(60000);
    // Every one-shot due in the pause, in expiry order; the repeating timer once.
    EXPECT_EQ(oneShots, (std::vector<int>{4, 3, 2, 1, 0}));
    ASSERT_EQ(periods.size(), 1u);
    // The time covers the whole pause, not the 16 ms asked for. The new expiry is 60016, outside
    // the ticks of this run, which is why there is one call and not thousands.
    EXPECT_FLOAT_EQ(periods[0], 60.0f);
    // Re-armed from the run's now: lateness goes into the period.
    rig.RunAt(60016);
    EXPECT_EQ(periods.size(), 1u);
    rig.RunAt(60017);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_FLOAT_EQ(periods[1], 0.017f);
}

TEST(TimerLayering, FailingCallbackIsLoggedAndTheWalkGoesOn) {
    LogCapture log;
    Rig rig(0);
    std::vector<int> order;
    int repeats = 0;
    rig.wheel.AddTimer(3, false, [&](float) { order.push_back(1); });
    rig.wheel.AddTimer(3, false, [](float) { throw std::runtime_error("boom"); });
    // An empty callback is taken like any other and fails only when it is called.
    rig.wheel.AddTimer(3, false, TimerLayering::Callback{});
    rig.wheel.AddTimer(3, true, [&](float) {
        ++repeats;
        throw std::runtime_error("again");
    });
    rig.RunAt(4);
    EXPECT_EQ(order, std::vector<int>{1});
    // All four share a slot and the latest filed goes first, so the errors come in reverse order
    // of filing. The 1 in order shows that the walk reached the last timer after three failures.
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_EQ(log.errors[0], "执行定时器逻辑遇到错误：again");
    EXPECT_EQ(log.errors[1], "执行定时器逻辑遇到错误：bad_function_call");
    EXPECT_EQ(log.errors[2], "执行定时器逻辑遇到错误：boom");
    EXPECT_EQ(rig.wheel.LiveCount(), 1u);  // the failing repeating timer is re-armed
    // Re-armed at tick 4 for expiry 7, so this run calls it a second time.
    rig.RunAt(8);
    EXPECT_EQ(repeats, 2);
}

TEST(TimerLayering, ManyRemovedTimersLeaveTheRestInOrder) {
    // Thousands of removed timers make the next run compact the slots; the
    // survivors keep their slot order and fire on time.
    Rig rig(0);
    std::vector<std::int32_t> doomed;
    // Due after an hour; FAIL makes the test fail if a removed timer is called after all.
    for (int i = 0; i < 10000; ++i) doomed.push_back(rig.wheel.AddTimer(3600000, false, [](float) { FAIL(); }));
    std::vector<int> order;
    std::int32_t a = rig.wheel.AddTimer(500, false, [&](float) { order.push_back(1); });
    std::int32_t removed = rig.wheel.AddTimer(500, false, [](float) { FAIL(); });
    rig.wheel.AddTimer(500, false, [&](float) { order.push_back(3); });
    for (std::int32_t id : doomed) rig.wheel.RemoveTimer(id);
    rig.wheel.RemoveTimer(removed);
    rig.RunAt(10);
    EXPECT_EQ(rig.wheel.LiveCount(), 2u);
    // 500 >> 8 = 1. At tick 10 no cascade has touched this slot, so the place must be the one
    // chosen on filing.
    EXPECT_EQ(rig.wheel.Locate(a), (Position{2, 1}));
    rig.RunAt(500);
    EXPECT_TRUE(order.empty());
    rig.RunAt(501);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));  // cascaded: first filed first
    // Passes the expiry of the removed timers, so any left behind would be called here.
    rig.RunAt(3600001);
    EXPECT_EQ(rig.wheel.LiveCount(), 0u);
}

TEST(TimerLayering, RunFromInsideACallbackReturnsAtOnce) {
    Rig rig(0);
    int fired = 0;
    rig.wheel.AddTimer(1, false, [&](float) {
        // Were this call to walk the wheel too, it would do so in the middle of the outer walk.
        // The outer run alone must call both timers and bring the last tick to 5.
        rig.wheel.Run();
        ++fired;
    });
    rig.wheel.AddTimer(1, false, [&](float) { ++fired; });
    rig.RunAt(5);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(rig.wheel.LastTick(), 5u);
}

// The wheel as written down, one tick at a time with plain lists: the
// reference the skipping walk is held against.
class ReferenceWheel {
public:
    using Callback = TimerLayering::Callback;
    // Keeps a reference to the caller's tick, which has to outlive the wheel.
    explicit ReferenceWheel(const std::uint32_t& tick) : tick_(tick), lastTick_(tick) {}

    std::int32_t AddTimer(std::uint32_t interval, bool isLoop, Callback callback) {
        auto node = std::make_unique<Node>();
        node->id = ++currentId_;
        node->start = tick_;
        // Counted from the present tick, also inside a run. A timer filed by a callback thus
        // expires at now or later, and the run ends before now, so it waits for a later run. The
        // sum may wrap past 2^32.
        node->expire = tick_ + interval;
        node->interval = interval;
        node->loop = isLoop;
        node->callback = std::move(callback);
        File(node.get());
        live_[node->id] = node.get();
        nodes_.push_back(std::move(node));
        return currentId_;
    }
    // Takes the timer out of live_ at once, so the count is right straight away, but leaves it in
    // its list until the next Run: a walk may be going through that list. Unknown and finished ids
    // are ignored.
    void RemoveTimer(std::int32_t id) {
        auto found = live_.find(id);
        if (found == live_.end()) return;
        found->second->removed = true;
        removed_.push_back(found->second);
        live_.erase(found);
    }
    void Run() {
        // A null slot means a walk has already taken the node off its list, so its iterator must
        // not be used. A repeating timer removed in its own callback was filed again and is
        // unlinked here.
        for (Node* node : removed_)
            if (node->slot) node->slot->erase(node->at), node->slot = nullptr;
        removed_.clear();
        std::uint32_t now = tick_;
        // Compares for inequality, so the walk passes the wrap: from 0xFFFFFFFF to 0 is one step.
        while (lastTick_ != now) {
            // A level comes down at the start of its block, and the next level follows only when
            // the index is 0, that is, when the lower level has come full circle. Tick 256 has
            // index 1 and stops at level 2; tick 16384 has index 0 there and goes on to level 3.
            if ((lastTick_ & 255) == 0 && Cascade(tvn_[0], (lastTick_ >> 8) & 63) == 0 &&
                Cascade(tvn_[1], (lastTick_ >> 14) & 63) == 0 && Cascade(tvn_[2], (lastTick_ >> 20) & 63) == 0)
                Cascade(tvn_[3], lastTick_ >> 26);
            // The list is detached first, so timers filed by the callbacks cannot join the walk in
            // progress.
            std::list<Node*> walk;
            if (!tv1_[lastTick_ & 255].empty()) walk.swap(tv1_[lastTick_ & 255]);
            for (Node* node : walk) {
                node->slot = nullptr;
                // Catches timers removed by an earlier callback of this same run; RemoveTimer has
                // already taken them out of live_.
                if (node->removed) continue;
                node->callback(static_cast<float>(now - node->start) / 1000.0f);
                if (node->loop) {
                    node->start = now;
                    node->expire = now + node->interval;
                    File(node);
                } else {
                    // Erasing by id does no harm if the callback has just removed its own timer.
                    live_.erase(node->id);
                }
            }
            // Moves on only after the callbacks, so what they file is measured from the tick being
            // walked.
            ++lastTick_;
        }
    }
    std::size_t LiveCount() const { return live_.size(); }

private:
    struct Node {
        std::int32_t id = 0;
        std::uint32_t start = 0, expire = 0, interval = 0;
        bool loop = false, removed = false;
        Callback callback;
        std::list<Node*>* slot = nullptr;
        // Valid only while slot is not null.
        std::list<Node*>::iterator at;
    };
    void File(Node* node) {
        // Unsigned subtraction gives the right distance across the wrap: expiry 5 seen from
        // 0xFFFFFFFE is 7 ticks away.
        std::uint32_t d = node->expire - lastTick_, e = node->expire;
        std::list<Node*>* slot = d < 256          ? &tv1_[e & 255]
                                 : d < (1u << 14) ? &tvn_[0][(e >> 8) & 63]
                                 : d < (1u << 20) ? &tvn_[1][(e >> 14) & 63]
                                 : d < (1u << 26) ? &tvn_[2][(e >> 20) & 63]
                                                  : &tvn_[3][e >> 26];
        slot->push_front(node);
        node->slot = slot;
        node->at = slot->begin();
    }
    // Files each timer of one slot again by its remaining distance, reversing their order, and
    // hands the index back so that Run can tell whether the next level is due.
    std::uint32_t Cascade(std::list<Node*>* level, std::uint32_t index) {
        std::list<Node*> moving;
        if (!level[index].empty()) moving.swap(level[index]);
        for (Node* node : moving) File(node);
        return index;
    }

    const std::uint32_t& tick_;
    // The first tick not yet walked; everything before it is done.
    std::uint32_t lastTick_;
    std::int32_t currentId_ = 0;
    std::list<Node*> tv1_[256];
    // Levels 2 to 5; a slot spans 2^8, 2^14, 2^20 and 2^26 ticks in turn.
    std::list<Node*> tvn_[4][64];
    std::map<std::int32_t, Node*> live_;
    std::vector<Node*> removed_;
    // Owns the nodes until the wheel dies, finished ones too, so the plain pointers in the lists
    // and in removed_ stay valid.
    std::vector<std::unique_ptr<Node>> nodes_;
};

// Drives a wheel with a scripted random schedule; callbacks add and remove
// timers too. With burst set, every run adds and removes hundreds: the node
// table grows (also from inside runs), ids collide with long-lived timers,
// and removed timers pile up until the slots are compacted. Returns what
// fired, run by run.
template <class Wheel>
std::vector<std::string> Drive(Wheel& wheel, std::uint32_t& tick, unsigned seed, bool burst = false) {
    std::vector<std::string> fired;
    // The standard fixes this generator's sequence, and both wheels get the same seed, so they see
    // the same schedule as long as they behave alike.
    std::minstd_rand rng(seed);
    std::int32_t highestId = 0;
    // Mixes short and long waits: the largest range reaches past 2^26 into level 5, and the
    // default, 250 to 269, straddles the edge between levels 1 and 2.
    auto interval = [](std::minstd_rand& r) -> std::uint32_t {
        switch (r() % 6) {
            case 0: return r() % 4;
            case 1: return r() % 300;
            case 2: return r() % 20000;
            case 3: return r() % 2000000;
            case 4: return r() % 80000000;
            default: return 250 + r() % 20;
        }
    };
    // Declared ahead of its body because it and addRandom call each other.
    std::function<TimerLayering::Callback(std::int32_t)> makeCallback;
    // Only the schedule itself adds repeating timers, so their number stays bounded.
    std::function<void(std::minstd_rand&, bool)> addRandom = [&](std::minstd_rand& r, bool mayLoop) {
        bool loop = mayLoop && r() % 8 == 0;
        std::uint32_t ms = interval(r);
        if (loop && ms > 5000) ms %= 5000;
        // The callback needs its id before AddTimer returns it, so this counts on ids rising by
        // one.
        std::int32_t id = wheel.AddTimer(ms, loop, makeCallback(highestId + 1));
        highestId = id;
    };
    makeCallback = [&](std::int32_t id) -> TimerLayering::Callback {
        return [&, id, calls = 0](float elapsed) mutable {
            fired.push_back(std::to_string(id) + "@" + std::to_string(tick) + ":" + std::to_string(elapsed));
            // Seeded from the id and the number of calls, so a callback's choices depend on its
            // own timer and not on what fired before it.
            std::minstd_rand r(static_cast<unsigned>(id * 7919 + ++calls));
            if (r() % 5 == 0) addRandom(r, false);
            if (burst && r() % 2000 == 0)
                for (int i = 0; i < 300; ++i) addRandom(r, false);
            if (r() % 6 == 0) wheel.RemoveTimer(static_cast<std::int32_t>(1 + r() % highestId));
        };
    };
    const int runs = burst ? 150 : 1500;
    for (int run = 0; run < runs; ++run) {
        int adds = static_cast<int>(rng() % (burst ? 300 : 4));
        for (int i = 0; i < adds; ++i) addRandom(rng, true);
        int removes = burst ? static_cast<int>(rng() % 300) : rng() % 3 == 0;
        // The check on highestId also keeps the modulo below from dividing by zero before the
        // first timer is added.
        for (int i = 0; i < removes && highestId > 0; ++i)
            wheel.RemoveTimer(static_cast<std::int32_t>(1 + rng() % highestId));
        switch (rng() % 10) {
            case 0: break;
            case 1: tick += 20000 + rng() % 100000; break;
            // Lands on the next multiple of 256, where a cascade is due but not yet reached: 300
            // becomes 512, and 512 becomes 768.
            case 2: tick += 256 - (tick & 255); break;
            default: tick += 1 + rng() % 600; break;
        }
        wheel.Run();
        // Logs the count too, so a timer lost or kept by mistake shows up in the run where it
        // happens, not only when it should have fired.
        fired.push_back("run " + std::to_string(run) + " live " + std::to_string(wheel.LiveCount()));
    }
    return fired;
}

TEST(TimerLayering, SkippingWalkMatchesTheTickByTickWalk) {
    for (unsigned seed = 1; seed <= 9; ++seed) {
        // Near the 2^32 wrap, just before a level-5 boundary, or anywhere.
        std::uint32_t start = seed % 3 == 0   ? 0xFFFFFFFFu - 300000 * seed
                              : seed % 3 == 1 ? (seed << 26) - 5000
                                              : seed * 1000003u;
        // Each wheel has its own tick, because Drive moves the one it is given.
        std::uint32_t fastTick = start;
        std::uint32_t referenceTick = start;
        TimerLayering fast([&] { return fastTick; });
        ReferenceWheel reference(referenceTick);
        bool burst = seed > 7;
        auto fastLog = Drive(fast, fastTick, seed, burst);
        auto referenceLog = Drive(reference, referenceTick, seed, burst);
        // Equal sizes are required first, so the loop below can index both logs; the first entry
        // that differs ends the test.
        ASSERT_EQ(fastLog.size(), referenceLog.size()) << "seed " << seed;
        for (std::size_t i = 0; i < fastLog.size(); ++i) ASSERT_EQ(fastLog[i], referenceLog[i]) << "seed " << seed << " entry " << i;
    }
}

}  // namespace
}  // namespace tideshell
