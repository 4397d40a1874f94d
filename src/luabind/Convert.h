#pragma once
// Conversions between C++ values and Lua values.
//
// Convert<T> (T without reference or cv) provides
//   static void Push(lua_State*, const T&)   one Lua value
//   static bool Check(lua_State*, int index) the value fits T (overload choice)
//   static ... Get(lua_State*, int index)    the C++ value; throws ArgumentError
// Get never raises a Lua error, so it is safe inside host functions (only C++
// exceptions unwind through frames holding C++ objects).
//
// nil ↔ nullptr_t/empty optional/empty function; booleans; integers of any
// width ↔ Lua integers (range-checked); floats ↔ Lua numbers; std::string and
// string_view as UTF-8 text; Bytes (vector of uint8_t) ↔ Lua strings holding
// the raw bytes; vectors ↔ sequences; maps ↔ tables; enumerations as
// integers; Lua functions → std::function (called protected on the main
// thread); Ref/Table/Function anchor any value; class types are host objects
// (values copied into Lua, pointers as handles, shared_ptr co-owned, or an
// interface implemented by a Lua table through TableBinding).
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "luabind/Error.h"
#include "luabind/Object.h"
#include "luabind/Ref.h"

namespace luabind {

using Bytes = std::vector<std::uint8_t>;

template <class T>
struct Convert;

template <class T>
using Plain = std::remove_cvref_t<T>;

// Customisation point: an interface I implemented by a Lua table.
//   static std::shared_ptr<I> Bind(Table table);
template <class I>
struct TableBinding;

template <class I>
concept HasTableBinding = requires(Table table) {
    { TableBinding<I>::Bind(table) } -> std::convertible_to<std::shared_ptr<I>>;
};

namespace detail {
[[noreturn]] void ThrowBadArgument(lua_State* L, int index, const char* expected);
std::string DescribeValue(lua_State* L, int index);
}  // namespace detail

template <class T>
void Push(lua_State* L, T&& value) {
    Convert<Plain<T>>::Push(L, value);
}

template <class T>
decltype(auto) Get(lua_State* L, int index) {
    return Convert<Plain<T>>::Get(L, index);
}

// ---- host objects (every class type without its own conversion) ----------

template <class T>
struct Convert {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static void Push(lua_State* L, const T& value) { PushValue<T>(L, value); }
    static bool Check(lua_State* L, int index) { return !lua_isnil(L, index) && IsObject<T>(L, index); }
    static T& Get(lua_State* L, int index) {
        T* object = ToObject<T>(L, index);
        if (!object) detail::ThrowBadArgument(L, index, detail::InfoOf<T>().name.c_str());
        return *object;
    }
};

template <class T>
struct Convert<T*> {
    static void Push(lua_State* L, T* object) { PushObjectPointer<T>(L, object); }
    static bool Check(lua_State* L, int index) { return IsObject<Plain<T>>(L, index); }
    static T* Get(lua_State* L, int index) { return ToObject<Plain<T>>(L, index); }
};

template <class T>
struct Convert<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& object) { PushShared<T>(L, object); }
    static bool Check(lua_State* L, int index) {
        if constexpr (HasTableBinding<T>) {
            if (lua_istable(L, index)) return true;
        }
        return IsObject<T>(L, index);
    }
    static std::shared_ptr<T> Get(lua_State* L, int index) {
        if (lua_isnil(L, index)) return nullptr;
        if constexpr (HasTableBinding<T>) {
            if (lua_istable(L, index)) return TableBinding<T>::Bind(Table(L, index));
        }
        T* object = ToObject<T>(L, index);
        auto* shared = dynamic_cast<detail::SharedBox*>(detail::ToBox(L, index));
        if (!shared) detail::ThrowBadArgument(L, index, "a shared host object");
        return std::shared_ptr<T>(shared->owner, object);
    }
};

// ---- scalars --------------------------------------------------------------

template <>
struct Convert<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static bool Check(lua_State* L, int index) { return lua_isnoneornil(L, index); }
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
};

