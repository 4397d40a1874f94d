#pragma once
// EffectWatcher: restarts the effect below it. Collect (run at Awake; call
// it again after the effect's content changed) gathers, inactive objects
// included, the delay activations, the effect animations and the particle
// systems of its object and its descendants. ResetEffect then restarts
// them in three passes: the delay activations, the effect animations, and
// each particle system stopped, cleared, set to time 0 and played. Each pass
// has its own guard: a failure ends that pass only, is logged as an error
// with its text, and the next pass runs. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/render/ParticleEffectPackage.h"
#include "engine/render/ParticleSystem.h"

namespace tideshell {

class EffectWatcher : public engine::Behaviour {
    ENGINE_COMPONENT(EffectWatcher, engine::Behaviour)
public:
    EffectWatcher() = default;

    std::vector<engine::Ref<engine::ParticleDelayActivation>> delayActivations;
    std::vector<engine::Ref<engine::ParticleEffectAnimation>> effectAnimations;
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;

    void Collect();
    void ResetEffect();

protected:
    void Awake() override { Collect(); }
};

}  // namespace tideshell
