/*
 * Gathers the particle components under its object and restarts them together. Collect fills three
 * lists and ResetEffect works only from them, so components added later are left out until Collect
 * runs again.
 */
#include "ui/EffectWatcher.h"

#include <exception>
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace tideshell {
namespace {

template <class Pass>
void Guarded(Pass&& pass) {
    // An exception ends only its own pass: the rest of that list is skipped, but the later lists
    // are still reset.
    try {
        pass();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("EffectWatcher: ") + e.what());
    }
}

}  // namespace

void EffectWatcher::Collect() {
    delayActivations = owner().GetComponentsInChildren<engine::ParticleDelayActivation>(true);
    effectAnimations = owner().GetComponentsInChildren<engine::ParticleEffectAnimation>(true);
    particleSystems = owner().GetComponentsInChildren<engine::ParticleSystem>(true);
}

void EffectWatcher::ResetEffect() {
    Guarded([this] {
        for (const auto& delay : delayActivations)
            if (delay) delay->ResetAnimation();
    });
    Guarded([this] {
        for (const auto& animation : effectAnimations)
            if (animation) animation->ResetAnimation();
    });
    Guarded([this] {
        for (const auto& system : particleSystems) {
            if (!system) continue;
            // Old particles are removed and the time is set back before Play, so the system starts
            // afresh instead of resuming.
            system->Stop(false);
            system->Clear(false);
            system->SetTime(0);
            system->Play(false);
        }
    });
}

}  // namespace tideshell
