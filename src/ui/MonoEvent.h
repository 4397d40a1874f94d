#pragma once
// MonoEvent: lifecycle callbacks for a scene object, each given the object:
// AwakeEvent when the component is created, StartEvent before its first
// frame, DestroyEvent when it is destroyed. A callback added after its stage
// does not run for it. Callbacks carry ids so they can be removed.
// Main thread only; callbacks may add and remove callbacks.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace tideshell {

class MonoEvent final : public engine::Behaviour {
    ENGINE_COMPONENT(MonoEvent, engine::Behaviour)
public:
    using Callback = std::function<void(const engine::Ref<engine::GameObject>&)>;

    class Event {
    public:
        // Returns the id that removes it.
        int Add(Callback callback);
        void Remove(int id);
        void Clear() { callbacks_.clear(); }
        bool empty() const { return callbacks_.empty(); }
        std::size_t size() const { return callbacks_.size(); }
        void Invoke(const engine::Ref<engine::GameObject>& go);

    private:
        int nextId_ = 1;
        std::vector<std::pair<int, Callback>> callbacks_;
    };

    MonoEvent() = default;

    Event AwakeEvent;
    Event StartEvent;
    Event DestroyEvent;

protected:
    void Awake() override { AwakeEvent.Invoke(gameObject()); }
    void Start() override { StartEvent.Invoke(gameObject()); }
    void OnDestroy() override { DestroyEvent.Invoke(gameObject()); }
};

// MonoCustumVar: small string variables stored on a scene object.
class MonoCustumVar final : public engine::Behaviour {
    ENGINE_COMPONENT(MonoCustumVar, engine::Behaviour)
public:
    MonoCustumVar() = default;
    std::map<std::string, std::string> strDic_;
};

}  // namespace tideshell