template <>
struct Convert<bool> {
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
    static bool Check(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }
    // Lua truth: only nil and false are false.
    static bool Get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Convert<T> {
    static void Push(lua_State* L, T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
            if (value > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
                lua_pushnumber(L, static_cast<lua_Number>(value));
                return;
            }
        }
        lua_pushinteger(L, static_cast<lua_Integer>(value));
    }
    static bool Check(lua_State* L, int index) {
        if (lua_isinteger(L, index)) return true;
        if (lua_type(L, index) != LUA_TNUMBER) return false;
        lua_Integer ignored;
        return lua_numbertointeger(lua_tonumber(L, index), &ignored) != 0;
    }
    static T Get(lua_State* L, int index) {
        int isInteger = 0;
        lua_Integer value = lua_tointegerx(L, index, &isInteger);
        if (!isInteger) detail::ThrowBadArgument(L, index, "an integer");
        if constexpr (sizeof(T) < sizeof(lua_Integer) || std::is_unsigned_v<T>) {
            bool fits = std::is_signed_v<T>
                            ? value >= static_cast<lua_Integer>(std::numeric_limits<T>::min()) &&
                                  value <= static_cast<lua_Integer>(std::numeric_limits<T>::max())
                            : value >= 0 && static_cast<std::uint64_t>(value) <= std::numeric_limits<T>::max();
            if (!fits) detail::ThrowBadArgument(L, index, "an integer in range");
        }
        return static_cast<T>(value);
    }
};

template <class T>
    requires std::is_floating_point_v<T>
