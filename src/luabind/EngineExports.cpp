/*
 * Publishes the engine's value types, objects, components, services and assets to Lua under names
 * that start with Engine. RegisterEngineExports is the entry point and runs the Register functions
 * in sequence on one State, which collects the result. Arguments and results cross through
 * Convert, whose Check tells whether a Lua value fits a parameter. A class named as Base has been
 * registered by an earlier statement, and a few classes appear in two functions, so look at both
 * places before changing one. Small structs and lambdas turn engine pointers, module data and
 * callbacks into forms a script can hold.
 */
#include "luabind/EngineExports.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Application.h"
#include "engine/AsyncOperation.h"
#include "engine/Bounds.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/IntList.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/Rigidbody.h"
#include "engine/Scene.h"
#include "engine/Resources.h"
#include "engine/Shader.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/animation/SkeletonAnimation.h"
#include "engine/animation/SkeletonGraphic.h"
#include "engine/audio/AudioSource.h"
#include "engine/bundle/Asset.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/Material.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleEffectPackage.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"


namespace luabind {

// A template loaded from the built-in resources, instantiable by scripts.
struct EngineTemplate {
    // Shared ownership keeps the template alive for as long as a script holds the value. It is
    // expected to be non-null: Resources.Load answers nil when loading gives no template, and the
    // name getter and the Instantiate overloads dereference it without a test.
    std::shared_ptr<const engine::Template> original;
};

namespace {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Formats with exactly two decimals, so 1 becomes "1.00" and 0.126 becomes "0.13". The float is
// widened to double because a variadic call passes it that way anyway. snprintf gets the buffer
// size, so the write stays within the 32 bytes, terminator included.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// Joins any number of floats as text for the ToString functions. Tuple("RGBA", 1, 0, 0, 1) called
// with floats gives "RGBA(1.00, 0.00, 0.00, 1.00)", an empty name gives only the parentheses, and
// an empty pack gives "name()".
template <class... F>
std::string Tuple(const char* name, F... parts) {
    // The std::string on the left makes the + a concatenation; with the bare const char pointer it
    // would not compile. The fold below runs left to right over the comma operator, and first is
    // cleared after the first part, so a separator stands between parts but never before the
    // first.
    std::string text = std::string(name) + "(";
    bool first = true;
    ((text += (first ? "" : ", ") + Number(parts), first = false), ...);
    // text is appended to and copied out here, which closes the parenthesis whether or not the
    // fold added a part.
    return text + ")";
}

// Registers the plain maths values first, since the signatures of later registrations use them as
// arguments and results. These are class types, so Convert copies them into Lua: a script that
// changes the x of a vector it was given changes its own copy, and has to assign the whole vector
// back to the property it came from.
void RegisterValues(State& state) {
    // x and y are data members that scripts can read and assign, while magnitude has a getter
    // alone and is derived on each read. The constructor takes both components or none. In text,
    // Vector2 with 1 and 2.5 reads "(1.00, 2.50)".
    Class<Vector2>(state, "Engine.Vector2")
        .Constructor([](float x, float y) { return Vector2{x, y}; }, [] { return Vector2{}; })
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::magnitude)
        .StaticProperty("zero", &Vector2::zero)
        .StaticProperty("one", &Vector2::one)
        .StaticFunction("Dot", &Vector2::Dot)
        .StaticFunction("Lerp", &Vector2::Lerp)
        .StaticFunction("Scale", &Vector2::Scale)
        .StaticFunction("Angle", &Vector2::Angle)
        .StaticFunction("SignedAngle", &Vector2::SignedAngle)
        .ValueOperators()
        .ToString([](const Vector2& v) { return Tuple("", v.x, v.y); });
    // The two-number constructor fills z with 0, so Vector3 built from 3 and 4 is (3, 4, 0). The
    // named directions are getters without setters, so a script cannot replace a shared constant
    // such as up.
    Class<Vector3>(state, "Engine.Vector3")
        .Constructor([](float x, float y, float z) { return Vector3{x, y, z}; },
                     [](float x, float y) { return Vector3{x, y, 0}; }, [] { return Vector3{}; })
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::magnitude)
        .Property("normalized", &Vector3::normalized)
        .StaticProperty("zero", &Vector3::zero)
        .StaticProperty("one", &Vector3::one)
        .StaticProperty("up", &Vector3::up)
        .StaticProperty("right", &Vector3::right)
        .StaticProperty("forward", &Vector3::forward)
        .StaticFunction("Dot", &Vector3::Dot)
        .StaticFunction("Cross", &Vector3::Cross)
        .StaticFunction("Scale", &Vector3::Scale)
        .StaticFunction("Lerp", &Vector3::Lerp)
        .StaticFunction("Distance", &Vector3::Distance)
        .StaticFunction("Angle", &Vector3::Angle)
        .StaticFunction("SignedAngle", &Vector3::SignedAngle)
        .ValueOperators()
        .ToString([](const Vector3& v) { return Tuple("", v.x, v.y, v.z); });
    // Only construction from four numbers or none is offered; there is no shorter form that fills
    // in the remaining components, unlike Vector3.
    Class<Vector4>(state, "Engine.Vector4")
        .Constructor([](float x, float y, float z, float w) { return Vector4{x, y, z, w}; },
                     [] { return Vector4{}; })
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .ValueOperators()
        .ToString([](const Vector4& v) { return Tuple("", v.x, v.y, v.z, v.w); });
    // Euler has several C++ overloads, so its bare address is ambiguous and the casts name the two
    // that are wanted: three floats, or one Vector3. LookRotation is wrapped once per argument
    // count, leaving the up direction to the engine when it is omitted. The "__mul" metamethod is
    // chosen by the right operand: a Quaternion gives the product of the two, a Vector3 gives that
    // vector multiplied by the quaternion.
    Class<Quaternion>(state, "Engine.Quaternion")
        .Constructor([](float x, float y, float z, float w) { return Quaternion{x, y, z, w}; },
                     [] { return Quaternion{}; })
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::eulerAngles)
        .Property("normalized", &Quaternion::normalized)
        .StaticProperty("identity", &Quaternion::identity)
        .StaticFunction("Euler", static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler),
                        static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler))
        .StaticFunction("AngleAxis", &Quaternion::AngleAxis)
        .StaticFunction("Inverse", &Quaternion::Inverse)
        .StaticFunction("Dot", &Quaternion::Dot)
        .StaticFunction("Angle", &Quaternion::Angle)
        .StaticFunction("Slerp", &Quaternion::Slerp)
        .StaticFunction("LookRotation", [](Vector3 forward) { return Quaternion::LookRotation(forward); },
                        [](Vector3 forward, Vector3 up) { return Quaternion::LookRotation(forward, up); })
        .ValueOperators()
        .Metamethod(
            "__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; },
            [](const Quaternion& q, const Vector3& v) { return q * v; })
        .ToString([](const Quaternion& q) { return Tuple("", q.x, q.y, q.z, q.w); });
    // With three numbers alpha is left to whatever Color itself supplies. Channels are floats
    // here, in contrast to Color32 with its byte channels, so the text form shows two decimals,
    // such as "RGBA(1.00, 0.50, 0.00, 1.00)".
    Class<Color>(state, "Engine.Color")
        .Constructor([](float r, float g, float b, float a) { return Color{r, g, b, a}; },
                     [](float r, float g, float b) { return Color{r, g, b}; }, [] { return Color{}; })
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", &Color::white)
        .StaticProperty("black", &Color::black)
        .StaticProperty("clear", &Color::clear)
        .ValueOperators()
        .ToString([](const Color& c) { return Tuple("RGBA", c.r, c.g, c.b, c.a); });
    // Position and size are the stored members and can be assigned. min, max, size and center are
    // computed from them and have no setter, so a script moves or resizes a rectangle through x,
    // y, width and height.
    Class<engine::Rect>(state, "Engine.Rect")
        .Constructor([](float x, float y, float w, float h) { return engine::Rect{x, y, w, h}; },
                     [] { return engine::Rect{}; })
        .Field("x", &engine::Rect::x)
        .Field("y", &engine::Rect::y)
        .Field("width", &engine::Rect::width)
        .Field("height", &engine::Rect::height)
        .Property("min", &engine::Rect::min)
        .Property("max", &engine::Rect::max)
        .Property("size", &engine::Rect::size)
        .Property("center", &engine::Rect::center)
        .Function("Contains", &engine::Rect::Contains)
        .ValueOperators()
        .ToString([](const engine::Rect& r) { return Tuple("Rect", r.x, r.y, r.width, r.height); });
    // Both ways of building a ray pass the direction through normalized(), so callers may hand in
    // a direction of any length. The direction field is bound straight to the member, however, so
    // a later assignment is stored as given and the script has to normalise it itself.
    Class<engine::Ray>(state, "Engine.Ray")
        .Constructor([](Vector3 origin, Vector3 direction) { return engine::Ray{origin, direction.normalized()}; })
        .Field("origin", &engine::Ray::origin)
        .Field("direction", &engine::Ray::direction)
        .StaticFunction("New", [](Vector3 origin, Vector3 direction) { return engine::Ray{origin, direction.normalized()}; })
        .Function("GetPoint", &engine::Ray::GetPoint);
}

// Registers the services that scripts call on the class rather than on an instance: time, input,
// logging, random numbers and layers. The two enumerations and the Touch record are here because
// Input works with them.
void RegisterServices(State& state) {
    using engine::Time;
    // Most entries have a getter alone and are read-only to scripts. Only fixedDeltaTime,
    // maximumDeltaTime and timeScale carry a setter, and the assignment runs that setter rather
    // than storing into a member.
    Class<Time>(state, "Engine.Time")
        .StaticProperty("deltaTime", &Time::deltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .StaticProperty("time", &Time::time)
        .StaticProperty("unscaledTime", &Time::unscaledTime)
        .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup)
        .StaticProperty("timeAsDouble", &Time::timeAsDouble)
        .StaticProperty("realtimeSinceStartupAsDouble", &Time::realtimeSinceStartupAsDouble)
        .StaticProperty("inFixedTimeStep", &Time::inFixedTimeStep)
        .StaticProperty("fixedTime", &Time::fixedTime)
        .StaticProperty("frameCount", &Time::frameCount)
        .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::SetFixedDeltaTime)
        .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime)
        .StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale);

    using engine::KeyCode;
    // Gives names to the keys scripts use. An enumeration crosses as its underlying integer and
    // Convert only checks that the integer fits the underlying type, so a key without a name here
    // can still be passed as a number. The listed letters are A, D, S and W; add a pair here to
    // name another.
    Enum<KeyCode>(state, "Engine.KeyCode",
                  {{"None", KeyCode::None},           {"Backspace", KeyCode::Backspace},
                   {"Tab", KeyCode::Tab},             {"Return", KeyCode::Return},
                   {"Escape", KeyCode::Escape},       {"Space", KeyCode::Space},
                   {"Alpha0", KeyCode::Alpha0},       {"Alpha1", KeyCode::Alpha1},
                   {"Alpha2", KeyCode::Alpha2},       {"Alpha3", KeyCode::Alpha3},
                   {"Alpha4", KeyCode::Alpha4},       {"Alpha5", KeyCode::Alpha5},
                   {"Alpha6", KeyCode::Alpha6},       {"Alpha7", KeyCode::Alpha7},
                   {"Alpha8", KeyCode::Alpha8},       {"Alpha9", KeyCode::Alpha9},
                   {"A", KeyCode::A},                 {"D", KeyCode::D},
                   {"S", KeyCode::S},                 {"W", KeyCode::W},
                   {"UpArrow", KeyCode::UpArrow},     {"DownArrow", KeyCode::DownArrow},
                   {"RightArrow", KeyCode::RightArrow}, {"LeftArrow", KeyCode::LeftArrow},
                   {"F1", KeyCode::F1},               {"Menu", KeyCode::Menu},
                   {"Mouse0", KeyCode::Mouse0},       {"Mouse1", KeyCode::Mouse1},
                   {"Mouse2", KeyCode::Mouse2}});
    using engine::TouchPhase;
    // Touch.phase reaches a script as an integer, so it is compared with these constants rather
    // than with strings.
    Enum<TouchPhase>(state, "Engine.TouchPhase",
                     {{"Began", TouchPhase::Began},
                      {"Moved", TouchPhase::Moved},
                      {"Stationary", TouchPhase::Stationary},
                      {"Ended", TouchPhase::Ended},
                      {"Canceled", TouchPhase::Canceled}});
    // No constructor is registered, so scripts obtain touches from Input. The members are fields,
    // but a script works on a copied value, so writing to one does not reach the input state.
    Class<engine::Touch>(state, "Engine.Touch")
        .Field("fingerId", &engine::Touch::fingerId)
        .Field("position", &engine::Touch::position)
        .Field("deltaPosition", &engine::Touch::deltaPosition)
        .Field("phase", &engine::Touch::phase)
        .Field("tapCount", &engine::Touch::tapCount);
    using engine::Input;
    // Buttons and keys are asked about through functions because they need an argument, while
    // whole-device facts are properties. The lambda around touches() has a plain auto return,
    // which drops a reference if there is one and hands the binding a value of its own.
    // multiTouchEnabled is the only entry that can be assigned.
    Class<Input>(state, "Engine.Input")
        .StaticFunction("GetKeyDown", &Input::GetKeyDown)
        .StaticFunction("GetKeyUp", &Input::GetKeyUp)
        .StaticFunction("GetKey", &Input::GetKey)
        .StaticProperty("anyKeyDown", &Input::anyKeyDown)
        .StaticProperty("touchCount", &Input::touchCount)
        .StaticFunction("GetTouch", &Input::GetTouch)
        .StaticProperty("touches", [] { return Input::touches(); })
        .StaticProperty("multiTouchEnabled", &Input::multiTouchEnabled, &Input::SetMultiTouchEnabled)
        .StaticProperty("acceleration", &Input::acceleration)
        .StaticProperty("mousePosition", &Input::mousePosition)
        .StaticFunction("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .StaticFunction("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .StaticFunction("GetMouseButton", &Input::GetMouseButton);

    // An empty tag that gives Class a distinct C++ type to attach the logging functions to. It has
    // no data and no constructor is registered, so it serves purely as a namespace in Lua.
    struct Debug {};
    // The messages arrive as views into the Lua string, which avoids a copy. Such a view is good
    // only while the argument stays on the Lua stack, which covers the logging call.
    Class<Debug>(state, "Engine.Debug")
        .StaticFunction("Log", [](std::string_view message) { engine::Log::Info(message); })
        .StaticFunction("LogWarning", [](std::string_view message) { engine::Log::Warning(message); })
        .StaticFunction("LogError", [](std::string_view message) { engine::Log::Error(message); });

    using engine::Random;
    // Range has an integer and a float form. LuaInteger accepts only true Lua integers, so
    // Range(1, 10) fits the integer form, which is listed first, though a float parameter would
    // take it as well. Range(1, 2.5) and Range(1.0, 10.0) fit only the float form.
    Class<Random>(state, "Engine.Random")
        .StaticFunction("InitState", &Random::InitState)
        .StaticProperty("value", &Random::value)
        .StaticFunction(
            "Range", [](LuaInteger min, LuaInteger max) {
                // LuaInteger holds a lua_Integer, normally 64 bits wide. The casts give the 32-bit
                // arguments that select the integer overload of Random::Range over the float one.
                return Random::Range(static_cast<std::int32_t>(min.value), static_cast<std::int32_t>(max.value));
            },
            static_cast<float (*)(float, float)>(&Random::Range))
        .StaticProperty("insideUnitSphere", &Random::insideUnitSphere)
        .StaticProperty("insideUnitCircle", &Random::insideUnitCircle)
        .StaticProperty("onUnitSphere", &Random::onUnitSphere);

    using engine::LayerMask;
    // Layers are numbered and masks are sets of bits. GetMask turns layer names into the integer
    // mask form, which is what the layerMask argument of Physics.Raycast takes.
    Class<LayerMask>(state, "Engine.LayerMask")
        .StaticFunction("NameToLayer", &LayerMask::NameToLayer)
        .StaticFunction("LayerToName", &LayerMask::LayerToName)
        .StaticFunction("GetMask", [](std::vector<std::string> names) {
            // Starts with no bits set, so an empty list gives 0. Names on layers 0 and 5 give 1 |
            // 32 = 33. The bits are joined with OR, so a repeated name changes nothing.
            int mask = 0;
            for (const auto& name : names) {
                int layer = LayerMask::NameToLayer(name);
                // A negative number means the name has no layer. It is skipped, because a shift by
                // a negative count is undefined and because one unknown name should not spoil the
                // bits of the others.
                if (layer >= 0) mask |= 1 << layer;
            }
            return mask;
        });
}

