#pragma once
// Pool: the recycled instances of one template object. Parked instances
// are inactive and sit under the pool manager's object; handed-out ones are
// tracked until they come back. Main thread only; owned by ObjectPoolManager.
#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace tideshell {

class Pool {
public:
    Pool(engine::Ref<engine::GameObject> prefab, engine::Ref<engine::Transform> parking)
        : prefab(std::move(prefab)), parking_(std::move(parking)) {}

    // The oldest parked instance, or a new one, under parent at the local
    // position and rotation with unit scale, active. Empty (logged) when the
    // instance or the template is gone.
    engine::Ref<engine::GameObject> Spawn(engine::Vector3 pos, engine::Quaternion rot,
                                          const engine::Ref<engine::Transform>& parent);
    // Parks obj when this pool handed it out; false otherwise.
    bool Unspawn(const engine::Ref<engine::GameObject>& obj);
    // Creates parked instances until there are count in all; nothing when
    // count is above max.
    void MachObjectCount(std::int32_t count);
    // Destroys every instance and empties both lists.
    void Clear();

    engine::Ref<engine::GameObject> prefab;
    std::vector<engine::Ref<engine::GameObject>> inactiveList;
    std::vector<engine::Ref<engine::GameObject>> activeList;
    std::int32_t max = 1000;

private:
    engine::Ref<engine::Transform> parking_;
};

}  // namespace tideshell
