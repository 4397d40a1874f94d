/*
 * Holds the scenes, the game objects and the list of awake behaviours, and drives their hooks from
 * Awake to OnDestroy. RecomputeActive settles the active flags, Refresh then wakes and enables
 * behaviours and queues their Start, RunStarts runs that queue, and Walk calls the frame hooks on
 * started behaviours. Destruction is queued and carried out by FlushDestroys. Since a hook may
 * create, disable or destroy anything, loops go over snapshots of handles or fixed index ranges,
 * and flags change before the hook they guard is called.
 */
#include "engine/detail/World.h"

#include <algorithm>
#include <unordered_set>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/detail/ObjectAccess.h"

namespace engine::detail {
namespace {

// Pre-order snapshot of a subtree as handles (hooks may change it).
void CollectTree(GameObject& root, std::vector<Ref<GameObject>>& out) {
    out.emplace_back(&root);
    Transform& t = root.transformRef();
    for (int i = 0; i < t.childCount(); ++i) CollectTree(t.ChildAt(i).owner(), out);
}

// Plain pointers suffice for the stage of TearDown that calls no more hooks.
void CollectTreeRaw(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    Transform& t = root.transformRef();
    for (int i = 0; i < t.childCount(); ++i) CollectTreeRaw(t.ChildAt(i).owner(), out);
}

// A copy, so hooks can add or remove components while the caller iterates.
std::vector<Ref<Behaviour>> BehavioursOf(const GameObject& object) {
    std::vector<Ref<Behaviour>> out;
    for (const auto& c : object.GetComponents<Behaviour>()) out.push_back(c);
    return out;
}

}  // namespace

World& World::Get() {
    static World world = [] {
        // The scenes are made on the local w, because calling World::Get() again while its static
        // is being initialised is not allowed.
        World w;
        w.activeScene = w.NewScene("Untitled");
        w.dontDestroyScene = w.NewScene("DontDestroyOnLoad");
        w.time.startSeconds = Clock::Current().Seconds();
        return w;
    }();
    return world;
}

int World::NewScene(std::string name) {
    // Reset leaves this counter alone, so a handle from before a reset does not match a scene made
    // afterwards.
    int handle = nextSceneHandle++;
    scenes[handle].name = std::move(name);
    return handle;
}

GameObject& World::NewObject(std::string name, bool rect) {
    auto object = std::make_shared<GameObject>(GameObject::Token{}, std::move(name));
    std::shared_ptr<Transform> transform = rect ? std::make_shared<RectTransform>() : std::make_shared<Transform>();
    transform->gameObject_ = object.get();
    object->transform_ = transform.get();
    // The transform is the first component of an object. transform_ and gameObject_ are plain back
    // pointers; ownership runs from objects to the object to its components.
    object->components_.push_back(std::move(transform));
    GameObject& ref = *object;
    objects.emplace(&ref, std::move(object));
    return ref;
}

void World::AddRoot(GameObject& object, int sceneHandle, int index) {
    auto& roots = scenes.at(sceneHandle).roots;
    // A negative or too large index appends: with 3 roots, both -1 and 5 become 3. An unknown
    // scene handle has already thrown in at().
    if (index < 0 || index > static_cast<int>(roots.size())) index = static_cast<int>(roots.size());
    roots.insert(roots.begin() + index, &object);
    object.sceneHandle_ = sceneHandle;
}

void World::RemoveRoot(GameObject& object) {
    auto it = scenes.find(object.sceneHandle_);
    // The scene may be gone already, and its root list with it.
    if (it == scenes.end()) return;
    auto& roots = it->second.roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &object), roots.end());
}

void World::RegisterAwake(Behaviour& b) {
    // slot_ is the behaviour's index in behaviours, and -1 means it is not registered. Both must
    // change together.
    b.slot_ = static_cast<int>(behaviours.size());
    behaviours.push_back(&b);
}

void World::UnregisterAwake(Behaviour& b) {
    if (b.slot_ < 0) return;
    // The entry is nulled rather than erased, so the other slots and the index of a Walk in
    // progress stay valid.
    behaviours[static_cast<std::size_t>(b.slot_)] = nullptr;
    b.slot_ = -1;
    behavioursHaveHoles = true;
}

