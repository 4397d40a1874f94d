/*
 * Copies the target's world position, then derives the local z angle from two points; a missing
 * target skips only the move, missing points only the turn. A horizontal line gives 90 - 90 = 0.
 */
#include "effects/SyncGameObject.h"

#include "engine/GameObject.h"

namespace tideshell {

void SyncGameObject::Update() {
    if (syncTarget) transform()->SetPosition(syncTarget->transform()->position());
    if (syncAngles.size() < 2 || !syncAngles[0] || !syncAngles[1]) return;
    const engine::Vector3 a = syncAngles[0]->position();
    const engine::Vector3 b = syncAngles[1]->position();
    const float angle = engine::Vector2::Angle({a.x - b.x, a.y - b.y}, {0, 1});
    transform()->SetLocalEulerAngles({0, 0, angle - 90});
}

}  // namespace tideshell
