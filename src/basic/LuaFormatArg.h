/*
 * Carries FormatArg across the Lua stack for bound functions. Check decides by Lua type whether a
 * slot fits, Get builds the argument from it and Push writes one back, while LuaType supplies the
 * type text.
 */
#pragma once
// Format arguments from Lua: nil, booleans, integers, numbers and strings
// become the matching FormatArg; a list of them is a Lua sequence.
#include <variant>

#include "basic/CompositeFormat.h"
#include "luabind/Api.h"
#include "luabind/Convert.h"

namespace luabind {

template <>
struct Convert<tideshell::FormatArg> {
    static void Push(lua_State* L, const tideshell::FormatArg& arg) {
        std::visit(
            [L](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                // Each other alternative goes to its own Convert, so a type added to FormatArg
                // needs one to compile.
                if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
                else Convert<V>::Push(L, value);
            },
            arg.Get());
    }
    // No coercion here: the string "12" counts as a string. An absent argument fails, although Get
    // reads it like nil.
    static bool Check(lua_State* L, int index) {
        int type = lua_type(L, index);
        return type == LUA_TNIL || type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
    }
    static tideshell::FormatArg Get(lua_State* L, int index) {
        switch (lua_type(L, index)) {
            case LUA_TNIL:
            case LUA_TNONE: return {};
            case LUA_TBOOLEAN: return tideshell::FormatArg(lua_toboolean(L, index) != 0);
            case LUA_TNUMBER:
                // 3 arrives as a 64-bit integer, 3.0 as a double.
                if (lua_isinteger(L, index)) return tideshell::FormatArg(static_cast<std::int64_t>(lua_tointeger(L, index)));
                return tideshell::FormatArg(static_cast<double>(lua_tonumber(L, index)));
            // Copied, since Lua may free its string once nothing there refers to it.
            case LUA_TSTRING: return tideshell::FormatArg(std::string(detail::ToStringView(L, index)));
            default: detail::ThrowBadArgument(L, index, "nil, a boolean, a number or a string");
        }
    }
};

template <>
struct LuaType<tideshell::FormatArg> {
    static std::string Name() { return "string|number|boolean|nil"; }
};

}  // namespace luabind
