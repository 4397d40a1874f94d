/*
 * Exercises the awaiter type on which routines and callbacks wait for one outcome, a result or a
 * failure. Completing an awaiter runs its waiting continuations inside the completing call, so
 * tests without workers need no loop between acting and checking. Helper routines wait on an
 * awaiter passed in by the test, which then decides when and how they go on. The source tests
 * cover an awaiter that can no longer complete, and the worker tests move work to other threads
 * and back through the main-thread queue.
 */
#include "tasks/GameAwaiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/MainThreadQueue.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

// The order of the steps proves that the call is synchronous: the continuation's entry comes
// before the one pushed right after SetResult.
TEST(GameAwaiter, ContinuationRunsInsideTheCompletingCall) {
    GameAwaiter<int> awaiter;
    std::vector<std::string> steps;
    awaiter.OnCompleted([&] { steps.push_back("continuation"); });
    EXPECT_FALSE(awaiter.IsCompleted());
    awaiter.SetResult(5);
    steps.push_back("after SetResult");
    EXPECT_EQ(steps, (std::vector<std::string>{"continuation", "after SetResult"}));
    EXPECT_EQ(awaiter.GetResult(), 5);

    // Registered after completion: called at once, once.
    int late = 0;
    awaiter.OnCompleted([&] { ++late; });
    EXPECT_EQ(late, 1);
}

GameAwaiter<> AppendAfter(GameAwaiter<> gate, std::vector<std::string>& steps, std::string name) {
    co_await gate;
    steps.push_back(std::move(name));
}

// Functions and waiting routines share one order: the four are attached by turns, and the entries
// show that neither kind is run ahead of the other.
TEST(GameAwaiter, EveryContinuationRunsInAttachOrder) {
    GameAwaiter<> gate;
    std::vector<std::string> steps;
    gate.OnCompleted([&] { steps.push_back("function 1"); });
    GameAwaiter<> routine = AppendAfter(gate, steps, "routine");
    gate.UnsafeOnCompleted([&] { steps.push_back("function 2"); });
    GameAwaiter<> second = AppendAfter(gate, steps, "routine 2");
    gate.SetResult();
    EXPECT_EQ(steps, (std::vector<std::string>{"function 1", "routine", "function 2", "routine 2"}));
    EXPECT_TRUE(routine.IsCompleted());
    EXPECT_TRUE(second.IsCompleted());
}

// A failure in one continuation does not stop the later ones. All four run, the two readers seeing
// 7 and 7 + 1 = 8, and SetResult raises the first failure; the second one is not raised.
TEST(GameAwaiter, AThrowingContinuationDoesNotKeepTheOthersFromTheOutcome) {
    GameAwaiter<int> awaiter;
    std::vector<int> seen;
    awaiter.OnCompleted([&] { seen.push_back(awaiter.GetResult()); });
    awaiter.OnCompleted([] { throw std::runtime_error("first failure"); });
    awaiter.OnCompleted([] { throw std::logic_error("second failure"); });
    awaiter.OnCompleted([&] { seen.push_back(awaiter.GetResult() + 1); });
    try {
        awaiter.SetResult(7);
        FAIL() << "the continuation's failure was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first failure");
    }
    EXPECT_EQ(seen, (std::vector<int>{7, 8}));
}

TEST(GameAwaiter, SecondCompletionIsRejectedAndTheFirstOutcomeStays) {
    GameAwaiter<int> awaiter;
    awaiter.SetResult(1);
    try {
        awaiter.SetResult(2);
        FAIL() << "second SetResult accepted";
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "GameAwater_TransitionToFinal_AlreadyCompleted");
    }
    EXPECT_THROW(awaiter.SetException(std::runtime_error("late")), InvalidOperationError);
    EXPECT_EQ(awaiter.GetResult(), 1);
}

// GetResult does not block: on a pending awaiter it raises NotSupportedError. The message is
// compared letter by letter, so a change to its spelling fails this test.
TEST(GameAwaiter, GetResultBeforeCompletionIsNotSupported) {
    GameAwaiter<> awaiter;
    try {
        awaiter.GetResult();
        FAIL() << "GetResult of a pending awaiter returned";
    } catch (const NotSupportedError& e) {
        EXPECT_STREQ(e.what(),
                     "GameAwater does not allow call GetResult directly when task not completed. Please use 'await'.");
    }
}

TEST(GameAwaiter, StoredFailureIsRaisedOnEveryRead) {
    GameAwaiter<int> awaiter;
    awaiter.SetException(std::runtime_error("disk gone"));
    for (int read = 0; read < 3; ++read) {
        try {
            awaiter.GetResult();
            FAIL() << "read " << read << " returned";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk gone");
        }
    }
}

