/*
 * Checks a cannon animation that loops idle sprites and, on PlayFire, runs the fire sprites once
 * before going back to idle. A request sets isFire at once but shows fire0 only when the current
 * idle sprite has had its time; the flag drops again after the sequence. Run records the changes
 * in 5 ms frames up to an absolute time, so measured intervals come out as multiples of 5 ms.
 */
#include "ui/CannoAnimation.h"

#include <gtest/gtest.h>

#include "SpriteSheets.h"
#include "engine/GameObject.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "ui/UiExports.h"

namespace tideshell {
namespace {

using testing_ui::Names;

class CannoAnimationTest : public ::testing::Test {
protected:
    CannoAnimationTest() {
        auto object = engine::GameObject::CreateUI("cannon");
        image = object->AddComponent<engine::Image>();
        // Both lists are filled before activation, because activation itself shows idle0, without
        // a step.
        object->SetActive(false);
        cannon = object->AddComponent<CannoAnimation>();
        cannon->Idles = testing_ui::SpriteSheet("idle", 2);
        cannon->Fires = testing_ui::SpriteSheet("fire", 3);
        object->SetActive(true);
    }
    std::string Current() const { return image->sprite() ? image->sprite()->name() : "-"; }
    std::vector<testing_ui::Shown> Run(double until) {
        return testing_ui::Record(scope, 0.005, until, [this] { return Current(); });
    }

    engine::EngineTestScope scope;
    engine::Ref<engine::Image> image;
    engine::Ref<CannoAnimation> cannon;
};

TEST_F(CannoAnimationTest, IdleLoopsUntilAFireWhichStartsAtTheNextIdleBoundaryAndRunsFaster) {
    EXPECT_EQ(Current(), "idle0");
    auto idle = Run(0.2);
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(Names(idle), (std::vector<std::string>{"idle1", "idle0"}));
    EXPECT_NEAR(idle[1].time - idle[0].time, 0.085, 1e-6);  // 1/12 s rounded up to the 5 ms frames

    cannon->SetFast(2);
    cannon->PlayFire();
    double requested = engine::Time::timeAsDouble();
    // The idle sprite shown since 0.17 s ends at 0.255 s, and three fire sprites of 0.025 s bring
    // idle0 back at 0.33 s, inside the window that closes at 0.45 s.
    auto fire = Run(requested + 0.25);
    ASSERT_GE(fire.size(), 4u);
    EXPECT_GT(fire[0].time, requested);  // waited for the idle sprite to end
    fire.resize(4);
    EXPECT_EQ(Names(fire), (std::vector<std::string>{"fire0", "fire1", "fire2", "idle0"}));
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(fire[i].time - fire[i - 1].time, 0.025, 1e-6);
    EXPECT_FALSE(cannon->isFire);
}

TEST_F(CannoAnimationTest, ARequestDuringTheFireSequenceIsAbsorbedByIt) {
    cannon->PlayFire();
    auto first = Run(0.1);
    EXPECT_EQ(Names(first).at(0), "fire0");
    cannon->PlayFire();  // fire1 is showing
    auto rest = Run(0.6);
    int fires = 0;
    // A request that had been queued for later would show fire0 a second time.
    for (const auto& name : Names(rest)) fires += name == "fire0";
    EXPECT_EQ(fires, 0);
}

TEST_F(CannoAnimationTest, WithoutIdleSpritesItWaitsFramesAndStillFires) {
    cannon->Idles.clear();
    scope.StepFrames(20, 0.01);  // would hang the frame if the idle loop spun
    cannon->PlayFire();
    auto fire = Run(0.5);
    // With no idle sprite to return to, fire2 stays up, yet isFire still falls.
    EXPECT_EQ(Names(fire), (std::vector<std::string>{"fire0", "fire1", "fire2"}));
    EXPECT_FALSE(cannon->isFire);
}

TEST_F(CannoAnimationTest, ScriptsFireFaster) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterUiExports(lua);
    lua.Globals().RawSet("cannon", cannon);
    lua.DoString("cannon:SetFast(5); cannon:PlayFire(); mult = cannon.fireMult; firing = cannon.isFire");
    EXPECT_EQ(lua.Globals().RawGet<double>("mult"), 5.0);
    EXPECT_TRUE(lua.Globals().RawGet<bool>("firing"));
    auto shown = Run(0.15);
    ASSERT_GE(shown.size(), 3u);
    // The request came during idle0, so idle1 is skipped and fire0 is the first change.
    EXPECT_EQ(shown[0].sprite, "fire0");
    EXPECT_NEAR(shown[1].time - shown[0].time, 0.01, 1e-6);
}

}  // namespace
}  // namespace tideshell
