#pragma once
// What the bindings register, recorded as they register it: classes,
// enumerations, members with their kind and every overload's signature in
// Lua annotation types. Editor stubs and the export checks are written from
// this record, so they can never disagree with what scripts really reach.
//
// The record is process-wide and keyed by full name; registering a class on
// another runtime replaces its entries with equal ones. Type names are
// resolved when read, since a class's script name is known only once it is
// registered. Thread: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "luabind/Object.h"
#include "luabind/Ref.h"

namespace luabind {

// How a script uses a member.
enum class MemberKind : std::uint8_t {
    Function,  // called
    Property,  // read and written
    ReadOnly,  // read only; writing raises
    Event,     // handlers added and removed (event:Add(fn), event:Remove(fn))
    Constant,  // a fixed value; writing raises
};
const char* MemberKindName(MemberKind kind);

// A Lua annotation type, resolved when asked ("integer", "Engine.Vector3[]").
using TypeNamer = std::string (*)();

struct ApiSignature {
    std::vector<TypeNamer> params;
    std::vector<TypeNamer> results;
};

struct ApiMember {
    std::string name;
    bool isStatic = false;
    MemberKind kind = MemberKind::Function;
    std::vector<ApiSignature> overloads;  // functions; an event's handler as its one entry
    TypeNamer type = nullptr;             // properties and constants
};

struct ApiClass {
    std::string name;
    const detail::ClassInfo* info = nullptr;  // null for enumerations
    bool isEnum = false;
    std::vector<std::pair<std::string, std::string>> enumValues;  // name, value as Lua text
    std::vector<ApiSignature> constructors;                       // Host.Name(args...)
    std::vector<std::pair<std::string, ApiSignature>> operators;   // metamethod name ("__add"), signature
    std::vector<ApiMember> members;                               // in registration order
};

namespace api {
// The record of a class (created empty on first use).
ApiClass& Record(const std::string& fullName);
// Adds member or replaces the one of the same name and side, keeping its place.
void AddMember(ApiClass& cls, ApiMember member);
void AddOverloads(ApiClass& cls, const std::string& name, bool isStatic, MemberKind kind,
                  std::vector<ApiSignature> overloads);
const std::map<std::string, ApiClass>& Classes();
// The script name of enumeration type E once Enum registered it.
void NameEnum(std::type_index type, const std::string& fullName);
std::string EnumName(std::type_index type);
}  // namespace api

// ---- Lua annotation types of C++ types ------------------------------------------

template <class T>
struct LuaType;

template <class T>
std::string LuaTypeName() {
    return LuaType<std::remove_cvref_t<T>>::Name();
}

namespace detail {
template <class T>
std::string ClassTypeName() {
    const ClassInfo& info = InfoOf<std::remove_cv_t<T>>();
    return info.registered ? info.name : "any";
}
}  // namespace detail

// Host classes: by their script name ("any" when never registered).
template <class T>
struct LuaType {
    static std::string Name() {
        if constexpr (std::is_enum_v<T>) {
            std::string name = api::EnumName(typeid(T));
            return name.empty() ? "integer" : name;
        } else if constexpr (std::is_same_v<T, bool>) {
            return "boolean";
        } else if constexpr (std::is_integral_v<T>) {
            return "integer";
        } else if constexpr (std::is_floating_point_v<T>) {
            return "number";
        } else if constexpr (std::is_void_v<T>) {
            return "nil";
        } else {
            return detail::ClassTypeName<T>();
        }
    }
};
template <class T>
struct LuaType<T*> {
    static std::string Name() {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, char>) return "string";
        else return detail::ClassTypeName<T>() + "?";
    }
};
template <class T>
struct LuaType<std::shared_ptr<T>> {
    static std::string Name() { return detail::ClassTypeName<T>() + "?"; }
};
template <>
struct LuaType<std::nullptr_t> {
    static std::string Name() { return "nil"; }
};
template <>
struct LuaType<std::string> {
    static std::string Name() { return "string"; }
};
template <>
struct LuaType<std::string_view> {
    static std::string Name() { return "string"; }
};
template <std::size_t N>
struct LuaType<char[N]> {
    static std::string Name() { return "string"; }
};
template <>
struct LuaType<std::vector<std::uint8_t>> {
    static std::string Name() { return "string"; }
};
template <class T, std::size_t E>
struct LuaType<std::span<T, E>> {
    static std::string Name() { return "string"; }
};
template <class T>
struct LuaType<std::optional<T>> {
    static std::string Name() { return LuaTypeName<T>() + "?"; }
};
template <class T, class A>
struct LuaType<std::vector<T, A>> {
    static std::string Name() { return LuaTypeName<T>() + "[]"; }
};
template <class K, class V, class C, class A>
struct LuaType<std::map<K, V, C, A>> {
    static std::string Name() { return "table<" + LuaTypeName<K>() + ", " + LuaTypeName<V>() + ">"; }
};
template <class K, class V, class H, class E, class A>
struct LuaType<std::unordered_map<K, V, H, E, A>> {
    static std::string Name() { return "table<" + LuaTypeName<K>() + ", " + LuaTypeName<V>() + ">"; }
};
template <>
struct LuaType<struct LuaInteger> {
    static std::string Name() { return "integer"; }
};
template <>
struct LuaType<Ref> {
    static std::string Name() { return "any"; }
};
template <>
struct LuaType<Table> {
    static std::string Name() { return "table"; }
};
template <>
struct LuaType<Function> {
    static std::string Name() { return "function"; }
};
template <class... A>
struct LuaType<std::tuple<A...>> {
    // Several results are recorded one by one; as a single type, the first.
    static std::string Name() {
        std::string names;
        ((names += (names.empty() ? "" : ", ") + LuaTypeName<A>()), ...);
        return names;
    }
};
template <class R, class... A>
struct LuaType<std::function<R(A...)>> {
    static std::string Name() {
        std::string text = "fun(";
        int index = 0;
        ((text += (index ? ", " : "") + std::string("arg") + std::to_string(index + 1) + ": " + LuaTypeName<A>(),
          ++index),
         ...);
        text += ")";
        if constexpr (!std::is_void_v<R>) text += ": " + LuaTypeName<R>();
        return text;
    }
};

namespace detail {

template <class T>
TypeNamer NamerOf() {
    return &LuaTypeName<T>;
}

// The results of a host function as the values Lua receives.
template <class R>
std::vector<TypeNamer> ResultNamers() {
    using P = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<P>) {
        return {};
    } else if constexpr (requires { std::tuple_size<P>::value; }) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::vector<TypeNamer>{NamerOf<std::tuple_element_t<I, P>>()...};
        }(std::make_index_sequence<std::tuple_size_v<P>>{});
    } else {
        return {NamerOf<P>()};
    }
}

template <class R, class... A>
ApiSignature SignatureOf(std::size_t skip, std::tuple<A...>*) {
    ApiSignature signature;
    std::vector<TypeNamer> params{NamerOf<A>()...};
    if (skip < params.size()) signature.params.assign(params.begin() + static_cast<std::ptrdiff_t>(skip), params.end());
    signature.results = ResultNamers<R>();
    return signature;
}

}  // namespace detail
}  // namespace luabind
