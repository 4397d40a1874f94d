/*
 * Drives the frame loop by hand through EngineTestScope and checks phase order, time keeping,
 * system hooks, quitting and the work done between frames. Most tests step a manual clock by a
 * chosen amount and then read the journal, counters or Time. The last two let RunUntilQuit pace
 * the frames itself, once on the manual clock and once on the real one, while a chain of worker
 * jobs hands its results back through the main-thread queue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Time.h"
#include "engine/WorkerPool.h"

#include <memory>
#include <optional>
#include <vector>

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;
using enginetest::TakeJournal;
using testing::ElementsAre;

namespace {

struct Counter : Behaviour {
    ENGINE_COMPONENT(Counter, Behaviour)
    int* steps = nullptr;
    float seenDelta = 0;
    void FixedUpdate() override {
        // The pointer is not checked, so a test must set it before the first step that can run
        // FixedUpdate.
        ++*steps;
        seenDelta = Time::deltaTime();
    }
};

class FrameLoopTest : public testing::Test {
protected:
    // The journal is shared between tests, so entries left by an earlier one are thrown away
    // first.
    void SetUp() override { TakeJournal(); }
    EngineTestScope scope;
};

TEST_F(FrameLoopTest, PhasesRunInTheFrameOrder) {
    // Equal to the step length used below, so each frame holds exactly one FixedUpdate.
    Time::SetFixedDeltaTime(0.1f);
    auto go = GameObject::Create("go");
    go->SetActive(false);
    go->AddComponent<Recorder>()->label = "r";
    go->SetActive(true);
    // Activation has just recorded Awake and OnEnable; they are dropped so that the journal holds
    // this frame alone.
    TakeJournal();
    bool keySeenByHook = false;
    auto hook = FrameLoop::AddSystemHook("probe", [&] {
        Journal().push_back("hook");
        keySeenByHook = Input::GetKeyDown(KeyCode::Escape);
    });
    MainThreadQueue::Post([] { Journal().push_back("queued"); });
    Input::InjectKeyDown(KeyCode::Escape);
    scope.Step(0.1);
    EXPECT_THAT(TakeJournal(), ElementsAre("queued", "hook", "r.Start", "r.Update", "r.LateUpdate", "r.FixedUpdate"));
    EXPECT_TRUE(keySeenByHook) << "input is read before the hooks";
    EXPECT_THAT(FrameLoop::SystemHookNames(), ElementsAre("probe"));

    // Resetting the handle removes the hook, so "hook" is missing from the next frame.
    hook.Reset();
    scope.Step(0.1);
    EXPECT_THAT(TakeJournal(), ElementsAre("r.Update", "r.LateUpdate", "r.FixedUpdate"));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "down for one frame only";
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
}

TEST_F(FrameLoopTest, HookRemovedByAnotherHookDoesNotRun) {
    FrameLoop::HookHandle second;
    int secondRuns = 0;
    // Hooks run in the order they were added, so this one removes "second" in the same frame,
    // before its turn comes.
    auto first = FrameLoop::AddSystemHook("first", [&] { second.Reset(); });
    second = FrameLoop::AddSystemHook("second", [&] { ++secondRuns; });
    scope.Step();
    EXPECT_EQ(secondRuns, 0);
    int exceptions = 0;
    auto sub = Log::Subscribe([&](const std::string&, const std::string&, LogType t) {
        exceptions += t == LogType::Exception;
    });
    auto reentry = FrameLoop::AddSystemHook("reentry", [] { FrameLoop::RunFrame(); });
    scope.Step();
    EXPECT_EQ(exceptions, 1) << "a nested RunFrame is refused";
}

TEST_F(FrameLoopTest, TimeFollowsTheClockScaleAndCap) {
    scope.Step(0.05);
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    Time::SetTimeScale(0.5f);
    scope.Step(0.1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    // Scaled time is 0.05 + 0.1 * 0.5 = 0.1, while unscaled time is 0.05 + 0.1 = 0.15.
    EXPECT_FLOAT_EQ(Time::time(), 0.1f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.15f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.15f);
    scope.Step(5.0);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), Time::maximumDeltaTime()) << "a stall is capped";
    // The cap limits the frame's delta but not the real time, which still grows by the full 5 s to
    // 5.15.
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 5.15f);
}

TEST_F(FrameLoopTest, FixedStepsCatchUpWithScaledTime) {
    Time::SetFixedDeltaTime(0.02f);
    int steps = 0;
    auto counter = GameObject::Create("c")->AddComponent<Counter>();
    counter->steps = &steps;
    scope.Step(0.001);  // Start frame
    // Drops whatever the Start frame counted, so that the next frame is measured alone: 0.1 s
    // holds five steps of 0.02 s.
    steps = 0;
    scope.Step(0.1);
    EXPECT_EQ(steps, 5);
    // Inside FixedUpdate, deltaTime reads as the fixed step and not as the frame's 0.1 s.
    EXPECT_FLOAT_EQ(counter->seenDelta, 0.02f);
    Time::SetTimeScale(0);
    scope.Step(0.1);
    EXPECT_EQ(steps, 5) << "paused time runs no fixed step";
}

TEST_F(FrameLoopTest, RunUntilQuitAdvancesTheManualClockAndShutsDown) {
    Application::SetTargetFrameRate(20);
    auto go = GameObject::Create("go");
    go->AddComponent<Recorder>()->label = "q";
    auto hook = FrameLoop::AddSystemHook("quitter", [] {
        if (Time::frameCount() == 3) Application::Quit(7);
    });
    TakeJournal();
    EXPECT_EQ(FrameLoop::RunUntilQuit(100), 3);
    EXPECT_EQ(Application::exitCode(), 7);
    // At 20 frames a second a frame lasts 0.05 s. Three frames have two waits between them, hence
    // 0.10 and not 0.15.
    EXPECT_NEAR(scope.clock().Seconds(), 0.10, 1e-9) << "no wait after the frame that quit";
    EXPECT_EQ(TakeJournal().back(), "q.OnApplicationQuit");
}

// A chain of steps, each done on a worker and continued on the main thread,
// the way an awaited boot step hands its result back.
struct WorkerChain {
    int left = 0;
    int finishedInFrame = -1;
    bool stepInsideAFrame = false;
    void Next() {
        // The worker job only posts the continuation, so the counters are read and written on the
        // main thread. Both lambdas hold a bare this, so the chain must outlive its pending steps.
        WorkerPool::Shared().Submit([this] {
            MainThreadQueue::Post([this] {
                stepInsideAFrame |= FrameLoop::InFrame();
                // With 50 steps left, 49 continuations submit a further job and the last one
                // records the frame count.
                if (--left > 0) Next();
                else finishedInFrame = Time::frameCount();
            });
        });
    }
};

// Real clock: Time::frameCount and the frames' start times on it.
struct RealClockScope {
    // Installing null selects the real clock and returns the one in use, which the destructor puts
    // back before the fixture's scope ends.
    std::shared_ptr<Clock> previous = Clock::Install(nullptr);
    ~RealClockScope() { Clock::Install(previous); }
};

// Runs two frames at 10 fps; the first starts a chain of 50 worker steps.
void ExpectTheChainToFinishBeforeTheSecondFrame() {
    Application::SetTargetFrameRate(10);
    WorkerChain chain;
    chain.left = 50;
    std::vector<double> frameStarts;
    auto hook = FrameLoop::AddSystemHook("chain", [&] {
        frameStarts.push_back(Clock::Current().Seconds());
        // Started from inside the first frame, so the continuations have the gap before the second
        // frame to run in.
        if (frameStarts.size() == 1) chain.Next();
        if (frameStarts.size() == 2) Application::Quit(0);
    });
    EXPECT_EQ(FrameLoop::RunUntilQuit(10), 2);
    EXPECT_EQ(chain.left, 0);
    // Two frames have run, so the count is 2 and the chain must have ended while it was still 1.
    EXPECT_EQ(chain.finishedInFrame, Time::frameCount() - 1) << "all 50 steps before the second frame";
    EXPECT_FALSE(chain.stepInsideAFrame) << "between frames, not inside one";
    ASSERT_EQ(frameStarts.size(), 2u);
    EXPECT_GE(frameStarts[1] - frameStarts[0], 0.1 - 1e-3) << "the frame pace is kept";
}

TEST_F(FrameLoopTest, AChainOfWorkerStepsFinishesBetweenTwoFramesOnTheManualClock) {
    // No time passes by itself: the wait lasts until the workers are done.
    ExpectTheChainToFinishBeforeTheSecondFrame();
}

TEST_F(FrameLoopTest, AChainOfWorkerStepsFinishesWithinTheRealFrameWait) {
    // Each step resumes within the 100 ms the loop waits for the next frame.
    RealClockScope realClock;
    // All 50 steps share one wait of 100 ms, which leaves about 2 ms for a round trip through
    // worker and queue.
    ExpectTheChainToFinishBeforeTheSecondFrame();
}

}  // namespace
