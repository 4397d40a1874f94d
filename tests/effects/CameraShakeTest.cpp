/*
 * Runs the camera shake frame by frame at a fixed 60 fps step and checks its whole life: start,
 * cycles, decay, overlap, cancelling and clean-up. A shake overrides each listed camera's
 * world-to-camera matrix and shifts a screen rectangle used for UI drawing; ending it must remove
 * the override and reset the per-camera bookkeeping. The fixture counts the started and completed
 * events, while the tests count their own callbacks, since the two are raised by different rules.
 * The frame counts in the tests follow from the step length and the shake speed.
 */
#include "effects/CameraShake.h"

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/ImmediateGui.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "effects/EffectsExports.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace tideshell {
namespace {

using engine::Matrix4x4;
using engine::Ref;
using engine::Vector3;

constexpr double kFrame = 1.0 / 60.0;

class CameraShakeTest : public ::testing::Test {
protected:
    CameraShakeTest() {
        engine::Screen::SetResolution(1920, 1080);
        // The camera is made and tagged before the shared instance is requested; the script test
        // relies on the shake component sitting on this camera's object.
        mainCamera = AddCamera("Main Camera", 5);
        mainCamera->gameObject()->SetTag("MainCamera");
        shake = CameraShake::Instance();
        shake->cameras = {mainCamera};
        // The handlers capture the fixture, so both counters cover the shakes of one test unless
        // it resets them.
        shake->cameraShakeStarted.Subscribe([this] { ++started; });
        shake->allCameraShakesCompleted.Subscribe([this] { ++completed; });
        scope.Step(kFrame);
    }

    Ref<engine::Camera> AddCamera(const std::string& name, float size) {
        auto go = engine::GameObject::Create(name);
        go->transform()->SetPosition({0, 0, -10});
        auto camera = go->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = size;
        return camera;
    }

    // The offset the shake put before the camera's own matrix.
    static Vector3 Offset(const engine::Camera& camera) {
        // Multiplying by the inverse of the transform's own matrix cancels the camera's pose, and
        // the fourth column of what remains is the shake's translation.
        Matrix4x4 m = camera.worldToCameraMatrix() * camera.transform()->worldToLocalMatrix().inverse();
        return {m(0, 3), m(1, 3), m(2, 3)};
    }