void World::QueueStart(Behaviour& b) {
    // Disabling and enabling a behaviour again before its Start runs must not queue it twice.
    if (b.startQueued_ || b.started_) return;
    b.startQueued_ = true;
    pendingStart.emplace_back(&b);
}

// Closes the holes in place and keeps the order: [A, null, B] becomes [A, B], and B's slot_ goes
// from 2 to 1. It must not run inside a Walk, which indexes up to the length it read at the start.
void World::CompactBehaviours() {
    if (!behavioursHaveHoles) return;
    std::size_t out = 0;
    for (Behaviour* b : behaviours) {
        if (!b) continue;
        b->slot_ = static_cast<int>(out);
        behaviours[out++] = b;
    }
    behaviours.resize(out);
    behavioursHaveHoles = false;
}

// Marks the whole subtree at once, so Refresh, RunStarts and Walk pass over its behaviours before
// the teardown happens.
void World::MarkDestroyPending(GameObject& root) {
    root.destroyPending_ = true;
    for (Transform* child : root.transform_->children_) MarkDestroyPending(child->owner());
}

void World::FlushDestroys() {
    // Hooks of torn-down objects may destroy more; bounded so that two
    // objects recreating each other cannot hang the frame.
    for (int round = 0; round < 1000; ++round) {
        if (destroyObjects.empty() && destroyComponents.empty()) return;
        // The queues are emptied before any hook runs; what hooks queue meanwhile lands in the
        // fresh lists and is handled in the next round.
        auto components = std::move(destroyComponents);
        destroyComponents.clear();
        auto objectsToGo = std::move(destroyObjects);
        destroyObjects.clear();
        for (auto& c : components)
            if (Component* p = c.Get()) TearDownComponent(*p);
        for (auto& o : objectsToGo)
            if (GameObject* p = o.Get()) TearDown(*p);
    }
    Log::Error("Destroy: objects kept destroying each other for 1000 rounds; the rest waits for the next frame");
}

void World::TearDown(GameObject& root) {
    // Hooks first, over snapshots; objects that hooks attach to the doomed
    // subtree meanwhile get their hooks in the next pass.
    std::unordered_set<const void*> hooked;
    for (int pass = 0; pass < 100; ++pass) {
        // A hook of the previous pass may have torn the root down through a nested call.
        if (root.IsDestroyed()) return;
        std::vector<Ref<GameObject>> tree;
        CollectTree(root, tree);
        std::vector<Ref<GameObject>> fresh;
        for (auto& o : tree)
            if (!hooked.contains(o.Key())) fresh.push_back(o);
        if (fresh.empty()) break;
        for (auto& o : fresh) {
            hooked.insert(o.Key());
            // Also covers objects attached after the destroy was requested, and keeps Refresh from
            // waking a behaviour again once awoken_ is cleared below.
            if (GameObject* p = o.Get()) p->destroyPending_ = true;
        }
        // Every OnDisable of this pass comes before the first OnDestroy, so an OnDestroy hook
        // finds the behaviours of this pass already disabled.
        for (auto& o : fresh) {
            if (!o) continue;
            for (auto& b : BehavioursOf(*o))
                if (b && b->enabledState_) {
                    // Cleared before the call, so a nested teardown or refresh does not send
                    // OnDisable a second time.
                    b->enabledState_ = false;
                    CallHook(*b, &Behaviour::OnDisable, "OnDisable");
                }
        }
        for (auto& o : fresh) {
            if (!o) continue;
            for (auto& b : BehavioursOf(*o))
                if (b && b->awoken_) {
                    b->awoken_ = false;
                    CallHook(*b, &Behaviour::OnDestroy, "OnDestroy");
                }
        }
    }
    if (root.IsDestroyed()) return;

    // Collected anew, since the hooks may have moved objects into or out of the subtree.
    std::vector<GameObject*> tree;
    CollectTreeRaw(root, tree);
    Transform& t = root.transformRef();
    if (Transform* parent = t.parent_) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
        t.parent_ = nullptr;
    } else {
        RemoveRoot(root);
    }
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                KillRoutines(*b);
                UnregisterAwake(*b);
            }
            // Marked before release, because a shared pointer held elsewhere can keep the memory
            // alive after the object counts as destroyed.
            ObjectAccess::MarkDestroyed(*c);
        }
        ObjectAccess::MarkDestroyed(*o);
    }
    // Release children before parents: a parent's destructor must not see
    // dangling child pointers.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        (*it)->transform_->children_.clear();
        objects.erase(*it);
    }
}

