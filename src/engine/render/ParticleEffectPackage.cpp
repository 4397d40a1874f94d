/*
 * Drives two independent timers that add the scaled frame time in Update and restart through
 * ResetAnimation, which OnEnable also calls. One switches child objects on when its delay has
 * passed, the other moves a clock through a duration.
 */
#include "engine/render/ParticleEffectPackage.h"

#include <cmath>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {

void ParticleDelayActivation::DescribeType(ComponentTypeBuilder<ParticleDelayActivation>& type) {
    type.Field("delay", &ParticleDelayActivation::delay);
}

void ParticleDelayActivation::ResetAnimation() {
    elapsed_ = 0;
    activated_ = false;
    SetChildrenActive(false);
}

void ParticleDelayActivation::Update() {
    if (activated_) return;
    elapsed_ += Time::deltaTime();
    // Even with a delay of 0 the children stay inactive from the reset until the next Update.
    if (elapsed_ < delay) return;
    activated_ = true;
    SetChildrenActive(true);
}

void ParticleDelayActivation::SetChildrenActive(bool active) const {
    // A snapshot: activation hooks may change the hierarchy.
    std::vector<Ref<GameObject>> children;
    Transform& self = owner().transformRef();
    for (int i = 0; i < self.childCount(); ++i) children.push_back(self.ChildAt(i).gameObject());
    for (const auto& child : children)
        if (child) child->SetActive(active);
}

void ParticleEffectAnimation::DescribeType(ComponentTypeBuilder<ParticleEffectAnimation>& type) {
    type.Field("duration", &ParticleEffectAnimation::duration).Field("loop", &ParticleEffectAnimation::loop);
}

void ParticleEffectAnimation::ResetAnimation() {
    time_ = 0;
    playing_ = true;
}

void ParticleEffectAnimation::Update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    if (time_ < duration) return;
    if (loop && duration > 0) {
        // Keeps the overshoot: at duration 2, a time of 2.5 becomes 0.5. A duration of 0 takes the
        // other branch, since fmod by zero gives NaN.
        time_ = std::fmod(time_, duration);
    } else {
        time_ = duration;
        playing_ = false;
    }
}

}  // namespace engine