    // Declared first so that the engine exists before the handles below and is torn down after
    // them.
    engine::EngineTestScope scope;
    Ref<engine::Camera> mainCamera;
    Ref<CameraShake> shake;
    int started = 0, completed = 0;
};

TEST_F(CameraShakeTest, DefaultShakeRunsTwoCyclesOfTwoPiOverFiftySecondsThenRestoresTheMatrix) {
    int callbacks = 0;
    // Copied before the shake starts, as the exact matrix that must come back at the end.
    const Matrix4x4 own = mainCamera->worldToCameraMatrix();
    CameraShake::Shake([&] { ++callbacks; });
    EXPECT_TRUE(CameraShake::isShaking());
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(mainCamera->hasCustomWorldToCameraMatrix());
    // At angle 0 the position offset is (0, ±distance, 0), negated by the average.
    EXPECT_NEAR(std::fabs(Offset(*mainCamera).y), 0.1f, 1e-4f);
    EXPECT_NEAR(std::fabs(Offset(*mainCamera).x), 0.0f, 1e-4f);
    // A cycle completes at the first frame past 2 pi / 50 = 0.1257 s (the 8th
    // at 60 fps); two cycles are 16 frames; the 17th step ends the shake.
    scope.StepFrames(16, kFrame);
    EXPECT_TRUE(shake->shaking);
    EXPECT_FALSE(mainCamera->worldToCameraMatrix() == own);
    scope.Step(kFrame);
    EXPECT_FALSE(shake->shaking);
    EXPECT_FALSE(mainCamera->hasCustomWorldToCameraMatrix());
    EXPECT_EQ(mainCamera->worldToCameraMatrix(), own);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(callbacks, 1);
    // The camera's entries remain in the maps after a shake, but with a zero count and an empty
    // list.
    EXPECT_EQ(shake->shakeCount[mainCamera], 0);
    EXPECT_TRUE(shake->states[mainCamera].empty());
    EXPECT_EQ(shake->shakeRect.x, 0);
    EXPECT_EQ(shake->shakeRect.y, 0);
}

TEST_F(CameraShakeTest, EndsEarlyByTheMinimumsOrAtOnceWithoutCycles) {
    struct Case {
        int shakes;
        float decay;
        Vector3 amount;
        int framesToEnd;
    };
    // The frame counts are 8 frames a cycle plus one ending step: 1 * 8 + 1 = 9 and 2 * 8 + 1 =
    // 17. With no cycles the shake is over before Shake returns, so no frame is needed, yet its
    // events and callback still fire.
    const Case cases[] = {
        {0, 0.2f, {1, 1, 1}, 0},   // counted, then ended in its first step
        {2, 1.0f, {1, 1, 1}, 9},   // both amplitudes 0 after the first cycle
        {2, 1.0f, {0, 0, 0}, 9},   // the rotation minimum still ends it
        {2, 0.0f, {1, 1, 1}, 17},  // decay 0: exactly the cycles asked for
    };
    for (const Case& c : cases) {
        // Puts cycles and decay into one number, so 2 cycles with decay 1 print as 21; the second
        // and third rows share that label.
        SCOPED_TRACE(c.shakes * 10 + c.decay);
        started = completed = 0;
        int callbacks = 0;
        CameraShake::Shake(c.shakes, c.amount, {1, 1, 1}, 0.1f, 50, c.decay, 1, true, [&] { ++callbacks; });
        int frames = 0;
        // The limit turns a shake that does not end into a failed count instead of a hang.
        while (shake->shaking && frames < 100) {
            scope.Step(kFrame);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToEnd);
        EXPECT_EQ(started, 1);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(callbacks, 1);
        EXPECT_FALSE(mainCamera->hasCustomWorldToCameraMatrix());
    }
}

TEST_F(CameraShakeTest, OverlappingShakesAverageTheirOffsetsAndCompleteOnce) {
    // Four cycles without decay take at most 4 * 8 + 1 = 33 steps, so this shake is still running
    // when the shorter one ends at step 12, and is over well before the 52nd and last step.
    CameraShake::Shake(4, {1, 1, 1}, {1, 1, 1}, 0.1f, 50, 0, 1, true);
    scope.StepFrames(3, kFrame);
    CameraShake::Shake(1, {1, 1, 1}, {1, 1, 1}, 0.3f, 50, 0, 1, true);
    const auto& list = shake->states[mainCamera];
    ASSERT_EQ(list.size(), 2u);
    // The camera gets the negated mean of the active offsets, not their sum, so the second shake's
    // larger distance is averaged with the first.
    Vector3 mean = -(list[0]->shakePosition + list[1]->shakePosition) / 2;
    EXPECT_TRUE(engine::Approximately(Offset(*mainCamera), mean, 1e-4f));
    EXPECT_EQ(shake->shakeCount[mainCamera], 2);
    // The second (one cycle) ends after 9 steps; the first keeps running alone.
    scope.StepFrames(9, kFrame);
    EXPECT_EQ(shake->states[mainCamera].size(), 1u);
    EXPECT_TRUE(shake->shaking);
    // One shake of the overlapping pair has ended, but the completed event waits until the camera
    // has none left. The started event likewise fires once for the pair.
    EXPECT_EQ(completed, 0);
    scope.StepFrames(40, kFrame);
    EXPECT_FALSE(shake->shaking);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
}

TEST_F(CameraShakeTest, EveryCameraUsesItsOwnPixelWidthAndGetsTheCallback) {
    auto wide = AddCamera("wide", 10);
    auto third = AddCamera("third", 2.5f);
    // The wide camera goes last because the shared screen rectangle keeps the value written last.
    shake->cameras = {mainCamera, third, wide};
    int callbacks = 0;
    // Measured before the shake: once it runs, each camera projects through
    // its shaken world-to-camera matrix.
    const float own = 0.1f * CameraShake::GetPixelWidth(*wide->transform(), *wide);
    const float first = 0.1f * CameraShake::GetPixelWidth(*mainCamera->transform(), *mainCamera);
    CameraShake::Shake([&] { ++callbacks; });
    // The last camera's routine writes the screen offset last: its own width.
    EXPECT_NEAR(std::fabs(shake->shakeRect.y), own, 1e-3f);
    // Makes sure the two widths differ clearly; otherwise the check above could not tell which
    // camera wrote the rectangle.
    EXPECT_GT(std::fabs(own - first), 1.0f);
    scope.StepFrames(20, kFrame);
    EXPECT_EQ(callbacks, 3);
    // The completed event is raised once per camera, as the callback is, not once for the whole
    // call.
    EXPECT_EQ(completed, 3);
}

TEST_F(CameraShakeTest, ACameraDestroyedOrTakenOffTheListEndsItsShakeCleanly) {
    auto other = AddCamera("other", 5);
    shake->cameras = {mainCamera, other};
    int callbacks = 0;
    CameraShake::Shake([&] { ++callbacks; });
    scope.Step(kFrame);
    // Two ways of losing a camera in mid-shake: this one is destroyed, while the main one stays
    // alive but leaves the list. Both must still count down, call back and complete, and the
    // living one must get its own matrix back.
    engine::Destroy(other->gameObject());
    shake->cameras.clear();
    scope.StepFrames(2, kFrame);
    EXPECT_FALSE(shake->shaking);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(shake->shakeCount[mainCamera], 0);
    EXPECT_FALSE(mainCamera->hasCustomWorldToCameraMatrix());
    // A new shake on a list emptied again starts nothing.
    CameraShake::Shake();
    EXPECT_FALSE(shake->shaking);
}

TEST_F(CameraShakeTest, ImmediateCancelRestoresAtOnceWithoutEventsOrCallbacks) {
    int callbacks = 0;
    CameraShake::Shake([&] { ++callbacks; });
    const Vector3 rest = shake->transform()->localPosition();
    // Also starts a jiggle of the component's own transform, to show that cancelling stops this
    // second kind of routine too.
    shake->SampleShake(1, 10, 1);
    scope.StepFrames(3, kFrame);
    CameraShake::CancelShake();
    EXPECT_FALSE(shake->shaking);
    EXPECT_EQ(shake->RunningRoutineCount(), 0);
    EXPECT_FALSE(mainCamera->hasCustomWorldToCameraMatrix());
    EXPECT_EQ(shake->shakeCount[mainCamera], 0);
    EXPECT_EQ(shake->transform()->localPosition(), rest);  // the stopped jiggle put it back
    // Runs past step 17, where the default shake would have finished, to show that no leftover
    // routine reports completion.
    scope.StepFrames(30, kFrame);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(completed, 0);
}

TEST_F(CameraShakeTest, GradualCancelGlidesBackOverItsTimeAndIgnoresASecondCancel) {
    // Ten undamped cycles need over 70 frames, so within the 40 stepped here the shake can end
    // only through the cancel.
    CameraShake::Shake(10, {1, 1, 1}, {1, 1, 1}, 0.1f, 50, 0, 1, true);
    scope.StepFrames(5, kFrame);
    CameraShake::CancelShake(0.5f);
    CameraShake::CancelShake(0.1f);  // ignored: a gradual cancel runs
    EXPECT_TRUE(CameraShake::isCancelling());
    EXPECT_TRUE(CameraShake::isShaking());
    const float before = Offset(*mainCamera).magnitude();
    // The glide takes 0.5 s, or 30 frames, so 15 frames is halfway. Had the second cancel's 0.1 s
    // taken over, the offset would already be gone after about 6 frames.
    scope.StepFrames(15, kFrame);
    const float halfway = Offset(*mainCamera).magnitude();
    EXPECT_LT(halfway, before);
    EXPECT_GT(halfway, 0.0f);
    // 15 + 20 = 35 frames is past the end of the glide. A cancelled shake raises no completed
    // event, even when it fades out gradually.
    scope.StepFrames(20, kFrame);
    EXPECT_FALSE(shake->cancelling);
    EXPECT_FALSE(shake->shaking);
    EXPECT_FALSE(mainCamera->hasCustomWorldToCameraMatrix());
    EXPECT_EQ(completed, 0);
    CameraShake::CancelShake(0.5f);  // nothing shaking: nothing happens
    EXPECT_FALSE(shake->cancelling);
}

TEST_F(CameraShakeTest, SampleShakeRunsAtMostTwoSecondsAndPutsTheObjectBack) {
    shake->transform()->SetLocalPosition({1, 2, 3});
    // Asks for 5 seconds but gets 2. The loop below allows 150 frames, or 2.5 s, so a missing
    // limit shows up as too many moving frames.
    shake->SampleShake(0.5f, 20, 5);
    int moving = 0;
    for (int frame = 0; frame < 150 && shake->RunningRoutineCount() > 0; ++frame) {
        scope.Step(kFrame);
        // Adds 1 for each frame in which the object is away from its starting position.
        moving += !(shake->transform()->localPosition() == Vector3(1, 2, 3));
    }
    EXPECT_NEAR(moving * kFrame, 2.0, 2 * kFrame);
    EXPECT_EQ(shake->transform()->localPosition(), Vector3(1, 2, 3));
}

TEST_F(CameraShakeTest, ScreenUiDrawnInsideTheShakeGroupFollowsTheOffset) {
    auto drawer = engine::ImmediateGui::AddDrawer("hud", [] {
        CameraShake::BeginShakeGUI();
        engine::ImmediateGui::Label({10, 10, 50, 20}, "score");
        CameraShake::EndShakeGUI();
    });
    CameraShake::Shake();
    scope.Step(kFrame);
    const auto& pass = engine::ImmediateGui::LastPass();
    ASSERT_EQ(pass.size(), 3u);
    EXPECT_EQ(pass[0].rect.width, 1920);
    EXPECT_EQ(pass[0].rect.height, 1080);
    // Requires a real vertical shift, since with a zero offset the two sums below would hold
    // without any shake. The label is recorded in screen coordinates, with the group's offset
    // already added.
    EXPECT_NE(pass[1].rect.y, 10.0f);
    EXPECT_FLOAT_EQ(pass[1].rect.x, 10 + shake->shakeRect.x);
    EXPECT_FLOAT_EQ(pass[1].rect.y, 10 + shake->shakeRect.y);
}

TEST_F(CameraShakeTest, ScriptsShakeThroughTheSharedInstanceWithACallback) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterEffectsExports(lua);
    lua.Globals().RawSet("cam", mainCamera);
    // The handlers are kept in globals because the later chunk must pass the same functions to
    // Remove. The last expression joins four conditions, so one flag covers the static property,
    // the method, the enabled state and the shared object.
    lua.DoString(R"(
        local CameraShake = Host.BasicLib.CameraShake
        local shake = CameraShake.Instance
        shake.cameras = { cam }
        shake.numberOfShakes = 1
        done, starts, ends = 0, 0, 0
        onStart = function() starts = starts + 1 end
        onEnd = function() ends = ends + 1 end
        shake.cameraShakeStarted:Add(onStart)
        shake.allCameraShakesCompleted:Add(onEnd)
        CameraShake.Shake(function() done = done + 1 end)
        shaking = CameraShake.isShaking and shake:IsShaking() and shake.enabled
            and shake.gameObject == cam.gameObject)");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("shaking"));
    // One cycle was set from the script, so the shake ends in 8 + 1 = 9 steps.
    scope.StepFrames(9, kFrame);
    lua.DoString("still = Host.BasicLib.CameraShake.isShaking");
    EXPECT_FALSE(lua.Globals().RawGet<bool>("still"));
    EXPECT_EQ(lua.Globals().RawGet<int>("done"), 1);
    EXPECT_EQ(lua.Globals().RawGet<int>("starts"), 1);
    EXPECT_EQ(lua.Globals().RawGet<int>("ends"), 1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(mainCamera->hasCustomWorldToCameraMatrix());

    // Removed handlers hear nothing of the next shake; the C++ ones still do.
    lua.DoString(R"(
        local shake = Host.BasicLib.CameraShake.Instance
        shake.cameraShakeStarted:Remove(onStart)
        shake.allCameraShakesCompleted:Remove(onEnd)
        Host.BasicLib.CameraShake.Shake())");
    // The cycle count set by the first chunk still holds on the shared instance, so nine steps are
    // enough again.
    scope.StepFrames(9, kFrame);
    EXPECT_EQ(lua.Globals().RawGet<int>("starts"), 1);
    EXPECT_EQ(lua.Globals().RawGet<int>("ends"), 1);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(completed, 2);
}

// The shake's direction comes from the engine's generator, so a seeded run
// shakes the same way again.
TEST_F(CameraShakeTest, ASeededRunShakesTheSameWay) {
    auto firstOffset = [&](int seed) {
        // Seeded before the shake starts, so that its random draws begin from the same state in
        // both runs.
        engine::Random::InitState(seed);
        CameraShake::Shake();
        scope.Step(kFrame);
        const Vector3 offset = Offset(*mainCamera);
        // Cancelling clears the first shake, so the second run's offset is not averaged with it.
        CameraShake::CancelShake();
        scope.Step(kFrame);
        return offset;
    };
    const Vector3 first = firstOffset(7);
    // Rules out two runs that match merely because neither moved the camera.
    EXPECT_GT(first.magnitude(), 0.0f);
    const Vector3 again = firstOffset(7);
    EXPECT_FLOAT_EQ(first.x, again.x);
    EXPECT_FLOAT_EQ(first.y, again.y);
    EXPECT_FLOAT_EQ(first.z, again.z);
}

}  // namespace
}  // namespace tideshell