struct Convert<T> {
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static bool Check(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
    static T Get(lua_State* L, int index) {
        int isNumber = 0;
        lua_Number value = lua_tonumberx(L, index, &isNumber);
        if (!isNumber) detail::ThrowBadArgument(L, index, "a number");
        return static_cast<T>(value);
    }
};

template <class T>
    requires std::is_enum_v<T>
struct Convert<T> {
    using Underlying = std::underlying_type_t<T>;
    static void Push(lua_State* L, T value) { Convert<Underlying>::Push(L, static_cast<Underlying>(value)); }
    static bool Check(lua_State* L, int index) { return Convert<Underlying>::Check(L, index); }
    static T Get(lua_State* L, int index) { return static_cast<T>(Convert<Underlying>::Get(L, index)); }
};

// An argument that must be a Lua integer (1, not 1.0), for overloads that
// differ only in integer against number.
struct LuaInteger {
    lua_Integer value;
};
template <>
struct Convert<LuaInteger> {
    static void Push(lua_State* L, LuaInteger value) { lua_pushinteger(L, value.value); }
    static bool Check(lua_State* L, int index) { return lua_isinteger(L, index) != 0; }
    static LuaInteger Get(lua_State* L, int index) { return {Convert<lua_Integer>::Get(L, index)}; }
};

// ---- text and bytes ---------------------------------------------------------

namespace detail {
// The string at index (numbers are accepted and converted); the view lives as
// long as the value stays on the stack.
std::string_view ToStringView(lua_State* L, int index);
}  // namespace detail

template <>
struct Convert<std::string_view> {
    static void Push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
    static bool Check(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static std::string_view Get(lua_State* L, int index) { return detail::ToStringView(L, index); }
};

template <>
struct Convert<std::string> {
    static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
    static bool Check(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int index) { return std::string(detail::ToStringView(L, index)); }
};

template <>
struct Convert<const char*> {
    static void Push(lua_State* L, const char* value) {
        if (value) lua_pushstring(L, value);
        else lua_pushnil(L);
    }
    static bool Check(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static const char* Get(lua_State* L, int index) { return detail::ToStringView(L, index).data(); }
};

template <std::size_t N>
struct Convert<char[N]> {
    static void Push(lua_State* L, const char* value) { lua_pushstring(L, value); }
};

template <>
struct Convert<Bytes> {
    static void Push(lua_State* L, const Bytes& value) {
        lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
    }
    static bool Check(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static Bytes Get(lua_State* L, int index) {
        std::string_view text = detail::ToStringView(L, index);
        return Bytes(text.begin(), text.end());
    }
};

template <>
struct Convert<std::span<const std::uint8_t>> {
    static void Push(lua_State* L, std::span<const std::uint8_t> value) {
        lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
    }
    static bool Check(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    // Valid while the string stays on the stack.
    static std::span<const std::uint8_t> Get(lua_State* L, int index) {
        std::string_view text = detail::ToStringView(L, index);
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
};

// ---- containers ---------------------------------------------------------------

template <class T>
struct Convert<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& value) {
        if (value) Convert<T>::Push(L, *value);
        else lua_pushnil(L);
    }
    static bool Check(lua_State* L, int index) { return lua_isnoneornil(L, index) || Convert<T>::Check(L, index); }
    static std::optional<T> Get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return std::nullopt;
        return std::optional<T>(Convert<T>::Get(L, index));
    }
};

template <class T>
    requires(!std::is_same_v<T, std::uint8_t>)
struct Convert<std::vector<T>> {
    static void Push(lua_State* L, const std::vector<T>& values) {
        lua_createtable(L, static_cast<int>(values.size()), 0);
        lua_Integer i = 1;
        for (const auto& value : values) {
            Convert<T>::Push(L, value);
            lua_rawseti(L, -2, i++);
        }
    }
    static bool Check(lua_State* L, int index) { return lua_istable(L, index); }
    // Raw reads: no metamethod may run (and raise) inside a host function.
    static std::vector<T> Get(lua_State* L, int index) {
        if (!lua_istable(L, index)) detail::ThrowBadArgument(L, index, "a table");
        index = lua_absindex(L, index);
        std::vector<T> values;
        lua_Unsigned count = lua_rawlen(L, index);
        values.reserve(count);
        for (lua_Unsigned i = 1; i <= count; ++i) {
            lua_rawgeti(L, index, static_cast<lua_Integer>(i));
            struct Pop {
                lua_State* L;
                ~Pop() { lua_pop(L, 1); }
            } pop{L};
            values.push_back(Convert<T>::Get(L, -1));
        }
        return values;
    }
};

namespace detail {
template <class Map>
struct MapConvert {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    static void Push(lua_State* L, const Map& values) {
        lua_createtable(L, 0, static_cast<int>(values.size()));
        for (const auto& [key, value] : values) {
            Convert<K>::Push(L, key);
            Convert<V>::Push(L, value);
            lua_rawset(L, -3);
        }
    }
    static bool Check(lua_State* L, int index) { return lua_istable(L, index); }
    static Map Get(lua_State* L, int index) {
        if (!lua_istable(L, index)) ThrowBadArgument(L, index, "a table");
        index = lua_absindex(L, index);
        Map values;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            struct Pop {
                lua_State* L;
                int count;
                ~Pop() { lua_pop(L, count); }
            } pop{L, 2};
            // Converting a number key to a string would confuse lua_next.
            lua_pushvalue(L, -2);
            pop.count = 3;
            K key = Convert<K>::Get(L, -1);
            values.insert_or_assign(std::move(key), Convert<V>::Get(L, -2));
            lua_pop(L, 2);
            pop.count = 0;
        }
        return values;
    }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Convert<std::map<K, V, C, A>> : detail::MapConvert<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Convert<std::unordered_map<K, V, H, E, A>> : detail::MapConvert<std::unordered_map<K, V, H, E, A>> {};

// ---- Lua references -----------------------------------------------------------

template <>
struct Convert<Ref> {
    static void Push(lua_State* L, const Ref& value) { value.Push(L); }
    static bool Check(lua_State*, int) { return true; }
    static Ref Get(lua_State* L, int index) { return Ref(L, index); }
};

template <>
struct Convert<Table> {
    static void Push(lua_State* L, const Table& value);
    static bool Check(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_istable(L, index); }
    static Table Get(lua_State* L, int index);
};

template <>
struct Convert<Function> {
    static void Push(lua_State* L, const Function& value);
    static bool Check(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_isfunction(L, index); }
    static Function Get(lua_State* L, int index);
};

// ---- results ------------------------------------------------------------------

// Pushes a host function's result: tuples as several values. Answers the count.
template <class R>
int PushResults(lua_State* L, R&& value) {
    using P = Plain<R>;
    if constexpr (requires { std::tuple_size<P>::value; }) {
        return std::apply([L](auto&&... parts) { (Push(L, parts), ...); return static_cast<int>(sizeof...(parts)); },
                          std::forward<R>(value));
    } else {
        Push(L, std::forward<R>(value));
        return 1;
    }
}

}  // namespace luabind

#include "luabind/Call.h"
