/*
 * Feeds fixed accelerometer readings to a tilt component and checks the rotation it writes to a
 * separate target object. Each frame the stored angles ease towards a limited value and are then
 * applied on top of a half turn about y. The tests also cover the main switch, the two axis
 * switches, the reset to a fixed pose, the on-screen tuning panel and access from scripts.
 */
#include "effects/GyroControl.h"

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "effects/EffectsExports.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace tideshell {
namespace {

using engine::Quaternion;

class GyroControlTest : public ::testing::Test {
protected:
    GyroControlTest() {
        camera = engine::GameObject::Create("SceneCamera");
        gyro = engine::GameObject::Create("gyro")->AddComponent<GyroControl>();
        // The component sits on its own object and turns this target, so the tests read the
        // camera's rotation and not the component's.
        gyro->target = camera;
    }
    Quaternion Rotation() const { return camera->transform()->rotation(); }

    engine::EngineTestScope scope;
    engine::Ref<engine::GameObject> camera;
    engine::Ref<GyroControl> gyro;
};

TEST_F(GyroControlTest, DeviceHeldUprightTiltsTowardsTheLimitAndSetsTheTargetRotation) {
    engine::Input::SetAcceleration({0, -1, 0});
    float previous = 0;
    for (int frame = 0; frame < 60; ++frame) {
        scope.Step();
        // The angle must move in every one of the 60 frames, which rules out a jump straight to
        // the limit.
        EXPECT_LT(gyro->RotateX, previous);
        previous = gyro->RotateX;
    }
    EXPECT_NEAR(gyro->RotateX, -10, 0.01f);
    EXPECT_EQ(gyro->RotateY, 0);
    EXPECT_TRUE(engine::Approximately(Rotation(), Quaternion::Euler(gyro->RotateX, 180, 0)));
    // The static getter returns the raw reading, not the eased angle.
    EXPECT_FLOAT_EQ(GyroControl::GetY(), -1);

    // Sideways: the y turn follows x, limited to its maximum.
    engine::Input::SetAcceleration({2, 0, 0});
    scope.StepFrames(90);
    EXPECT_NEAR(gyro->RotateY, 10, 0.01f);
    // The y angle is subtracted from the half turn: 180 - 10 = 170.
    EXPECT_TRUE(engine::Approximately(Rotation(), Quaternion::Euler(gyro->RotateX, 170, 0)));
}

TEST_F(GyroControlTest, SwitchedOffNothingMovesAxesOffStillRewriteTheLastTilt) {
    gyro->OpenGyro = false;
    // An arbitrary pose, so that any write to the target would be noticed.
    camera->transform()->SetEulerAngles({1, 2, 3});
    engine::Input::SetAcceleration({0, -1, 0});
    scope.StepFrames(10);
    EXPECT_EQ(gyro->RotateX, 0);
    EXPECT_TRUE(engine::Approximately(Rotation(), Quaternion::Euler(1, 2, 3)));

    gyro->OpenGyro = true;
    // With the main switch on and both axes off, the stored angles stay at 0 but are still
    // written, so the pose set above is replaced by (0, 180, 0).
    gyro->UseRotateX = gyro->UseRotateY = false;
    scope.Step();
    EXPECT_EQ(gyro->RotateX, 0);
    EXPECT_TRUE(engine::Approximately(Rotation(), Quaternion::Euler(0, 180, 0)));

    // Takes effect at once, without a frame step.
    gyro->ResetCamera();
    EXPECT_TRUE(engine::Approximately(Rotation(), Quaternion::Euler(-0.188f, 180, 0)));
}

TEST_F(GyroControlTest, TuningPanelShowsWhenAskedAndItsResetButtonWorks) {
    engine::Screen::SetResolution(800, 600);
    scope.Step();
    EXPECT_TRUE(engine::ImmediateGui::LastPass().empty());
    // A static flag, so it is set back below to keep the panel from showing in later tests.
    GyroControl::Show = true;
    camera->transform()->SetEulerAngles({30, 0, 0});
    // Switched off so that the per-frame update doesn't overwrite the pose set by the button.
    gyro->OpenGyro = false;
    // The click is queued before the step because the panel handles it while drawing that frame.
    engine::ImmediateGui::InjectClick({250, 20});  // the Reset row at (200, 10)
    scope.Step();
    GyroControl::Show = false;
    EXPECT_TRUE(engine::Approximately(Rotation(), Quaternion::Euler(-0.188f, 180, 0)));
    const auto labels = engine::ImmediateGui::LastLabels();
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[0], "maxOffsetX:10");
    EXPECT_EQ(labels[5], "speedy:1");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the angles open.
    EXPECT_EQ(labels[6].rfind("eulerAngles:", 0), 0u);
    EXPECT_EQ(labels[7], "Input.acceleration:(0.00, 0.00, 0.00)");
}

TEST_F(GyroControlTest, ScriptsReadTheTiltSwitchItOffAndResetTheView) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterEffectsExports(lua);
    lua.Globals().RawSet("gyro", gyro);
    engine::Input::SetAcceleration({0.5f, -1, 0});
    scope.Step();
    // Scripts read the two getters as plain properties of the type, without a call. The gyro is
    // switched off before the reset so that the steps below leave the reset pose in place.
    lua.DoString(R"(
        local Gyro = Host.Launch.Lua.GyroControl
        x, y = Gyro.GetX, Gyro.GetY
        gyro.OpenGyro = false
        gyro:ResetCamera()
        tilt = gyro.RotateX)");
    EXPECT_DOUBLE_EQ(lua.Globals().RawGet<double>("x"), 0.5);
    EXPECT_DOUBLE_EQ(lua.Globals().RawGet<double>("y"), -1.0);
    EXPECT_LT(lua.Globals().RawGet<double>("tilt"), 0.0);
    scope.StepFrames(5);
    EXPECT_TRUE(engine::Approximately(Rotation(), Quaternion::Euler(-0.188f, 180, 0)));
}

}  // namespace
}  // namespace tideshell
