/*
 * Builds scene objects, attaches components to them, finds them by name, path, tag or type,
 * switches them on and off and queues them for destruction. The shared state is the World, whose
 * scenes list root objects; everything below a root is reached through Transform children. Name,
 * path and tag searches share one depth-first walk, VisitAll, which a visitor stops by returning
 * true. Active and enabled flags are stored first and then handed to Lifecycle, so whatever runs
 * from there sees the new values. Destroy marks and queues, while DestroyImmediate tears down
 * within the call.
 */
#include "engine/GameObject.h"

#include <atomic>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/RectTransform.h"
#include "engine/Scene.h"
#include "engine/detail/ObjectAccess.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Lifecycle;
using detail::World;

namespace {
std::atomic<std::int64_t> nextInstanceId{1};

// Splits "a/b/c" at "/" (empty segments dropped).
std::vector<std::string_view> SplitPath(std::string_view path) {
    // The parts are views into path, so the caller's text must outlive them. For "/a//b" the empty
    // pieces at 0 and 3 are dropped, leaving "a" and "b"; the last round sets end to 5 and start
    // to 6, which ends the loop.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Visits the object before its children. A true result passes up through every level of the
// recursion, so one match ends the whole walk.
template <class Visit>
bool VisitTree(GameObject& object, Visit& visit) {
    if (visit(object)) return true;
    Transform& t = object.transformRef();
    for (int i = 0; i < t.childCount(); ++i)
        if (VisitTree(t.ChildAt(i).owner(), visit)) return true;
    return false;
}

// Every object of the loaded scenes and the surviving scene, depth first.
template <class Visit>
void VisitAll(Visit visit) {
    World& w = World::Get();
    // The active scene goes first, so a search that stops at its first match prefers an object
    // there over one of the same name in another scene.
    std::vector<int> order{w.activeScene};
    for (auto& [handle, scene] : w.scenes)
        if (handle != w.activeScene) order.push_back(handle);
    for (int handle : order) {
        auto roots = w.scenes[handle].roots;  // copy: visit must not see a changing list
        for (GameObject* root : roots)
            if (VisitTree(*root, visit)) return;
    }
}

}  // namespace

// Relaxed order is enough: fetch_add alone makes the numbers distinct across threads, and no other
// data is published through the counter.
Object::Object() : instanceId_(nextInstanceId.fetch_add(1, std::memory_order_relaxed)) {}

GameObject::GameObject(Token, std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

Ref<GameObject> GameObject::Create(std::string name) { return Create(std::move(name), nullptr); }

namespace {
Ref<GameObject> CreateObject(std::string name, const Ref<Transform>& parent, bool rect) {
    World& w = World::Get();
    GameObject& object = w.NewObject(std::move(name), rect);
    Transform& t = object.transformRef();
    if (parent) {
        t.SetParent(parent, false);
    } else {
        // A new object starts with activeInHierarchy_ false, so a root needs its activity computed
        // here, once it is listed in a scene. The parented branch leaves that to SetParent.
        w.AddRoot(object, w.activeScene);
        Lifecycle::RecomputeActive(object);
    }
    return Ref<GameObject>(&object);
}
}  // namespace

Ref<GameObject> GameObject::Create(std::string name, const Ref<Transform>& parent) {
    return CreateObject(std::move(name), parent, false);
}

Ref<GameObject> GameObject::CreateUI(std::string name, const Ref<Transform>& parent) {
    return CreateObject(std::move(name), parent, true);
}

Ref<Transform> GameObject::transform() const { return Ref<Transform>(transform_); }

Scene GameObject::scene() const {
    // Climbs to the root because only a root's sceneHandle_ is meaningful; a child's own handle
    // may not match the scene it is in.
    const Transform* t = transform_;
    while (t->ParentPtr()) t = t->ParentPtr();
    return Scene(t->owner().sceneHandle_);
}

bool GameObject::IsDestroyPending() const { return destroyPending_; }

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Compares activity in the hierarchy before and after, since the object's own flag may change
    // without effect. Under an inactive parent, SetActive(true) stores the flag but activity stays
    // false, so the tree is not refreshed.
    bool before = activeInHierarchy_;
    Lifecycle::RecomputeActive(*this);
    if (before != activeInHierarchy_) Lifecycle::RefreshTree(*this);
}

Ref<Component> GameObject::AddComponent(std::string_view typeName) {
    const ComponentType* type = TypeRegistry::FindComponent(typeName);
    if (!type) throw std::invalid_argument("AddComponent: unknown component type \"" + std::string(typeName) + "\"");
    return AddComponent(*type);
}

Ref<Component> GameObject::AddComponent(const ComponentType& type) {
    // A RectTransform takes the place of the existing Transform instead of being appended. Parent,
    // children, transform_ and the first component slot must all point at the new one before
    // OnHierarchyChanged runs, or the hierarchy would still lead to the old one.
    if (&type == &RectTransform::StaticType()) {
        if (auto* rect = dynamic_cast<RectTransform*>(transform_)) return Ref<Component>(rect);
        auto rect = std::make_shared<RectTransform>();
        rect->gameObject_ = this;
        rect->CopyPlacementFrom(*transform_);
        Transform* old = transform_;
        if (Transform* parent = old->parent_) {
            // Overwrites the parent's entry in place, which keeps the object's position among its
            // siblings.
            for (auto& c : parent->children_)
                if (c == old) c = rect.get();
        }
        for (Transform* child : old->children_) child->parent_ = rect.get();
        old->children_.clear();
        old->parent_ = nullptr;
        ObjectAccess::MarkDestroyed(*old);
        transform_ = rect.get();
        // Holds the old Transform until this branch returns, so overwriting the slot does not
        // release this reference to it while the swap is still under way.
        auto keepOld = std::move(components_.front());
        components_.front() = rect;
        static_cast<Transform&>(*rect).OnHierarchyChanged(true);
        return Ref<Component>(rect.get());
    }
    // An object has one Transform, so asking for another returns the current one, even when that
    // is a RectTransform.
    if (type.IsA(Transform::StaticType())) return Ref<Component>(transform_);
    if (!type.CanCreate())
        throw std::invalid_argument("AddComponent: component type \"" + type.name() + "\" cannot be created by name");
    return Attach(type.Create());
}

// Owner and list entry are set before Refresh because Awake and OnEnable may run inside it and
// look up this component or its object. The Ref is also made beforehand, while the pointer is
// known to be valid, as a hook may destroy things.
Ref<Component> GameObject::Attach(std::shared_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    Ref<Component> result(c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) Lifecycle::Refresh(*b);
    return result;
}

Component* GameObject::FindComponent(const ComponentType& type) const {
    // Destroyed components can still be in the list, so they are skipped. With several matches,
    // the earliest added one wins.
    for (const auto& c : components_)
        if (!c->IsDestroyed() && type.IsInstance(*c)) return c.get();
    return nullptr;
}

Ref<Component> GameObject::GetComponent(std::string_view typeName) const {
    const ComponentType* type = TypeRegistry::FindComponent(typeName);
    // An unknown type name gives an empty Ref here, whereas AddComponent throws for it.
    if (!type) return {};
    return Ref<Component>(FindComponent(*type));
}

std::vector<Ref<Component>> GameObject::GetComponents() const {
    std::vector<Ref<Component>> out;
    for (const auto& c : components_)
        if (!c->IsDestroyed()) out.emplace_back(c.get());
    return out;
}

bool GameObject::SendMessage(std::string_view method, std::string_view argument, SendMessageOptions options) {
    bool received = false;
    // Over a snapshot: a handler may add or remove components.
    for (auto& ref : GetComponents()) {
        Component* c = ref.Get();
        if (!c) continue;
        try {
            // A handler registered with the type takes precedence; OnMessage is asked only when
            // there is none, and its result says whether the message was taken.
            if (const auto* handler = c->GetType().FindMessage(method)) {
                (*handler)(*c, argument);
                received = true;
            } else if (c->OnMessage(method, argument)) {
                received = true;
            }
        } catch (const std::exception& e) {
            // A handler that throws still counts as a receiver, so the failure is logged once as
            // an exception and not again as a missing receiver. The remaining components still get
            // the message.
            received = true;
            Log::Exception(e, "message " + std::string(method) + " to \"" + name_ + "\"");
        }
    }
    if (!received && options == SendMessageOptions::RequireReceiver)
        Log::Error("SendMessage " + std::string(method) + " has no receiver!");
    return received;
}

Ref<GameObject> GameObject::Find(std::string_view nameOrPath) {
    // A leading "/" ties the first segment to a root. Without it, "Canvas/UIParent" may begin at
    // an active Canvas at any depth.
    bool anchored = !nameOrPath.empty() && nameOrPath.front() == '/';
    auto parts = SplitPath(nameOrPath);
    if (parts.empty()) return {};
    Ref<GameObject> found;
    VisitAll([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.name() != parts.front()) return false;
        if (anchored && o.transformRef().ParentPtr()) return false;
        Transform* t = &o.transformRef();
        // Follows the remaining segments down from the candidate. If one is missing or the end is
        // inactive, the walk goes on, so a later object with the same first name can still match.
        for (std::size_t i = 1; i < parts.size() && t; ++i) t = t->FindPtr(parts[i]);
        if (!t || !t->owner().activeInHierarchy()) return false;
        found = Ref<GameObject>(&t->owner());
        return true;
    });
    return found;
}