// The awaiter counts as completed even though its continuation throws: the failure reaches the
// caller of SetResult without undoing the completion.
TEST(GameAwaiter, FailureOfTheContinuationReachesTheCompleter) {
    GameAwaiter<> awaiter;
    awaiter.OnCompleted([] { throw std::runtime_error("from continuation"); });
    EXPECT_THROW(awaiter.SetResult(), std::runtime_error);
    EXPECT_TRUE(awaiter.IsCompleted());
}

// Holds `held` in its frame, so the frame's end shows in the use count.
GameAwaiter<int> PassOn(GameAwaiter<int> source, std::shared_ptr<int> held, bool fail) {
    const int value = co_await source;
    if (fail) throw std::runtime_error("routine failed");
    co_return value + *held;
}

GameAwaiter<int> PassOnTwice(GameAwaiter<int> source, std::shared_ptr<int> held) {
    co_return co_await PassOn(source, held, false);
}

// Two failures must stay apart here: one thrown by the routine itself is stored in its awaiter,
// one thrown by a continuation travels out to whoever completed the source. The handler catches
// logic_error only, so a routine's runtime_error escaping through SetResult would fail the test.
TEST(GameAwaiter, AContinuationThrowingOutOfARoutinesCompletionReachesTheCompleterAndTheRoutineEnds) {
    struct Case {
        const char* name;
        bool routineFails;  // the routine completes with a failure, not a result
        bool nested;        // the continuation belongs to a routine waiting on the routine
    };
    for (const Case c : {Case{"result", false, false}, Case{"failure", true, false}, Case{"nested", false, true}}) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<int>(1);
        GameAwaiter<int> source;
        GameAwaiter<int> routine = c.nested ? PassOnTwice(source, held) : PassOn(source, held, c.routineFails);
        routine.OnCompleted([] { throw std::logic_error("from continuation"); });
        try {
            source.SetResult(1);
            FAIL() << "no failure";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "from continuation");
        }
        EXPECT_TRUE(routine.IsCompleted());
        if (c.routineFails) {
            EXPECT_THROW(routine.GetResult(), std::runtime_error);
        } else {
            // The source gives 1 and held points to 1, so the routine returns 1 + 1 = 2; the
            // nested routine passes the same value on.
            EXPECT_EQ(routine.GetResult(), 2);
        }
        // Every routine frame is gone with what it held.
        EXPECT_EQ(held.use_count(), 1);
    }
}

GameAwaiter<int> Twice(GameAwaiter<int> source, std::vector<std::string>& steps) {
    steps.push_back("start");
    int value = co_await source;
    steps.push_back("resumed");
    co_return value * 2;
}

// A routine starts running in the call that creates it, up to the first awaiter that is not
// complete. SetResult(21) then runs the rest before returning, giving 21 * 2 = 42.
TEST(GameAwaiter, RoutineRunsToItsFirstPendingWaitAndResumesInsideCompletion) {
    std::vector<std::string> steps;
    GameAwaiter<int> source;
    GameAwaiter<int> routine = Twice(source, steps);
    EXPECT_EQ(steps, std::vector<std::string>{"start"});
    EXPECT_FALSE(routine.IsCompleted());
    source.SetResult(21);
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "resumed"}));
    ASSERT_TRUE(routine.IsCompleted());
    EXPECT_EQ(routine.GetResult(), 42);
}

// Waiting on a completed awaiter does not hold the routine up, so it is done when the call
// returns, with 4 * 2 = 8.
TEST(GameAwaiter, RoutineOnCompletedAwaitersFinishesInsideStart) {
    std::vector<std::string> steps;
    GameAwaiter<int> routine = Twice(GameAwaiter<>::FromResult(4), steps);
    ASSERT_TRUE(routine.IsCompleted());
    EXPECT_EQ(routine.GetResult(), 8);
    EXPECT_TRUE(GameAwaiter<>::CompletedAwaiter().IsCompleted());
    EXPECT_FALSE(GameAwaiter<>::CompletedAwaiter().SameAs(GameAwaiter<>::CompletedAwaiter()));
}

GameAwaiter<int> Fails(GameAwaiter<> gate) {
    co_await gate;
    throw std::runtime_error("inner");
}

GameAwaiter<std::string> Outer(GameAwaiter<> gate) {
    try {
        co_await Fails(gate);
    } catch (const std::runtime_error& e) {
        co_return std::string("caught ") + e.what();
    }
    co_return "not raised";
}