void World::TearDownComponent(Component& component) {
    Ref<Component> keep(&component);
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        if (b->enabledState_) {
            b->enabledState_ = false;
            CallHook(*b, &Behaviour::OnDisable, "OnDisable");
        }
        // OnDisable may have destroyed the component, so the handle is tested again before each
        // further use.
        if (keep && b->awoken_) {
            b->awoken_ = false;
            CallHook(*b, &Behaviour::OnDestroy, "OnDestroy");
        }
        if (!keep) return;
        KillRoutines(*b);
        UnregisterAwake(*b);
    }
    ObjectAccess::MarkDestroyed(component);
    auto& list = component.gameObject_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
    // This may release the last owner, so component must not be used afterwards.
    if (it != list.end()) list.erase(it);
}

void World::Reset() {
    // Without hooks: tests start from nothing, whatever the last one left.
    for (auto& [ptr, object] : objects) {
        for (auto& c : object->components_) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                KillRoutines(*b);
                // The list is cleared as a whole below; a behaviour that outlives the reset must
                // not null a slot in the new list.
                b->slot_ = -1;
            }
            ObjectAccess::MarkDestroyed(*c);
        }
        ObjectAccess::MarkDestroyed(*object);
        // Links are cut on all objects before the map is cleared, because the map releases them
        // without regard to parents and children.
        object->transform_->children_.clear();
        object->transform_->parent_ = nullptr;
    }
    objects.clear();
    behaviours.clear();
    behavioursHaveHoles = false;
    pendingStart.clear();
    destroyObjects.clear();
    destroyComponents.clear();
    scenes.clear();
    sceneDocuments.clear();
    pendingSceneName.clear();
    pendingScene.reset();
    pendingSceneOperations.clear();
    sceneLoadedListeners.clear();
    activeScene = NewScene("Untitled");
    dontDestroyScene = NewScene("DontDestroyOnLoad");
    time = TimeState{};
    time.startSeconds = Clock::Current().Seconds();
    frameDepth = 0;
}

namespace {
void LogHookFailure(const std::exception& e, const Behaviour& b, const char* name) {
    Log::Exception(e, std::string(name) + " of " + b.GetType().name() + " on \"" + b.owner().name() + "\"");
}
}  // namespace

// Keeps one failing hook from ending the caller's loop over other behaviours. Exceptions not
// derived from std::exception pass through to the caller.
void CallHook(Behaviour& b, void (Behaviour::*hook)(), const char* name) {
    try {
        (b.*hook)();
    } catch (const std::exception& e) {
        LogHookFailure(e, b, name);
    }
}

// Brings one behaviour in line with its flags: wakes it once, then sends OnEnable or OnDisable
// when the wanted state differs from enabledState_. Calling it with nothing changed does nothing.
void Lifecycle::Refresh(Behaviour& b) {
    if (b.IsDestroyed()) return;
    // A hook may tear its scene down at once (a scene load outside a frame):
    // both stay alive until the checks after the hooks have run.
    const auto keepBehaviour = b.weak_from_this().lock();
    const auto keepObject = b.gameObject_->weak_from_this().lock();
    GameObject& object = *b.gameObject_;
    if (object.activeInHierarchy_ && !b.awoken_ && !object.destroyPending_ && !b.destroyPending_) {
        // Set before Awake, so a Refresh triggered from inside the hook does not wake it again.
        b.awoken_ = true;
        World::Get().RegisterAwake(b);
        CallHook(b, &Behaviour::Awake, "Awake");
        if (b.IsDestroyed()) return;
    }
    // Worked out after Awake, which may have changed enabled_ or the object's active state.
    bool want = object.activeInHierarchy_ && b.enabled_ && b.awoken_;
    if (want && !b.enabledState_) {
        b.enabledState_ = true;
        // Queued before OnEnable runs; QueueStart ignores behaviours that have already started, so
        // enabling again brings no second Start.
        World::Get().QueueStart(b);
        CallHook(b, &Behaviour::OnEnable, "OnEnable");
    } else if (!want && b.enabledState_) {
        b.enabledState_ = false;
        CallHook(b, &Behaviour::OnDisable, "OnDisable");
        // Routines stop when the object becomes inactive; switching off just the behaviour leaves
        // them running.
        if (!b.IsDestroyed() && !b.gameObject_->activeInHierarchy_) b.StopAllRoutines();
    }
}