void GameObject::PostMessage(std::string objectName, std::string method, std::string argument) {
    // The strings are moved into the closure because it runs after this call has returned. The
    // target is looked up then too, so an object created or renamed in the meantime can receive
    // the message.
    MainThreadQueue::Post([objectName = std::move(objectName), method = std::move(method),
                           argument = std::move(argument)] {
        Ref<GameObject> target = SceneManager::FindByName(objectName, true);
        if (!target) {
            Log::Error("SendMessage: no active object named \"" + objectName + "\" for " + method);
            return;
        }
        target->SendMessage(method, argument);
    });
}

Ref<GameObject> GameObject::FindWithTag(std::string_view tag) {
    // Collects every active match and takes the first, so the cost is a full walk even when the
    // match comes early.
    auto all = SceneManager::FindAllWithTag(tag, true);
    return all.empty() ? Ref<GameObject>() : all.front();
}

std::vector<Ref<GameObject>> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    return SceneManager::FindAllWithTag(tag, true);
}

Ref<GameObject> SceneManager::FindByName(std::string_view name, bool activeOnly) {
    Ref<GameObject> found;
    VisitAll([&](GameObject& o) {
        // Compares the whole name; unlike Find, a "/" is not treated as a path separator.
        if (o.name() != name || (activeOnly && !o.activeInHierarchy())) return false;
        found = Ref<GameObject>(&o);
        return true;
    });
    return found;
}