// Completing the gate resumes Fails, whose exception is stored in its awaiter and raised again at
// the co_await inside Outer, which turns it into a result. The outer awaiter thus completes with a
// value, not a failure.
TEST(GameAwaiter, FailureTravelsUpThroughWaitingRoutines) {
    GameAwaiter<> gate;
    GameAwaiter<std::string> outer = Outer(gate);
    EXPECT_FALSE(outer.IsCompleted());
    gate.SetResult();
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.GetResult(), "caught inner");

    // With the gate already complete the throw happens during the call itself, yet it is stored
    // and not thrown at the caller.
    GameAwaiter<int> failing = Fails(GameAwaiter<>::CompletedAwaiter());
    ASSERT_TRUE(failing.IsCompleted());
    EXPECT_THROW(failing.GetResult(), std::runtime_error);
}

// Sets its flag when destroyed: shows that a routine's frame was released.
struct FrameProbe {
    bool* destroyed;
    ~FrameProbe() { *destroyed = true; }
};

// The probe is a local of the frame, so the flag is set both when the routine finishes and when
// its suspended frame is destroyed.
GameAwaiter<int> WaitAndAddOne(GameAwaiter<int> pending, bool* destroyed) {
    FrameProbe probe{destroyed};
    co_return co_await pending + 1;
}

GameAwaiter<int> WaitAndDouble(GameAwaiter<int> inner, bool* destroyed) {
    FrameProbe probe{destroyed};
    co_return co_await inner * 2;
}

// The value passes through both routines: 20 + 1 = 21, then 21 * 2 = 42. The source dies after it
// has completed the awaiter, so the outer routine does not count as abandoned.
TEST(GameAwaiterSource, CompletionThroughASourceResumesTheRoutines) {
    bool innerGone = false, outerGone = false;
    GameAwaiter<int> outer;
    {
        GameAwaiterSource<int> source;
        outer = WaitAndDouble(WaitAndAddOne(source.Awaiter(), &innerGone), &outerGone);
        source.SetResult(20);
    }
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.GetResult(), 42);
    EXPECT_FALSE(outer.IsAbandoned());
    EXPECT_TRUE(innerGone && outerGone);
}

// When the last copy of a source goes without a result, the waiting routines are destroyed instead
// of staying suspended. The loss travels outwards: the inner frame goes, and the outer one, which
// waits on it, goes as well. An abandoned awaiter is not a completed one, so reading it still
// raises NotSupportedError.
TEST(GameAwaiterSource, LastSourceGoingPendingDestroysTheRoutinesWaitingOnIt) {
    bool innerGone = false, outerGone = false;
    GameAwaiter<int> outer;
    GameAwaiter<int> awaited;
    auto captured = std::make_shared<int>(0);
    {
        auto source = std::make_unique<GameAwaiterSource<int>>();
        const GameAwaiterSource<int> copy = *source;
        awaited = source->Awaiter();
        outer = WaitAndDouble(WaitAndAddOne(awaited, &innerGone), &outerGone);
        source.reset();
        EXPECT_FALSE(innerGone) << "a copy of the source still holds the awaiter";
    }
    EXPECT_TRUE(innerGone);
    EXPECT_TRUE(outerGone);
    EXPECT_TRUE(awaited.IsAbandoned());
    EXPECT_FALSE(outer.IsCompleted());
    EXPECT_TRUE(outer.IsAbandoned());
    EXPECT_THROW(outer.GetResult(), NotSupportedError);

    // Awaiting it later ends the routine at once; a continuation is dropped
    // with what it holds, never called.
    bool lateGone = false;
    const GameAwaiter<int> late = WaitAndAddOne(awaited, &lateGone);
    EXPECT_TRUE(lateGone);
    EXPECT_TRUE(late.IsAbandoned());
    bool called = false;
    awaited.OnCompleted([captured, &called] { called = true; });
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_FALSE(called);
}

// Functions and routines are mixed on one awaiter to show that abandoning clears them all. The
// count is 3 while waiting, the local pointer plus two captures, and falls back to 1.
TEST(GameAwaiterSource, AbandoningReleasesEveryWaitingContinuation) {
    auto captured = std::make_shared<int>(0);
    bool firstGone = false, secondGone = false;
    GameAwaiter<int> awaiter;
    {
        GameAwaiterSource<int> source;
        awaiter = source.Awaiter();
        awaiter.OnCompleted([captured] {});
        const GameAwaiter<int> first = WaitAndAddOne(awaiter, &firstGone);
        awaiter.OnCompleted([captured] {});
        const GameAwaiter<int> second = WaitAndAddOne(awaiter, &secondGone);
        EXPECT_EQ(captured.use_count(), 3);
    }
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_TRUE(firstGone && secondGone);
    EXPECT_TRUE(awaiter.IsAbandoned());
}