// Components of the object or its descendants whose type is typeName (or
// derives from it), depth first; inactive objects only when asked.
void CollectByName(const GameObject& object, const engine::ComponentType& type, bool includeInactive, bool firstOnly,
                   std::vector<Ref<engine::Component>>& out) {
    // Returning here leaves out the whole subtree, not just this object. FirstInParents cannot
    // stop like this, because an ancestor of an inactive object may still be active.
    if (!includeInactive && !object.activeInHierarchy()) return;
    // The object's own components come before those of its children, so with firstOnly a match on
    // the starting object wins over a deeper one.
    for (const auto& component : object.GetComponents()) {
        // IsInstance also accepts derived types, so asking for a base type such as Behaviour finds
        // the components built on it.
        if (type.IsInstance(*component.Get())) {
            out.push_back(component);
            if (firstOnly) return;
        }
    }
    // The walk recurses once per level of the hierarchy, handling a child and everything below it
    // before the next sibling. That makes the order of the results depth first, with siblings in
    // index order.
    const Transform& transform = object.transformRef();
    for (int i = 0; i < transform.childCount(); ++i) {
        CollectByName(transform.ChildAt(i).owner(), type, includeInactive, firstOnly, out);
        // Ends the search in the outer levels once an inner call has found something. The test
        // looks at the whole output vector, so a caller that sets firstOnly must pass an empty
        // one, as InChildren does.
        if (firstOnly && !out.empty()) return;
    }
}

// Looks a component type up by name for the search functions. An unknown name throws, so a
// misspelt type is reported to the script instead of looking like a component that is merely
// absent.
const engine::ComponentType& TypeNamed(std::string_view typeName) {
    const auto* type = engine::TypeRegistry::FindComponent(typeName);
    // The string_view is turned into a std::string before joining, since the two do not
    // concatenate directly in this form. The quoted name in the message shows stray spaces or an
    // empty name.
    if (!type) throw std::invalid_argument("no component type named '" + std::string(typeName) + "'");
    return *type;
}

// Shared by the single and plural forms of the downward search; firstOnly decides whether the walk
// stops at one match. The answer may be empty, which is not an error.
std::vector<Ref<engine::Component>> InChildren(const GameObject& object, std::string_view typeName,
                                               bool includeInactive, bool firstOnly) {
    std::vector<Ref<engine::Component>> found;
    // TypeNamed is evaluated before the walk begins, so a wrong type name throws even when the
    // starting object is inactive and would have given no results.
    CollectByName(object, TypeNamed(typeName), includeInactive, firstOnly, found);
    return found;
}

// Runs the same walk with firstOnly set, so at most one element comes back. Without a match it
// answers an empty Ref rather than throwing.
Ref<engine::Component> FirstInChildren(const GameObject& object, std::string_view typeName, bool includeInactive) {
    auto found = InChildren(object, typeName, includeInactive, true);
    return found.empty() ? Ref<engine::Component>() : found.front();
}

// The first component of typeName on the object or its ancestors, nearest
// first; inactive objects only when asked.
Ref<engine::Component> FirstInParents(const GameObject& object, std::string_view typeName, bool includeInactive) {
    // The name is resolved once before the climb, so an unknown type throws at once and the loop
    // compares only type descriptors.
    const engine::ComponentType& type = TypeNamed(typeName);
    // The object itself is the first one examined. The loop ends when ParentPtr answers null, that
    // is, above the root.
    for (const Transform* t = &object.transformRef(); t; t = t->ParentPtr()) {
        const GameObject& owner = t->owner();
        // Skips this level but keeps climbing: the loop step still moves to the parent. For an
        // inactive button in an active panel the button's own components are passed over and those
        // of the panel are still found.
        if (!includeInactive && !owner.activeInHierarchy()) continue;
        for (const auto& component : owner.GetComponents()) {
            if (type.IsInstance(*component.Get())) return component;
        }
    }
    // An empty Ref, the same answer FirstInChildren gives when nothing matches.
    return {};
}

