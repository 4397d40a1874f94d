/*
 * Publishes the basic library to Lua: variables, variable stores, the FPS counter, and the engine,
 * time, maths, allocation and byte helpers. The Convert specialisations decide how values cross
 * the border, and the Register functions bind names to C++ members, using small lambdas where an
 * argument or result needs reshaping. A script value stored in a variable is first tried as a
 * scalar, then as an engine object, and otherwise kept anchored so that the same Lua value comes
 * back. RegisterBasicExports runs the groups one after another on a single script state.
 */
#include "basic/BasicExports.h"

#include <algorithm>
#include <memory>
#include <string>

#include "basic/EngineHelper.h"
#include "basic/FpsUtils.h"
#include "basic/MathTools.h"
#include "basic/TimeHelper.h"
#include "basic/AllocHelper.h"
#include "basic/BitUtils.h"
#include "basic/Var.h"
#include "basic/VarStore.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"

namespace tideshell::BasicLib {
namespace {

// A script value the object variable keeps: anchored while the variable
// holds it.
struct ScriptValue {
    // The struct also serves as a tag: ScriptValueOf and the push of a VarObject ask for this
    // exact type to tell a kept Lua value from other stored objects.
    luabind::Ref value;
};

// The engine object a host object at index is, or empty for any other value.
EngineObject EngineObjectAt(lua_State* L, int index) {
    // A value that is not a boxed host object gives no box here, so tables, numbers and nil all
    // end as the empty EngineObject.
    luabind::detail::Box* box = luabind::detail::ToBox(L, index);
    if (!box) return {};
    void* object = box->Get();
    // A box can exist with no object behind it; that counts as empty too.
    if (!object) return {};
    using luabind::detail::CastTo;
    using luabind::detail::InfoOf;
    // The box holds an untyped pointer plus its class, so the pointer may be cast to a type only
    // after CastTo has answered for that same type. The three bases are tried in turn, and a host
    // object of some other class, such as a VarStore, falls through to the empty result.
    if (void* p = CastTo(box->cls, &InfoOf<engine::Object>(), object)) return EngineObject(static_cast<engine::Object*>(p));
    if (void* p = CastTo(box->cls, &InfoOf<engine::GameObject>(), object)) {
        return EngineObject(static_cast<engine::GameObject*>(p));
    }
    if (void* p = CastTo(box->cls, &InfoOf<engine::Component>(), object)) {
        return EngineObject(static_cast<engine::Component*>(p));
    }
    return {};
}

// Takes the value by reference instead of by stack index: it is pushed, examined by EngineObjectAt
// and popped, leaving the stack as it was. A reference without a state gives the empty object.
EngineObject ToEngineObject(const luabind::Ref& value) {
    lua_State* L = value.MainState();
    if (!L) return {};
    value.Push(L);
    EngineObject object = EngineObjectAt(L, -1);
    lua_pop(L, 1);
    return object;
}

// Keeps nil and the empty string apart: nil becomes a null array, while an empty string becomes a
// real array of length 0. The bytes are copied, so the array does not depend on the argument's
// lifetime.
ByteArray ToByteArray(const std::optional<luabind::Bytes>& bytes) {
    if (!bytes) return nullptr;
    return std::make_shared<std::vector<std::uint8_t>>(*bytes);
}

// The reverse of ToByteArray: a null array becomes nullopt, which scripts see as nil, and an
// existing array is copied even when its length is 0.
std::optional<luabind::Bytes> FromByteArray(const ByteArray& bytes) {
    if (!bytes) return std::nullopt;
    return *bytes;
}

// Chained store operations answer the store itself.
template <class... A>
auto Chain(VarStore& (VarStore::*operation)(A...)) {
    // The operation's own reference result is dropped and a shared pointer is returned, so a
    // script can write store:AddInt(1):AddBool(true) and hold shared ownership throughout. The
    // argument types are deduced from the member's signature, and this is what selects the Lua
    // conversions.
    return [operation](VarStore& store, A... args) {
        (store.*operation)(args...);
        // Requires a store already owned by a shared_ptr; shared_from_this throws
        // std::bad_weak_ptr otherwise.
        return store.shared_from_this();
    };
}

}  // namespace

// Lets C++ code get back the Lua value that a script put into an object variable. The result is
// nullopt when the object holds anything other than a ScriptValue.
std::optional<luabind::Ref> ScriptValueOf(const OtherObject& object) {
    if (auto script = object.As<ScriptValue>()) return script->value;
    return std::nullopt;
}

}  // namespace tideshell::BasicLib

namespace luabind {

using tideshell::BasicLib::VarObject;

// nil, booleans, integers (32-bit when they fit, else 64-bit), numbers and
// texts as the variant's own kinds; nothing for any other value.
template <class Variant>
std::optional<Variant> ScalarAt(lua_State* L, int index) {
    // Switches on the actual Lua type, since Lua's own number tests also accept numeric strings.
    // The text "12" therefore stays a text and is not turned into the number 12.
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        // A missing argument and nil both give the variant's first kind. This is a filled result,
        // unlike the nullopt at the end, so callers can tell nil from a value they must handle
        // themselves.
        case LUA_TNIL: return Variant{};
        case LUA_TBOOLEAN: return Variant{lua_toboolean(L, index) != 0};
        case LUA_TNUMBER:
            // Tests how Lua stores the number, not whether it is whole: 3 is an integer, but 3.0
            // is a float and goes on as a double.
            if (lua_isinteger(L, index)) {
                const lua_Integer value = lua_tointeger(L, index);
                // 2147483647 still fits and becomes a 32-bit value; 2147483648 is one too large
                // and becomes a 64-bit one.
                if (value >= INT32_MIN && value <= INT32_MAX) return Variant{static_cast<std::int32_t>(value)};
                return Variant{static_cast<std::int64_t>(value)};
            }
            return Variant{lua_tonumber(L, index)};
        // Copies the text, because Lua guarantees its string memory only while the value is still
        // reachable.
        case LUA_TSTRING: return Variant{std::string(detail::ToStringView(L, index))};
        default: return std::nullopt;
    }
}