void Lifecycle::RefreshTree(GameObject& root) {
    std::vector<Ref<GameObject>> tree;
    CollectTree(root, tree);
    for (auto& o : tree) {
        // A hook called earlier in this loop may have destroyed the object.
        if (!o) continue;
        for (auto& b : BehavioursOf(*o))
            if (b) Refresh(*b);
    }
}

// Updates flags without calling hooks. Parents are settled before children, since each child reads
// its parent's result: an object with activeSelf_ true under an inactive parent ends up inactive.
void Lifecycle::RecomputeActive(GameObject& root) {
    Transform* parent = root.transform_->parent_;
    root.activeInHierarchy_ = root.activeSelf_ && (!parent || parent->owner().activeInHierarchy_);
    for (Transform* child : root.transform_->children_) RecomputeActive(child->owner());
}

void Lifecycle::RunStarts() {
    World& w = World::Get();
    // Behaviours queued by a Start hook wait for the next RunStarts.
    auto pending = std::move(w.pendingStart);
    w.pendingStart.clear();
    for (auto& ref : pending) {
        Behaviour* b = ref.Get();
        if (!b) continue;
        // Cleared even when Start is skipped below, so a behaviour disabled before its Start can
        // be queued again when it is next enabled.
        b->startQueued_ = false;
        if (b->started_ || !b->enabledState_ || b->destroyPending_ || b->gameObject_->destroyPending_) continue;
        b->started_ = true;
        CallHook(*b, &Behaviour::Start, "Start");
    }
}

void Lifecycle::Walk(Hook hook) {
    // The hook is called directly in each walk (no member pointer through
    // CallHook): the walk runs for every behaviour, every frame.
    auto walk = [](const char* name, bool Behaviour::*uses, auto call) {
        World& w = World::Get();
        // By index over the length at the start: behaviours that wake during
        // the walk are appended and wait for the next frame; removed ones are
        // null until compaction at the end of the frame.
        const std::size_t count = w.behaviours.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Read from the vector on every turn, because a hook that wakes a behaviour may make
            // it reallocate.
            Behaviour* b = w.behaviours[i];
            if (!b || (uses && !(b->*uses)) || !b->started_ || !b->enabledState_ || b->destroyPending_ ||
                b->gameObject_->destroyPending_)
                continue;
            try {
                call(*b);
            } catch (const std::exception& e) {
                LogHookFailure(e, *b, name);
            }
        }
    };
    switch (hook) {
        case Hook::Update:
            walk("Update", nullptr, [](Behaviour& b) { b.Update(); });
            break;
        case Hook::LateUpdate:
            walk("LateUpdate", &Behaviour::usesLateUpdate_, [](Behaviour& b) { b.LateUpdate(); });
            break;
        case Hook::FixedUpdate:
            walk("FixedUpdate", &Behaviour::usesFixedUpdate_, [](Behaviour& b) { b.FixedUpdate(); });
            break;
    }
}

void Lifecycle::ApplicationQuit() {
    World& w = World::Get();
    std::vector<Ref<Behaviour>> all;
    // Takes in every awake behaviour, including disabled ones and those whose Start has not run.
    for (Behaviour* b : w.behaviours)
        if (b) all.emplace_back(b);
    for (auto& b : all)
        if (b) CallHook(*b, &Behaviour::OnApplicationQuit, "OnApplicationQuit");
}

}  // namespace engine::detail
