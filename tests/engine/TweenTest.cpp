/*
 * Runs tweens on scene objects and steps engine time by hand, checking the value reached, the
 * callback count and the tween's own state at chosen moments. The fixture's scope supplies the
 * clock, so the tests expect positions worked out from elapsed time over duration. Callbacks
 * capture local counters by reference, which is why the tests count completions after stepping.
 * The last tests drive two components, a tween set up through public fields and a skeleton's
 * animation track, with the same clock.
 */
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/animation/SkeletonAnimation.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {
namespace {

class TweenTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the tweens are killed while
    // the scope still exists.
    ~TweenTest() override { Tweens::KillAll(); }
    EngineTestScope scope;
};

TEST_F(TweenTest, EaseCurvesStartAndEndInPlaceWithOutQuadAsDefault) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutCubic, Ease::OutBack, Ease::OutBounce,
                   Ease::OutElastic, Ease::InOutSine}) {
        EXPECT_NEAR(EvaluateEase(e, 0), 0, 1e-5) << static_cast<int>(e);
        EXPECT_NEAR(EvaluateEase(e, 1), 1, 1e-5) << static_cast<int>(e);
    }
    // An unset ease follows the OutQuad curve: 1 - (1 - 0.5)^2 = 0.75, where a linear one would
    // give 0.5.
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::Unset, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::Linear, 0.5f), 0.5f);
}

TEST_F(TweenTest, FadeCompletesOnTimeOnceAndStopsBeingTracked) {
    auto go = GameObject::CreateUI("panel");
    auto group = go->AddComponent<CanvasGroup>();
    group->SetAlpha(0);
    int completions = 0;
    auto tween = Tweens::DOFade(group, 1, 0.2f);
    tween->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    EXPECT_TRUE(Tweens::IsTweening(group));
    // Half of the 0.2 s fade with a linear ease, so alpha is halfway from 0 to 1.
    scope.Step(0.1);
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-4);
    // Another 0.5 s runs well past the end, which would expose a second completion or an
    // overshoot.
    scope.StepFrames(5, 0.1);
    EXPECT_FLOAT_EQ(group->alpha(), 1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_TRUE(tween->IsComplete());
    EXPECT_FALSE(Tweens::IsTweening(group));
}

TEST_F(TweenTest, KillLeavesTheValueWhereItIsWithoutCompletion) {
    auto go = GameObject::CreateUI("bar");
    int completions = 0;
    auto rect = go->transform().As<RectTransform>();
    auto tween = Tweens::DOAnchorPos(rect, {100, 0}, 1.0f);
    tween->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    scope.Step(0.25);
    // Killing by target returns how many tweens were stopped. A quarter of the 1 s move to x = 100
    // has passed, so x must stay at 25.
    EXPECT_EQ(Tweens::Kill(rect), 1);
    // These frames would carry the bar further if the killed tween still ran.
    scope.StepFrames(40);
    EXPECT_NEAR(rect->anchoredPosition().x, 25, 1e-3);
    EXPECT_EQ(completions, 0);
    // Killing with completion jumps to the end and completes once.
    auto again = Tweens::DOScale(go->transform(), 2.0f, 1.0f);
    again->OnComplete([&] { ++completions; });
    again->Kill(true);
    // The second kill finds a tween that has already ended and must not raise the count again.
    again->Kill(true);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweensSilentlyAndDelayWaits) {
    auto go = GameObject::Create("thing");
    int completions = 0;
    Tweens::DOMove(go->transform(), {10, 0, 0}, 0.5f)->OnComplete([&] { ++completions; });
    auto delayed = Tweens::DOLocalMove(GameObject::Create("other")->transform(), {1, 0, 0}, 0.1f);
    delayed->SetDelay(1.0f);
    // The target goes before the first step, so the move never reaches its end and its callback
    // must stay silent.
    Destroy(go);
    scope.StepFrames(20);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(delayed->IsActive());
    // Delay and duration add up to 1.1 s: the first 20 frames fall short of that, and 40 frames go
    // beyond it.
    scope.StepFrames(20);
    EXPECT_FALSE(delayed->IsActive());
}

TEST_F(TweenTest, ShakeReturnsToWhereItStarted) {
    auto go = GameObject::Create("cam");
    go->transform()->SetLocalPosition({1, 2, 3});
    auto shake = Tweens::DOShakePosition(go->transform(), 0.5f, {1, 1, 0});
    scope.Step(0.1);
    EXPECT_FALSE(Approximately(go->transform()->localPosition(), Vector3{1, 2, 3}));
    // One more second passes the 0.5 s duration, after which the offset must be gone entirely.
    scope.StepFrames(10, 0.1);
    EXPECT_TRUE(Approximately(go->transform()->localPosition(), Vector3{1, 2, 3}));
}

TEST_F(TweenTest, DesignerAnimationRewindsAndPlaysAgain) {
    auto go = GameObject::Create("logo");
    go->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    auto anim = go->AddComponent<TweenAnimation>();
    anim->animationType = TweenAnimation::AnimationType::Scale;
    anim->endValueV3 = {1, 1, 1};
    anim->duration = 0.5f;
    // Without autoplay the 30 frames below leave the scale at 0.5 until DOPlay is called.
    anim->autoPlay = false;
    int completions = 0;
    anim->AddCompleteListener([&] { ++completions; });
    scope.StepFrames(30);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0.5f);
    anim->DOPlay();
    scope.StepFrames(30);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1);
    EXPECT_EQ(completions, 1);
    // Rewinding takes effect at once, without a step, and restores the scale the object had before
    // playing. The listener stays attached, so the replay brings the count to 2.
    anim->DORewind();
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0.5f);
    anim->DOPlay();
    scope.StepFrames(30);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, SkeletonAnimationCompletesAfterItsLength) {
    auto go = GameObject::Create("fish");
    auto skeleton = go->AddComponent<SkeletonAnimation>();
    skeleton->animations = {{"swim", 1.0f}, {"die", 0.5f}};
    int swims = 0, dies = 0;
    skeleton->SetAnimation(0, "swim", true)->OnComplete([&](TrackEntry&) { ++swims; });
    // A looping 1 s animation passes its end at 1, 2 and 3 s. The extra 0.1 s keeps the third pass
    // clear of rounding.
    scope.StepFrames(31, 0.1);  // 3.1 s
    EXPECT_EQ(swims, 3);
    skeleton->SetAnimation(0, "die", false)->OnComplete([&](TrackEntry&) { ++dies; });
    scope.StepFrames(20, 0.1);
    EXPECT_EQ(dies, 1);
    // A finished animation that does not loop stays current on its track, and an unknown name
    // yields an empty entry.
    EXPECT_EQ(skeleton->GetCurrent(0)->animation, "die");
    EXPECT_FALSE(skeleton->SetAnimation(0, "fly", false));
}

}  // namespace
}  // namespace engine
