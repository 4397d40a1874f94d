#pragma once
// Component: what scene objects are made of. Behaviour: a component with an
// enabled flag, lifecycle hooks and timed routines.
//
// Every component class declares ENGINE_COMPONENT(Class, Base) in its body;
// that registers it by its full name so templates and by-name lookups find
// it, and it may describe designer fields and message handlers in
//     static void DescribeType(engine::ComponentTypeBuilder<Class>& type);
// (see Fields.h). Components need a public default constructor to be created
// by name; build state in Awake, not in the constructor.
//
// Lifecycle of a Behaviour (main thread, driven by the scene and the frame
// loop, see FrameLoop.h):
//   Awake      once, when the component first sits on an object that is
//              active in the hierarchy (at once for AddComponent on an active
//              object; on activation otherwise; after all fields and
//              references of an instantiated template are set). Runs even
//              when the component is disabled.
//   OnEnable   each time it becomes enabled and active in the hierarchy
//              (right after Awake the first time).
//   Start      once, before its first Update, in the frame after it was
//              first enabled (or the next frame when enabled during that
//              frame's Start phase).
//   Update, LateUpdate, FixedUpdate   each frame / fixed step while started,
//              enabled and active, and not marked for destruction.
//   OnDisable  each time it stops being enabled and active (disable,
//              deactivation, before OnDestroy).
//   OnDestroy  once at teardown, only when Awake ran.
//   OnApplicationQuit   on every awake behaviour when the application quits.
// Contact hooks (physics/Physics.h), on the enabled behaviours of both
// objects of a contact, once per physics step:
//   OnTriggerEnter/Stay/Exit(other collider), OnCollisionEnter/Stay/Exit
//   (the collision record), and their 2D forms.
// Render hooks (FrameLoop.h), per camera in ascending depth:
//   OnPreRender     on the enabled behaviours of the camera's own object,
//                   before it renders;
//   OnRenderObject  on every enabled behaviour, after it rendered.
// A throwing hook is logged and the frame goes on.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/TypeName.h"
#include "engine/TypeRegistry.h"

namespace engine {

class GameObject;
class Transform;
class Routine;
class Collider;
class Collider2D;
struct Collision;
struct Collision2D;
template <class T>
class ComponentTypeBuilder;

namespace detail {
struct World;
class Lifecycle;
class RoutineScheduler;
struct RoutineSlot;
class ContactDispatch;
class RenderPhase;
template <class T, class Base>
const ComponentType& RegisterComponentType();
}  // namespace detail

// Declares the component's registration; leaves access public.
#define ENGINE_COMPONENT(Type, BaseType)                                                                    \
public:                                                                                                     \
    using EngineBase = BaseType;                                                                            \
    static const ::engine::ComponentType& StaticType() {                                                    \
        static const ::engine::ComponentType& type = ::engine::detail::RegisterComponentType<Type, BaseType>(); \
        return type;                                                                                        \
    }                                                                                                       \
    const ::engine::ComponentType& GetType() const override { return StaticType(); }                        \
                                                                                                            \
private:                                                                                                    \
    static inline const ::engine::ComponentType* const engineTypeRegistration_ = &StaticType();             \
                                                                                                            \
public:

class Component : public Object {
public:
    static const ComponentType& StaticType();
    virtual const ComponentType& GetType() const { return StaticType(); }

    // The object carrying this component (empty once destroyed).
    Ref<GameObject> gameObject() const;
    Ref<Transform> transform() const;
    // Raw access for engine code and hooks; valid while the component lives.
    GameObject& owner() const { return *gameObject_; }
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;
    // Destroy was called and teardown is due at the end of the frame.
    bool IsDestroyPending() const { return destroyPending_; }

    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;

    // Fallback for messages by method name that have no handler registered
    // with the type (scripted components route them on). Return true when
    // handled.
    virtual bool OnMessage(std::string_view method, std::string_view argument);

    // Placement notifications (main thread, synchronous; must not re-parent
    // or resize the object they are about):
    // the object's RectTransform changed size or placement;
    virtual void OnRectTransformDimensionsChange() {}
    // the object or one of its ancestors got a new parent.
    virtual void OnTransformParentChanged() {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend struct detail::World;
    friend class detail::Lifecycle;
    GameObject* gameObject_ = nullptr;
    bool destroyPending_ = false;
};

class Behaviour : public Component {
    ENGINE_COMPONENT(Behaviour, Component)
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy (and OnEnable ran).
    bool isActiveAndEnabled() const { return enabledState_; }
    bool HasStarted() const { return started_; }
    bool HasAwoken() const { return awoken_; }

    // Starts a timed routine on this component; it runs at once up to its
    // first wait. Fails (logged, returns 0) when the object is inactive.
    // Routines stop when the component is destroyed or its object
    // deactivated; disabling the component does not stop them.
    int StartRoutine(Routine routine);
    // Stops one routine (by the id StartRoutine gave) or all of them. Safe
    // from inside a routine of this component: the running one ends at its
    // next wait.
    void StopRoutine(int routineId);
    void StopAllRoutines();
    int RunningRoutineCount() const;

    // Delivers the message method to this object after delay seconds of
    // scaled time (a delayed call by name).
    void Invoke(std::string method, float delaySeconds);
    void CancelInvoke();

protected:
    Behaviour();
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(Collision&) {}
    virtual void OnCollisionStay(Collision&) {}
    virtual void OnCollisionExit(Collision&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}
    virtual void OnCollisionEnter2D(Collision2D&) {}
    virtual void OnCollisionStay2D(Collision2D&) {}
    virtual void OnCollisionExit2D(Collision2D&) {}
    virtual void OnPreRender() {}
    virtual void OnRenderObject() {}
    // Whether LateUpdate and FixedUpdate do anything (both by default); the
    // frame's walks pass by a behaviour that says they do not, which saves a
    // call per frame for each of many components that bind hooks at run time.
    void SetFrameHookUse(bool lateUpdate, bool fixedUpdate) {
        usesLateUpdate_ = lateUpdate;
        usesFixedUpdate_ = fixedUpdate;
    }

private:
    friend struct detail::World;
    friend class detail::Lifecycle;
    friend class detail::RoutineScheduler;
    friend class detail::ContactDispatch;
    friend class detail::RenderPhase;
    bool enabled_ = true;
    bool enabledState_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool usesLateUpdate_ = true;
    bool usesFixedUpdate_ = true;
    int slot_ = -1;  // index in the world's behaviour list while awake
    std::vector<std::unique_ptr<detail::RoutineSlot>> routines_;
    std::vector<int> invokeRoutines_;
};

}  // namespace engine

// Registration templates used by ENGINE_COMPONENT.
#include "engine/Fields.h"