// Registers the object model from the root down: Object, GameObject, Component, Behaviour, then
// Transform and the other components. That order means a class named in a Base call is already
// known. Many lambdas accept a raw pointer and wrap it in an engine Ref, because Convert hands
// host objects over as pointers while the engine functions take Refs.
void RegisterObjects(State& state) {
    using engine::Component;
    // Destroy accepts a GameObject or a Component, so a script can remove a single component;
    // DestroyImmediate and DontDestroyOnLoad take a GameObject only. Instantiate copies from three
    // kinds of source: a live GameObject, a PrefabAsset or an EngineTemplate. A parent may be
    // given with any of them, while a position and rotation are accepted only with a live
    // GameObject.
    Class<engine::Object>(state, "Engine.Object")
        .Function("GetInstanceID", &engine::Object::GetInstanceID)
        .StaticFunction(
            "Destroy", [](GameObject* object) { engine::Destroy(Ref<GameObject>(object)); },
            [](Component* component) { engine::Destroy(Ref<Component>(component)); })
        .StaticFunction("DestroyImmediate", [](GameObject* object) { engine::DestroyImmediate(Ref<GameObject>(object)); })
        .StaticFunction("DontDestroyOnLoad", [](GameObject* object) { engine::DontDestroyOnLoad(Ref<GameObject>(object)); })
        .StaticFunction(
            "Instantiate",
            [](GameObject* original) { return engine::Instantiate(Ref<GameObject>(original)); },
            [](GameObject* original, Transform* parent) {
                // Wrapping both pointers selects the Instantiate overload that takes a parent, and
                // lets the engine function work with its own handles.
                return engine::Instantiate(Ref<GameObject>(original), Ref<Transform>(parent));
            },
            [](GameObject* original, Vector3 position, Quaternion rotation) {
                // Position and rotation are passed together; there is no script form that takes a
                // position alone.
                return engine::Instantiate(Ref<GameObject>(original), position, rotation);
            },
            [](const engine::PrefabAsset& prefab) { return engine::Instantiate(prefab.original()); },
            [](const engine::PrefabAsset& prefab, Transform* parent) {
                // The prefab is only a container: its original() is what gets copied, so from here
                // on it runs like the other sources.
                return engine::Instantiate(prefab.original(), Ref<Transform>(parent));
            },
            [](const EngineTemplate& original) { return engine::Instantiate(*original.original); },
            [](const EngineTemplate& original, Transform* parent) {
                // The shared pointer is dereferenced directly, which relies on EngineTemplate
                // never being built around null. The template itself is const and only serves as
                // the source of the copy.
                return engine::Instantiate(*original.original, Ref<Transform>(parent));
            });

    // Objects can be made with the constructor, with Create, or with CreateUI; the latter two also
    // take a parent. Strings are taken by value and moved on, which saves a second copy.
    // activeSelf and activeInHierarchy are read-only, and SetActive is the way to change the
    // state. GetComponent and AddComponent identify the type by its name, since Lua has no type
    // argument to give.
    Class<GameObject>(state, "Engine.GameObject")
        .Base<engine::Object>()
        .Constructor([](std::string name) { return GameObject::Create(std::move(name)); },
                     [] { return GameObject::Create(); })
        .StaticFunction(
            "Create", [](std::string name, Transform* parent) { return GameObject::Create(std::move(name), Ref<Transform>(parent)); },
            [](std::string name) { return GameObject::Create(std::move(name)); })
        .StaticFunction(
            "CreateUI",
            [](std::string name, Transform* parent) { return GameObject::CreateUI(std::move(name), Ref<Transform>(parent)); },
            [](std::string name) { return GameObject::CreateUI(std::move(name)); })
        .StaticFunction("Find", &GameObject::Find)
        .StaticFunction("FindWithTag", &GameObject::FindWithTag)
        .StaticFunction("FindGameObjectsWithTag", &GameObject::FindGameObjectsWithTag)
        .Property("name", &GameObject::name, &GameObject::SetName)
        .Property("tag", &GameObject::tag, &GameObject::SetTag)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Property("hideFlags", &GameObject::hideFlags, &GameObject::SetHideFlags)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Property("transform", &GameObject::transform)
        .Function("SetActive", &GameObject::SetActive)
        .Function("CompareTag", &GameObject::CompareTag)
        .Function("GetComponent",
                  [](const GameObject& object, std::string_view typeName) { return object.GetComponent(typeName); })
        .Function("AddComponent",
                  [](GameObject& object, std::string_view typeName) { return object.AddComponent(typeName); })
        .Function("GetComponents", [](const GameObject& object) { return object.GetComponents(); })
        .Function(
            "GetComponentInChildren",
            [](const GameObject& o, std::string_view typeName) { return FirstInChildren(o, typeName, false); },
            [](const GameObject& o, std::string_view typeName, bool includeInactive) {
                // The two-argument form passes false in this place, so inactive objects are left
                // out unless the script asks for them.
                return FirstInChildren(o, typeName, includeInactive);
            })
        .Function(
            "GetComponentInParent",
            [](const GameObject& o, std::string_view typeName) { return FirstInParents(o, typeName, false); },
            [](const GameObject& o, std::string_view typeName, bool includeInactive) {
                // Starts at the object itself, so a component on the same object is found before
                // one on a parent.
                return FirstInParents(o, typeName, includeInactive);
            })
        .Property("scene", &GameObject::scene)
        .Function(
            "GetComponentsInChildren",
            [](const GameObject& o, std::string_view typeName) { return InChildren(o, typeName, false, false); },
            [](const GameObject& o, std::string_view typeName, bool includeInactive) {
                // The last argument is firstOnly, false here to gather every match. Take care with
                // the order: includeInactive comes before it and both are bool, so the compiler
                // would not notice a swap.
                return InChildren(o, typeName, includeInactive, false);
            })
        .Function(
            "SendMessage",
            [](GameObject& object, std::string_view method) { return object.SendMessage(method); },
            [](GameObject& object, std::string_view method, std::string_view argument) {
                // The argument is text only, so a script has to turn other values into a string
                // first. The result of the engine call is handed back to the script in both forms.
                return object.SendMessage(method, argument);
            });

    // A scene is handled as a value, and ValueOperators lets scripts compare two of them. The name
    // getter is a lambda with an auto return, so the binding receives its own string.
    Class<engine::Scene>(state, "Engine.Scene")
        .Property("name", [](const engine::Scene& scene) { return scene.name(); })
        .Property("handle", &engine::Scene::handle)
        .Property("isLoaded", &engine::Scene::isLoaded)
        .Property("rootCount", &engine::Scene::rootCount)
        .Function("IsValid", &engine::Scene::IsValid)
        .Function("GetRootGameObjects", &engine::Scene::GetRootGameObjects)
        .ValueOperators();
    // The searches go through c.owner(), so they behave exactly as if called on the GameObject:
    // the component's own object is searched first, and the component can therefore find itself if
    // it has the requested type.
    Class<Component>(state, "Engine.Component")
        .Base<engine::Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Property("name", &Component::name)
        .Property("tag", &Component::tag)
        .Function("CompareTag", &Component::CompareTag)
        .Function("GetComponent",
                  [](const Component& c, std::string_view typeName) { return c.owner().GetComponent(typeName); })
        .Function(
            "GetComponentInParent",
            [](const Component& c, std::string_view typeName) { return FirstInParents(c.owner(), typeName, false); },
            [](const Component& c, std::string_view typeName, bool includeInactive) {
                // Uses the same helper as GameObject, so a change in how the search treats
                // inactive objects affects both classes.
                return FirstInParents(c.owner(), typeName, includeInactive);
            })
        .Function(
            "GetComponentInChildren",
            [](const Component& c, std::string_view typeName) { return FirstInChildren(c.owner(), typeName, false); },
            [](const Component& c, std::string_view typeName, bool includeInactive) {
                // As above for descendants: the starting point is the owner, not the component's
                // position among its siblings.
                return FirstInChildren(c.owner(), typeName, includeInactive);
            });
    // Adds the on/off switch that plain components lack. enabled can be assigned, while
    // isActiveAndEnabled can only be read.
    Class<engine::Behaviour>(state, "Engine.Behaviour")
        .Base<Component>()
        .Property("enabled", &engine::Behaviour::enabled, &engine::Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &engine::Behaviour::isActiveAndEnabled);

    using engine::Space;
    // The optional last argument of Translate-like calls is one of these, passed as an integer.
    Enum<Space>(state, "Engine.Space", {{"World", Space::World}, {"Self", Space::Self}});
    // Assigning parent does the same as SetParent with one argument, leaving the treatment of the
    // world position to the engine's default. Local and world values are separate properties with
    // setters, but lossyScale has only a getter, so the size is changed through localScale.
    // Assigning a vector replaces it whole: read it, change it, then write it back.
    Class<Transform>(state, "Engine.Transform")
        .Base<Component>()
        .Property("parent", &Transform::parent, [](Transform& t, Transform* parent) { t.SetParent(Ref<Transform>(parent)); })
        .Function(
            "SetParent", [](Transform& t, Transform* parent) { t.SetParent(Ref<Transform>(parent)); },
            [](Transform& t, Transform* parent, bool worldPositionStays) {
                // This form states explicitly whether the world position is kept, where the
                // shorter form and the parent property use the default.
                t.SetParent(Ref<Transform>(parent), worldPositionStays);
            })
        .Property("childCount", &Transform::childCount)
        .Function("GetChild", &Transform::GetChild)
        .Function("Find", &Transform::Find)
        .Property("root", &Transform::root)
        .Function("IsChildOf", [](const Transform& t, Transform* ancestor) { return t.IsChildOf(Ref<Transform>(ancestor)); })
        .Function("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Function("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Function("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Function("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("lossyScale", &Transform::lossyScale)
        .Function("SetPositionAndRotation", &Transform::SetPositionAndRotation)
        .Function("TransformPoint", &Transform::TransformPoint)
        .Function("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Function("TransformDirection", &Transform::TransformDirection)
        .Function("InverseTransformDirection", &Transform::InverseTransformDirection)
        .Function("Translate", &Transform::Translate)
        .Function(
            "Rotate", [](Transform& t, Vector3 euler) { t.Rotate(euler); },
            [](Transform& t, Vector3 euler, Space space) { t.Rotate(euler, space); },
            [](Transform& t, Vector3 axis, float degrees) { t.Rotate(axis, degrees); },
            [](Transform& t, Vector3 axis, float degrees, Space space) { t.Rotate(axis, degrees, space); });

    using engine::RectTransform;
    // Registered ahead of RectTransform, whose SetSizeWithCurrentAnchors chooses the dimension by
    // axis.
    Enum<RectTransform::Axis>(state, "Engine.RectTransform.Axis",
                              {{"Horizontal", RectTransform::Axis::Horizontal},
                               {"Vertical", RectTransform::Axis::Vertical}});
    // Builds on Transform, so position, parent and the other members above remain available. rect
    // is the resulting rectangle and has no setter; scripts change it through anchors, offsets,
    // sizeDelta or SetSizeWithCurrentAnchors.
    Class<RectTransform>(state, "Engine.RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::rect)
        .Function("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Function("GetWorldCorners", [](const RectTransform& t) {
            // The engine writes into an array supplied by the caller, a style Lua cannot use. The
            // four corners are copied into a vector, which Convert turns into a sequence, so
            // corners[0] here is element 1 in the script.
            Vector3 corners[4];
            t.GetWorldCorners(corners);
            return std::vector<Vector3>(corners, corners + 4);
        });

    // Scripts can only watch an operation: both members are getters, to be polled until isDone is
    // true.
    Class<engine::AsyncOperation>(state, "Engine.AsyncOperation")
        .Property("isDone", &engine::AsyncOperation::isDone)
        .Property("progress", &engine::AsyncOperation::progress);
    using engine::Camera;
    // The lens and ordering settings are data members, so assigning them stores the value without
    // calling a setter. aspect is a getter only. The command buffer functions take the buffers
    // registered in RegisterLighting.
    Class<Camera>(state, "Engine.Camera")
        .Base<engine::Behaviour>()
        .StaticProperty("main", &Camera::main)
        .Field("depth", &Camera::depth)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Property("aspect", &Camera::aspect)
        .Function("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Function("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Function("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Function("AddCommandBuffer", &Camera::AddCommandBuffer)
        .Function("RemoveCommandBuffer", &Camera::RemoveCommandBuffer)
        .Function("RemoveCommandBuffers", &Camera::RemoveCommandBuffers)
        .Function("GetCommandBuffers", &Camera::GetCommandBuffers)
        .Property("commandBufferCount", &Camera::commandBufferCount);

    using engine::TweenAnimation;
    using AnimationType = TweenAnimation::AnimationType;
    // Names the kinds of motion a TweenAnimation can be set to; its animationType field holds one
    // of them as an integer.
    Enum<AnimationType>(state, "Engine.TweenAnimation.AnimationType",
                        {{"Move", AnimationType::Move},
                         {"LocalMove", AnimationType::LocalMove},
                         {"AnchorPos", AnimationType::AnchorPos},
                         {"Scale", AnimationType::Scale},
                         {"Fade", AnimationType::Fade},
                         {"Rotate", AnimationType::Rotate},
                         {"ShakePosition", AnimationType::ShakePosition}});
    // The settings are plain fields, so assigning one only stores it and calls no function of the
    // component. Playback is controlled separately by the DO functions and CreateTween, and tween
    // is read-only.
    Class<TweenAnimation>(state, "Engine.TweenAnimation")
        .Base<engine::Behaviour>()
        .Field("animationType", &TweenAnimation::animationType)
        .Field("easeType", &TweenAnimation::easeType)
        .Field("loops", &TweenAnimation::loops)
        .Field("loopType", &TweenAnimation::loopType)
        .Field("endValueV3", &TweenAnimation::endValueV3)
        .Field("endValueFloat", &TweenAnimation::endValueFloat)
        .Field("autoPlay", &TweenAnimation::autoPlay)
        .Field("randomness", &TweenAnimation::randomness)
        .Field("fadeOut", &TweenAnimation::fadeOut)
        .Field("id", &TweenAnimation::id)
        .Property("tween", &TweenAnimation::tween)
        .Function("DOKill", &TweenAnimation::DOKill)
        .Function("AddCompleteListener", &TweenAnimation::AddCompleteListener)
        .Field("duration", &TweenAnimation::duration)
        .Field("delay", &TweenAnimation::delay)
        .Field("vibrato", &TweenAnimation::vibrato)
        .Function("DOPlay", &TweenAnimation::DOPlay)
        .Function("DOPause", &TweenAnimation::DOPause)
        .Function("DORestart", &TweenAnimation::DORestart)
        .Function("DORewind", &TweenAnimation::DORewind)
        .Function("DOComplete", &TweenAnimation::DOComplete)
        .Function("CreateTween", &TweenAnimation::CreateTween);
}

// Registers the record that describes one pointer event. The constructor value-initialises it, so
// a script starts from the engine's defaults and sets only the fields its listener looks at. All
// members are fields, hence both readable and assignable.
void RegisterEvents(State& state) {
    using engine::PointerEventData;
    // Scripts build one to hand a pointer event to a listener themselves.
    Class<PointerEventData>(state, "Engine.PointerEventData")
        .Constructor([] { return PointerEventData{}; })
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Field("pointerEnter", &PointerEventData::pointerEnter)
        .Field("pointerPress", &PointerEventData::pointerPress)
        .Field("rawPointerPress", &PointerEventData::rawPointerPress)
        .Field("lastPress", &PointerEventData::lastPress)
        .Field("pointerDrag", &PointerEventData::pointerDrag)
        .Field("pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast)
        .Field("selectedObject", &PointerEventData::selectedObject)
        .Field("pressEventCamera", &PointerEventData::pressEventCamera)
        .Field("enterEventCamera", &PointerEventData::enterEventCamera)
        .Field("used", &PointerEventData::used);
}

// Registers what is loaded rather than placed in a scene: templates, text, prefabs, textures,
// sprites and materials. The members here mostly read; RegisterMaterials lists the operations that
// change a material.
void RegisterAssets(State& state) {
    using engine::Resources;
    // Opaque to scripts apart from its name. It is obtained from Resources.Load and handed to
    // Object.Instantiate, which has overloads for it.
    Class<EngineTemplate>(state, "Engine.Template")
        .Property("name", [](const EngineTemplate& t) { return t.original->name(); });
    // Load returns an optional, which Convert pushes as nil when it is empty, so a script can test
    // the result with a plain if. The lambda states its return type because its two return
    // statements have different types.
    Class<Resources>(state, "Engine.Resources")
        .StaticFunction("Exists", &Resources::Exists)
        .StaticFunction("LoadText", &Resources::LoadText)
        .StaticFunction("LoadBytes", &Resources::LoadBytes)
        .StaticFunction("Load", [](std::string_view path) -> std::optional<EngineTemplate> {
            auto original = Resources::LoadTemplate(path);
            // Turns a null pointer into nil here, at the only place that fills in an
            // EngineTemplate. This keeps the rule that original is non-null, on which the name
            // getter and Instantiate depend.
            if (!original) return std::nullopt;
            // Moves the pointer instead of copying it, so the reference passes to the script's
            // value without touching the count twice.
            return EngineTemplate{std::move(original)};
        });

    // The common base of the loaded kinds below, adding a name to what Object provides.
    Class<engine::Asset>(state, "Engine.Asset").Base<engine::Object>().Property("name", &engine::Asset::name);
    // The lambda for bytes has an auto return, so the binding works with a value of its own rather
    // than a reference into the asset.
    Class<engine::TextAsset>(state, "Engine.TextAsset")
        .Base<engine::Asset>()
        .Property("text", &engine::TextAsset::text)
        .Property("bytes", [](const engine::TextAsset& asset) { return asset.bytes(); });
    // Registered with no members of its own: it exists so that Instantiate can recognise the type
    // and so that it inherits the asset's name.
    Class<engine::PrefabAsset>(state, "Engine.PrefabAsset").Base<engine::Asset>();
    // Width and height are fixed from a script's view, having no setters. whiteTexture is reached
    // on the class, without an instance.
    Class<engine::Texture2D>(state, "Engine.Texture2D")
        .Base<engine::Asset>()
        .Property("width", &engine::Texture2D::width)
        .Property("height", &engine::Texture2D::height)
        .Function("EncodeToPNG", [](engine::Texture2D& texture) { return texture.EncodeToPNG(); })
        .StaticProperty("whiteTexture", &engine::Texture2D::whiteTexture);
    // Sprites are passed around as shared pointers, so the script co-owns the ones it holds.
    // texture() gives a smart pointer, and MakeRef wraps the raw pointer inside so that the script
    // receives an engine handle.
    Class<engine::Sprite>(state, "Engine.Sprite")
        .Property("name", &engine::Sprite::name)
        .Property("size", &engine::Sprite::size)
        .Property("texture", [](const engine::Sprite& sprite) { return engine::MakeRef(sprite.texture().get()); });
    Class<engine::SpriteAsset>(state, "Engine.SpriteAsset")
        .Base<engine::Asset>()
        .Property("sprite", [](const engine::SpriteAsset& asset) {
            // The asset hands out a pointer to const, while the class registered above is the
            // non-const Sprite, so the const is cast away to get that type. The result shares the
            // same reference count, so no sprite is copied.
            return std::const_pointer_cast<engine::Sprite>(asset.sprite());
        });
    // Lists only queries. The same Lua name is registered again in RegisterMaterials with the
    // setters, and some members, such as renderQueue and HasProperty, are listed in both, so keep
    // the two in step.
    Class<engine::Material>(state, "Engine.Material")
        .Base<engine::Asset>()
        .Property("shaderName", &engine::Material::shaderName)
        .Property("renderQueue", &engine::Material::renderQueue)
        .Property("shaderKeywords", [](const engine::Material& m) { return m.shaderKeywords(); })
        .Function("IsKeywordEnabled", &engine::Material::IsKeywordEnabled)
        .Function("HasProperty", &engine::Material::HasProperty);
}

// Registers the user interface components. Values here are properties with setters instead of bare
// fields, so an assignment from Lua runs the component's own code just as a C++ call would. Where
// both a property and a WithoutNotify function exist, the second is a separate engine entry for
// setting the same value.
void RegisterControls(State& state) {
    using engine::Behaviour;
    // Gives the drawable controls their base, colour and raycast flag. The material and geometry
    // members of the same class are listed in RegisterMaterials, which names color again.
    Class<engine::Graphic>(state, "Engine.Graphic")
        .Base<Behaviour>()
        .Property("color", &engine::Graphic::color, &engine::Graphic::SetColor)
        .Property("raycastTarget", &engine::Graphic::raycastTarget, &engine::Graphic::SetRaycastTarget);
    // The getter removes const so that the script receives the registered Sprite type, sharing
    // ownership. In the other direction nil converts to a null shared pointer, which goes to
    // SetSprite unchanged, so that function decides what an image without a sprite means.
    Class<engine::Image>(state, "Engine.Image")
        .Base<engine::Graphic>()
        .Property(
            "sprite", [](const engine::Image& image) { return std::const_pointer_cast<engine::Sprite>(image.sprite()); },
            [](engine::Image& image, std::shared_ptr<engine::Sprite> sprite) { image.SetSprite(std::move(sprite)); })
        .Function("SetNativeSize", &engine::Image::SetNativeSize);
    // Shows a texture directly instead of a sprite, with uvRect as the part of it to use; both are
    // assigned through setters.
    Class<engine::RawImage>(state, "Engine.RawImage")
        .Base<engine::Graphic>()
        .Property("texture", &engine::RawImage::texture, &engine::RawImage::SetTexture)
        .Property("uvRect", &engine::RawImage::uvRect, &engine::RawImage::SetUvRect);
    // preferredWidth has no setter: it is a result to read, for example after changing text or
    // fontSize.
    Class<engine::Text>(state, "Engine.Text")
        .Base<engine::Graphic>()
        .Property("text", &engine::Text::text, &engine::Text::SetText)
        .Property("fontSize", &engine::Text::fontSize, &engine::Text::SetFontSize)
        .Property("preferredWidth", &engine::Text::preferredWidth);
    // Listeners are added and removed by function rather than assigned, so several can be present
    // together. Press is an ordinary call, which lets a script trigger the button itself.
    Class<engine::Button>(state, "Engine.Button")
        .Base<Behaviour>()
        .Property("interactable", &engine::Button::interactable, &engine::Button::SetInteractable)
        .Function("AddClickListener", &engine::Button::AddClickListener)
        .Function("RemoveClickListener", &engine::Button::RemoveClickListener)
        .Function("RemoveAllClickListeners", &engine::Button::RemoveAllClickListeners)
        .Function("Press", &engine::Button::Press);
    // value and normalizedValue are two ways to set the same slider. When setting up a slider from
    // a script, SetValueWithoutNotify sets it by a path separate from the value property. The
    // listener is set, not added, in contrast to the button's.
    Class<engine::Slider>(state, "Engine.Slider")
        .Base<Behaviour>()
        .Property("minValue", &engine::Slider::minValue, &engine::Slider::SetMinValue)
        .Property("maxValue", &engine::Slider::maxValue, &engine::Slider::SetMaxValue)
        .Property("wholeNumbers", &engine::Slider::wholeNumbers, &engine::Slider::SetWholeNumbers)
        .Property("interactable", &engine::Slider::interactable, &engine::Slider::SetInteractable)
        .Property("value", &engine::Slider::value, &engine::Slider::SetValue)
        .Property("normalizedValue", &engine::Slider::normalizedValue, &engine::Slider::SetNormalizedValue)
        .Function("SetValueWithoutNotify", &engine::Slider::SetValueWithoutNotify)
        .Function("SetValueChangedListener", &engine::Slider::SetValueChangedListener);
    // Registered ahead of Toggle, whose group property refers to it.
    Class<engine::ToggleGroup>(state, "Engine.ToggleGroup")
        .Base<Behaviour>()
        .Property("allowSwitchOff", &engine::ToggleGroup::allowSwitchOff, &engine::ToggleGroup::SetAllowSwitchOff);
    // Assigning isOn runs SetIsOn, and SetIsOnWithoutNotify is the separate quiet form.
    // onValueChanged is bound as an Event, not as a property, so scripts work with it as a source
    // of notifications rather than as a value.
    Class<engine::Toggle>(state, "Engine.Toggle")
        .Base<Behaviour>()
        .Property("isOn", &engine::Toggle::isOn, &engine::Toggle::SetIsOn)
        .Property("interactable", &engine::Toggle::interactable, &engine::Toggle::SetInteractable)
        .Property("group", &engine::Toggle::group, &engine::Toggle::SetGroup)
        .Function("SetIsOnWithoutNotify", &engine::Toggle::SetIsOnWithoutNotify)
        .Event("onValueChanged", &engine::Toggle::onValueChanged);
    // Both members pass through setters, so text from a script takes the same path as text set
    // from C++.
    Class<engine::InputField>(state, "Engine.InputField")
        .Base<Behaviour>()
        .Property("text", &engine::InputField::text, &engine::InputField::SetText)
        .Property("characterLimit", &engine::InputField::characterLimit, &engine::InputField::SetCharacterLimit);
    // value and size are independent settings, each with its own setter.
    Class<engine::Scrollbar>(state, "Engine.Scrollbar")
        .Base<Behaviour>()
        .Property("value", &engine::Scrollbar::value, &engine::Scrollbar::SetValue)
        .Property("size", &engine::Scrollbar::size, &engine::Scrollbar::SetSize);
    // The setter for worldCamera takes a raw pointer and wraps it in a Ref for the engine.
    // isRootCanvas follows from where the canvas sits and can only be read.
    Class<engine::Canvas>(state, "Engine.Canvas")
        .Base<Behaviour>()
        .Property("overrideSorting", &engine::Canvas::overrideSorting, &engine::Canvas::SetOverrideSorting)
        .Property("sortingOrder", &engine::Canvas::sortingOrder, &engine::Canvas::SetSortingOrder)
        .Property("planeDistance", &engine::Canvas::planeDistance, &engine::Canvas::SetPlaneDistance)
        .Property("worldCamera", &engine::Canvas::worldCamera,
                  [](engine::Canvas& c, engine::Camera* camera) { c.SetWorldCamera(Ref<engine::Camera>(camera)); })
        .Property("isRootCanvas", &engine::Canvas::isRootCanvas);
    // Besides direct assignment of alpha, this type is accepted by Tweens.DOFade, which has one
    // overload for it and one for Graphic.
    Class<engine::CanvasGroup>(state, "Engine.CanvasGroup")
        .Base<Behaviour>()
        .Property("alpha", &engine::CanvasGroup::alpha, &engine::CanvasGroup::SetAlpha)
        .Property("interactable", &engine::CanvasGroup::interactable, &engine::CanvasGroup::SetInteractable)
        .Property("blocksRaycasts", &engine::CanvasGroup::blocksRaycasts, &engine::CanvasGroup::SetBlocksRaycasts);
    using Scaler = engine::CanvasScaler;
    // The enumeration is nested in the C++ class and keeps that nesting in its Lua name, so it
    // does not collide with other modes.
    Enum<Scaler::ScaleMode>(state, "Engine.CanvasScaler.ScaleMode",
                            {{"ConstantPixelSize", Scaler::ScaleMode::ConstantPixelSize},
                             {"ScaleWithScreenSize", Scaler::ScaleMode::ScaleWithScreenSize},
                             {"ConstantPhysicalSize", Scaler::ScaleMode::ConstantPhysicalSize}});
    // uiScaleMode takes one of the constants above as an integer. The remaining members are the
    // inputs of the different modes, and can be assigned whichever mode is active.
    Class<Scaler>(state, "Engine.CanvasScaler")
        .Base<Behaviour>()
        .Property("uiScaleMode", &Scaler::uiScaleMode, &Scaler::SetUiScaleMode)
        .Property("referenceResolution", &Scaler::referenceResolution, &Scaler::SetReferenceResolution)
        .Property("matchWidthOrHeight", &Scaler::matchWidthOrHeight, &Scaler::SetMatchWidthOrHeight)
        .Property("scaleFactor", &Scaler::scaleFactor, &Scaler::SetScaleFactor);
}

// Registers the animation curves, the tween handle and the functions that create tweens. A script
// gets a tween from Tweens, sets it up through chained calls on the handle, and may later stop it
// by handle, by target or by id.
void RegisterTweens(State& state) {
    using engine::Ease;
    // Names the curves SetEase accepts. The families are not equally complete: the elastic family,
    // for instance, has only OutElastic.
    Enum<Ease>(state, "Engine.Ease",
               {{"Unset", Ease::Unset},         {"Linear", Ease::Linear},       {"InSine", Ease::InSine},
                {"OutSine", Ease::OutSine},     {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad},
                {"OutQuad", Ease::OutQuad},     {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},
                {"OutCubic", Ease::OutCubic},   {"InOutCubic", Ease::InOutCubic}, {"InBack", Ease::InBack},
                {"OutBack", Ease::OutBack},     {"InOutBack", Ease::InOutBack}, {"InBounce", Ease::InBounce},
                {"OutBounce", Ease::OutBounce}, {"OutElastic", Ease::OutElastic}});
    using engine::LoopType;
    // Taken by the two-argument form of SetLoops; the form with a count alone leaves the type to
    // the engine.
    Enum<LoopType>(state, "Engine.LoopType", {{"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}});
    using engine::Tween;
    using engine::TweenPtr;
    // Setters answer the tween itself, so scripts chain them as in C++.
    Class<Tween>(state, "Engine.Tween")
        .Function("SetEase", [](Tween& t, Ease ease) { return t.SetEase(ease).shared_from_this(); })
        .Function("SetDelay", [](Tween& t, float seconds) { return t.SetDelay(seconds).shared_from_this(); })
        .Function(
            "SetLoops", [](Tween& t, int loops) { return t.SetLoops(loops).shared_from_this(); },
            [](Tween& t, int loops, LoopType type) { return t.SetLoops(loops, type).shared_from_this(); })
        .Function("SetUpdate", [](Tween& t, bool ignoreTimeScale) { return t.SetUpdate(ignoreTimeScale).shared_from_this(); })
        .Function("SetTarget", [](Tween& t, engine::Object* target) {
            // The engine setter answers a reference, which is turned back into the shared pointer
            // that owns the tween. No second owner group is created, so the chained calls all
            // refer to the same tween. shared_from_this needs a tween already held by a shared
            // pointer and throws otherwise.
            return t.SetTarget(engine::Ref<engine::Object>(target)).shared_from_this();
        })
        .Function("SetId", [](Tween& t, std::string id) { return t.SetId(std::move(id)).shared_from_this(); })
        .Function("SetAutoKill", [](Tween& t, bool autoKill) { return t.SetAutoKill(autoKill).shared_from_this(); })
        .Function("OnComplete", [](Tween& t, std::function<void()> fn) { return t.OnComplete(std::move(fn)).shared_from_this(); })
        .Function("OnUpdate", [](Tween& t, std::function<void()> fn) { return t.OnUpdate(std::move(fn)).shared_from_this(); })
        .Function("OnKill", [](Tween& t, std::function<void()> fn) { return t.OnKill(std::move(fn)).shared_from_this(); })
        .Function(
            "Kill", [](Tween& t) { t.Kill(); }, [](Tween& t, bool complete) { t.Kill(complete); })
        .Function("Complete", &Tween::Complete)
        .Function("Pause", &Tween::Pause)
        .Function("Play", &Tween::Play)
        .Function("Rewind", &Tween::Rewind)
        .Function("Restart", &Tween::Restart)
        .Function("Goto", &Tween::Goto)
        .Property("kind", &Tween::kind)
        .Property("id", &Tween::id)
        .Property("IsActive", &Tween::IsActive)
        .Property("IsPlaying", &Tween::IsPlaying)
        .Property("IsComplete", &Tween::IsComplete)
        .Property("Duration", &Tween::Duration)
        .Property("Elapsed", &Tween::Elapsed);
    using engine::Tweens;
    using engine::Ref;
    using engine::Transform;
    // Factories for tweens plus the functions that stop them in bulk. Overloads are told apart by
    // type: DOFade by Graphic or CanvasGroup, DOScale by a Vector3 or a single number for the end
    // size. Kill and KillById hand the engine's result back to the script, while KillAll returns
    // nothing.
    Class<Tweens>(state, "Engine.Tweens")
        .StaticFunction("Float", &Tweens::Float)
        .StaticFunction("To", &Tweens::To)
        .StaticFunction(
            "DOFade", [](engine::Graphic* g, float alpha, float d) { return Tweens::DOFade(Ref<engine::Graphic>(g), alpha, d); },
            [](engine::CanvasGroup* g, float alpha, float d) { return Tweens::DOFade(Ref<engine::CanvasGroup>(g), alpha, d); })
        .StaticFunction("DOMove", [](Transform* t, engine::Vector3 to, float d) { return Tweens::DOMove(Ref<Transform>(t), to, d); })
        .StaticFunction("DOLocalMove",
                        [](Transform* t, engine::Vector3 to, float d) { return Tweens::DOLocalMove(Ref<Transform>(t), to, d); })
        .StaticFunction("DOAnchorPos", [](engine::RectTransform* t, engine::Vector2 to, float d) {
            // Takes a RectTransform and a two-component target, unlike the moves above, which
            // accept any Transform and a Vector3.
            return Tweens::DOAnchorPos(Ref<engine::RectTransform>(t), to, d);
        })
        .StaticFunction(
            "DOScale", [](Transform* t, engine::Vector3 to, float d) { return Tweens::DOScale(Ref<Transform>(t), to, d); },
            [](Transform* t, float to, float d) { return Tweens::DOScale(Ref<Transform>(t), to, d); })
        .StaticFunction("DOLocalRotate", [](Transform* t, engine::Vector3 to, float d) {
            // The rotation is given as a Vector3 and not as a Quaternion, in the same order as the
            // moves: target, end value, duration.
            return Tweens::DOLocalRotate(Ref<Transform>(t), to, d);
        })
        .StaticFunction("DOShakePosition", [](Transform* t, float d, engine::Vector3 strength) {
            // Mind the order: the shakes take the duration before the strength, whereas the moves
            // and scales take the end value before the duration.
            return Tweens::DOShakePosition(Ref<Transform>(t), d, strength);
        })
        .StaticFunction("DOShakeScale", [](Transform* t, float d, engine::Vector3 strength) {
            // Same argument order as DOShakePosition, with the scale being shaken.
            return Tweens::DOShakeScale(Ref<Transform>(t), d, strength);
        })
        .StaticFunction(
            "Kill", [](engine::Object* target) { return Tweens::Kill(Ref<engine::Object>(target)); },
            [](engine::Object* target, bool complete) { return Tweens::Kill(Ref<engine::Object>(target), complete); })
        .StaticFunction(
            "KillById", [](std::string_view id) { return Tweens::KillById(id); },
            [](std::string_view id, bool complete) { return Tweens::KillById(id, complete); })
        .StaticFunction(
            "KillAll", [] { Tweens::KillAll(); }, [](bool complete) { Tweens::KillAll(complete); })
        .StaticFunction("IsTweening", [](engine::Object* target) { return Tweens::IsTweening(Ref<engine::Object>(target)); });
}

// Screen facts and rectangle screen points.
void RegisterProjection(State& state) {
    using engine::RectTransformUtility;
    // Screen facts are static and read-only. safeArea comes back as a Rect, and orientation as an
    // integer to compare with Engine.ScreenOrientation.
    Class<engine::Screen>(state, "Engine.Screen")
        .StaticProperty("width", &engine::Screen::width)
        .StaticProperty("height", &engine::Screen::height)
        .StaticProperty("safeArea", &engine::Screen::safeArea)
        .StaticProperty("orientation", &engine::Screen::orientation)
        .StaticProperty("currentResolution", [] {
            // Resolution is not registered as a class, so it is taken apart into a map and reaches
            // Lua as an ordinary table with the keys width, height and refreshRate. A new table is
            // made on each read, so writing to it does not change the screen.
            const engine::Resolution r = engine::Screen::currentResolution();
            return std::map<std::string, int>{{"width", r.width}, {"height", r.height}, {"refreshRate", r.refreshRate}};
        });
    // Names for the integers that Screen.orientation answers.
    Enum<engine::ScreenOrientation>(state, "Engine.ScreenOrientation",
                                    {{"Portrait", engine::ScreenOrientation::Portrait},
                                     {"PortraitUpsideDown", engine::ScreenOrientation::PortraitUpsideDown},
                                     {"LandscapeLeft", engine::ScreenOrientation::LandscapeLeft},
                                     {"LandscapeRight", engine::ScreenOrientation::LandscapeRight},
                                     {"AutoRotation", engine::ScreenOrientation::AutoRotation}});
    // The conversions between screen and rectangle report success and position as two Lua results,
    // replacing the output parameter of the C++ functions. The camera pointer is handed through
    // without a test, so its meaning when null is up to the engine function.
    Class<RectTransformUtility>(state, "Engine.RectTransformUtility")
        .StaticFunction("WorldToScreenPoint", [](engine::Camera* camera, engine::Vector3 world) {
            return RectTransformUtility::WorldToScreenPoint(camera, world);
        })
        .StaticFunction("ScreenPointToLocalPointInRectangle",
                        [](engine::RectTransform* rect, engine::Vector2 point, engine::Camera* camera) {
                            engine::Vector2 local;
                            // The null test comes first and && stops there, so the rectangle is
                            // never dereferenced when it is absent; the call then counts as a
                            // failure.
                            const bool ok = rect && RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, point, camera, local);
                            // A tuple is pushed as separate values, so a script writes local ok,
                            // point = ... and receives both. The point is pushed on failure too,
                            // so the script must look at ok before using it.
                            return std::tuple<bool, engine::Vector2>(ok, local);
                        })
        .StaticFunction("ScreenPointToWorldPointInRectangle",
                        [](engine::RectTransform* rect, engine::Vector2 point, engine::Camera* camera) {
                            engine::Vector3 world;
                            // Same scheme as the local version, but the output is a
                            // three-component point in the world.
                            const bool ok = rect && RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, point, camera, world);
                            // Success comes first and the point second, as above, so scripts can
                            // treat both functions alike.
                            return std::tuple<bool, engine::Vector3>(ok, world);
                        })
        .StaticFunction("RectangleContainsScreenPoint",
                        [](engine::RectTransform* rect, engine::Vector2 point, engine::Camera* camera) {
                            // A missing rectangle contains no point, so the answer is false
                            // instead of an error. No position is needed here, hence a single
                            // result.
                            return rect && RectTransformUtility::RectangleContainsScreenPoint(*rect, point, camera);
                        });
}

// Registers the 3D and 2D shapes, the contact records and the queries. The two families are
// separate hierarchies, so a 2D collider is not accepted where a Collider is expected.
void RegisterPhysics(State& state) {
    using namespace engine;
    // enabled is listed again although Behaviour already has it, which binds the name to
    // Collider's own getter and setter for colliders.
    Class<Collider>(state, "Engine.Collider")
        .Base<Behaviour>()
        .Property("bounds", &Collider::bounds)
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Property("enabled", &Collider::enabled, &Collider::SetEnabled);
    // Adds only its size; the centre and the trigger flag come from Collider.
    Class<BoxCollider>(state, "Engine.BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
    // Adds only its radius, a plain field like the box's size.
    Class<SphereCollider>(state, "Engine.SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius);
    // The 2D counterpart of Collider. Its displacement is called offset where the 3D one has
    // center, so scripts cannot treat the two the same way.
    Class<Collider2D>(state, "Engine.Collider2D")
        .Base<Behaviour>()
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset)
        .Property("enabled", &Collider2D::enabled, &Collider2D::SetEnabled);
    Class<BoxCollider2D>(state, "Engine.BoxCollider2D").Base<Collider2D>().Field("size", &BoxCollider2D::size);
    // Derives from Collider2D, so offset and isTrigger apply to it as well.
    Class<CircleCollider2D>(state, "Engine.CircleCollider2D")
        .Base<Collider2D>()
        .Field("radius", &CircleCollider2D::radius);
    // A record of one contact with a single point. No constructor is registered, so scripts
    // receive these and do not build them.
    Class<Collision>(state, "Engine.Collision")
        .Field("collider", &Collision::collider)
        .Field("gameObject", &Collision::gameObject)
        .Field("transform", &Collision::transform)
        .Field("point", &Collision::point);
    // Differs from the 3D record in naming both sides of the contact, collider and otherCollider.
    Class<Collision2D>(state, "Engine.Collision2D")
        .Field("collider", &Collision2D::collider)
        .Field("otherCollider", &Collision2D::otherCollider)
        .Field("gameObject", &Collision2D::gameObject)
        .Field("transform", &Collision2D::transform)
        .Field("point", &Collision2D::point);
    // Filled in by Physics::Raycast and passed to the script as the second result when something
    // was hit.
    Class<RaycastHit>(state, "Engine.RaycastHit")
        .Field("collider", &RaycastHit::collider)
        .Field("transform", &RaycastHit::transform)
        .Field("point", &RaycastHit::point)
        .Field("normal", &RaycastHit::normal)
        .Field("distance", &RaycastHit::distance);
    // The raycast wrapper always takes all three arguments: ray, distance and layer mask. The
    // contact functions let a script put contacts in and take them out itself, with separate
    // versions for 3D and 2D.
    Class<Physics>(state, "Engine.Physics")
        .StaticFunction("Raycast",
                        [](const Ray& ray, float maxDistance, int layerMask) {
                            // Serves as the output parameter of the C++ call and holds a
                            // meaningful result only if that call answers true.
                            RaycastHit hit;
                            const bool found = Physics::Raycast(ray, hit, maxDistance, layerMask);
                            // Gives two results: true and the hit, or false and nil. Sending nil
                            // on a miss keeps the unfilled record away from scripts, so a test of
                            // either result is enough.
                            return std::tuple<bool, std::optional<RaycastHit>>(found,
                                                                              found ? std::optional(hit) : std::nullopt);
                        })
        .StaticFunction("InjectContact", &Physics::InjectContact)
        .StaticFunction("RemoveContact", &Physics::RemoveContact)
        .StaticFunction("InjectContact2D", &Physics::InjectContact2D)
        .StaticFunction("RemoveContact2D", &Physics::RemoveContact2D)
        .StaticProperty("ContactCount", &Physics::ContactCount);
}

// Completes Material and Graphic with what changes their look, and registers Shader and the shadow
// effects. It runs after RegisterAssets and RegisterControls, where those two classes are given
// their bases.
void RegisterMaterials(State& state) {
    using namespace engine;
    // Only lookup by name and the name itself are here. The functions for global shader values are
    // listed under the same Lua name in RegisterLighting.
    Class<Shader>(state, "Engine.Shader")
        .StaticFunction("Find", [](const std::string& name) { return Shader::Find(name); })
        .Property("name", [](Shader& shader) { return shader.name(); });
    // Shader values are addressed by property name, with a separate get and set pair for each
    // kind: float, colour, vector, texture and texture offset. The name alone does not tell the
    // kind, so a script has to pick the matching function. The lambdas fix std::string as the name
    // type, which settles the conversion from Lua. Create and Copy are called on the class.
    Class<Material>(state, "Engine.Material")
        .StaticFunction("Create", &Material::Create)
        .StaticFunction("Copy", &Material::Copy)
        .Property("name", [](Material& m) { return m.name(); })
        .Property("shader", &Material::shader, &Material::SetShader)
        .Property("renderQueue", &Material::renderQueue, &Material::SetRenderQueue)
        .Property("shaderKeywords", &Material::shaderKeywords)
        .Function("EnableKeyword", [](Material& m, const std::string& k) { m.EnableKeyword(k); })
        .Function("DisableKeyword", [](Material& m, const std::string& k) { m.DisableKeyword(k); })
        .Function("IsKeywordEnabled", [](Material& m, const std::string& k) { return m.IsKeywordEnabled(k); })
        .Function("HasProperty", [](Material& m, const std::string& p) { return m.HasProperty(p); })
        .Function("SetFloat", [](Material& m, const std::string& p, float v) { m.SetFloat(p, v); })
        .Function("GetFloat", [](Material& m, const std::string& p) { return m.GetFloat(p); })
        .Function("SetColor", [](Material& m, const std::string& p, Color v) { m.SetColor(p, v); })
        .Function("GetColor", [](Material& m, const std::string& p) { return m.GetColor(p); })
        .Function("SetVector", [](Material& m, const std::string& p, Vector4 v) { m.SetVector(p, v); })
        .Function("GetVector", [](Material& m, const std::string& p) { return m.GetVector(p); })
        .Function("SetTexture",
                  [](Material& m, const std::string& p, engine::Ref<Texture2D> texture) { m.SetTexture(p, texture); })
        .Function("GetTexture", [](Material& m, const std::string& p) { return m.GetTexture(p); })
        .Function("SetTextureOffset",
                  [](Material& m, const std::string& p, Vector2 offset) { m.SetTextureOffset(p, offset); })
        .Function("GetTextureOffset", [](Material& m, const std::string& p) { return m.GetTextureOffset(p); })
        .Property("mainTextureOffset", &Material::mainTextureOffset, &Material::SetMainTextureOffset);
    // material and defaultMaterial differ in scope: the first belongs to one graphic and can be
    // assigned, the second is read on the class. The Dirty functions and Rebuild are exposed
    // separately, so a script can ask for a refresh after changing what a graphic draws.
    // vertexBuffer is a getter only.
    Class<Graphic>(state, "Engine.Graphic")
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Property("material", &Graphic::material, &Graphic::SetMaterial)
        .Function("SetMaterialDirty", &Graphic::SetMaterialDirty)
        .StaticProperty("defaultMaterial", &Graphic::defaultMaterial)
        .Property("mainTexture", &Graphic::mainTexture)
        .Function("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Function("SetAllDirty", &Graphic::SetAllDirty)
        .Function("Rebuild", &Graphic::Rebuild)
        .Property("vertexBuffer", &Graphic::vertexBuffer);
    // The look of the effect is held in plain fields, so assigning one stores it without calling a
    // setter, unlike enabled, which runs SetEnabled.
    Class<Shadow>(state, "Engine.Shadow")
        .Field("effectColor", &Shadow::effectColor)
        .Field("effectDistance", &Shadow::effectDistance)
        .Field("useGraphicAlpha", &Shadow::useGraphicAlpha)
        .Property("enabled", &Shadow::enabled, &Shadow::SetEnabled);
    // Has no members of its own and is configured entirely through those of Shadow.
    Class<Outline>(state, "Engine.Outline").Base<Shadow>();
}

// Meshes and what draws them.
void RegisterRenderers(State& state) {
    using namespace engine;
    // Geometry is assigned as whole lists through setters: the script prepares the complete
    // vertices, colours or indices and assigns them in one go. Triangles refer to vertices by
    // index, so keep the lists consistent when replacing one of them. vertexCount can only be
    // read.
    Class<Mesh>(state, "Engine.Mesh")
        .StaticFunction("New", [] { return Mesh::Create(); })
        .Property("name", [](Mesh& m) { return m.name(); })
        .Property("vertices", &Mesh::vertices, &Mesh::SetVertices)
        .Property("colors", &Mesh::colors, &Mesh::SetColors)
        .Property("uv", &Mesh::uv, &Mesh::SetUv)
        .Property("triangles", &Mesh::triangles, &Mesh::SetTriangles)
        .Property("vertexCount", &Mesh::vertexCount)
        .Function("Clear", &Mesh::Clear);
    // Derives from Component rather than Behaviour, so enabled is registered here in its own
    // right. The shared materials can be assigned, while materials and material have getters only;
    // a script therefore replaces a material through the shared properties. A property block is
    // set and fetched by function.
    Class<Renderer>(state, "Engine.Renderer")
        .Base<Component>()
        .Property("enabled", &Renderer::enabled, &Renderer::SetEnabled)
        .Function("SetPropertyBlock", &Renderer::SetPropertyBlock)
        .Function("GetPropertyBlock", &Renderer::GetPropertyBlock)
        .Function("HasPropertyBlock", &Renderer::HasPropertyBlock)
        .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::SetSortingLayerName)
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder)
        .Property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials)
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Property("materials", &Renderer::materials)
        .Property("material", &Renderer::material);
    // Adds nothing to Renderer; it is registered so that scripts can meet the type by name and
    // through its base members.
    Class<MeshRenderer>(state, "Engine.MeshRenderer").Base<Renderer>();
    // As with Renderer's materials, the shared mesh can be assigned and the plain one only read.
    Class<MeshFilter>(state, "Engine.MeshFilter")
        .Property("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh)
        .Property("mesh", &MeshFilter::mesh);
}

// Registers lights, object flags, command buffers and the shader's global values. Some of these
// constants and types are used by classes registered earlier, such as GameObject.hideFlags and the
// camera's command buffer functions.
void RegisterLighting(State& state) {
    using namespace engine;
    // Flags cross as one integer, and Convert does not insist that it equals a listed name, so a
    // script may pass a number it has put together itself.
    Enum<HideFlags>(state, "Engine.HideFlags",
                    {{"None", HideFlags::None},
                     {"HideInHierarchy", HideFlags::HideInHierarchy},
                     {"HideInInspector", HideFlags::HideInInspector},
                     {"DontSaveInEditor", HideFlags::DontSaveInEditor},
                     {"NotEditable", HideFlags::NotEditable},
                     {"DontSaveInBuild", HideFlags::DontSaveInBuild},
                     {"DontUnloadUnusedAsset", HideFlags::DontUnloadUnusedAsset},
                     {"DontSave", HideFlags::DontSave},
                     {"HideAndDontSave", HideFlags::HideAndDontSave}});
    // The type field of Light holds one of these constants.
    Enum<LightType>(state, "Engine.LightType",
                    {{"Spot", LightType::Spot},
                     {"Directional", LightType::Directional},
                     {"Point", LightType::Point},
                     {"Area", LightType::Area}});
    // The settings are data members, so a change is stored directly in the light and is there for
    // whatever reads it next.
    Class<Light>(state, "Engine.Light")
        .Base<Behaviour>()
        .Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range);
    // The ambient colour is global: it is read and assigned on the class, with no instance
    // involved.
    Class<RenderSettings>(state, "Engine.RenderSettings")
        .StaticProperty("ambientLight", &RenderSettings::ambientLight, &RenderSettings::SetAmbientLight);
    // Names the moments in a camera's drawing that a script can refer to. They cross as integers
    // like the other enumerations.
    Enum<CameraEvent>(state, "Engine.CameraEvent",
                      {{"BeforeForwardOpaque", CameraEvent::BeforeForwardOpaque},
                       {"AfterForwardOpaque", CameraEvent::AfterForwardOpaque},
                       {"BeforeSkybox", CameraEvent::BeforeSkybox},
                       {"AfterSkybox", CameraEvent::AfterSkybox},
                       {"BeforeForwardAlpha", CameraEvent::BeforeForwardAlpha},
                       {"AfterForwardAlpha", CameraEvent::AfterForwardAlpha},
                       {"AfterEverything", CameraEvent::AfterEverything}});
    // New makes the buffer with make_shared, so the script holds a shared pointer and the buffer
    // stays alive while any owner has it. The global values have the same four kinds as in Shader
    // below, but here the calls are made on a buffer, which has its own Execute and Clear.
    Class<CommandBuffer>(state, "Engine.CommandBuffer")
        .StaticFunction(
            "New", [] { return std::make_shared<CommandBuffer>(); },
            [](std::string name) { return std::make_shared<CommandBuffer>(std::move(name)); })
        .Field("name", &CommandBuffer::name)
        .Property("commandCount", &CommandBuffer::commandCount)
        .Function("Clear", &CommandBuffer::Clear)
        .Function("SetGlobalFloat", &CommandBuffer::SetGlobalFloat)
        .Function("SetGlobalVector", &CommandBuffer::SetGlobalVector)
        .Function("SetGlobalColor", &CommandBuffer::SetGlobalColor)
        .Function("SetGlobalTexture",
                  [](CommandBuffer& b, std::string property, Texture2D* texture) {
                      // The name was taken by value, so it can be moved on. The texture pointer is
                      // wrapped because the engine function works with a Ref.
                      b.SetGlobalTexture(std::move(property), Ref<Texture2D>(texture));
                  })
        .Function("Execute", &CommandBuffer::Execute);
    Class<Graphics>(state, "Engine.Graphics").StaticFunction("ExecuteCommandBuffer", &Graphics::ExecuteCommandBuffer);
    // Adds the global shader values to the class that RegisterMaterials gave Find and name. They
    // are static because they belong to no single material, and HasGlobal lets a script ask
    // whether a name is present before reading it.
    Class<Shader>(state, "Engine.Shader")
        .StaticFunction("SetGlobalFloat", &Shader::SetGlobalFloat)
        .StaticFunction("GetGlobalFloat", &Shader::GetGlobalFloat)
        .StaticFunction("SetGlobalVector", &Shader::SetGlobalVector)
        .StaticFunction("GetGlobalVector", &Shader::GetGlobalVector)
        .StaticFunction("SetGlobalColor", &Shader::SetGlobalColor)
        .StaticFunction("GetGlobalColor", &Shader::GetGlobalColor)
        .StaticFunction("SetGlobalTexture",
                        [](const std::string& name, Texture2D* texture) {
                            // Only the texture setter needs a wrapper, to turn the pointer from
                            // Lua into a Ref; the float, vector and colour setters are bound
                            // directly.
                            Shader::SetGlobalTexture(name, Ref<Texture2D>(texture));
                        })
        .StaticFunction("GetGlobalTexture", &Shader::GetGlobalTexture)
        .StaticFunction("HasGlobal", &Shader::HasGlobal);
}

// Registers clips, the state-based Animator with its records, and the simpler component that plays
// named states. The records come before the components whose fields and results use them.
void RegisterAnimation(State& state) {
    using namespace engine;
    Enum<WrapMode>(state, "Engine.WrapMode",
                   {{"Default", WrapMode::Default},
                    {"Once", WrapMode::Once},
                    {"Clamp", WrapMode::Clamp},
                    {"Loop", WrapMode::Loop},
                    {"PingPong", WrapMode::PingPong},
                    {"ClampForever", WrapMode::ClampForever}});
    // A clip is created with a name and length, or with the frame rate and wrap mode as well;
    // there is no form with only three values. The length has no setter, so it is settled at
    // creation, while the other two can be changed later.
    Class<AnimationClip>(state, "Engine.AnimationClip")
        .Base<Asset>()
        .StaticFunction(
            "New", [](std::string name, float length) { return AnimationClip::Create(std::move(name), length); },
            [](std::string name, float length, float frameRate, WrapMode wrapMode) {
                return AnimationClip::Create(std::move(name), length, frameRate, wrapMode);
            })
        .Property("length", &AnimationClip::length)
        .Property("frameRate", &AnimationClip::frameRate, &AnimationClip::SetFrameRate)
        .Property("wrapMode", &AnimationClip::wrapMode, &AnimationClip::SetWrapMode);

    using ParameterType = AnimatorControllerParameterType;
    // Tells which kind of value a parameter carries, and so which of the default fields below
    // applies.
    Enum<ParameterType>(state, "Engine.AnimatorControllerParameterType",
                        {{"Float", ParameterType::Float},
                         {"Int", ParameterType::Int},
                         {"Bool", ParameterType::Bool},
                         {"Trigger", ParameterType::Trigger}});
    Class<AnimatorControllerParameter>(state, "Engine.AnimatorControllerParameter")
        .Constructor([](std::string name, ParameterType type) {
            // The defaults start as 0, 0 and false whatever the type is. A script that wants
            // another starting value assigns the matching default field before handing the
            // parameter to an Animator.
            return AnimatorControllerParameter{std::move(name), type, 0, 0, false};
        })
        .Field("name", &AnimatorControllerParameter::name)
        .Field("type", &AnimatorControllerParameter::type)
        .Field("defaultFloat", &AnimatorControllerParameter::defaultFloat)
        .Field("defaultInt", &AnimatorControllerParameter::defaultInt)
        .Field("defaultBool", &AnimatorControllerParameter::defaultBool);
    // Without a speed the state gets 1. The motion is a shared pointer, so a state and the script
    // can own the same clip together.
    Class<AnimatorState>(state, "Engine.AnimatorState")
        .Constructor([](std::string name, AnimationClipPtr motion) { return AnimatorState{std::move(name), std::move(motion), 1}; },
                     [](std::string name, AnimationClipPtr motion, float speed) {
                         // Both strings and clip pointers arrive by value and are moved in, which
                         // avoids an extra copy and an extra reference count change.
                         return AnimatorState{std::move(name), std::move(motion), speed};
                     })
        .Field("name", &AnimatorState::name)
        .Field("motion", &AnimatorState::motion)
        .Field("speed", &AnimatorState::speed);
    // Describes a moment of playback. The members are bound through getters instead of fields, so
    // scripts can read them but not assign them; a new description is fetched from the Animator
    // when needed.
    Class<AnimatorStateInfo>(state, "Engine.AnimatorStateInfo")
        .Function("IsName", &AnimatorStateInfo::IsName)
        .Property("name", [](const AnimatorStateInfo& i) { return i.name; })
        .Property("length", [](const AnimatorStateInfo& i) { return i.length; })
        .Property("normalizedTime", [](const AnimatorStateInfo& i) { return i.normalizedTime; })
        .Property("speed", [](const AnimatorStateInfo& i) { return i.speed; })
        .Property("loop", [](const AnimatorStateInfo& i) { return i.loop; });
    // States and parameters are assigned as lists built from the records above. Values are then
    // driven by parameter name through the typed setters, and HasParameter and HasState let a
    // script check a name first. Play with a name alone leaves the starting time to the engine.
    Class<Animator>(state, "Engine.Animator")
        .Base<Behaviour>()
        .Field("states", &Animator::states)
        .Field("parameters", &Animator::parameters)
        .Field("speed", &Animator::speed)
        .Function("SetFloat", &Animator::SetFloat)
        .Function("GetFloat", &Animator::GetFloat)
        .Function("SetInteger", &Animator::SetInteger)
        .Function("GetInteger", &Animator::GetInteger)
        .Function("SetBool", &Animator::SetBool)
        .Function("GetBool", &Animator::GetBool)
        .Function("SetTrigger", &Animator::SetTrigger)
        .Function("ResetTrigger", &Animator::ResetTrigger)
        .Function("HasParameter", &Animator::HasParameter)
        .Function("HasState", &Animator::HasState)
        .Function(
            "Play", [](Animator& a, const std::string& name) { a.Play(name); },
            [](Animator& a, const std::string& name, float normalizedTime) { a.Play(name, normalizedTime); })
        .Function("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo);
    // A running state of SimpleAnimation. time can be assigned to jump to a position, while
    // normalizedTime is derived and read-only. speed is a plain field.
    Class<SimpleAnimationState>(state, "Engine.SimpleAnimationState")
        .Property("name", &SimpleAnimationState::name)
        .Property("clip", &SimpleAnimationState::clip)
        .Property("length", &SimpleAnimationState::length)
        .Property("wrapMode", &SimpleAnimationState::wrapMode)
        .Property("isPlaying", &SimpleAnimationState::isPlaying)
        .Property("time", &SimpleAnimationState::time, &SimpleAnimationState::SetTime)
        .Property("normalizedTime", &SimpleAnimationState::normalizedTime)
        .Field("speed", &SimpleAnimationState::speed);
    // IsPlaying with a capital takes a state name, while isPlaying is a property about the
    // component as a whole; Lua tells them apart by case alone. Stop likewise works on one named
    // state or, without an argument, on the component.
    Class<SimpleAnimation>(state, "Engine.SimpleAnimation")
        .Base<Behaviour>()
        .Function("Play", [](SimpleAnimation& a, const std::string& name) { return a.Play(name); })
        .Function(
            "Stop", [](SimpleAnimation& a) { a.Stop(); },
            [](SimpleAnimation& a, const std::string& name) { a.Stop(name); })
        .Function("IsPlaying", [](const SimpleAnimation& a, const std::string& name) { return a.IsPlaying(name); })
        .Property("isPlaying", [](const SimpleAnimation& a) { return a.isPlaying(); })
        .Function("GetState", [](const SimpleAnimation& a, const std::string& name) { return a.GetState(name); })
        .Function("GetStateCount", &SimpleAnimation::GetStateCount)
        .Function("AddState", &SimpleAnimation::AddState)
        .Function("RemoveState", [](SimpleAnimation& a, const std::string& name) { return a.RemoveState(name); });
    // Offers Play by name on the proxy, and gives access to the animation behind it for everything
    // else.
    Class<SimpleAnimationProxy>(state, "Engine.SimpleAnimationProxy")
        .Base<Behaviour>()
        .Property("animation", &SimpleAnimationProxy::animation)
        .Function("Play", [](const SimpleAnimationProxy& p, const std::string& name) { return p.Play(name); });
}

// The UI vertex buffer as scripts read and fill it.
void RegisterVertexBuffers(State& state) {
    using namespace engine;
    // Channels are bytes, so the checked conversion accepts whole numbers from 0 to 255, and a
    // value such as 256 or -1 raises an argument error. to_string promotes the byte to int, so the
    // text shows numbers and not characters: "RGBA(255, 128, 0, 255)".
    Class<Color32>(state, "Engine.Color32")
        .Constructor([](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return Color32{r, g, b, a}; },
                     [] { return Color32{}; })
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a)
        .StaticFunction("Lerp", &LerpColor32)
        .ValueOperators()
        .ToString([](const Color32& c) { return "RGBA(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
                                                std::to_string(c.b) + ", " + std::to_string(c.a) + ")"; });
    // Bundles what the buffer stores for one corner. The constructor takes position, colour and
    // texture coordinate in the same order as AddVert below.
    Class<UIVertex>(state, "Engine.UIVertex")
        .Constructor([](Vector3 position, Color32 color, Vector2 uv0) { return UIVertex{position, color, uv0}; },
                     [] { return UIVertex{}; })
        .Field("position", &UIVertex::position)
        .Field("color", &UIVertex::color)
        .Field("uv0", &UIVertex::uv0)
        .ValueOperators();
    // A vertex can be added from its three parts or as one UIVertex. Triangles are added
    // separately and refer to vertices already in the buffer. To change an existing vertex, a
    // script fetches it with GetUIVertex and stores it with SetUIVertex. The counts and the index
    // list are read-only.
    Class<VertexHelper>(state, "Engine.VertexHelper")
        .Constructor([] { return VertexHelper{}; })
        .Property("currentVertCount", &VertexHelper::currentVertCount)
        .Property("currentIndexCount", &VertexHelper::currentIndexCount)
        .Function("Clear", &VertexHelper::Clear)
        .Function(
            "AddVert", [](VertexHelper& vh, Vector3 p, Color32 c, Vector2 uv) { vh.AddVert(p, c, uv); },
            [](VertexHelper& vh, const UIVertex& v) { vh.AddVert(v); })
        .Function("AddTriangle", &VertexHelper::AddTriangle)
        .Function("GetUIVertex", &VertexHelper::GetUIVertex)
        .Function("SetUIVertex", &VertexHelper::SetUIVertex)
        .Property("indices", &VertexHelper::indices);
}

// Views of a particle system's modules: reads and writes go to the system.
struct ParticleMainModule {
    // Holds a handle to the system and not a pointer to its module, so the view is cheap to copy
    // into Lua and finds the module again on each access.
    Ref<engine::ParticleSystem> system;
    // Answers a modifiable reference even on a const view, because the data belongs to the system
    // and not to the view. The getter built by ModuleProperty takes the view as const and depends
    // on this.
    engine::ParticleSystem::MainModule& values() const { return system->main; }
};
struct ParticleEmissionModule {
    // Same arrangement as in ParticleMainModule: only the handle is stored, and copies of the view
    // all lead to the same system.
    Ref<engine::ParticleSystem> system;
    // Has the same name and form as in the main view, which is what lets ModuleProperty work with
    // either type.
    engine::ParticleSystem::EmissionModule& values() const { return system->emission; }
};

// Builds the getter and setter for one module member. The caller names the view type, while M and
// Module are deduced from the member pointer: for &Main::loop, M is the type of loop and the pair
// reads and writes that type.
template <class View, class M, class Module>
auto ModuleProperty(M Module::*member) {
    // The member pointer is captured by value, so the lambdas remain usable after this function
    // has returned. Both go through values(), so a write lands in the particle system itself
    // although the view was copied into Lua.
    return std::make_pair([member](const View& view) { return view.values().*member; },
                          [member](View& view, M value) { view.values().*member = value; });
}

// The two module views are registered before ParticleSystem, which hands them out. Reading
// system.main in Lua makes a small view, and assigning to a member of it then changes the system,
// so system.main.duration = 3 works without writing the view back.
void RegisterParticles(State& state) {
    using engine::ParticleSystem;
    using Main = ParticleSystem::MainModule;
    using Emission = ParticleSystem::EmissionModule;
    // Kept in a variable instead of one long chain, so that the helper below can add properties to
    // it one at a time.
    auto main = Class<ParticleMainModule>(state, "Engine.MainModule");
    // Refers to main by reference and is used only inside this function, so the reference cannot
    // outlive it. The auto parameter lets one helper serve members of different types.
    const auto mainProperty = [&main](const char* name, auto member) {
        auto [get, set] = ModuleProperty<ParticleMainModule>(member);
        main.Property(name, get, set);
    };
    // Each call pairs a Lua name with its member. To expose another setting of the main module,
    // add a line here; the type follows from the member pointer.
    mainProperty("duration", &Main::duration);
    mainProperty("loop", &Main::loop);
    mainProperty("startDelay", &Main::startDelay);
    mainProperty("startLifetime", &Main::startLifetime);
    mainProperty("startSpeed", &Main::startSpeed);
    mainProperty("startSize", &Main::startSize);
    mainProperty("startColor", &Main::startColor);
    mainProperty("simulationSpeed", &Main::simulationSpeed);
    mainProperty("playOnAwake", &Main::playOnAwake);
    mainProperty("maxParticles", &Main::maxParticles);
    // Only two members are exposed, so they are written out instead of getting a helper of their
    // own.
    auto emission = Class<ParticleEmissionModule>(state, "Engine.EmissionModule");
    {
        // The braces give get and set their own scope. Without them the second block would declare
        // the same names again and fail to compile.
        auto [get, set] = ModuleProperty<ParticleEmissionModule>(&Emission::enabled);
        emission.Property("enabled", get, set);
    }
    {
        auto [get, set] = ModuleProperty<ParticleEmissionModule>(&Emission::rateOverTime);
        emission.Property("rateOverTime", get, set);
    }
    // main and emission take the system as a pointer, from which the view's Ref is made. Play,
    // Stop, Clear and Pause come in two forms: with no argument the engine decides about child
    // systems, with a bool the script does. The state queries and counts are read-only, whereas
    // time can be assigned.
    Class<ParticleSystem>(state, "Engine.ParticleSystem")
        .Base<engine::Component>()
        .Property("main", [](ParticleSystem* s) { return ParticleMainModule{Ref<ParticleSystem>(s)}; })
        .Property("emission", [](ParticleSystem* s) { return ParticleEmissionModule{Ref<ParticleSystem>(s)}; })
        .Function(
            "Play", [](ParticleSystem& s) { s.Play(); }, [](ParticleSystem& s, bool children) { s.Play(children); })
        .Function(
            "Stop", [](ParticleSystem& s) { s.Stop(); }, [](ParticleSystem& s, bool children) { s.Stop(children); })
        .Function(
            "Clear", [](ParticleSystem& s) { s.Clear(); }, [](ParticleSystem& s, bool children) { s.Clear(children); })
        .Function(
            "Pause", [](ParticleSystem& s) { s.Pause(); }, [](ParticleSystem& s, bool children) { s.Pause(children); })
        .Function("Emit", &ParticleSystem::Emit)
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("isPaused", &ParticleSystem::isPaused)
        .Property("isStopped", &ParticleSystem::isStopped)
        .Property("isEmitting", &ParticleSystem::isEmitting)
        .Property("time", &ParticleSystem::time, &ParticleSystem::SetTime)
        .Property("particleCount", &ParticleSystem::particleCount)
        .Property("emittedCount", &ParticleSystem::emittedCount);
    // delay can be assigned, while elapsed and activated only report progress; ResetAnimation is
    // the call that acts on them.
    Class<engine::ParticleDelayActivation>(state, "Engine.ParticleDelayActivation")
        .Base<engine::Behaviour>()
        .Field("delay", &engine::ParticleDelayActivation::delay)
        .Property("elapsed", &engine::ParticleDelayActivation::elapsed)
        .Property("activated", &engine::ParticleDelayActivation::activated)
        .Function("ResetAnimation", &engine::ParticleDelayActivation::ResetAnimation);
    // duration and loop are settings stored directly in the component. time and isPlaying are
    // read-only, so playback is influenced through ResetAnimation.
    Class<engine::ParticleEffectAnimation>(state, "Engine.ParticleEffectAnimation")
        .Base<engine::Behaviour>()
        .Field("duration", &engine::ParticleEffectAnimation::duration)
        .Field("loop", &engine::ParticleEffectAnimation::loop)
        .Property("time", &engine::ParticleEffectAnimation::time)
        .Property("isPlaying", &engine::ParticleEffectAnimation::isPlaying)
        .Function("ResetAnimation", &engine::ParticleEffectAnimation::ResetAnimation);
}

// Registers the skeleton shown in the user interface and its track entries. It has to run after
// RegisterControls, which registers the Graphic used as base, and ahead of
// RegisterSkeletonAnimation, which adds more members to both classes.
void RegisterSkeletonGraphic(State& state) {
    using namespace engine;
    // One animation playing on a track. Completion callbacks for the same class are added in
    // RegisterSkeletonAnimation.
    Class<TrackEntry>(state, "Engine.TrackEntry")
        .Field("animation", &TrackEntry::animation)
        .Field("duration", &TrackEntry::duration)
        .Field("loop", &TrackEntry::loop)
        .Field("time", &TrackEntry::time);
    // The track functions are offered on the component itself and forwarded to its
    // animationState(), so simple scripts need not fetch that object first. The starting values,
    // timeScale and freeze are plain fields, so assigning them does not call Initialize.
    Class<SkeletonGraphic>(state, "Engine.SkeletonGraphic")
        .Base<Graphic>()
        .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &SkeletonGraphic::startingLoop)
        .Field("timeScale", &SkeletonGraphic::timeScale)
        .Field("freeze", &SkeletonGraphic::freeze)
        .Property("IsValid", &SkeletonGraphic::IsValid)
        .Function("Initialize", &SkeletonGraphic::Initialize)
        .Function("SetToSetupPose", &SkeletonGraphic::SetToSetupPose)
        .Function("SetAnimation",
                  [](SkeletonGraphic& g, int track, const std::string& name, bool loop) {
                      // Hands the engine's track entry back, so a script can go on to adjust that
                      // entry or attach a completion listener to it.
                      return g.animationState().SetAnimation(track, name, loop);
                  })
        .Function("GetCurrent", [](SkeletonGraphic& g, int track) { return g.animationState().GetCurrent(track); })
        .Function("ClearTrack", [](SkeletonGraphic& g, int track) { g.animationState().ClearTrack(track); })
        .Function("ClearTracks", [](SkeletonGraphic& g) { g.animationState().ClearTracks(); });
}

// The tracks of a skeleton component, reached through the component so that
// a handle kept after the component is gone raises instead of touching freed
// state.
struct SkeletonTracks {
    // Tested before each use of state. It stands for the component that owns the tracks, stored as
    // Behaviour so that both SkeletonAnimation and SkeletonGraphic fit.
    Ref<engine::Behaviour> owner;
    // Borrowed, not owned: the object belongs to the component and the pointer is good only while
    // owner is. Read it through Get and never directly.
    engine::AnimationState* state = nullptr;
    // The single way to the tracks, combining the liveness test with the access. It is const yet
    // answers a modifiable reference, so functions that take the handle as const can still change
    // tracks.
    engine::AnimationState& Get() const {
        // Throws a C++ exception, in keeping with the rule that host functions report errors that
        // way. A default-made handle has an empty owner and ends here as well, before its null
        // state is touched.
        if (!owner) throw std::runtime_error("attempt to use the AnimationState of a destroyed skeleton");
        return *state;
    }
};

// A completion listener calling a Lua function with the entry itself (the
// same userdata GetCurrent answers).
std::function<void(engine::TrackEntry&)> EntryListener(std::function<void(engine::TrackEntryPtr)> listener) {
    // The engine calls back with a plain reference, but scripts need the shared pointer form, so
    // it is recovered from the entry itself. This requires that the entry is owned by a shared
    // pointer when the callback runs. The listener is moved into the closure and lives as long as
    // the closure does.
    return [listener = std::move(listener)](engine::TrackEntry& entry) { listener(entry.shared_from_this()); };
}

// Registers the scene version of the skeleton and extends the user interface version with the same
// features. Listener names the callback type in the form Lua functions are converted to;
// EntryListener turns it into the form the engine expects.
void RegisterSkeletonAnimation(State& state) {
    using namespace engine;
    using Listener = std::function<void(TrackEntryPtr)>;
    // Describes an animation by name and duration. Lists of these are what the animations fields
    // of the two skeleton components are made for.
    Class<SkeletonAnimationInfo>(state, "Engine.SkeletonAnimationInfo")
        .Constructor([](std::string name, float duration) { return SkeletonAnimationInfo{std::move(name), duration}; })
        .Field("name", &SkeletonAnimationInfo::name)
        .Field("duration", &SkeletonAnimationInfo::duration);
    // Adds callbacks to the class registered in RegisterSkeletonGraphic. completedOnce is a data
    // member exposed through a getter, so scripts can read it but not reset it.
    Class<TrackEntry>(state, "Engine.TrackEntry")
        .Function("OnComplete", [](TrackEntry& entry, Listener listener) {
            // Attaches the listener to this entry alone, whereas AddCompleteListener below is
            // called on the tracks as a whole.
            entry.OnComplete(EntryListener(std::move(listener)));
        })
        .Property("completedOnce", [](const TrackEntry& entry) { return entry.completedOnce; });
    // The Lua name Engine.AnimationState stands for the handle, not for the C++ class
    // engine::AnimationState. Every function goes through Get, so a handle a script kept after its
    // component was destroyed produces an error with a clear message. A new function here must do
    // the same.
    Class<SkeletonTracks>(state, "Engine.AnimationState")
        .Function("SetAnimation", [](const SkeletonTracks& t, int track, const std::string& name, bool loop) {
            // The entry that comes back is separate from this handle; the liveness test applies
            // only to calls made on the handle.
            return t.Get().SetAnimation(track, name, loop);
        })
        .Function("GetCurrent", [](const SkeletonTracks& t, int track) { return t.Get().GetCurrent(track); })
        .Function("ClearTrack", [](const SkeletonTracks& t, int track) { t.Get().ClearTrack(track); })
        .Function("ClearTracks", [](const SkeletonTracks& t) { t.Get().ClearTracks(); })
        .Function("HasAnimation", [](const SkeletonTracks& t, const std::string& name) { return t.Get().HasAnimation(name); })
        .Function("AddCompleteListener", [](const SkeletonTracks& t, Listener listener) {
            // Wrapped by the same helper as the entry's own listener, so a script function gets
            // the finished entry as its argument in both cases.
            t.Get().AddCompleteListener(EntryListener(std::move(listener)));
        });
    // Reading AnimationState builds a handle from a Ref to the component and the address of its
    // tracks. Each read makes a new handle, but they all lead to the same tracks. The direct
    // functions below it call the component and do not need the handle.
    Class<SkeletonAnimation>(state, "Engine.SkeletonAnimation")
        .Base<Behaviour>()
        .Field("animations", &SkeletonAnimation::animations)
        .Field("startingAnimation", &SkeletonAnimation::startingAnimation)
        .Field("startingLoop", &SkeletonAnimation::startingLoop)
        .Field("timeScale", &SkeletonAnimation::timeScale)
        .Property("AnimationState",
                  [](SkeletonAnimation& a) { return SkeletonTracks{MakeRef<Behaviour>(&a), &a.animationState()}; })
        .Function("SetAnimation", &SkeletonAnimation::SetAnimation)
        .Function("GetCurrent", &SkeletonAnimation::GetCurrent)
        .Function("ClearTrack", &SkeletonAnimation::ClearTrack)
        .Function("ClearTracks", &SkeletonAnimation::ClearTracks)
        .Function("HasAnimation", &SkeletonAnimation::HasAnimation)
        .Function("Initialize", &SkeletonAnimation::Initialize)
        .Function("AddCompleteListener", [](SkeletonAnimation& a, Listener listener) {
            // The same listener form as on the handle, but registered through the component.
            a.AddCompleteListener(EntryListener(std::move(listener)));
        });
    // Gives the user interface skeleton the same AnimationState handle, so a script can drive
    // either component with the same code. The remaining members are in RegisterSkeletonGraphic.
    Class<SkeletonGraphic>(state, "Engine.SkeletonGraphic")
        .Field("animations", &SkeletonGraphic::animations)
        .Property("AnimationState",
                  [](SkeletonGraphic& g) { return SkeletonTracks{MakeRef<Behaviour>(&g), &g.animationState()}; })
        .Function("IsAtSetupPose", &SkeletonGraphic::IsAtSetupPose);
}

// Value records and small models scripts build themselves: boxes, curves,
// integer lists.
void RegisterModels(State& state) {
    using engine::Bounds;
    // A box is made from centre and size, while extents is what the fields expose and the text
    // prints. Encapsulate and Expand each have two C++ overloads, so the casts pick both by their
    // exact parameter type: a point or another box, a single number or a vector. Changes through
    // min, max and size run the setters.
    Class<Bounds>(state, "Engine.Bounds")
        .Constructor([](Vector3 center, Vector3 size) { return Bounds{center, size}; }, [] { return Bounds{}; })
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Property("size", &Bounds::size, &Bounds::SetSize)
        .Property("min", &Bounds::min, &Bounds::SetMin)
        .Property("max", &Bounds::max, &Bounds::SetMax)
        .Function("SetMinMax", &Bounds::SetMinMax)
        .Function("Contains", &Bounds::Contains)
        .Function("Encapsulate", static_cast<void (Bounds::*)(Vector3)>(&Bounds::Encapsulate),
                  static_cast<void (Bounds::*)(const Bounds&)>(&Bounds::Encapsulate))
        .Function("Intersects", &Bounds::Intersects)
        .Function("Expand", static_cast<void (Bounds::*)(float)>(&Bounds::Expand),
                  static_cast<void (Bounds::*)(Vector3)>(&Bounds::Expand))
        .Function("ClosestPoint", &Bounds::ClosestPoint)
        .ValueOperators()
        .ToString([](const Bounds& b) {
            // Joins two tuples with an empty name, giving for example "Center: (0.00, 1.00, 0.00),
            // Extents: (0.50, 0.50, 0.50)".
            return "Center: " + Tuple("", b.center.x, b.center.y, b.center.z) +
                   ", Extents: " + Tuple("", b.extents.x, b.extents.y, b.extents.z);
        });

    using engine::Keyframe;
    using engine::AnimationCurve;
    // With only time and value both tangents are 0, so the curve is level at that key. The
    // four-value form takes the incoming tangent before the outgoing one.
    Class<Keyframe>(state, "Engine.Keyframe")
        .Constructor([](float time, float value) { return Keyframe{time, value, 0, 0}; },
                     [](float time, float value, float in, float out) { return Keyframe{time, value, in, out}; },
                     [] { return Keyframe{}; })
        .Field("time", &Keyframe::time)
        .Field("value", &Keyframe::value)
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent);
    // Curves are built from a list of keys, or with the helpers Linear and EaseInOut for two
    // points. AddKey takes a finished Keyframe or a time and value, the latter giving a key with
    // level tangents. keys has a getter only, so keys are added through AddKey.
    Class<AnimationCurve>(state, "Engine.AnimationCurve")
        .Constructor([](std::vector<Keyframe> keys) { return AnimationCurve(std::move(keys)); },
                     [] { return AnimationCurve(); })
        .StaticFunction("Linear",
                        [](float t0, float v0, float t1, float v1) {
                            // The slope of the line through both points: from (0, 1) to (2, 5) it
                            // is 4 / 2 = 2. Two points at the same time would divide by zero, so
                            // the slope is taken as 0 there.
                            const float slope = t1 == t0 ? 0 : (v1 - v0) / (t1 - t0);
                            // A key lists time, value, incoming and outgoing tangent. The slope is
                            // set on the two sides that face each other, leaving the first key and
                            // entering the second; the outer sides are 0.
                            return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
                        })
        .StaticFunction("EaseInOut",
                        [](float t0, float v0, float t1, float v1) {
                            // All tangents are 0, so the curve leaves the first value and reaches
                            // the second one level, which gives the slow start and end.
                            return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
                        })
        .Function("Evaluate", &AnimationCurve::Evaluate)
        .Function("AddKey", &AnimationCurve::AddKey,
                  [](AnimationCurve& c, float time, float value) { c.AddKey(Keyframe{time, value, 0, 0}); })
        .Property("keys", &AnimationCurve::keys)
        .Property("length", &AnimationCurve::length);

    using engine::IntList;
    // A list of 32-bit integers kept on the C++ side; ToTable gives its contents to Lua. Lua calls
    // "__len" with a second, dummy operand, which the unused luabind::Ref parameter accepts
    // whatever it is. The name is qualified because plain Ref means engine::Ref in this namespace.
    // get_Item and set_Item are called as ordinary functions, with the index passed to the list
    // unchanged.
    Class<IntList>(state, "Engine.IntList")
        .Constructor([](std::vector<std::int32_t> values) { return IntList(std::move(values)); },
                     [] { return IntList(); })
        .Property("Count", &IntList::Count)
        .Function("Add", &IntList::Add)
        .Function("get_Item", &IntList::Get)
        .Function("set_Item", &IntList::Set)
        .Function("Insert", &IntList::Insert)
        .Function("RemoveAt", &IntList::RemoveAt)
        .Function("Remove", &IntList::Remove)
        .Function("Contains", &IntList::Contains)
        .Function("IndexOf", &IntList::IndexOf)
        .Function("Clear", &IntList::Clear)
        .Function("ToTable", &IntList::values)
        .Metamethod("__len", [](const IntList& list, const luabind::Ref&) { return list.Count(); })
        .ValueOperators();
}

// Sounds: clips and the components that play and hear them.
void RegisterAudio(State& state) {
    using namespace engine;
    using ClipHandle = std::shared_ptr<AudioClip>;
    // No constructor is registered: a script loads a clip by path, or takes one from an
    // AudioSource.
    Class<AudioClip>(state, "Engine.AudioClip")
        .Property("name", &AudioClip::name)
        .Property("length", &AudioClip::length)
        .StaticFunction("LoadResource", [](std::string_view path) {
            // Casts to the non-const type that is registered, keeping the same ownership. A null
            // pointer stays null through the cast.
            return std::const_pointer_cast<AudioClip>(AudioClip::LoadResource(path));
        });
    // clip and playback are separate: Play, Pause and Stop act on the source, while PlayOneShot
    // takes its own clip as argument and, if wanted, a volume scale. The clip getter removes const
    // to give the registered type, and nil assigned to clip reaches SetClip as a null pointer.
    // isPlaying, isPaused and time can only be read.
    Class<AudioSource>(state, "Engine.AudioSource")
        .Base<Behaviour>()
        .Property(
            "clip", [](const AudioSource& s) { return std::const_pointer_cast<AudioClip>(s.clip()); },
            [](AudioSource& s, ClipHandle clip) { s.SetClip(std::move(clip)); })
        .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property("mute", &AudioSource::mute, &AudioSource::SetMute)
        .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
        .Property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::SetPlayOnAwake)
        .Property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::SetSpatialBlend)
        .Property("priority", &AudioSource::priority, &AudioSource::SetPriority)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("isPaused", &AudioSource::isPaused)
        .Property("time", &AudioSource::time)
        .Function("Play", &AudioSource::Play)
        .Function("Stop", &AudioSource::Stop)
        .Function("Pause", &AudioSource::Pause)
        .Function("UnPause", &AudioSource::UnPause)
        .Function(
            "PlayOneShot", [](AudioSource& s, ClipHandle clip) { s.PlayOneShot(clip); },
            [](AudioSource& s, ClipHandle clip, float volumeScale) { s.PlayOneShot(clip, volumeScale); });
    // volume and pause are static, so a script changes them for the whole listener side at once,
    // without having an instance.
    Class<AudioListener>(state, "Engine.AudioListener")
        .Base<Behaviour>()
        .StaticProperty("volume", &AudioListener::volume, &AudioListener::SetVolume)
        .StaticProperty("pause", &AudioListener::pause, &AudioListener::SetPause);
}

// Bodies, lines, property blocks and scroll views.
void RegisterSceneModels(State& state) {
    using namespace engine;
    // The optional second argument of AddForce; without it the engine's default mode applies.
    Enum<ForceMode>(state, "Engine.ForceMode",
                    {{"Force", ForceMode::Force},
                     {"Acceleration", ForceMode::Acceleration},
                     {"Impulse", ForceMode::Impulse},
                     {"VelocityChange", ForceMode::VelocityChange}});
    // Velocities and the two switches are plain fields. position and rotation have getters only,
    // so a body is moved with MovePosition and MoveRotation. gravity is a static field: one value
    // shared by all bodies, which changes for all of them when a script assigns it.
    Class<Rigidbody>(state, "Engine.Rigidbody")
        .Base<Component>()
        .Field("velocity", &Rigidbody::velocity)
        .Field("angularVelocity", &Rigidbody::angularVelocity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
        .Property("position", &Rigidbody::position)
        .Property("rotation", &Rigidbody::rotation)
        .Function(
            "AddForce", [](Rigidbody& body, Vector3 force) { body.AddForce(force); },
            [](Rigidbody& body, Vector3 force, ForceMode mode) { body.AddForce(force, mode); })
        .Function("GetAccumulatedForce", &Rigidbody::GetAccumulatedForce)
        .Function("MovePosition", &Rigidbody::MovePosition)
        .Function("MoveRotation", &Rigidbody::MoveRotation)
        .StaticField("gravity", &Rigidbody::gravity);

    // Holds named values that a script fills in and passes to Renderer.SetPropertyBlock. The
    // functions mirror those of Material, with a get and set pair for each kind of value, and
    // Clear lets one block be used again.
    Class<MaterialPropertyBlock>(state, "Engine.MaterialPropertyBlock")
        .Constructor([] { return MaterialPropertyBlock(); })
        .Function("SetFloat", &MaterialPropertyBlock::SetFloat)
        .Function("GetFloat", &MaterialPropertyBlock::GetFloat)
        .Function("SetColor", &MaterialPropertyBlock::SetColor)
        .Function("GetColor", &MaterialPropertyBlock::GetColor)
        .Function("SetVector", &MaterialPropertyBlock::SetVector)
        .Function("GetVector", &MaterialPropertyBlock::GetVector)
        .Function("SetTexture", &MaterialPropertyBlock::SetTexture)
        .Function("GetTexture", &MaterialPropertyBlock::GetTexture)
        .Function("HasProperty", &MaterialPropertyBlock::HasProperty)
        .Property("isEmpty", &MaterialPropertyBlock::isEmpty)
        .Function("Clear", &MaterialPropertyBlock::Clear);

    // Builds on Renderer, so materials and sorting come from there. Points are set one by one or
    // as a list, and positionCount can be assigned separately. WorldPosition is offered besides
    // GetPosition because useWorldSpace decides how stored points are to be understood.
    Class<LineRenderer>(state, "Engine.LineRenderer")
        .Base<Renderer>()
        .Property("positionCount", &LineRenderer::positionCount, &LineRenderer::SetPositionCount)
        .Function("GetPosition", &LineRenderer::GetPosition)
        .Function("SetPosition", &LineRenderer::SetPosition)
        .Function("GetPositions", &LineRenderer::GetPositions)
        .Function("SetPositions", &LineRenderer::SetPositions)
        .Function("WorldPosition", &LineRenderer::WorldPosition)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("widthMultiplier", &LineRenderer::widthMultiplier)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("loop", &LineRenderer::loop)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace);

    // SetNormalizedPosition is overloaded, so the cast selects the version that takes both axes in
    // one Vector2; the two single-axis properties have setters of their own. dragging only
    // reports, while velocity can be assigned and StopMovement is there to end the motion.
    // onValueChanged is bound as an Event.
    Class<ScrollRect>(state, "Engine.ScrollRect")
        .Base<Behaviour>()
        .Property("content", &ScrollRect::content, &ScrollRect::SetContent)
        .Property("viewport", &ScrollRect::viewport, &ScrollRect::SetViewport)
        .Property("horizontal", &ScrollRect::horizontal, &ScrollRect::SetHorizontal)
        .Property("vertical", &ScrollRect::vertical, &ScrollRect::SetVertical)
        .Property("inertia", &ScrollRect::inertia, &ScrollRect::SetInertia)
        .Property("decelerationRate", &ScrollRect::decelerationRate, &ScrollRect::SetDecelerationRate)
        .Property("velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity)
        .Property("dragging", &ScrollRect::dragging)
        .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition)
        .Property("normalizedPosition", &ScrollRect::normalizedPosition,
                  static_cast<void (ScrollRect::*)(Vector2)>(&ScrollRect::SetNormalizedPosition))
        .Function("StopMovement", &ScrollRect::StopMovement)
        .Event("onValueChanged", &ScrollRect::onValueChanged);
    // Adds a cell count to the ordinary scroll view. totalCount is assigned through its setter and
    // RefillCells is a call of its own; refills is read-only.
    Class<LoopScrollRect>(state, "Engine.LoopScrollRect")
        .Base<ScrollRect>()
        .Property("totalCount", &LoopScrollRect::totalCount, &LoopScrollRect::SetTotalCount)
        .Function("RefillCells", &LoopScrollRect::RefillCells)
        .Property("refills", &LoopScrollRect::refills);

    // Treats sprites as Image does: const is cast away on reading, and nil becomes a null pointer
    // on writing.
    Class<SpriteRenderer>(state, "Engine.SpriteRenderer")
        .Base<Behaviour>()
        .Property(
            "sprite", [](const SpriteRenderer& r) { return std::const_pointer_cast<Sprite>(r.sprite()); },
            [](SpriteRenderer& r, std::shared_ptr<Sprite> sprite) { r.SetSprite(std::move(sprite)); })
        .Property("color", &SpriteRenderer::color, &SpriteRenderer::SetColor)
        .Property("sortingOrder", &SpriteRenderer::sortingOrder, &SpriteRenderer::SetSortingOrder);
}

}  // namespace

// Fills a State with the whole engine interface. Keep the order when adding calls: a class has to
// come after the one it names as its base, and functions that extend a class come after the one
// that introduces it with that base.
void RegisterEngineExports(State& state) {
    RegisterValues(state);
    RegisterServices(state);
    // Supplies Object, Component and Behaviour, which nearly all later groups build on.
    RegisterObjects(state);
    RegisterEvents(state);
    // Registers Asset, the base that AnimationClip names in RegisterAnimation.
    RegisterAssets(state);
    // Registers Graphic, which RegisterMaterials extends and SkeletonGraphic derives from.
    RegisterControls(state);
    RegisterTweens(state);
    Class<engine::AsyncOperation>(state, "Engine.AsyncOperation")
        .Property("isDone", &engine::AsyncOperation::isDone)
        .Property("progress", &engine::AsyncOperation::progress);
    // Loading is asynchronous: a script starts it by scene name and follows the operation it gets
    // back through isDone and progress. GetActiveSceneName is a shortcut for reading the name of
    // the active scene.
    Class<engine::SceneManager>(state, "Engine.SceneManager")
        .StaticFunction("LoadSceneAsync", [](const std::string& name) { return engine::SceneManager::LoadSceneAsync(name); })
        .StaticFunction("GetActiveSceneName", [] { return engine::SceneManager::GetActiveScene().name(); })
        .StaticFunction("GetActiveScene", &engine::SceneManager::GetActiveScene);
    RegisterProjection(state);
    RegisterPhysics(state);
    // Comes after the assets and controls, whose Material and Graphic it adds to.
    RegisterMaterials(state);
    // Registers Renderer, which LineRenderer names as its base in RegisterSceneModels.
    RegisterRenderers(state);
    // Comes before RegisterSkeletonAnimation, which extends the TrackEntry and SkeletonGraphic
    // registered here.
    RegisterSkeletonGraphic(state);
    RegisterAnimation(state);
    RegisterSkeletonAnimation(state);
    RegisterModels(state);
    RegisterSceneModels(state);
    RegisterAudio(state);
    RegisterVertexBuffers(state);
    RegisterParticles(state);
    // Adds the global values to Shader, so it follows RegisterMaterials.
    RegisterLighting(state);
}

}  // namespace luabind
