/*
 * Follows a skeleton graphic from its setup through playback to a forced rebuild. The object is
 * inactive while the fields are filled in, the first frame after activation builds the animation
 * state, and track 0 then shows which animation is current. Initialize(false) leaves a built
 * graphic alone, while Initialize(true) starts again from the starting animation.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/animation/SkeletonGraphic.h"

namespace engine {
namespace {

TEST(SkeletonGraphicTest, StartsItsStartingAnimationAndRebuildsOnlyWhenOverwriting) {
    EngineTestScope scope;
    auto go = GameObject::CreateUI("Hero");
    go->SetActive(false);
    auto graphic = go->AddComponent<SkeletonGraphic>();
    graphic->animations = {{"idle", 1.0f}, {"win", 0.5f}};
    graphic->startingAnimation = "idle";
    graphic->startingLoop = true;
    go->SetActive(true);
    // Activation alone builds nothing; the graphic becomes usable in the next frame.
    EXPECT_FALSE(graphic->IsValid());

    scope.Step(0.1);
    ASSERT_TRUE(graphic->animationState().GetCurrent(0));
    EXPECT_EQ(graphic->animationState().GetCurrent(0)->animation, "idle");
    EXPECT_TRUE(graphic->animationState().GetCurrent(0)->loop);
    scope.Step(0.1);
    EXPECT_FALSE(graphic->IsAtSetupPose()) << "a playing track moves the skeleton";
    graphic->SetToSetupPose();
    EXPECT_TRUE(graphic->IsAtSetupPose());
    EXPECT_EQ(graphic->animationState().GetCurrent(0)->animation, "idle") << "the tracks keep playing";

    int completions = 0;
    graphic->animationState().SetAnimation(0, "win", false)->OnComplete([&](TrackEntry&) { ++completions; });
    graphic->Initialize(false);
    EXPECT_EQ(graphic->animationState().GetCurrent(0)->animation, "win") << "already built";
    // 0.6 s pass the 0.5 s length of "win". It does not loop, so the callback must fire exactly
    // once.
    scope.StepFrames(6, 0.1);
    EXPECT_EQ(completions, 1);
    graphic->Initialize(true);
    EXPECT_EQ(graphic->animationState().GetCurrent(0)->animation, "idle");
    EXPECT_TRUE(graphic->IsAtSetupPose());
    EXPECT_EQ(graphic->material(), Graphic::defaultMaterial()) << "a UI graphic with the default material";
}

}  // namespace
}  // namespace engine
