/*
 * Steps a small opening sequence through simulated time and checks what exists and what has
 * sounded at each point. Two skeleton animations of different length hang under one root, whose
 * component removes them as they end and the root last. Time advances in steps of 0.05 s, and the
 * engine's play log tells how often the clip was started.
 */
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "shell/OpeningAnimation.h"
#include "tasks/TimerCore.h"

namespace tideshell {
namespace {

engine::Ref<engine::SkeletonAnimation> Skeleton(const std::string& name, const engine::Ref<engine::Transform>& parent,
                                                float seconds) {
    auto animation = engine::GameObject::Create(name, parent)->AddComponent<engine::SkeletonAnimation>();
    // The list is filled before SetAnimation picks an entry by name. The object shares that name,
    // so Find can look it up as Opening/Logo.
    animation->animations = {{name, seconds}};
    animation->SetAnimation(0, name, false);
    return animation;
}

int OpeningPlays() {
    int n = 0;
    for (const auto& record : engine::AudioSource::PlayLog()) n += record.clip == "Opening";
    return n;
}

TEST(OpeningAnimationTest, AnimationsRemoveTheirObjectsAndTheSoundWaitsForTheTimers) {
    engine::EngineTestScope engine;
    TimerCore::Reset();
    TimerCore::AttachToFrameLoop();
    engine::AudioSource::ClearPlayLog();
    auto root = engine::GameObject::Create("Opening");
    auto opening = root->AddComponent<OpeningAnimation>();
    opening->osteo1 = Skeleton("Logo", root->transform(), 0.35f);
    opening->osteo2 = Skeleton("Title", root->transform(), 0.7f);
    opening->audioSource = root->AddComponent<engine::AudioSource>();
    opening->audioSource->SetClip(std::make_shared<engine::AudioClip>("Opening", 1.0f));

    engine.Step(0.05);  // Start runs
    EXPECT_EQ(OpeningPlays(), 0);
    engine.Step(0.05);
    EXPECT_EQ(OpeningPlays(), 0);
    // Four steps make 0.20 s: the clip has started once, while Logo with its 0.35 s is still
    // there.
    engine.StepFrames(2, 0.05);
    EXPECT_EQ(OpeningPlays(), 1);
    EXPECT_TRUE(engine::GameObject::Find("Opening/Logo"));
    // At 0.40 s Logo's 0.35 s are over, while Title, at 0.7 s, still has time left.
    engine.StepFrames(4, 0.05);
    EXPECT_FALSE(engine::GameObject::Find("Opening/Logo"));
    EXPECT_TRUE(engine::GameObject::Find("Opening"));
    // Without a boot window the opening just ends.
    engine.StepFrames(8, 0.05);
    EXPECT_FALSE(engine::GameObject::Find("Opening"));
    EXPECT_EQ(engine::QualitySettings::vSyncCount(), 2);
    EXPECT_EQ(OpeningPlays(), 1);
}

}  // namespace
}  // namespace tideshell
