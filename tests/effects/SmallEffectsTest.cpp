/*
 * Covers three small pieces: evaluation of animation curves, a marker that copies its target's
 * position and turns along a line between two points, and components that destroy their object
 * after a time. The curve needs no engine; the others run under a test scope and act only as
 * frames are stepped.
 */
#include <gtest/gtest.h>

#include "effects/SelfDestroyers.h"
#include "effects/SyncGameObject.h"
#include "engine/AnimationCurve.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"

namespace tideshell {
namespace {

using engine::GameObject;

TEST(AnimationCurveTest, HermiteThroughKeysHeldOutside) {
    const engine::AnimationCurve ease({{0, 0, 0, 1}, {1, 1, 1, 0}});
    EXPECT_FLOAT_EQ(ease.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(ease.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(ease.Evaluate(1), 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(2), 1);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6);
    // The keys are two units apart, so the slopes must be scaled by that gap. Unscaled, the value
    // at 0.5 would be 0.40625 instead of 0.5.
    const engine::AnimationCurve linear({{0, 0, 1, 1}, {2, 2, 1, 1}});
    EXPECT_NEAR(linear.Evaluate(0.5f), 0.5f, 1e-6);
    const engine::AnimationCurve flat({{0, 3, 0, 0}, {1, 3, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(0.3f), 3);
    EXPECT_FLOAT_EQ(engine::AnimationCurve().Evaluate(0.5f), 0);
}

TEST(SmallEffectsTest, SyncFollowsItsTargetAndTurnsAlongItsLine) {
    engine::EngineTestScope scope;
    auto target = GameObject::Create("fish");
    target->transform()->SetPosition({5, 6, 7});
    auto a = GameObject::Create("a")->transform();
    auto b = GameObject::Create("b")->transform();
    // The line from a to b points straight down, an angle of -90 degrees, which reads back as 270.
    b->SetPosition({0, -1, 0});
    auto sync = GameObject::Create("marker")->AddComponent<SyncGameObject>();
    sync->syncTarget = target;
    sync->syncAngles = {a, b};
    scope.Step();
    EXPECT_EQ(sync->transform()->position(), (engine::Vector3{5, 6, 7}));
    EXPECT_NEAR(sync->transform()->localEulerAngles().z, 270.0f, 1e-3);  // -90 degrees
}

TEST(SmallEffectsTest, SelfDestroyersGoAfterTheirTime) {
    engine::EngineTestScope scope;
    auto delayed = GameObject::Create("delayed");
    delayed->AddComponent<DelayDestroySelf>()->Delay = 1;
    auto never = GameObject::Create("never");
    // Delay keeps its default here, and that must mean no destruction at all.
    never->AddComponent<DelayDestroySelf>();
    auto timed = GameObject::Create("timed");
    timed->AddComponent<DestroyForTime>()->DestroyTime = 0.5f;
    // With a default frame of d seconds the checks need 10d < 0.5 <= 20d and 20d < 1 <= 35d, so d
    // has to lie between 1/35 and 1/20. Changing the default frame length beyond that breaks the
    // counts.
    scope.StepFrames(10);
    EXPECT_TRUE(delayed);
    EXPECT_TRUE(timed);
    scope.StepFrames(10);
    EXPECT_TRUE(delayed);
    EXPECT_FALSE(timed);
    scope.StepFrames(15);
    EXPECT_FALSE(delayed);
    EXPECT_TRUE(never);
}

}  // namespace
}  // namespace tideshell
