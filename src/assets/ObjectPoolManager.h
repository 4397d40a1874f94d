#pragma once
// ObjectPoolManager: one Pool per template object on the persistent
// singleton object; parked instances live under its transform. A pool's id
// is its index, valid until ClearAll. Main thread only.
#include <cstdint>
#include <vector>

#include "assets/Pool.h"
#include "core/DDOLSingleton.h"

namespace tideshell {

class ObjectPoolManager : public DDOLSingleton<ObjectPoolManager> {
    ENGINE_COMPONENT(ObjectPoolManager, DDOLSingleton<ObjectPoolManager>)
public:
    // Instances at the zero position with the identity rotation, or at the
    // given ones, in parent's local space; empty when none could be made.
    engine::Ref<engine::Transform> Spawn(const engine::Ref<engine::Transform>& trans,
                                         const engine::Ref<engine::Transform>& parent);
    engine::Ref<engine::Transform> Spawn(const engine::Ref<engine::Transform>& trans, engine::Vector3 pos,
                                         engine::Quaternion rot, const engine::Ref<engine::Transform>& parent);
    engine::Ref<engine::GameObject> Spawn(const engine::Ref<engine::GameObject>& obj,
                                          const engine::Ref<engine::Transform>& parent);
    engine::Ref<engine::GameObject> Spawn(const engine::Ref<engine::GameObject>& obj, engine::Vector3 pos,
                                          engine::Quaternion rot, const engine::Ref<engine::Transform>& parent);
    // Parks an instance a pool handed out; destroys anything else.
    void Unspawn(const engine::Ref<engine::Transform>& trans);
    void Unspawn(const engine::Ref<engine::GameObject>& obj);
    void UnspawnChildren(const engine::Ref<engine::Transform>& parent);
    // The template's pool id, after making sure it holds at least count instances.
    std::int32_t New(const engine::Ref<engine::Transform>& trans, std::int32_t count);
    std::int32_t New(const engine::Ref<engine::GameObject>& obj, std::int32_t count);
    // The template's pool id, -1 when it has none.
    std::int32_t GetPoolID(const engine::Ref<engine::GameObject>& obj) const;
    // Destroys every pooled instance and forgets all pools.
    void ClearAll();
    engine::Ref<engine::Transform> GetOPMTransform() const { return transform(); }

    const std::vector<Pool>& pools() const { return poolList; }

private:
    engine::Ref<engine::GameObject> _Spawn(const engine::Ref<engine::GameObject>& obj, engine::Vector3 pos,
                                           engine::Quaternion rot, const engine::Ref<engine::Transform>& parent);
    void _Unspawn(const engine::Ref<engine::GameObject>& obj);
    std::int32_t _New(const engine::Ref<engine::GameObject>& obj, std::int32_t count);

    std::vector<Pool> poolList;
};

}  // namespace tideshell
