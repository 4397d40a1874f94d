#pragma once
// The opening of the start-up scene: two skeletal animations and a sound.
// When the first animation completes its object goes; when the second
// completes its object and the opening's own object go and the boot window
// starts the hot update. The sound starts 0.1 s (timer service) after the
// opening began. Also fixes the display rate for the run.
// Main thread; runs once per start of the start-up scene.
#include "engine/Component.h"
#include "engine/animation/SkeletonAnimation.h"
#include "engine/audio/AudioSource.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

class HotUpdateWnd;

class OpeningAnimation : public engine::Behaviour {
    ENGINE_COMPONENT(OpeningAnimation, engine::Behaviour)
public:
    static void DescribeType(engine::ComponentTypeBuilder<OpeningAnimation>& type);

    engine::Ref<engine::SkeletonAnimation> osteo1;
    engine::Ref<engine::SkeletonAnimation> osteo2;
    engine::Ref<HotUpdateWnd> hotUpdateWnd;  // may be empty: nothing starts then
    engine::Ref<engine::AudioSource> audioSource;

protected:
    void Start() override;

private:
    GameAwaiter<> PlaySoundLater();
};

}  // namespace tideshell