// The plain awaiter drops the value and reports only that the source has ended. A failure is
// written to the log once, and GetResult on the plain awaiter does not raise it.
TEST(GameAwaiter, ConversionToPlainCompletesWithTheSourceEvenOnFailure) {
    GameAwaiter<int> done = GameAwaiter<int>::FromResult(3);
    EXPECT_TRUE(static_cast<GameAwaiter<>>(done).IsCompleted());

    GameAwaiter<int> source;
    auto plain = static_cast<GameAwaiter<>>(source);
    EXPECT_FALSE(plain.IsCompleted());
    std::vector<std::string> logged;
    auto subscription = engine::Log::Subscribe(
        [&](const std::string& message, const std::string&, engine::LogType) { logged.push_back(message); });
    source.SetException(std::runtime_error("load failed"));
    ASSERT_TRUE(plain.IsCompleted());
    EXPECT_NO_THROW(plain.GetResult());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("load failed"), std::string::npos);
}

// Drains the main-thread queue until the awaiter completes (bounded).
template <class T>
void DrainUntil(const GameAwaiter<T>& awaiter) {
    // The limit of five seconds keeps a lost completion from hanging the run. The function then
    // just returns, so callers must check IsCompleted themselves.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!awaiter.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        engine::MainThreadQueue::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

GameAwaiter<int> SumOnWorker(std::thread::id& mainThread, std::thread::id& resumedOn) {
    mainThread = std::this_thread::get_id();
    int value = co_await RunOnWorker([] { return 20 + 22; });
    resumedOn = std::this_thread::get_id();
    co_return value;
}

// Each step waits for its own worker call before the next begins, so the routine is suspended and
// resumed again and again instead of gathering parallel results.
GameAwaiter<int> SumStepByStepOnWorkers(int steps) {
    int sum = 0;
    for (int i = 1; i <= steps; ++i) sum += co_await RunOnWorker([i] { return i; });
    co_return sum;
}

TEST(WorkerAwait, AChainOfAwaitedStepsFinishesBetweenTwoFramesOfTheLoop) {
    engine::EngineTestScope scope;
    engine::Application::SetTargetFrameRate(30);
    std::optional<GameAwaiter<int>> chain;
    int framesBeforeTheEnd = -1;
    // The first call of the hook starts the chain, the second quits. The frame count is stored
    // when the chain ends, so 1 means that the completions were handled before the next frame
    // began, not one per frame.
    auto hook = engine::FrameLoop::AddSystemHook("chain", [&] {
        if (!chain) {
            chain = SumStepByStepOnWorkers(40);
            chain->OnCompleted([&] { framesBeforeTheEnd = engine::Time::frameCount(); });
        } else {
            engine::Application::Quit(0);
        }
    });
    EXPECT_EQ(engine::FrameLoop::RunUntilQuit(10), 2);
    ASSERT_TRUE(chain && chain->IsCompleted());
    EXPECT_EQ(chain->GetResult(), 40 * 41 / 2);
    EXPECT_EQ(framesBeforeTheEnd, 1) << "all 40 steps resumed before the second frame";
}

TEST(WorkerAwait, WorkerResultResumesOnTheMainThread) {
    // Binding comes first, so that the queue belongs to the test's own thread, which drains it and
    // on which the routine must go on.
    engine::MainThreadQueue::BindToCurrentThread();
    std::thread::id mainThread, resumedOn;
    GameAwaiter<int> routine = SumOnWorker(mainThread, resumedOn);
    DrainUntil(routine);
    ASSERT_TRUE(routine.IsCompleted());
    EXPECT_EQ(routine.GetResult(), 42);
    EXPECT_EQ(resumedOn, mainThread);

    // A failure thrown on the worker crosses over as the awaiter's stored failure and is raised
    // where the result is read.
    GameAwaiter<> failing = RunOnWorker([] { throw std::runtime_error("worker failed"); });
    DrainUntil(failing);
    ASSERT_TRUE(failing.IsCompleted());
    EXPECT_THROW(failing.GetResult(), std::runtime_error);
}

// AwaitCallback hands its function a completion callable. Keeping it in a variable lets the test
// choose the moment, and calling it completes the awaiter without any draining.
TEST(WorkerAwait, CallbackCompletionCompletesTheAwaiter) {
    std::function<void(std::string)> complete;
    GameAwaiter<std::string> awaiter = AwaitCallback<std::string>([&](auto done) { complete = done; });
    EXPECT_FALSE(awaiter.IsCompleted());
    complete("answer");
    EXPECT_EQ(awaiter.GetResult(), "answer");
}

}  // namespace
}  // namespace tideshell
