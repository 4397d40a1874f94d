/*
 * Runs one endless routine that alternates between idle sprites and a fire sequence, steered by
 * the isFire flag that PlayFire sets. OnEnable looks up the image and stops an earlier routine
 * before starting a new one, so two never compete for the image.
 */
#include "ui/CannoAnimation.h"

#include "engine/GameObject.h"

namespace tideshell {

void CannoAnimation::DescribeType(engine::ComponentTypeBuilder<CannoAnimation>& type) {
    type.Field("idleInterval", &CannoAnimation::idleInterval)
        .Field("fireInterval", &CannoAnimation::fireInterval)
        .Field("idleFlag", &CannoAnimation::idleFlag)
        .Field("fireFlag", &CannoAnimation::fireFlag)
        .Field("fireMult", &CannoAnimation::fireMult);
}

void CannoAnimation::OnEnable() {
    img = GetComponent<engine::Image>();
    if (routine_) StopRoutine(routine_);
    routine_ = StartRoutine(Animate());
}

engine::Routine CannoAnimation::Animate() {
    while (true) {
        bool fire = isFire;
        for (std::size_t i = 0; !fire && i < Idles.size(); ++i) {
            Show(Idles[i]);
            co_await engine::WaitForSeconds{idleInterval};
            fire = isFire;
        }
        if (!fire) {
            if (Idles.empty()) co_await engine::NextFrame{};
            continue;
        }
        for (std::size_t i = 0; i < Fires.size(); ++i) {
            Show(Fires[i]);
            // Computed anew for each sprite, so SetFast acts in mid-sequence: a multiplier of 2
            // turns 0.05 s into 0.025 s.
            co_await engine::WaitForSeconds{fireInterval / fireMult};
        }
        // Cleared only after the last fire sprite has had its time, which drops requests made
        // meanwhile.
        isFire = false;
    }
}

void CannoAnimation::Show(const engine::SpritePtr& sprite) {
    if (img) img->SetSprite(sprite);
}

}  // namespace tideshell