std::vector<Ref<GameObject>> SceneManager::FindAllWithTag(std::string_view tag, bool activeOnly) {
    std::vector<Ref<GameObject>> out;
    VisitAll([&](GameObject& o) {
        if (o.CompareTag(tag) && (!activeOnly || o.activeInHierarchy())) out.emplace_back(&o);
        // Never stops the walk, so matches from all visited scenes are gathered, those of the
        // active scene first.
        return false;
    });
    return out;
}

void Destroy(const Ref<GameObject>& object) {
    GameObject* o = object.Get();
    // Empty references and objects already pending are ignored, which keeps a repeated Destroy
    // from queueing the same object twice.
    if (!o || o->IsDestroyPending()) return;
    World& w = World::Get();
    w.MarkDestroyPending(*o);
    w.destroyObjects.push_back(object);
}

void Destroy(const Ref<Component>& component) {
    Component* c = component.Get();
    if (!c || c->IsDestroyPending()) return;
    // Other code dereferences transform_ without a check, so the Transform may not be removed
    // while its object lives on.
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("Can't destroy Transform component of '" + c->name() +
                   "'. If you want to destroy the game object, please call 'Destroy' on the game object instead.");
        return;
    }
    World::Get().MarkDestroyPending(*c);
    World::Get().destroyComponents.push_back(component);
}

void DestroyImmediate(const Ref<GameObject>& object) {
    // Pending state is not checked, so an object already queued by Destroy can still be torn down
    // early.
    if (GameObject* o = object.Get()) World::Get().TearDown(*o);
}

void GameObject::SetHideFlags(HideFlags flags) {
    // The flags are stored for any object, but only a root changes scene. HideInHierarchy alone
    // gives 1 & 52 = 0 and stays put; HideAndDontSave gives 61 & 52 = 52 and moves.
    hideFlags_ = flags;
    // Any of the three "don't save" bits.
    if (transform_->ParentPtr() || !HasHideFlag(flags, HideFlags::DontSave)) return;
    World& w = World::Get();
    if (sceneHandle_ == w.dontDestroyScene) return;
    w.RemoveRoot(*this);
    w.AddRoot(*this, w.dontDestroyScene);
}

void DontDestroyOnLoad(const Ref<GameObject>& object) {
    GameObject* o = object.Get();
    if (!o) return;
    // Scenes list only roots, so the whole hierarchy moves by moving its topmost object, even when
    // a child was passed in.
    Transform* root = &o->transformRef();
    while (root->ParentPtr()) root = root->ParentPtr();
    World& w = World::Get();
    GameObject& top = root->owner();
    if (top.scene().handle() == w.dontDestroyScene) return;
    w.RemoveRoot(top);
    w.AddRoot(top, w.dontDestroyScene);
}

// These accessors rely on gameObject_, which is set on attaching; the ones that forward to it must
// not be called on a component without an object.
Ref<GameObject> Component::gameObject() const { return Ref<GameObject>(gameObject_); }
Ref<Transform> Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }
// The default takes no message, which SendMessage counts as not received.
bool Component::OnMessage(std::string_view, std::string_view) { return false; }

const ComponentType& Component::StaticType() {
    // Registration happens once, on the first call, through the function-local static. The
    // predicate accepts every component.
    static const ComponentType& type = TypeRegistry::RegisterComponent(
        "engine::Component", "engine", nullptr, nullptr, [](const Component&) { return true; });
    return type;
}

void Behaviour::SetEnabled(bool enabled) {
    // Setting the same value again does nothing, so Lifecycle is refreshed only on a real change.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Lifecycle::Refresh(*this);
}

}  // namespace engine
