/*
 * Moves instances of one template between inactiveList and activeList. Spawn takes from the front
 * of the parked list and Unspawn appends to its back, so instances are reused in turn. Membership
 * in activeList is what marks an object as handed out by this pool.
 */
#include "assets/Pool.h"

#include <algorithm>

#include "assets/IAdapter.h"
#include "engine/Log.h"
#include "engine/Template.h"

namespace tideshell {

namespace {

std::string TextForm(const engine::Ref<engine::GameObject>& object) {
    return object ? object->name() + " (engine::GameObject)" : "null";
}

}  // namespace

// Creates an instance only when none is parked. max is not checked here; it limits MachObjectCount
// alone.
engine::Ref<engine::GameObject> Pool::Spawn(engine::Vector3 pos, engine::Quaternion rot,
                                            const engine::Ref<engine::Transform>& parent) {
    engine::Ref<engine::GameObject> instance;
    if (!inactiveList.empty()) {
        instance = inactiveList.front();
        inactiveList.erase(inactiveList.begin());
    } else if (prefab) {
        instance = engine::Instantiate(prefab, pos, rot);
    }
    // An empty parked handle has already left inactiveList at this point, so the next call moves
    // on to the next one.
    if (!instance) {
        engine::Log::Error("ObjectPoolManager : " + TextForm(prefab) + "失败");
        return {};
    }
    auto& transform = instance->transformRef();
    transform.SetParent(parent, false);
    // Local values are set after the parent, and on recycled instances too, which may still carry
    // those of their last use.
    transform.SetLocalScale({1, 1, 1});
    transform.SetLocalPosition(pos);
    transform.SetLocalRotation(rot);
    // The search skips inactive objects, so recycled instances (still
    // inactive here) are not adapted again.
    for (const auto& component : instance->GetComponentsInChildren<engine::Component>()) {
        if (auto* adapter = dynamic_cast<IAdapter*>(component.Get())) adapter->AdaptOnce();
    }
    instance->SetActive(true);
    activeList.push_back(instance);
    return instance;
}

bool Pool::Unspawn(const engine::Ref<engine::GameObject>& obj) {
    const auto found = std::find(activeList.begin(), activeList.end(), obj);
    if (found == activeList.end()) return false;
    obj->SetActive(false);
    obj->transformRef().SetParent(parking_, true);
    inactiveList.push_back(obj);
    activeList.erase(found);
    return true;
}

// Handed-out instances count as well: with 2 active and 1 parked, a count of 5 creates two.
void Pool::MachObjectCount(std::int32_t count) {
    if (count > max || !prefab) return;
    while (static_cast<std::int32_t>(activeList.size() + inactiveList.size()) < count) {
        auto instance = engine::Instantiate(prefab, parking_, true);
        instance->SetActive(false);
        inactiveList.push_back(instance);
    }
}

void Pool::Clear() {
    for (const auto& instance : inactiveList) {
        // Handles may have gone empty if an instance was destroyed elsewhere.
        if (instance) engine::Destroy(instance);
    }
    for (const auto& instance : activeList) {
        if (instance) engine::Destroy(instance);
    }
    inactiveList.clear();
    activeList.clear();
}

}  // namespace tideshell