// Scripts see an object variable's box as the nearest Lua value: numbers,
// booleans, texts, byte arrays as strings, engine objects as their handles;
// any other script value is kept as it is.
template <>
struct Convert<VarObject> {
    static void Push(lua_State* L, const VarObject& object) {
        using namespace tideshell::BasicLib;
        // The branches are chosen at compile time for the kind held by the variant. The four
        // special kinds come first, and the remaining ones, the plain scalars and texts, use the
        // converter of their own type.
        std::visit(
            [L](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
                else if constexpr (std::is_same_v<V, ByteArray>) Convert<std::optional<Bytes>>::Push(L, FromByteArray(value));
                else if constexpr (std::is_same_v<V, EngineObject>) PushObjectPointer<engine::Object>(L, value.Get());
                else if constexpr (std::is_same_v<V, OtherObject>) {
                    // A kept script value is pushed as the very same Lua value, so tables keep
                    // their identity across a store and a read. An object of another C++ type has
                    // no Lua form here and appears as a new empty table.
                    if (auto script = value.template As<ScriptValue>()) script->value.Push(L);
                    else lua_newtable(L);
                } else Convert<V>::Push(L, value);
            },
            object);
    }
    // Accepts whatever the script passes, because Get ends in a fallback that can hold any Lua
    // value.
    static bool Check(lua_State*, int) { return true; }
    static VarObject Get(lua_State* L, int index) {
        using namespace tideshell::BasicLib;
        // The order matters: the last step would accept scalars and engine objects as well, and
        // would then keep them as opaque script values that C++ readers could not use as numbers,
        // texts or objects.
        if (auto scalar = ScalarAt<VarObject>(L, index)) return *scalar;
        // A box with no object behind it tests false here and continues to the fallback.
        if (EngineObject object = EngineObjectAt(L, index)) return object;
        // Making the Ref anchors the value, so the Lua collector cannot free it while a variable
        // still holds the object. The Lua type name, for example "table" or "function", goes along
        // as the label.
        auto script = std::make_shared<const ScriptValue>(ScriptValue{Ref(L, index)});
        return OtherObject::Of<ScriptValue>(std::move(script), luaL_typename(L, index));
    }
};

// A delegate reaches scripts as a function taking the store.
template <>
struct Convert<tideshell::BasicLib::VarDelegate> {
    using Delegate = tideshell::BasicLib::VarDelegate;
    using StorePointer = std::shared_ptr<tideshell::BasicLib::VarStore>;
    // Wraps the delegate in a Lua function that carries its own copy of the callback, so the
    // function stays usable after the variable is cleared. A script function that was stored as a
    // delegate therefore comes back inside a wrapper, not as the same Lua function.
    static void Push(lua_State* L, const Delegate& callback) {
        if (!callback) {
            lua_pushnil(L);
            return;
        }
        // Two forms are offered, so scripts may call the function with a store or with no
        // argument; the second form hands the callback a null store.
        detail::PushFunction(L, "BasicLib.DelegateVar.callback",
                             detail::MakeOverloads([callback](StorePointer store) { callback(store); },
                                                   [callback]() { callback(nullptr); }));
    }
    // Nil is allowed and means no delegate, which lets a script clear one by setting nil.
    static bool Check(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_isfunction(L, index); }
    static Delegate Get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return {};
        Function function = Convert<Function>::Get(L, index);
        // The closure owns the Function, so the Lua function lives as long as any copy of the
        // delegate does. Results of the Lua function are not passed on.
        return [function = std::move(function)](const StorePointer& store) { function.Call(store); };
    }
};

// Arguments and answers of the device's native side: nil, booleans,
// integers (32-bit when they fit), numbers and texts.
template <>
struct Convert<engine::DeviceValue> {
    // A device object crosses as its class name alone. Handing that result back as an argument
    // therefore sends a string, not the object.
    static void Push(lua_State* L, const engine::DeviceValue& value) {
        std::visit(
            [L](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
                else if constexpr (std::is_same_v<V, engine::DeviceObject>) Convert<std::string>::Push(L, v.className);
                else Convert<V>::Push(L, v);
            },
            value);
    }
    // Must accept the same Lua types that ScalarAt turns into a value. If the two lists drift
    // apart, either valid arguments are refused or Get ends in its error.
    static bool Check(lua_State* L, int index) {
        const int type = lua_type(L, index);
        return type == LUA_TNIL || type == LUA_TNONE || type == LUA_TBOOLEAN || type == LUA_TNUMBER ||
               type == LUA_TSTRING;
    }
    static engine::DeviceValue Get(lua_State* L, int index) {
        if (auto scalar = ScalarAt<engine::DeviceValue>(L, index)) return *scalar;
        // Reached when the value is a table, function, userdata or thread. There is no return
        // after this call, so it has to leave by throwing.
        detail::ThrowBadArgument(L, index, "nil, a boolean, a number or a string");
    }
};

}  // namespace luabind

