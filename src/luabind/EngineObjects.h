#pragma once
// Engine objects in Lua: scene objects and components reach scripts as
// handles over engine::Ref, so a script holding one after the engine tore
// the object down gets a clear error instead of touching freed memory.
#include <concepts>

#include "engine/Object.h"
#include "luabind/Api.h"
#include "luabind/Convert.h"

template <class T>
    requires std::derived_from<T, engine::Object>
struct luabind::WeakReference<T> {
    using Handle = engine::Ref<T>;
    static Handle Make(T* object) { return engine::Ref<T>(object); }
    static T* Resolve(const Handle& handle) { return handle.Get(); }
};

namespace luabind {

// An engine handle converts like a pointer to its object: nil when empty or
// destroyed.
template <class T>
struct Convert<engine::Ref<T>> {
    static void Push(lua_State* L, const engine::Ref<T>& handle) { PushObjectPointer<T>(L, handle.Get()); }
    static bool Check(lua_State* L, int index) { return IsObject<T>(L, index); }
    static engine::Ref<T> Get(lua_State* L, int index) { return engine::Ref<T>(ToObject<T>(L, index)); }
};

template <class T>
struct LuaType<engine::Ref<T>> {
    static std::string Name() { return detail::ClassTypeName<T>() + "?"; }
};

}  // namespace luabind
