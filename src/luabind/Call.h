#pragma once
// Protected calls from C++ into Lua. Included by Convert.h.
//
// Every call runs under lua_pcall with a message handler that records the
// traceback; a failure restores the stack and throws LuaError carrying the
// Lua message and traceback. Results are converted after the call, so a
// result that does not fit throws ArgumentError with the stack restored.
#include <string>
#include <vector>

#include "luabind/Convert.h"

namespace luabind {
namespace detail {

// Message handler for lua_pcall: keeps the message, records the traceback.
int MessageHandler(lua_State* L);
// t:name(...) with the "no such function " error; runs inside lua_pcall.
int MethodTrampoline(lua_State* L);
// Pushes, above the table on top (which stays), what a protected call of
// t:name(...) needs before the arguments, and answers how many values that is
// besides the function. A table without metatable is read directly (no
// metamethod can run); otherwise the read goes through MethodTrampoline
// inside the call.
int PushMethod(lua_State* L, const char* name);
// t[key] with metamethods; runs inside lua_pcall.
int GetTrampoline(lua_State* L);
// Pops the error left by a failed protected call at status and throws.
[[noreturn]] void ThrowLuaError(lua_State* L, int status, int base);

struct StackRestore {
    lua_State* L;
    int top;
    ~StackRestore() { lua_settop(L, top); }
};

inline lua_State* CheckedState(const Ref& ref) {
    lua_State* L = ref.MainState();
    if (!L) throw LuaError("call into a closed or empty Lua reference", {});
    return L;
}

// Pushes the handler and answers its index.
inline int PushHandler(lua_State* L) {
    lua_pushcfunction(L, MessageHandler);
    return lua_gettop(L);
}

template <class R>
R TakeResult(lua_State* L, int index) {
    if constexpr (std::is_void_v<R>) {
        (void)L;
        (void)index;
    } else {
        static_assert(!std::is_reference_v<decltype(Convert<Plain<R>>::Get(L, index))>,
                      "take host objects from Lua as pointers: a reference would outlive the value");
        return Convert<Plain<R>>::Get(L, index);
    }
}

}  // namespace detail

template <class R, class... A>
R Function::Call(const A&... args) const {
    lua_State* L = detail::CheckedState(*this);
    detail::StackRestore restore{L, lua_gettop(L)};
    int handler = detail::PushHandler(L);
    Push(L);
    (Convert<Plain<A>>::Push(L, args), ...);
    int status = lua_pcall(L, sizeof...(A), std::is_void_v<R> ? 0 : 1, handler);
    if (status != LUA_OK) detail::ThrowLuaError(L, status, restore.top);
    return detail::TakeResult<R>(L, handler + 1);
}

template <class R, class... A>
R Table::CallMethod(const char* name, const A&... args) const {
    lua_State* L = detail::CheckedState(*this);
    detail::StackRestore restore{L, lua_gettop(L)};
    int handler = detail::PushHandler(L);
    Push(L);
    int pushed = detail::PushMethod(L, name);
    (Convert<Plain<A>>::Push(L, args), ...);
    int status = lua_pcall(L, pushed + static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1, handler);
    if (status != LUA_OK) detail::ThrowLuaError(L, status, restore.top);
    return detail::TakeResult<R>(L, handler + 2);  // above the table
}

template <class T, class K>
T Table::Get(const K& key) const {
    lua_State* L = detail::CheckedState(*this);
    detail::StackRestore restore{L, lua_gettop(L)};
    int handler = detail::PushHandler(L);
    lua_pushcfunction(L, detail::GetTrampoline);
    Push(L);
    Convert<Plain<K>>::Push(L, key);
    int status = lua_pcall(L, 2, 1, handler);
    if (status != LUA_OK) detail::ThrowLuaError(L, status, restore.top);
    return detail::TakeResult<T>(L, handler + 1);
}

template <class T, class K>
T Table::RawGet(const K& key) const {
    lua_State* L = detail::CheckedState(*this);
    detail::StackRestore restore{L, lua_gettop(L)};
    Push(L);
    if (!lua_istable(L, -1)) throw ArgumentError("not a table");
    Convert<Plain<K>>::Push(L, key);
    lua_rawget(L, -2);
    return detail::TakeResult<T>(L, -1);
}

template <class K, class V>
void Table::RawSet(const K& key, const V& value) const {
    lua_State* L = detail::CheckedState(*this);
    detail::StackRestore restore{L, lua_gettop(L)};
    Push(L);
    if (!lua_istable(L, -1)) throw ArgumentError("not a table");
    Convert<Plain<K>>::Push(L, key);
    Convert<Plain<V>>::Push(L, value);
    lua_rawset(L, -3);
}

inline void Convert<Table>::Push(lua_State* L, const Table& value) { value.Push(L); }
inline Table Convert<Table>::Get(lua_State* L, int index) {
    if (!lua_isnoneornil(L, index) && !lua_istable(L, index)) detail::ThrowBadArgument(L, index, "a table");
    return Table(L, index);
}
inline void Convert<Function>::Push(lua_State* L, const Function& value) { value.Push(L); }
inline Function Convert<Function>::Get(lua_State* L, int index) {
    if (!lua_isnoneornil(L, index) && !lua_isfunction(L, index)) detail::ThrowBadArgument(L, index, "a function");
    return Function(L, index);
}

// Lua functions as host callbacks: the function stays anchored as long as
// the std::function lives (a full collection does not take it).
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
    static bool Check(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_isfunction(L, index); }
    static std::function<R(A...)> Get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return {};
        Function function = Convert<Function>::Get(L, index);
        return [function = std::move(function)](A... args) -> R { return function.Call<R>(args...); };
    }
};

}  // namespace luabind
