/*
 * Checks that a spin wheel stops on the requested segment, takes the expected time and answers
 * each request's callback, from C++ and from Lua. A test builds a wheel through the fixture, asks
 * for a spin with RotateUp and then drives frames with RunSpin, since the request is only picked
 * up when the engine scope steps. Fixing randomTime makes the duration and the number of turns
 * predictable; left alone, the wheel draws it. Most stops are compared modulo whole turns through
 * Wrapped.
 */
#include "effects/SpinWheel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "testkit/LogCapture.h"

namespace tideshell {
namespace {

using engine::GameObject;

// The angle modulo whole turns, in [0, 360).
float Wrapped(float angle) {
    // fmod keeps the sign of its first argument: -2295 gives -135, and adding 360 turns that into
    // 225.
    angle = std::fmod(angle, 360.0f);
    return angle < 0 ? angle + 360.0f : angle;
}

class SpinWheelTest : public ::testing::Test {
protected:
    // The scope member is built before this body runs, so the seed is set after the engine's setup
    // and each test starts from the same random state.
    SpinWheelTest() { engine::Random::InitState(7); }
    engine::Ref<SpinWheel> Wheel(float startAngle = 0) {
        auto wheel = GameObject::Create("wheel")->AddComponent<SpinWheel>();
        wheel->transform()->SetLocalEulerAngles({0, 0, startAngle});
        return wheel;
    }
    // Frames of 1/30 s until the wheel stops; answers the seconds taken.
    double RunSpin(const engine::Ref<SpinWheel>& wheel) {
        scope.Step();  // the request starts on the next frame
        double seconds = 0;
        // The 60 second cap keeps a wheel that never stops from hanging the test run.
        while (wheel->Spinning && seconds < 60) {
            scope.Step();
            seconds += 1.0 / 30.0;
        }
        return seconds;
    }
    engine::EngineTestScope scope;
};

TEST_F(SpinWheelTest, ClockwiseSpinEndsOnItsSegmentWithOneCallback) {
    auto wheel = Wheel();
    wheel->randomTime = 6;
    int calls = 0;
    wheel->RotateUp(8, 3, true, [&] { ++calls; });
    const double seconds = RunSpin(wheel);
    // Six whole turns (2160) plus three of the eight 45 degree segments (135), negative because
    // the spin is clockwise.
    EXPECT_FLOAT_EQ(wheel->currentAngle(), -2295.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(seconds, 6.0, 0.1);
}

TEST_F(SpinWheelTest, EitherWayRoundTheWheelStopsOnTheRequestedSegment) {
    for (const bool cw : {true, false}) {
        for (const float start : {0.0f, 30.0f, -100.0f}) {
            SCOPED_TRACE(std::string(cw ? "clockwise" : "counter-clockwise") + " from " + std::to_string(start));
            auto wheel = Wheel(start);
            wheel->randomTime = 2;
            wheel->RotateUp(8, 3, cw, {});
            RunSpin(wheel);
            // Segment 3 of 8 sits at -135, which wraps to 225 whichever way the wheel turned and
            // wherever it began.
            EXPECT_NEAR(Wrapped(wheel->currentAngle()), Wrapped(-135.0f), 1e-2);
            engine::Destroy(wheel->gameObject());
        }
    }
}

TEST_F(SpinWheelTest, SpeedTwoHalvesTheTimeAndADrawnTimeStays) {
    auto wheel = Wheel();
    wheel->speed = 2;
    wheel->RotateUp(6, 1, true, {});
    const double seconds = RunSpin(wheel);
    // With randomTime left alone the wheel draws 6 or 7, so at speed 2 the spin lasts about 3 or
    // 3.5 seconds.
    ASSERT_TRUE(wheel->randomTime == 6 || wheel->randomTime == 7);
    EXPECT_NEAR(seconds, wheel->randomTime / 2.0, 0.1);
    const int drawn = wheel->randomTime;
    wheel->RotateUp(6, 2, true, {});
    RunSpin(wheel);
    EXPECT_EQ(wheel->randomTime, drawn);
}

TEST_F(SpinWheelTest, ASecondRequestDuringASpinKeepsEachCallerItsOwnCallback) {
    auto wheel = Wheel();
    wheel->randomTime = 1;
    std::vector<std::string> calls;
    wheel->RotateUp(4, 1, true, [&] { calls.push_back("first"); });
    scope.StepFrames(5);
    // This request comes while the first spin is running and has to wait: the first RunSpin ends
    // with the first spin, and the second RunSpin carries out this one.
    wheel->RotateUp(4, 2, true, [&] { calls.push_back("second"); });
    RunSpin(wheel);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_FLOAT_EQ(Wrapped(wheel->currentAngle()), Wrapped(-90.0f));  // the running spin kept its angles
    RunSpin(wheel);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SpinWheelTest, ZeroSegmentsAreRefusedAndAnEmptyCurveListFallsBackToTheDefault) {
    testkit::LogCapture log;
    auto wheel = Wheel();
    wheel->RotateUp(0, 0, true, {});
    EXPECT_FALSE(wheel->rotateCommand);
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
    scope.Step();
    // The frame has put one default curve into the empty list.
    ASSERT_EQ(wheel->animationCurves.size(), 1u);
    EXPECT_FLOAT_EQ(wheel->animationCurves[0].Evaluate(0.5f), 0.5f);
}

TEST_F(SpinWheelTest, ScriptsSpinTheWheel) {
    luabind::State lua;
    RegisterAllExports(lua);
    auto wheel = Wheel();
    lua.Globals().RawSet("wheel", wheel);
    lua.DoString(R"(
        stops = 0
        wheel.randomTime = 1
        -- A straight line instead of the default ease.
        wheel.animationCurves = { Host.Engine.AnimationCurve.Linear(0, 0, 1, 1) }
        defaultMiddle = Host.Launch.Lua.SpinWheel.DefaultCurve():Evaluate(0.5)
        wheel:RotateUp(8, 2, false, function() stops = stops + 1 end)
        fit = Host.Launch.Lua.SpinWheel.GetFitAngle(-725)
    )");
    RunSpin(wheel);
    lua.DoString("curves = #wheel.animationCurves angle = wheel.currentAngle");
    EXPECT_EQ(lua.Globals().RawGet<int>("stops"), 1);
    EXPECT_EQ(lua.Globals().RawGet<int>("curves"), 1);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("defaultMiddle"), 0.5f);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("angle"), wheel->currentAngle());
    // Two whole turns come off and the sign stays: -725 + 720 = -5.
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("fit"), -5.0f);
    EXPECT_NEAR(Wrapped(wheel->currentAngle()), Wrapped(-90.0f), 1e-2);
}

}  // namespace
}  // namespace tideshell
