#pragma once
// DDOLSingleton: the base of component singletons that live on the one
// persistent scene object "DDOLGameObject" and so survive scene loads.
// Each T has at most one instance there; different T share the object.
// Main thread only; no locks.
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace tideshell {

inline constexpr const char* kDDOLGameObjectName = "DDOLGameObject";

template <class T>
class DDOLSingleton : public engine::Behaviour {
    ENGINE_COMPONENT(DDOLSingleton<T>, engine::Behaviour)
public:
    // The live instance, created on first use: the host object is the
    // "DDOLGameObject" of the loaded scenes, made when there is none (or it
    // was destroyed); it is marked to survive scene loads and gets the T
    // component when it has none. The T's Awake runs inside this call.
    static engine::Ref<T> Instance() {
        if (instance_) return instance_;
        if (!go_ || go_->IsDestroyPending()) {
            go_ = engine::SceneManager::FindByName(kDDOLGameObjectName);
            // One marked for destruction this frame would take the new
            // component down with it.
            if (!go_ || go_->IsDestroyPending()) go_ = engine::GameObject::Create(kDDOLGameObjectName);
        }
        engine::DontDestroyOnLoad(go_);
        instance_ = go_->template GetOrAddComponent<T>();
        return instance_;
    }
    static bool HasInstance() { return static_cast<bool>(instance_); }

    // The host object (readable and writable).
    static engine::Ref<engine::GameObject> go() { return go_; }
    static void SetGo(engine::Ref<engine::GameObject> object) { go_ = std::move(object); }

    // Empty; derived classes may use it, the base never calls it.
    virtual void Init() {}

protected:
    DDOLSingleton() = default;
    // Derived classes overriding this call the base: the instance is
    // forgotten when the application quits.
    void OnApplicationQuit() override { instance_ = nullptr; }

private:
    static inline engine::Ref<engine::GameObject> go_;
    static inline engine::Ref<T> instance_;
};

}  // namespace tideshell
