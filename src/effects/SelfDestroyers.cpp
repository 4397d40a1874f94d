/*
 * Each component stamps a start time in one callback and compares it in Update; game time stands
 * still at a time scale of zero, while realtimeSinceStartup keeps running.
 */
#include "effects/SelfDestroyers.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace tideshell {

void DelayDestroySelf::OnEnable() { EnableTime = engine::Time::time(); }

void DelayDestroySelf::Update() {
    if (Delay > 0 && engine::Time::time() - EnableTime >= Delay) engine::Destroy(gameObject());
}

void DestroyForTime::Start() { fStartTime = engine::Time::realtimeSinceStartup(); }

void DestroyForTime::Update() {
    if (engine::Time::realtimeSinceStartup() - fStartTime > DestroyTime) engine::Destroy(gameObject());
}

}  // namespace tideshell