namespace tideshell::BasicLib {
namespace {

using luabind::Bytes;
using luabind::Class;

// The interface every kind answers.
void RegisterIVar(luabind::State& state) {
    using OptBytes = std::optional<Bytes>;
    // Text setters take an optional text, so nil is stored as an empty text. The short SetBytes
    // form passes true, 0 and 0 for dump, start and count. Members whose C++ types already have a
    // converter are bound directly; lambdas stand where bytes or engine objects must be translated
    // first.
    Class<IVar>(state, "BasicLib.IVar")
        .Function("GetVarType", &IVar::GetVarType)
        .Function("Clear", &IVar::Clear)
        .Function("Destroy", &IVar::Destroy)
        .Function("SetBool", &IVar::SetBool)
        .Function("SetByte", &IVar::SetByte)
        .Function("SetShort", &IVar::SetShort)
        .Function("SetInt", &IVar::SetInt)
        .Function("SetInt64", &IVar::SetInt64)
        .Function("SetFloat", &IVar::SetFloat)
        .Function("SetDouble", &IVar::SetDouble)
        .Function("SetString", [](IVar& v, const std::optional<std::string>& s) { v.SetString(s.value_or("")); })
        .Function("SetWideStr", [](IVar& v, const std::optional<std::string>& s) { v.SetWideStr(s.value_or("")); })
        .Function("SetUtf8String",
                  [](IVar& v, const std::optional<std::string>& s) { v.SetUtf8String(s.value_or("")); })
        .Function(
            "SetBytes", [](IVar& v, const OptBytes& b) { v.SetBytes(ToByteArray(b), true, 0, 0); },
            [](IVar& v, const OptBytes& b, bool dump, int start, int count) {
                v.SetBytes(ToByteArray(b), dump, start, count);
            })
        .Function("SetObject", &IVar::SetObject)
        .Function("SetUObject", [](IVar& v, const luabind::Ref& o) { v.SetUObject(ToEngineObject(o)); })
        .Function("SetVector3", &IVar::SetVector3)
        .Function("SetDelegate", &IVar::SetDelegate)
        .Function("GetBool", &IVar::GetBool)
        .Function("GetByte", &IVar::GetByte)
        .Function("GetShort", &IVar::GetShort)
        .Function("GetInt", &IVar::GetInt)
        .Function("GetInt64", &IVar::GetInt64)
        .Function("GetFloat", &IVar::GetFloat)
        .Function("GetDouble", &IVar::GetDouble)
        .Function("GetString", &IVar::GetString)
        .Function("GetWideStr", &IVar::GetWideStr)
        .Function("GetUtf8String", &IVar::GetUtf8String)
        .Function("GetBytes", [](IVar& v) { return FromByteArray(v.GetBytes()); })
        .Function("GetObject", &IVar::GetObject)
        .Function("GetUObject", [](IVar& v) { return engine::Ref<engine::Object>(v.GetUObject()); })
        .Function("GetVector3", &IVar::GetVector3)
        .Function("GetDelegate", &IVar::GetDelegate);
}

// A kind's class: its pool operations beside the inherited interface.
// Lua values for the typed constructor arrive as the setter's parameter.
template <class Kind, class Value>
void RegisterKind(luabind::State& state, const char* fullName) {
    // Value is named by the caller and not deduced, because it selects the Lua conversion for the
    // one-argument CreateVar. CollectVar takes its own shared reference and moves it into the pool
    // call, while the script's handle remains a separate reference.
    Class<Kind>(state, fullName)
        .template Base<IVar>()
        .StaticFunction(
            "CreateVar", [] { return Kind::CreateVar(); }, [](Value value) { return Kind::CreateVar(value); })
        .StaticFunction("CollectVar", [](std::shared_ptr<Kind> var) { Kind::CollectVar(std::move(var)); });
}

// For kinds whose content needs translating from Lua first. Scripts create the variable empty and
// then fill it through the inherited SetBytes or SetUObject, where that translation is done.
template <class Kind>
void RegisterKindWithoutValue(luabind::State& state, const char* fullName) {
    Class<Kind>(state, fullName)
        .template Base<IVar>()
        .StaticFunction("CreateVar", [] { return Kind::CreateVar(); })
        .StaticFunction("CollectVar", [](std::shared_ptr<Kind> var) { Kind::CollectVar(std::move(var)); });
}

// Publishes the type numbers and then the classes. VT_NONE, VT_UNIQUEID and VT_EVENT are published
// as constants without a variable class beside them, so a script can compare against them but
// cannot create such a variable here.
void RegisterKinds(luabind::State& state) {
    Class<VarType>(state, "BasicLib.VarType")
        .Constant("VT_NONE", VarType::VT_NONE)
        .Constant("VT_BOOL", VarType::VT_BOOL)
        .Constant("VT_INT", VarType::VT_INT)
        .Constant("VT_INT64", VarType::VT_INT64)
        .Constant("VT_FLOAT", VarType::VT_FLOAT)
        .Constant("VT_DOUBLE", VarType::VT_DOUBLE)
        .Constant("VT_STRING", VarType::VT_STRING)
        .Constant("VT_WIDESTR", VarType::VT_WIDESTR)
        .Constant("VT_UNIQUEID", VarType::VT_UNIQUEID)
        .Constant("VT_OBJECT", VarType::VT_OBJECT)
        .Constant("VT_BYTES", VarType::VT_BYTES)
        .Constant("VT_BYTE", VarType::VT_BYTE)
        .Constant("VT_SHORT", VarType::VT_SHORT)
        .Constant("VT_UOBJECT", VarType::VT_UOBJECT)
        .Constant("VT_EVENT", VarType::VT_EVENT)
        .Constant("VT_VECTOR3", VarType::VT_VECTOR3)
        .Constant("VT_DELEGATE", VarType::VT_DELEGATE)
        .Constant("VT_UTF8STRING", VarType::VT_UTF8STRING);
    // Must come before the kinds, since each of them names IVar as its base class.
    RegisterIVar(state);
    RegisterKind<BoolVar, bool>(state, "BasicLib.BoolVar");
    RegisterKind<ByteVar, std::uint8_t>(state, "BasicLib.ByteVar");
    RegisterKind<ShortVar, std::int16_t>(state, "BasicLib.ShortVar");
    RegisterKind<IntVar, std::int32_t>(state, "BasicLib.IntVar");
    RegisterKind<Int64Var, std::int64_t>(state, "BasicLib.Int64Var");
    RegisterKind<FloatVar, float>(state, "BasicLib.FloatVar");
    RegisterKind<DoubleVar, double>(state, "BasicLib.DoubleVar");
    // The three text kinds differ on the C++ side only; Lua passes the same byte string to each.
    // Their CreateVar takes a plain text, whereas the text setters of the interface take an
    // optional one.
    RegisterKind<StringVar, std::string>(state, "BasicLib.StringVar");
    RegisterKind<WideStrVar, std::string>(state, "BasicLib.WideStrVar");
    RegisterKind<Utf8StringVar, std::string>(state, "BasicLib.Utf8StringVar");
    // VarObject goes through the converter above, so CreateVar accepts any Lua value here,
    // including tables and functions.
    RegisterKind<ObjectVar, VarObject>(state, "BasicLib.ObjectVar");
    RegisterKind<Vector3Var, engine::Vector3>(state, "BasicLib.Vector3Var");
    // Takes a Lua function or nil; the delegate that results keeps the function alive for as long
    // as the variable holds it.
    RegisterKind<DelegateVar, VarDelegate>(state, "BasicLib.DelegateVar");
    RegisterKindWithoutValue<BytesVar>(state, "BasicLib.BytesVar");
    RegisterKindWithoutValue<UObjectVar>(state, "BasicLib.UObjectVar");
}

// Binds the store in three shapes. Adders and setters return the store for chaining, either
// through Chain or, where an argument needs translating, through a lambda ending in
// shared_from_this. Getters come with and without an index, spelled out as two lambdas because a
// member pointer does not carry default arguments. The remaining members are bound as they are.
void RegisterVarStore(luabind::State& state) {
    using Store = std::shared_ptr<VarStore>;
    using OptBytes = std::optional<Bytes>;
    using OptText = std::optional<std::string>;
    using I = std::int32_t;
    // Nil texts are stored as empty texts, as in IVar. Enums have no kind of their own: AddEnum
    // stores an int and GetEnum reads one back, so a script can equally read an enum with GetInt.
    Class<VarStore>(state, "BasicLib.VarStore")
        .StaticFunction("CreateVarStore", &VarStore::CreateVarStore)
        .StaticFunction("CollectVarStore", [](Store store) { VarStore::CollectVarStore(std::move(store)); })
        .StaticFunction("Clone", [](Store store) { return VarStore::Clone(store); })
        .StaticFunction("GetVarList", [](VarStore& args, I index) { return VarStore::GetVarList(args, index); })
        .Function("Destroy", &VarStore::Destroy)
        .Function("Clear", &VarStore::Clear)
        .Function("GetCount", &VarStore::GetCount)
        .Field("Position", &VarStore::Position)
        .Function("GetVar", &VarStore::GetVar)
        .Function("SetVar", Chain(&VarStore::SetVar))
        .Function("AddVar", Chain(&VarStore::AddVar))
        .Function("PopVar", &VarStore::PopVar)
        .Function("Remove", &VarStore::Remove)
        .Function("Insert", &VarStore::Insert)
        .Function("AddBool", Chain(&VarStore::AddBool))
        .Function("AddByte", Chain(&VarStore::AddByte))
        .Function("AddShort", Chain(&VarStore::AddShort))
        .Function("AddInt", Chain(&VarStore::AddInt))
        .Function("AddInt64", Chain(&VarStore::AddInt64))
        .Function("AddFloat", Chain(&VarStore::AddFloat))
        .Function("AddDouble", Chain(&VarStore::AddDouble))
        .Function("AddString", [](VarStore& s, const OptText& v) { return s.AddString(v.value_or("")).shared_from_this(); })
        .Function("AddWideStr",
                  [](VarStore& s, const OptText& v) { return s.AddWideStr(v.value_or("")).shared_from_this(); })
        .Function("AddUTF8Str",
                  [](VarStore& s, const OptText& v) { return s.AddUTF8Str(v.value_or("")).shared_from_this(); })
        .Function("AddObject", Chain(&VarStore::AddObject))
        .Function("AddUObject",
                  [](VarStore& s, const luabind::Ref& o) { return s.AddUObject(ToEngineObject(o)).shared_from_this(); })
        .Function("AddVector3", Chain(&VarStore::AddVector3))
        .Function(
            "AddBytes",
            [](VarStore& s, const OptBytes& b) { return s.AddBytes(ToByteArray(b), true, 0, 0).shared_from_this(); },
            [](VarStore& s, const OptBytes& b, bool dump, I start, I count) {
                // Written out by hand because Chain would expose ByteArray itself as the
                // parameter, while scripts pass a string or nil.
                return s.AddBytes(ToByteArray(b), dump, start, count).shared_from_this();
            })
        .Function("AddDelegate", Chain(&VarStore::AddDelegate))
        .Function("AddEnum", [](VarStore& s, I value) { return s.AddInt(value).shared_from_this(); })
        .Function("SetBool", Chain(&VarStore::SetBool))
        .Function("SetByte", Chain(&VarStore::SetByte))
        .Function("SetShort", Chain(&VarStore::SetShort))
        .Function("SetInt", Chain(&VarStore::SetInt))
        .Function("SetInt64", Chain(&VarStore::SetInt64))
        .Function("SetFloat", Chain(&VarStore::SetFloat))
        .Function("SetDouble", Chain(&VarStore::SetDouble))
        .Function("SetString",
                  [](VarStore& s, I i, const OptText& v) { return s.SetString(i, v.value_or("")).shared_from_this(); })
        .Function("SetWideStr",
                  [](VarStore& s, I i, const OptText& v) { return s.SetWideStr(i, v.value_or("")).shared_from_this(); })
        .Function("SetUTF8Str",
                  [](VarStore& s, I i, const OptText& v) { return s.SetUTF8Str(i, v.value_or("")).shared_from_this(); })
        .Function("SetObject", Chain(&VarStore::SetObject))
        .Function("SetUObject",
                  [](VarStore& s, I i, const luabind::Ref& o) {
                      // A value that is not an engine object does not raise an error here; it is
                      // stored as an empty object reference.
                      return s.SetUObject(i, ToEngineObject(o)).shared_from_this();
                  })
        .Function("SetVector3", Chain(&VarStore::SetVector3))
        .Function(
            "SetBytes",
            [](VarStore& s, I i, const OptBytes& b) {
                // Uses the same fixed values as the short AddBytes, so a script replacing an entry
                // gets the same treatment as one adding it.
                return s.SetBytes(i, ToByteArray(b), true, 0, 0).shared_from_this();
            },
            [](VarStore& s, I i, const OptBytes& b, bool dump, I start, I count) {
                // The index comes first, then the bytes, then the three options. The start and
                // count refer to the byte array and not to positions in the store.
                return s.SetBytes(i, ToByteArray(b), dump, start, count).shared_from_this();
            })
        .Function("SetDelegate", Chain(&VarStore::SetDelegate))
        .Function("GetVarType", &VarStore::GetVarType)
        .Function("GetBool", [](VarStore& s) { return s.GetBool(); }, [](VarStore& s, I i) { return s.GetBool(i); })
        .Function("GetByte", [](VarStore& s) { return s.GetByte(); }, [](VarStore& s, I i) { return s.GetByte(i); })
        .Function("GetShort", [](VarStore& s) { return s.GetShort(); }, [](VarStore& s, I i) { return s.GetShort(i); })
        .Function("GetInt", [](VarStore& s) { return s.GetInt(); }, [](VarStore& s, I i) { return s.GetInt(i); })
        .Function("GetInt64", [](VarStore& s) { return s.GetInt64(); }, [](VarStore& s, I i) { return s.GetInt64(i); })
        .Function("GetFloat", [](VarStore& s) { return s.GetFloat(); }, [](VarStore& s, I i) { return s.GetFloat(i); })
        .Function("GetDouble", [](VarStore& s) { return s.GetDouble(); }, [](VarStore& s, I i) { return s.GetDouble(i); })
        .Function("GetString", [](VarStore& s) { return s.GetString(); }, [](VarStore& s, I i) { return s.GetString(i); })
        .Function(
            "GetWideStr", [](VarStore& s) { return s.GetWideStr(); }, [](VarStore& s, I i) { return s.GetWideStr(i); })
        .Function(
            "GetUTF8Str", [](VarStore& s) { return s.GetUTF8Str(); }, [](VarStore& s, I i) { return s.GetUTF8Str(i); })
        .Function(
            "GetBytes", [](VarStore& s) { return FromByteArray(s.GetBytes()); },
            [](VarStore& s, I i) { return FromByteArray(s.GetBytes(i)); })
        .Function("GetObject", [](VarStore& s) { return s.GetObject(); }, [](VarStore& s, I i) { return s.GetObject(i); })
        .Function(
            "GetUObject", [](VarStore& s) { return s.GetUObject(); }, [](VarStore& s, I i) { return s.GetUObject(i); })
        .Function(
            "GetVector3", [](VarStore& s) { return s.GetVector3(); }, [](VarStore& s, I i) { return s.GetVector3(i); })
        .Function(
            "GetDelegate", [](VarStore& s) { return s.GetDelegate(); }, [](VarStore& s, I i) { return s.GetDelegate(i); })
        .Function("GetEnum", [](VarStore& s) { return s.GetInt(); })
        .Function(
            "Append", [](VarStore& s, VarStore& source) { s.Append(source); },
            [](VarStore& s, VarStore& source, I start, I count) { s.Append(source, start, count); })
        .Function(
            "Copy", [](VarStore& s, VarStore& source) { s.Copy(source); },
            [](VarStore& s, VarStore& source, I start, I count) { s.Copy(source, start, count); })
        .Function("Clone", [](VarStore& s) { return s.Clone(); })
        .Function("ToString", &VarStore::ToString);
}

// Scripts own the counter through a shared pointer and must call Update themselves; the figures
// are exposed as properties, so they are read without call brackets.
void RegisterFpsUtils(luabind::State& state) {
    // Update is wrapped in a lambda so that its Lua form takes no arguments besides the counter.
    Class<FpsUtils>(state, "BasicLib.FpsUtils")
        .StaticFunction("New", [](int averageSamples) { return std::make_shared<FpsUtils>(averageSamples); })
        .Function("Update", [](FpsUtils& fps) { fps.Update(); })
        .Property("CurrentFPS", &FpsUtils::CurrentFPS)
        .Property("AverageFPS", &FpsUtils::AverageFPS)
        .Property("FPS_Time", &FpsUtils::FPS_Time)
        .Property("CurrentIntFPS", &FpsUtils::CurrentIntFPS)
        .Property("MinFPS", &FpsUtils::MinFPS)
        .Property("MaxFPS", &FpsUtils::MaxFPS);
}

}  // namespace
}  // namespace tideshell::BasicLib

