#pragma once
// CannoAnimation: the cannon's sprites on the image of its object. It loops
// the idle sprites (idleInterval seconds each) until a fire is requested,
// then plays the fire sprites once (fireInterval / fireMult seconds each)
// and goes back to the first idle sprite. A request made during the idle
// loop starts the fire sequence at the next idle sprite boundary; one made
// while the fire sequence runs is absorbed by it.
//
// With no idle sprites the idle loop waits one frame per turn (it never
// spins); a missing image shows nothing. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

namespace tideshell {

class CannoAnimation : public engine::Behaviour {
    ENGINE_COMPONENT(CannoAnimation, engine::Behaviour)
public:
    std::vector<engine::SpritePtr> Idles;
    std::vector<engine::SpritePtr> Fires;
    float idleInterval = 1.0f / 12.0f;
    float fireInterval = 0.05f;
    // Kept for the scripts; the animation does not use them.
    int idleFlag = 0;
    int fireFlag = 0;
    float fireMult = 1.0f;
    bool isFire = false;
    engine::Ref<engine::Image> img;

    void PlayFire() { isFire = true; }
    void SetFast(int mult) { fireMult = static_cast<float>(mult); }

    static void DescribeType(engine::ComponentTypeBuilder<CannoAnimation>& type);

protected:
    void OnEnable() override;

private:
    engine::Routine Animate();
    void Show(const engine::SpritePtr& sprite);

    int routine_ = 0;
};

}  // namespace tideshell
