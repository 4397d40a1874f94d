#pragma once
// SyncGameObject: follows syncTarget's world position every frame and,
// given two points in syncAngles, turns about z to the line from the second
// to the first: the line's unsigned angle to the up direction (0 to 180)
// less 90, so a line pointing up gives -90. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace tideshell {

class SyncGameObject final : public engine::Behaviour {
    ENGINE_COMPONENT(SyncGameObject, engine::Behaviour)
public:
    SyncGameObject() = default;
    engine::Ref<engine::GameObject> syncTarget;
    std::vector<engine::Ref<engine::Transform>> syncAngles;
    static void DescribeType(engine::ComponentTypeBuilder<SyncGameObject>& type) {
        type.Field("syncTarget", &SyncGameObject::syncTarget).Field("syncAngles", &SyncGameObject::syncAngles);
    }

protected:
    void Update() override;
};

}  // namespace tideshell
