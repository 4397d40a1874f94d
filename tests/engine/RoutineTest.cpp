/*
 * Drives coroutines hosted by a component through hand-stepped frames and checks when they resume
 * and how they end. The free coroutine functions report through pointers, into the host's log or
 * into counters of the test body, so the order and frame of a resumption can be read afterwards. A
 * routine runs up to its first wait inside StartRoutine, and from then on scope.Step moves it
 * forward. The counters must outlive the routines, since a coroutine holds just the pointers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Time.h"

using namespace engine;
using testing::ElementsAre;

namespace {

struct Host : Behaviour {
    ENGINE_COMPONENT(Host, Behaviour)
    std::vector<std::string> log;
    int pings = 0;
    static void DescribeType(ComponentTypeBuilder<Host>& type) { type.Message("Ping", &Host::Ping); }
    void Ping() { ++pings; }
};

// Notes each resumption with the frame it happens in.
Routine Steps(Host* host) {
    host->log.push_back("start@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    host->log.push_back("next@" + std::to_string(Time::frameCount()));
    co_await WaitForSeconds{0.5};
    host->log.push_back("scaled@" + std::to_string(Time::frameCount()));
    co_await WaitForSecondsRealtime{1.0};
    host->log.push_back("real@" + std::to_string(Time::frameCount()));
}

// Lives in a coroutine's frame, so its destructor also runs when a suspended routine is destroyed
// from outside. The counter therefore tells how many started routines have been torn down.
struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

Routine Forever(int* destroyed, int* steps) {
    Guard guard{destroyed};
    // The loop has no exit of its own: the routine can end only by being destroyed while it is
    // suspended at the co_await.
    for (;;) {
        ++*steps;
        co_await NextFrame{};
    }
}

Routine Child(Host* host) {
    host->log.push_back("child");
    co_await NextFrame{};
    host->log.push_back("child done");
}

Routine Parent(Host* host) {
    // Suspends the parent until the child has finished, so the child's own frame wait holds the
    // parent up as well.
    co_await Child(host);
    host->log.push_back("parent after child@" + std::to_string(Time::frameCount()));
}

Routine Failing() {
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
}

class RoutineTest : public testing::Test {
protected:
    EngineTestScope scope;
    Ref<Host> host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, WaitsForNextFrameScaledAndRealTime) {
    host->StartRoutine(Steps(host.Get()));
    EXPECT_THAT(host->log, ElementsAre("start@0")) << "runs at once up to the first wait";
    scope.Step(0.1);  // frame 1: scaled wait until 0.6
    // At half scale a 0.3 s step adds 0.15 to scaled time, so three of them give 0.1 + 0.45 =
    // 0.55, just short of 0.6, while real time gains the full 0.9 and reaches 1.0.
    Time::SetTimeScale(0.5f);
    scope.StepFrames(3, 0.3);  // frames 2-4: scaled 0.55
    scope.Step(0.1);           // frame 5: scaled 0.6, real 1.1
    // The realtime wait began at real 1.1 and is due at 2.1. Freezing scaled time shows that this
    // wait does not depend on it.
    Time::SetTimeScale(0.0f);
    scope.StepFrames(3, 0.3);  // frames 6-8: real 2.0
    scope.Step(0.1);           // frame 9: real 2.1
    EXPECT_THAT(host->log, ElementsAre("start@0", "next@1", "scaled@5", "real@9"));
    EXPECT_EQ(host->RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, StopAllEndsEveryRoutineAndRunsDestructorsOfItsLocals) {
    int destroyed = 0, steps = 0;
    host->StartRoutine(Forever(&destroyed, &steps));
    int second = host->StartRoutine(Forever(&destroyed, &steps));
    scope.Step();
    // Two routines, each counted once at its start and once in the stepped frame.
    EXPECT_EQ(steps, 4);
    host->StopRoutine(second);
    EXPECT_EQ(destroyed, 1);
    host->StopAllRoutines();
    EXPECT_EQ(destroyed, 2);
    scope.Step();
    EXPECT_EQ(steps, 4);
}

TEST_F(RoutineTest, RoutinesDieWithTheirComponentAndWithDeactivation) {
    int destroyed = 0, steps = 0;
    host->StartRoutine(Forever(&destroyed, &steps));
    host->owner().SetActive(false);
    EXPECT_EQ(destroyed, 1) << "deactivation stops routines";
    host->owner().SetActive(true);
    host->StartRoutine(Forever(&destroyed, &steps));
    host->SetEnabled(false);
    scope.Step();
    EXPECT_EQ(destroyed, 1) << "disabling the component does not";
    // The second guard is still alive here because disabling left its routine in place, so the
    // count can reach 2 only through the destruction of the object.
    Destroy(host->gameObject());
    scope.Step();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(RoutineTest, InactiveHostRefusesNewRoutines) {
    host->owner().SetActive(false);
    int destroyed = 0, steps = 0;
    // A refused start returns 0 instead of an id. The coroutine was already created as the
    // argument, so steps staying at 0 also shows that creating one runs none of its body.
    EXPECT_EQ(host->StartRoutine(Forever(&destroyed, &steps)), 0);
    EXPECT_EQ(steps, 0) << "the body never runs";
}

TEST_F(RoutineTest, AwaitedChildRunsToItsEndFirst) {
    host->StartRoutine(Parent(host.Get()));
    scope.Step();
    EXPECT_THAT(host->log, ElementsAre("child", "child done", "parent after child@1"));
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndEnds) {
    std::vector<std::string> logged;
    auto sub = Log::Subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Exception) logged.push_back(m);
    });
    host->StartRoutine(Failing());
    // The exception is thrown on resumption, inside this call; that the call returns shows that it
    // does not escape the frame loop.
    scope.Step();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], testing::HasSubstr("routine broke"));
    EXPECT_EQ(host->RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, StopAllFromInsideARoutineEndsItAtItsWait) {
    int after = 0;
    auto selfStopping = [](Host* h, int* afterStop) -> Routine {
        co_await NextFrame{};
        h->StopAllRoutines();
        ++*afterStop;  // the body goes on to its next wait
        co_await NextFrame{};
        ++*afterStop;
    };
    host->StartRoutine(selfStopping(host.Get(), &after));
    scope.StepFrames(3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(host->RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, InvokeDeliversTheMessageAfterTheDelay) {
    host->Invoke("Ping", 0.2f);
    scope.Step(0.1);
    EXPECT_EQ(host->pings, 0);
    scope.Step(0.1);
    EXPECT_EQ(host->pings, 1);
    host->Invoke("Ping", 0.1f);
    // Drops the call queued for 0.1 s later; the 0.5 s stepped next would otherwise raise pings to
    // 2.
    host->CancelInvoke();
    scope.StepFrames(5, 0.1);
    EXPECT_EQ(host->pings, 1);
}

}  // namespace