namespace tideshell {
namespace {

using luabind::Class;
using engine::GameObject;
using engine::Transform;
// From here on, a bare Ref means an engine object reference. Lua references are written
// luabind::Ref in full to keep the two apart.
template <class T>
using Ref = engine::Ref<T>;

// Helpers whose C++ signature suits Lua are bound directly. The lambdas cover the rest: a nil text
// read as empty, a duration given in whole seconds, out parameters returned as results, and
// defaults offered as shorter overloads. InvokeAndroidMethod, for example, accepts the method name
// alone and then passes an empty argument list.
void RegisterEngineHelper(luabind::State& state) {
    using Values = std::vector<engine::DeviceValue>;
    Class<EngineHelper>(state, "EngineHelper")
        .StaticFunction("NumberFormat", &EngineHelper::NumberFormat)
        .StaticFunction("NumberFormatByThousand", &EngineHelper::NumberFormatByThousand)
        .StaticFunction("ToFileLength", &EngineHelper::ToFileLength)
        .StaticFunction("ToLeftTimeString",
                        [](std::int64_t seconds) { return EngineHelper::ToLeftTimeString(std::chrono::seconds(seconds)); })
        .StaticFunction("GetPreciseDecimal", &EngineHelper::GetPreciseDecimal)
        .StaticFunction("GetStringlength",
                        [](const std::optional<std::string>& text) { return EngineHelper::GetStringlength(text.value_or("")); })
        .StaticFunction("GetNickNameFormat", [](const std::optional<std::string>& name, int length) {
            // The optional parameter lets a script pass a name that may be nil; it is formatted as
            // an empty text.
            return EngineHelper::GetNickNameFormat(name.value_or(""), length);
        })
        .StaticFunction("GetUrlEncode", [](const std::string& text) { return EngineHelper::GetUrlEncode(text); })
        .StaticFunction("CreateHashtable",
                        [](const std::vector<luabind::Ref>& args) -> std::optional<luabind::Table> {
                            // The helper pairs up the flat argument list and may refuse it, in
                            // which case the script receives nil instead of a table.
                            auto pairs = EngineHelper::CreateHashtable(args);
                            if (!pairs) return std::nullopt;
                            // The lambda is given no Lua state, so it borrows the one the first
                            // argument belongs to. With no arguments there is no state to build a
                            // table in, and the result is nil.
                            lua_State* L = args.empty() ? nullptr : args.front().MainState();
                            if (!L) return std::nullopt;
                            luabind::Table table = luabind::State::From(L).NewTable();
                            // Raw sets skip metamethods. A pair whose value is nil leaves its key
                            // absent, as Lua tables cannot store nil.
                            for (const auto& [key, value] : *pairs) {
                                // A nil key cannot be stored in a Lua table.
                                if (key.Type() != LUA_TNIL) table.RawSet(key, value);
                            }
                            // Filled even when no pair was stored, so an empty table and a refused
                            // list remain distinguishable to the script.
                            return table;
                        })
        .StaticFunction("ColorToHex", &EngineHelper::ColorToHex)
        .StaticFunction("HexToColor", [](const std::string& hex) { return EngineHelper::HexToColor(hex); })
        .StaticFunction("CopyToClipboard", &EngineHelper::CopyToClipboard)
        .StaticFunction("FindTheChild", &EngineHelper::FindTheChild)
        .StaticFunction("GetTheChildComponent", &EngineHelper::GetTheChildComponent)
        .StaticFunction("AddTheChildComponent", &EngineHelper::AddTheChildComponent)
        .StaticFunction("AddChildToParent", &EngineHelper::AddChildToParent)
        .StaticFunction("SetChildrenActive", &EngineHelper::SetChildrenActive)
        .StaticFunction("ClearChildren", &EngineHelper::ClearChildren)
        .StaticFunction("SetLayer", &EngineHelper::SetLayer)
        .StaticFunction("IsPointerOverUIObject", &EngineHelper::IsPointerOverUIObject)
        .StaticFunction("InScreenLeft", &EngineHelper::InScreenLeft)
        .StaticFunction("InScreenTop", &EngineHelper::InScreenTop)
        .StaticFunction("ConvertToVector3", &EngineHelper::ConvertToVector3)
        .StaticFunction("FishConvertToVector3", &EngineHelper::FishConvertToVector3)
        .StaticFunction("CalculateClockwiseAngle", &EngineHelper::CalculateClockwiseAngle)
        .StaticFunction("CalculateAnticlockwiseAngle", &EngineHelper::CalculateAnticlockwiseAngle)
        .StaticFunction("CalculateDistance", &EngineHelper::CalculateDistance)
        .StaticFunction("RectifyAngle", &EngineHelper::RectifyAngle)
        .StaticFunction("AngleToRadian", &EngineHelper::AngleToRadian)
        .StaticFunction("CalculateDestPointByAngle", &EngineHelper::CalculateDestPointByAngle)
        .StaticFunction("PhysicsHit", &EngineHelper::PhysicsHit)
        // The out parameter comes back as a second result: hit, hitInfo.
        .StaticFunction(
            "Raycast",
            [](engine::Vector3 pos, float maxDistance, int layerMask) {
                // Lua has no out parameters, so the hit is a local that the helper fills in.
                engine::RaycastHit hit;
                const bool found = EngineHelper::Raycast(pos, hit, maxDistance, layerMask);
                // On a miss the second result is nil and not a default hit, so a script cannot
                // mistake untouched values for a real contact point.
                return std::tuple<bool, std::optional<engine::RaycastHit>>(found, found ? std::optional(hit) : std::nullopt);
            },
            [](const engine::Ray& ray, float maxDistance, int layerMask) {
                // The same two results for a ready-made ray. The overloads differ in their first
                // argument, a position or a ray.
                engine::RaycastHit hit;
                const bool found = EngineHelper::Raycast(ray, hit, maxDistance, layerMask);
                return std::tuple<bool, std::optional<engine::RaycastHit>>(found, found ? std::optional(hit) : std::nullopt);
            })
        // Each colour as the integer 0xRRGGBBAA, rows from the top.
        .StaticFunction("GenerateQRCode",
                        [](const std::string& text, int width, int height) {
                            std::vector<std::uint32_t> colours;
                            // Lua receives a flat list of width-by-height colours in the order the
                            // helper returns them, one integer per pixel.
                            for (const engine::Color32 c : EngineHelper::GenerateQRCode(text, width, height)) {
                                // Each channel is widened to unsigned 32 bits before shifting; a
                                // byte would be promoted to signed int, and 255 << 24 does not fit
                                // there. Opaque red (255, 0, 0, 255) gives 0xFF000000 | 0xFF =
                                // 0xFF0000FF, or 4278190335, which Lua sees as a positive integer.
                                colours.push_back(std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 |
                                                  std::uint32_t{c.b} << 8 | c.a);
                            }
                            return colours;
                        })
        .StaticFunction("GetQRCode", &EngineHelper::GetQRCode)
        .StaticFunction("GlideToFloat",
                        [](float from, float to, float duration, std::function<void(float)> onUpdate) {
                            // The callback is moved into the helper, which thereby owns it beyond
                            // this call.
                            EngineHelper::GlideToFloat(from, to, duration, std::move(onUpdate));
                        })
        .StaticFunction("GlideToLong",
                        [](std::int64_t from, std::int64_t to, float duration, std::function<void(std::int64_t)> onUpdate) {
                            // The end values and the callback's value cross as 64-bit integers. A
                            // float holds whole numbers exactly only up to 16777216, so large
                            // amounts would lose their last digits through GlideToFloat.
                            EngineHelper::GlideToLong(from, to, duration, std::move(onUpdate));
                        })
        .StaticFunction("PlayOsteoAnim", &EngineHelper::PlayOsteoAnim)
        .StaticFunction("PlaySkeletonAnim", &EngineHelper::PlaySkeletonAnim)
        .StaticFunction("PlayOsteo",
                        [](const Ref<GameObject>& obj, const std::string& name, bool loop, const luabind::Ref& luaFunc) {
                            // The last argument counts as given or nil, nothing more. Any non-nil
                            // value passes true, even the Lua value false.
                            EngineHelper::PlayOsteo(obj, name, loop, luaFunc.Type() != LUA_TNIL);
                        },
                        [](const Ref<GameObject>& obj, const std::string& name, bool loop) {
                            // Leaving the last argument out is the same as passing nil.
                            EngineHelper::PlayOsteo(obj, name, loop, false);
                        })
        .StaticFunction(
            "InvokeAndroidMethod", [](const std::string& method) { return EngineHelper::InvokeAndroidMethod(method, {}); },
            [](const std::string& method, const Values& args) { return EngineHelper::InvokeAndroidMethod(method, args); })
        .StaticFunction("CA3Encode", &EngineHelper::CA3Encode)
        .StaticFunction("CA3Decode", &EngineHelper::CA3Decode);
}

// The tick constants are published beside the functions, so scripts can convert with the same
// factors that C++ uses.
void RegisterTimeHelper(luabind::State& state) {
    // serverTimeDelta is bound by address, unlike the constants around it, so scripts and C++ work
    // on the same variable and a change on one side shows on the other.
    Class<TimeHelper>(state, "TimeHelper")
        .Constant("epoch", TimeHelper::epoch)
        .Constant("TICKS_OF_SECOND", TimeHelper::TICKS_OF_SECOND)
        .Constant("TICKS_OF_MILLIONSECOND", TimeHelper::TICKS_OF_MILLIONSECOND)
        .StaticField("serverTimeDelta", &TimeHelper::serverTimeDelta)
        .StaticFunction("SetServerTimestamp", &TimeHelper::SetServerTimestamp)
        .StaticFunction("GetServerTimestamp", &TimeHelper::GetServerTimestamp)
        .StaticFunction("GetServerTime", &TimeHelper::GetServerTime)
        .StaticFunction("GetTodayStartTime", &TimeHelper::GetTodayStartTime)
        .StaticFunction("GetWeekStartTime", &TimeHelper::GetWeekStartTime)
        .StaticFunction("GetMonthStartTime", &TimeHelper::GetMonthStartTime);
}

// Several C++ overloads share one Lua name here and are told apart by the number of arguments:
// Distance2D takes four numbers or two vectors, FloatEquals takes an optional third number as its
// tolerance, and SpellInt takes four signed bytes or two unsigned 16-bit values.
void RegisterMathTools(luabind::State& state) {
    using Launch::MathTools;
    using engine::Vector2;
    using engine::Vector3;
    // The Lua name carries the Launch prefix, matching the C++ namespace, whereas EngineHelper and
    // TimeHelper are registered without one.
    Class<MathTools>(state, "Launch.MathTools")
        .Constant("kEpsilon", MathTools::kEpsilon)
        .Constant("kMaxBetweenPoints", MathTools::kMaxBetweenPoints)
        .StaticFunction("GetAngle", &MathTools::GetAngle)
        .StaticFunction("GetServerDegree", &MathTools::GetServerDegree)
        .StaticFunction("GetBetweenPoint", &MathTools::GetBetweenPoint)
        .StaticFunction("GetBetweenPoints", &MathTools::GetBetweenPoints)
        .StaticFunction(
            "FloatEquals", [](float a, float b) { return MathTools::FloatEquals(a, b); },
            [](float a, float b, float offest) { return MathTools::FloatEquals(a, b, offest); })
        .StaticFunction("FloatZero", &MathTools::FloatZero)
        .StaticFunction(
            "Distance2D", [](float x1, float y1, float x2, float y2) { return MathTools::Distance2D(x1, y1, x2, y2); },
            [](Vector3 a, Vector3 b) { return MathTools::Distance2D(a, b); })
        .StaticFunction("Distance2D2", &MathTools::Distance2D2)
        .StaticFunction("SqrMagnitude2D", &MathTools::SqrMagnitude2D)
        .StaticFunction("Distance2DLessEqual",
                        [](float x1, float y1, float x2, float y2, float d) {
                            // The limit d follows the coordinates, so this form takes five numbers
                            // and the vector form takes three arguments.
                            return MathTools::Distance2DLessEqual(x1, y1, x2, y2, d);
                        },
                        [](Vector3 a, Vector3 b, float d) { return MathTools::Distance2DLessEqual(a, b, d); })
        .StaticFunction("Cube2CirIntersect", &MathTools::Cube2CirIntersect)
        .StaticFunction("Rad2Deg", &MathTools::Rad2Deg)
        .StaticFunction("Rad3Deg", &MathTools::Rad3Deg)
        .StaticFunction("Deg", &MathTools::Deg)
        .StaticFunction(
            "SpellInt",
            [](std::int8_t a, std::int8_t b, std::int8_t c, std::int8_t d) { return MathTools::SpellInt(a, b, c, d); },
            [](std::uint16_t a, std::uint16_t b) { return MathTools::SpellInt(a, b); })
        .StaticFunction("SplitByte", &MathTools::SplitByte)
        .StaticFunction("SplitSByte", &MathTools::SplitSByte)
        .StaticFunction("SplitShort", &MathTools::SplitShort)
        .StaticFunction("GetIntTime", &MathTools::GetIntTime);
}

}  // namespace

namespace {

// A new table holding the raw entries of source (nil: an empty table),
// with room for capacity more keyed entries.
luabind::Table CopyEntries(lua_State* L, const luabind::Table& source, int capacity) {
    // The second size is only a hint for keyed entries, and a negative capacity is raised to 0
    // before it reaches Lua.
    lua_createtable(L, 0, std::max(capacity, 0));
    // Stored as an absolute index, because the pushes below would shift a relative one.
    int copy = lua_gettop(L);
    // The source now sits at copy + 1. A default-made Table holds nothing to iterate, which the
    // type test below turns into an empty result.
    source.Push(L);
    if (lua_istable(L, -1)) {
        // A nil key tells lua_next to start at the first entry.
        lua_pushnil(L);
        // lua_next pops the previous key and pushes the next key and value; at the end it pops the
        // key and pushes nothing.
        while (lua_next(L, copy + 1) != 0) {
            // The key is needed twice, once for the store and once for the next step. From key,
            // value the stack becomes key, value, key, and the insert turns it into key, key,
            // value.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            // Consumes the upper key and the value and leaves the lower key for lua_next. Nested
            // tables are shared with the source, not copied, and the source's metatable is not
            // carried over.
            lua_rawset(L, copy);
        }
    }
    // Drops the source, or whatever was pushed in its place, so that the copy is on top in either
    // case.
    lua_settop(L, copy);
    // The Table must take its reference before the pop; once off the stack with no reference, the
    // copy could be collected.
    luabind::Table table(L, copy);
    lua_pop(L, 1);
    return table;
}

// Lua code has no use for typed containers, so the generic AllocHelper functions are bound with
// luabind::Ref as their element type, which lets one list hold mixed values. The dictionary
// functions capture the Lua state because they build their tables directly on its stack.
void RegisterHelpers(luabind::State& state) {
    // Both properties test the type first, since Name and Library read through a pointer that an
    // empty TypeRef does not have. An empty one answers empty texts.
    luabind::Class<AllocHelper::TypeRef>(state, "BasicLib.AllocHelper.TypeRef")
        .Property("Name", [](const AllocHelper::TypeRef& t) { return t ? t.Name() : std::string(); })
        .Property("Library", [](const AllocHelper::TypeRef& t) { return t ? t.Library() : std::string(); });
    // Shorter overloads stand in for C++ default arguments: CreateColor with three numbers gets
    // alpha 1, while CreateColor with none gives all four channels as 0. CreateQueue accepts a
    // capacity but ignores it. Create2DArray raises an error for a negative width, through the
    // length check in AllocHelper.
    luabind::Class<AllocHelper>(state, "BasicLib.AllocHelper")
        .Constant("BASICLIB_NAME", std::string(AllocHelper::BASICLIB_NAME))
        .StaticFunction("Init", &AllocHelper::Init)
        .StaticProperty("s_LaunchLib", &AllocHelper::s_LaunchLib)
        .StaticProperty("s_BasicLib", &AllocHelper::s_BasicLib)
        .StaticFunction(
            "CreateVector2", [](float x, float y) { return AllocHelper::CreateVector2(x, y); },
            [] { return AllocHelper::CreateVector2(); })
        .StaticFunction(
            "CreateVector3", [](float x, float y, float z) { return AllocHelper::CreateVector3(x, y, z); },
            [] { return AllocHelper::CreateVector3(); })
        .StaticFunction(
            "CreateVector4", [](float x, float y, float z, float w) { return AllocHelper::CreateVector4(x, y, z, w); },
            [] { return AllocHelper::CreateVector4(); })
        .StaticFunction(
            "CreateColor", [](float r, float g, float b, float a) { return AllocHelper::CreateColor(r, g, b, a); },
            [](float r, float g, float b) { return AllocHelper::CreateColor(r, g, b); },
            [] { return AllocHelper::CreateColor(); })
        .StaticFunction("GetType", [](std::string_view typeName) -> std::optional<AllocHelper::TypeRef> {
            auto type = AllocHelper::GetType(typeName);
            // An unknown name becomes nil, so scripts can test the result directly; an empty
            // TypeRef object would count as true in Lua.
            if (!type) return std::nullopt;
            return type;
        })
        // The collections are Lua tables: lists, queues and jagged rows are
        // sequences, dictionaries keyed tables; capacities only presize.
        .StaticFunction(
            "CreateList", [](int capacity) { return AllocHelper::CreateList<luabind::Ref>(capacity); },
            [](const std::vector<luabind::Ref>& collection) { return AllocHelper::CreateList<luabind::Ref>(collection); })
        .StaticFunction("CreateQueue", [](int) { return std::vector<luabind::Ref>(); })
        .StaticFunction(
            "CreateDictionary", [L = state.L()](int capacity) { return CopyEntries(L, luabind::Table(), capacity); },
            [L = state.L()](const luabind::Table& dictionary) { return CopyEntries(L, dictionary, 0); })
        .StaticFunction("Create2DArray",
                        [](lua_Integer width) { return AllocHelper::Create2DArray<luabind::Ref>(width); });

    using B = BitUtils;
    using Bytes = std::span<const std::uint8_t>;
    // GetBytes picks the width from the Lua type: GetBytes(1) gives the bytes of a 32-bit integer,
    // while GetBytes(1.0) gives those of a 64-bit float. The cast keeps the low 32 bits, so
    // 4294967297 is written as 1; larger values need GetBytesInt64. Characters cross as 16-bit
    // numbers, because Lua has no character type. The readers take the bytes as a span, a view
    // that must not be kept after the call.
    luabind::Class<B>(state, "BasicLib.BitUtils")
        .Constant("BOOLEAN_SIZE", B::BOOLEAN_SIZE)
        .Constant("CHAR_SIZE", B::CHAR_SIZE)
        .Constant("SHORT_SIZE", B::SHORT_SIZE)
        .Constant("INT_SIZE", B::INT_SIZE)
        .Constant("LONG_SIZE", B::LONG_SIZE)
        .Constant("FLOAT_SIZE", B::FLOAT_SIZE)
        .Constant("DOUBLE_SIZE", B::DOUBLE_SIZE)
        .Constant("True", B::True)
        .Constant("False", B::False)
        // Lua has one integer and one float kind: booleans, integers (32-bit)
        // and numbers (64-bit floats) by their Lua type, other widths by name.
        .StaticFunction(
            "GetBytes", [](bool v) { return B::GetBytes(v); },
            [](luabind::LuaInteger v) { return B::GetBytes(static_cast<std::int32_t>(v.value)); },
            [](double v) { return B::GetBytes(v); })
        .StaticFunction("GetBytesInt16", [](std::int16_t v) { return B::GetBytes(v); })
        .StaticFunction("GetBytesInt64", [](std::int64_t v) { return B::GetBytes(v); })
        .StaticFunction("GetBytesFloat", [](float v) { return B::GetBytes(v); })
        .StaticFunction("GetBytesChar", [](std::uint16_t v) { return B::GetBytes(static_cast<char16_t>(v)); })
        .StaticFunction("ToBoolean", [](Bytes b, int start) { return B::ToBoolean(b, start); })
        .StaticFunction("ToChar", [](Bytes b, int start) { return static_cast<std::uint16_t>(B::ToChar(b, start)); })
        .StaticFunction("ToInt16", [](Bytes b, int start) { return B::ToInt16(b, start); })
        .StaticFunction("ToInt32", [](Bytes b, int start) { return B::ToInt32(b, start); })
        .StaticFunction("ToInt64", [](Bytes b, int start) { return B::ToInt64(b, start); })
        .StaticFunction("ToFloat", [](Bytes b, int start) { return B::ToFloat(b, start); })
        .StaticFunction("ToDouble", [](Bytes b, int start) { return B::ToDouble(b, start); });
}

}  // namespace

// Entry point for the host, to be called on a state before scripts use these names. Base classes
// are named only inside RegisterKinds, which puts IVar first itself, so the groups share nothing
// here but the state.
void RegisterBasicExports(luabind::State& state) {
    BasicLib::RegisterKinds(state);
    BasicLib::RegisterVarStore(state);
    BasicLib::RegisterFpsUtils(state);
    RegisterEngineHelper(state);
    RegisterTimeHelper(state);
    RegisterMathTools(state);
    RegisterHelpers(state);
}

}  // namespace tideshell
