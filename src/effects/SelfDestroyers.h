#pragma once
// Components that destroy their own object after a time:
//   DelayDestroySelf  Delay seconds of game time after it was (last)
//                     enabled; a Delay of 0 or less never destroys;
//   DestroyForTime    DestroyTime real seconds after its first frame.
// Main thread only.
#include "engine/Component.h"

namespace tideshell {

class DelayDestroySelf final : public engine::Behaviour {
    ENGINE_COMPONENT(DelayDestroySelf, engine::Behaviour)
public:
    DelayDestroySelf() = default;
    float Delay = 0;
    float EnableTime = 0;
    static void DescribeType(engine::ComponentTypeBuilder<DelayDestroySelf>& type) {
        type.Field("Delay", &DelayDestroySelf::Delay);
    }

protected:
    void OnEnable() override;
    void Update() override;
};

class DestroyForTime final : public engine::Behaviour {
    ENGINE_COMPONENT(DestroyForTime, engine::Behaviour)
public:
    DestroyForTime() = default;
    float DestroyTime = 0.1f;
    float fStartTime = 0;
    static void DescribeType(engine::ComponentTypeBuilder<DestroyForTime>& type) {
        type.Field("DestroyTime", &DestroyForTime::DestroyTime);
    }

protected:
    void Start() override;
    void Update() override;
};

}  // namespace tideshell
