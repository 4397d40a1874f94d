#pragma once
// The particle-effect package's timing components, as effects built with it
// carry them:
//   ParticleDelayActivation keeps the children of its object inactive until
//     delay seconds (scaled time) after it was enabled or reset, then
//     activates them once.
//   ParticleEffectAnimation plays a timeline of duration seconds from its
//     enabling or reset; a looping one starts over at the end, another holds
//     at the end and stops playing.
// ResetAnimation restarts either from zero. Main thread only.
#include "engine/Component.h"

namespace engine {

class ParticleDelayActivation : public Behaviour {
    ENGINE_COMPONENT(ParticleDelayActivation, Behaviour)
public:
    ParticleDelayActivation() = default;

    float delay = 0;

    virtual void ResetAnimation();
    float elapsed() const { return elapsed_; }
    bool activated() const { return activated_; }

    static void DescribeType(ComponentTypeBuilder<ParticleDelayActivation>& type);

protected:
    void OnEnable() override { ResetAnimation(); }
    void Update() override;

private:
    void SetChildrenActive(bool active) const;
    float elapsed_ = 0;
    bool activated_ = false;
};

class ParticleEffectAnimation : public Behaviour {
    ENGINE_COMPONENT(ParticleEffectAnimation, Behaviour)
public:
    ParticleEffectAnimation() = default;

    float duration = 1;
    bool loop = false;

    virtual void ResetAnimation();
    float time() const { return time_; }
    bool isPlaying() const { return playing_; }

    static void DescribeType(ComponentTypeBuilder<ParticleEffectAnimation>& type);

protected:
    void OnEnable() override { ResetAnimation(); }
    void Update() override;

private:
    float time_ = 0;
    bool playing_ = false;
};

}  // namespace engine
