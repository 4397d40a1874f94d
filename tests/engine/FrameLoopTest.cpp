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
        ++*steps;
        seenDelta = Time::deltaTime();
    }
};

class FrameLoopTest : public testing::Test {
protected:
    void SetUp() override { TakeJournal(); }
    EngineTestScope scope;
};

TEST_F(FrameLoopTest, PhasesRunInTheFrameOrder) {
    Time::SetFixedDeltaTime(0.1f);
    auto go = GameObject::Create("go");
    go->SetActive(false);
    go->AddComponent<Recorder>()->label = "r";
    go->SetActive(true);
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

    hook.Reset();
    scope.Step(0.1);
    EXPECT_THAT(TakeJournal(), ElementsAre("r.Update", "r.LateUpdate", "r.FixedUpdate"));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "down for one frame only";
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
}

TEST_F(FrameLoopTest, HookRemovedByAnotherHookDoesNotRun) {
    FrameLoop::HookHandle second;
    int secondRuns = 0;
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
    EXPECT_FLOAT_EQ(Time::time(), 0.1f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.15f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.15f);
    scope.Step(5.0);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), Time::maximumDeltaTime()) << "a stall is capped";
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 5.15f);
}

TEST_F(FrameLoopTest, FixedStepsCatchUpWithScaledTime) {
    Time::SetFixedDeltaTime(0.02f);
    int steps = 0;
    auto counter = GameObject::Create("c")->AddComponent<Counter>();
    counter->steps = &steps;
    scope.Step(0.001);  // Start frame
    steps = 0;
    scope.Step(0.1);
    EXPECT_EQ(steps, 5);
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
    EXPECT_NEAR(scope.clock().Seconds(), 0.15, 1e-9);
    EXPECT_EQ(TakeJournal().back(), "q.OnApplicationQuit");
}

}  // namespace
