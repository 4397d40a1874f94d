#pragma once
// GameObject: a scene object with a name, tag, layer, active flag, a
// Transform (always its first component) and further components.
//
// Create objects with GameObject::Create (a root of the active scene, or a
// child of a parent) or by instantiating a template (Template.h). The engine
// owns every object; hold Ref<GameObject>. Destroy is deferred to the end of
// the frame (FrameLoop); see Object.h for the destroyed test.
// Main thread only. Hooks run synchronously inside SetActive, AddComponent
// and SetParent; they may create, activate and destroy other objects.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class Transform;
class RectTransform;
class Scene;

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

// Bits that keep an object out of view and out of what is saved. A root
// hidden in the hierarchy is left out of its scene's root list; a root that
// is not saved belongs to no loaded scene's content: it moves to the scene
// that survives scene loads (as DontDestroyOnLoad does) and stays there when
// the bits are cleared. Whoever made such an object destroys it.
enum class HideFlags : int {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};
constexpr bool HasHideFlag(HideFlags flags, HideFlags bit) {
    return (static_cast<int>(flags) & static_cast<int>(bit)) != 0;
}

class GameObject final : public Object {
public:
    // A new active root object of the active scene with a Transform.
    static Ref<GameObject> Create(std::string name = "GameObject");
    // A new active object under parent (local position zero, no rotation,
    // unit scale); a root of the active scene when parent is empty.
    static Ref<GameObject> Create(std::string name, const Ref<Transform>& parent);
    // The same with a RectTransform instead of a Transform.
    static Ref<GameObject> CreateUI(std::string name, const Ref<Transform>& parent = nullptr);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    HideFlags hideFlags() const { return hideFlags_; }
    void SetHideFlags(HideFlags flags);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs Awake/OnEnable or OnDisable through the subtree whose activity
    // changes, parents before children.
    void SetActive(bool active);

    Ref<Transform> transform() const;
    Transform& transformRef() const { return *transform_; }
    // The scene holding the object's root.
    Scene scene() const;
    // Destroy was called (on this object or an ancestor) and teardown is due.
    bool IsDestroyPending() const;

    // Adds a component (Awake and OnEnable run at once when the object is
    // active in the hierarchy). A RectTransform replaces the Transform,
    // keeping placement and hierarchy; adding a second one returns the first.
    template <class T>
    Ref<T> AddComponent();
    // By registered type name; throws std::invalid_argument for unknown or
    // abstract types.
    Ref<Component> AddComponent(std::string_view typeName);
    Ref<Component> AddComponent(const ComponentType& type);

    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    Ref<T> GetOrAddComponent();
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    // On this object or a descendant, depth first in child order; inactive
    // objects are skipped unless includeInactive.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent() const;
    // By registered type name (base names match derived components).
    Ref<Component> GetComponent(std::string_view typeName) const;
    std::vector<Ref<Component>> GetComponents() const;
    int componentCount() const { return static_cast<int>(components_.size()); }

    // Calls the handler named method on every component of this object that
    // has one (registered with its type, or its OnMessage fallback), in
    // component order. Returns whether any component received it; with
    // RequireReceiver a message nobody takes is logged as an error.
    bool SendMessage(std::string_view method, std::string_view argument = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);

    // Thread-safe delivery by object name (the platform side's messages):
    // on the main thread, at the next main-thread queue drain, the first
    // active object of that name gets SendMessage(method, argument); a
    // missing object is logged as an error.
    static void PostMessage(std::string objectName, std::string method, std::string argument);

    // The first active object with that name, or at that "/" path from a
    // root ("Canvas/UIParent"), in the loaded scenes; empty when none.
    static Ref<GameObject> Find(std::string_view nameOrPath);
    // First active object with the tag; empty when none.
    static Ref<GameObject> FindWithTag(std::string_view tag);
    static std::vector<Ref<GameObject>> FindGameObjectsWithTag(std::string_view tag);

    // Use Create. Public only for the engine's allocation.
    struct Token {
    private:
        friend struct detail::World;
        Token() = default;
    };
    GameObject(Token, std::string name);

private:
    friend struct detail::World;
    friend class detail::Lifecycle;
    friend class Transform;
    friend class RectTransform;
    Component* FindComponent(const ComponentType& type) const;
    template <class T>
    T* FindComponentTyped() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    void CollectInChildren(std::vector<Ref<T>>& out, bool includeInactive, bool firstOnly) const;
    Ref<Component> Attach(std::shared_ptr<Component> component);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    HideFlags hideFlags_ = HideFlags::None;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    Transform* transform_ = nullptr;
    int sceneHandle_ = 0;  // meaningful for roots; children follow their root
    std::vector<std::shared_ptr<Component>> components_;
};

// Marks an object (its whole hierarchy) for teardown at the end of the frame:
// OnDisable then OnDestroy of every behaviour, parents before children. The
// Transform cannot be destroyed alone.
void Destroy(const Ref<GameObject>& object);
void Destroy(const Ref<Component>& component);
template <class T>
    requires std::is_base_of_v<Component, T>
void Destroy(const Ref<T>& component) {
    Destroy(Ref<Component>(component));
}
// Tears down at once. Not from a hook of the object being destroyed.
void DestroyImmediate(const Ref<GameObject>& object);
// Moves the object's root to the scene that survives scene loads.
void DontDestroyOnLoad(const Ref<GameObject>& object);

}  // namespace engine

#include "engine/Transform.h"

namespace engine {

template <class T>
Ref<T> GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return AddComponent(T::StaticType()).template As<T>();
}

template <class T>
Ref<T> GameObject::GetComponent() const {
    return Ref<T>(FindComponentTyped<T>());
}

template <class T>
Ref<T> GameObject::GetOrAddComponent() {
    if (T* found = FindComponentTyped<T>()) return Ref<T>(found);
    return AddComponent<T>();
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponents() const {
    std::vector<Ref<T>> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.emplace_back(t);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<Ref<T>>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) {
            out.emplace_back(t);
            if (firstOnly) return;
        }
    for (int i = 0; i < transform_->childCount(); ++i) {
        transform_->ChildAt(i).owner().CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<Ref<T>> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? Ref<T>() : out.front();
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Ref<T>> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
Ref<T> GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->ParentPtr())
        if (T* found = t->owner().template FindComponentTyped<T>()) return Ref<T>(found);
    return {};
}

template <class T>
Ref<T> Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<Ref<T>> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}

namespace detail {
template <class T>
Ref<T> FindComponentOn(GameObject& object) {
    return object.GetComponent<T>();
}
}  // namespace detail

}  // namespace engine
