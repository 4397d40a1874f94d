/*
 * Steps particle systems and two effect components through frames of 0.1 seconds and checks their
 * counts, clocks and states after each stretch. MakeSystem hands out systems that wait for an
 * explicit Play, so settings can be made first; one test adds the component directly to see it
 * start by itself. Lifetimes and delays are often chosen to fall between frames, so that rounding
 * at a frame's edge cannot decide a result.
 */
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/render/ParticleEffectPackage.h"

namespace engine {
namespace {

// A system made stopped, so each test starts it itself.
Ref<ParticleSystem> MakeSystem(const char* name = "sparks", const Ref<Transform>& parent = nullptr) {
    auto object = GameObject::Create(name, parent);
    // The object is inactive while the component is added, so playOnAwake can be cleared in time.
    // On an active object the system is already playing when AddComponent returns.
    object->SetActive(false);
    auto system = object->AddComponent<ParticleSystem>();
    system->main.playOnAwake = false;
    object->SetActive(true);
    return system;
}

TEST(ParticleSystemTest, EmitsAtItsRateAgesParticlesOutAndLoops) {
    EngineTestScope scope;
    auto system = MakeSystem();
    EXPECT_TRUE(system->isStopped());
    system->main.duration = 2;
    // At 10 per second each frame emits one particle. A lifetime of 0.95 ends between two frames,
    // so after 15 frames the latest ten are alive and the first five are gone.
    system->main.startLifetime = 0.95f;
    system->emission.rateOverTime = 10;
    system->Play();
    EXPECT_TRUE(system->isPlaying());
    scope.StepFrames(5, 0.1);
    EXPECT_EQ(system->particleCount(), 5);
    EXPECT_NEAR(system->time(), 0.5f, 1e-4f);
    scope.StepFrames(10, 0.1);
    EXPECT_EQ(system->particleCount(), 10) << "particles of the first second are gone";
    scope.StepFrames(10, 0.1);
    EXPECT_NEAR(system->time(), 0.5f, 1e-3f) << "a looping system starts its cycle over";
    // The count covers dead particles and runs on across the loop: 25 frames give 25, while the
    // clock has wrapped from 2.5 to 0.5.
    EXPECT_EQ(system->emittedCount(), 25);
    EXPECT_TRUE(system->isEmitting());

    system->main.maxParticles = 3;
    system->Clear();
    // Asks for ten, but maxParticles caps what is alive at three.
    system->Emit(10);
    EXPECT_EQ(system->particleCount(), 3);
}

TEST(ParticleSystemTest, StopPauseClearAndPlayAgain) {
    EngineTestScope scope;
    auto system = MakeSystem();
    system->main.startLifetime = 1;
    system->Play();
    scope.StepFrames(5, 0.1);
    ASSERT_EQ(system->particleCount(), 5);

    system->Pause();
    EXPECT_TRUE(system->isPaused());
    scope.StepFrames(5, 0.1);
    EXPECT_EQ(system->particleCount(), 5);
    EXPECT_NEAR(system->time(), 0.5f, 1e-4f) << "a paused system stands still";
    system->Play();
    EXPECT_NEAR(system->time(), 0.5f, 1e-4f) << "play resumes a paused system";

    system->Stop();
    EXPECT_FALSE(system->isPlaying());
    EXPECT_FALSE(system->isStopped()) << "its particles still live";
    // Eleven frames outlast the one second that the youngest particle can still live, and only
    // then does the system count as stopped.
    scope.StepFrames(11, 0.1);
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_TRUE(system->isStopped());

    system->Play();
    EXPECT_FLOAT_EQ(system->time(), 0) << "play starts a stopped system over";
    EXPECT_EQ(system->emittedCount(), 0);
    scope.Step(0.1);
    system->Clear();
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_TRUE(system->isPlaying()) << "clearing leaves it playing";
}

TEST(ParticleSystemTest, DelayOneShotAndChildren) {
    EngineTestScope scope;
    auto system = MakeSystem("burst");
    system->main.loop = false;
    // Two frames use up 0.2 of the 0.25 delay. Five more bring the total to 0.7, or 0.45 of
    // playing, so the clock is held at 0.42. The last particles are gone by 0.42 + 0.2 = 0.62 of
    // playing, which the final three frames pass at 0.75.
    system->main.duration = 0.42f;
    system->main.startDelay = 0.25f;
    system->main.startLifetime = 0.2f;
    auto child = MakeSystem("child", system->transform());
    system->Play();
    EXPECT_TRUE(child->isPlaying()) << "with children by default";
    scope.StepFrames(2, 0.1);
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_FLOAT_EQ(system->time(), 0) << "the delay runs first";
    scope.StepFrames(5, 0.1);
    EXPECT_FLOAT_EQ(system->time(), 0.42f);
    EXPECT_FALSE(system->isEmitting());
    EXPECT_TRUE(system->isPlaying()) << "until its last particle died";
    scope.StepFrames(3, 0.1);
    EXPECT_TRUE(system->isStopped());
    // False keeps the stop from reaching the child, which loops by default and so is still
    // playing.
    system->Stop(false);
    EXPECT_TRUE(child->isPlaying());
}

TEST(ParticleSystemTest, PlayOnAwakePlaysFromTheStart) {
    EngineTestScope scope;
    auto system = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    EXPECT_TRUE(system->isPlaying());
}

TEST(ParticleEffectPackageTest, DelayActivationAndEffectAnimationRestartOnReset) {
    EngineTestScope scope;
    auto root = GameObject::Create("effect");
    auto glow = GameObject::Create("glow", root->transform());
    auto delay = root->AddComponent<ParticleDelayActivation>();
    delay->delay = 0.25f;
    // Resetting hides the child object and starts the wait again with the delay just set. After
    // 0.2 seconds it is still hidden; the frame that reaches 0.3 passes 0.25 and shows it.
    delay->ResetAnimation();
    EXPECT_FALSE(glow->activeSelf());
    scope.StepFrames(2, 0.1);
    EXPECT_FALSE(glow->activeSelf());
    scope.Step(0.1);
    EXPECT_TRUE(glow->activeSelf());
    EXPECT_TRUE(delay->activated());
    delay->ResetAnimation();
    EXPECT_FALSE(glow->activeSelf());

    auto once = root->AddComponent<ParticleEffectAnimation>();
    once->duration = 0.3f;
    auto looping = root->AddComponent<ParticleEffectAnimation>();
    looping->duration = 0.3f;
    looping->loop = true;
    // After 0.4 seconds the one-shot is held at its end, 0.3, while the looping one has wrapped to
    // 0.1.
    scope.StepFrames(4, 0.1);
    EXPECT_FLOAT_EQ(once->time(), 0.3f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_NEAR(looping->time(), 0.1f, 1e-4f);
    once->ResetAnimation();
    EXPECT_TRUE(once->isPlaying());
    EXPECT_FLOAT_EQ(once->time(), 0);
}

}  // namespace
}  // namespace engine
