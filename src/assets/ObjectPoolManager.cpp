/*
 * Finds or creates the pool for a template and routes spawns and unspawns to it. The transform and
 * object overloads all end in _Spawn, _Unspawn or _New, which share poolList. A spawn looks its
 * pool up by template, while an unspawn offers the object to one pool after another, because an
 * instance carries no pool id.
 */
#include "assets/ObjectPoolManager.h"

#include "engine/Log.h"

namespace tideshell {

namespace {

// An empty transform becomes an empty object, so null checks are needed only where the object is
// used.
engine::Ref<engine::GameObject> ObjectOf(const engine::Ref<engine::Transform>& trans) {
    return trans ? trans->gameObject() : engine::Ref<engine::GameObject>();
}

engine::Ref<engine::Transform> TransformOf(const engine::Ref<engine::GameObject>& obj) {
    return obj ? obj->transform() : engine::Ref<engine::Transform>();
}

}  // namespace

engine::Ref<engine::Transform> ObjectPoolManager::Spawn(const engine::Ref<engine::Transform>& trans,
                                                        const engine::Ref<engine::Transform>& parent) {
    return TransformOf(_Spawn(ObjectOf(trans), {}, engine::Quaternion::identity(), parent));
}
engine::Ref<engine::Transform> ObjectPoolManager::Spawn(const engine::Ref<engine::Transform>& trans,
                                                        engine::Vector3 pos, engine::Quaternion rot,
                                                        const engine::Ref<engine::Transform>& parent) {
    return TransformOf(_Spawn(ObjectOf(trans), pos, rot, parent));
}
engine::Ref<engine::GameObject> ObjectPoolManager::Spawn(const engine::Ref<engine::GameObject>& obj,
                                                         const engine::Ref<engine::Transform>& parent) {
    return _Spawn(obj, {}, engine::Quaternion::identity(), parent);
}
engine::Ref<engine::GameObject> ObjectPoolManager::Spawn(const engine::Ref<engine::GameObject>& obj,
                                                         engine::Vector3 pos, engine::Quaternion rot,
                                                         const engine::Ref<engine::Transform>& parent) {
    return _Spawn(obj, pos, rot, parent);
}

// A template without a pool gets one with a single parked instance, which Pool::Spawn then takes
// from its inactive list.
engine::Ref<engine::GameObject> ObjectPoolManager::_Spawn(const engine::Ref<engine::GameObject>& obj,
                                                          engine::Vector3 pos, engine::Quaternion rot,
                                                          const engine::Ref<engine::Transform>& parent) {
    if (!obj) {
        engine::Log::Info("NullReferenceException: obj unspecified");
        return {};
    }
    std::int32_t id = GetPoolID(obj);
    if (id < 0) id = _New(obj, 1);
    return poolList[static_cast<std::size_t>(id)].Spawn(pos, rot, parent);
}

void ObjectPoolManager::Unspawn(const engine::Ref<engine::Transform>& trans) { _Unspawn(ObjectOf(trans)); }
void ObjectPoolManager::Unspawn(const engine::Ref<engine::GameObject>& obj) { _Unspawn(obj); }

void ObjectPoolManager::_Unspawn(const engine::Ref<engine::GameObject>& obj) {
    if (!obj) return;
    // A pool that did not hand obj out returns false and leaves it untouched, so the order of the
    // pools does not matter.
    for (auto& pool : poolList) {
        if (pool.Unspawn(obj)) return;
    }
    engine::Destroy(obj);
}

// Visits direct children only. Counting upward would miss some: with three children, taking child
// 0 moves the old child 1 to index 0, and the next step would look at index 1.
void ObjectPoolManager::UnspawnChildren(const engine::Ref<engine::Transform>& parent) {
    if (!parent) {
        engine::Log::Error("UnspawnChildren parent == null");
        return;
    }
    // Last to first: each unspawn re-parents the child it takes.
    for (int i = parent->childCount() - 1; i >= 0; --i) _Unspawn(ObjectOf(parent->GetChild(i)));
}

std::int32_t ObjectPoolManager::New(const engine::Ref<engine::Transform>& trans, std::int32_t count) {
    return _New(ObjectOf(trans), count);
}
std::int32_t ObjectPoolManager::New(const engine::Ref<engine::GameObject>& obj, std::int32_t count) {
    return _New(obj, count);
}

// An existing pool is only topped up: with 3 instances, a count of 5 adds two and a count of 2
// adds none. A new pool is registered even when count is above its max; it then starts empty and
// creates instances as they are spawned.
std::int32_t ObjectPoolManager::_New(const engine::Ref<engine::GameObject>& obj, std::int32_t count) {
    if (const std::int32_t id = GetPoolID(obj); id >= 0) {
        poolList[static_cast<std::size_t>(id)].MachObjectCount(count);
        return id;
    }
    Pool pool(obj, GetOPMTransform());
    pool.MachObjectCount(count);
    // Growing the vector can move the pools, so hold an id across this call, not a reference to a
    // Pool.
    poolList.push_back(std::move(pool));
    return static_cast<std::int32_t>(poolList.size()) - 1;
}

// Linear search on the template's handle key; object names play no part.
std::int32_t ObjectPoolManager::GetPoolID(const engine::Ref<engine::GameObject>& obj) const {
    for (std::size_t i = 0; i < poolList.size(); ++i) {
        if (poolList[i].prefab.Key() == obj.Key()) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Pool has no destructor that destroys its instances, so each pool is cleared before the list is
// dropped. Ids start again from 0 afterwards.
void ObjectPoolManager::ClearAll() {
    for (auto& pool : poolList) pool.Clear();
    poolList.clear();
}

}  // namespace tideshell
