#pragma once
// A Lua function with a single owner: anchored in the registry when it is
// converted and released the moment its owner drops it. It only moves, so
// it needs no shared anchor: making and dropping one allocates nothing,
// which suits callbacks a host keeps for one later call, such as a timer's.
// A released anchor's registry slot is kept for the next UniqueFunction of
// the runtime, so a steady stream of them reuses a few slots with one store
// each.
//
// Thread: main thread only, for creation, calls and destruction alike (the
// release is immediate, not queued for State::Tick as a Ref's is). Dropped
// after its runtime closed, it releases nothing.
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "luabind/Api.h"
#include "luabind/Call.h"
#include "luabind/Convert.h"
#include "luabind/Ref.h"

namespace luabind {

template <class Signature>
class UniqueFunction;

template <class R, class... A>
class UniqueFunction<R(A...)> {
public:
    UniqueFunction() = default;
    // Anchors the value at index of L, a function (nil: an empty one).
    UniqueFunction(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return;
        core_ = detail::CoreOf(L);
        lua_pushvalue(L, index);
        std::vector<int>& spare = core_->uniqueAnchors;
        if (spare.empty()) {
            ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
        } else {
            ref_ = spare.back();
            spare.pop_back();
            lua_rawseti(L, LUA_REGISTRYINDEX, ref_);
        }
    }
    UniqueFunction(UniqueFunction&& other) noexcept
        : core_(std::move(other.core_)), ref_(std::exchange(other.ref_, LUA_NOREF)) {}
    UniqueFunction& operator=(UniqueFunction&& other) noexcept {
        if (this != &other) {
            Release();
            core_ = std::move(other.core_);
            ref_ = std::exchange(other.ref_, LUA_NOREF);
        }
        return *this;
    }
    UniqueFunction(const UniqueFunction&) = delete;
    UniqueFunction& operator=(const UniqueFunction&) = delete;
    ~UniqueFunction() { Release(); }

    explicit operator bool() const { return ref_ != LUA_NOREF; }

    // Calls protected on the runtime's main thread; LuaError on failure,
    // and for an empty function or a closed runtime.
    R operator()(A... args) const {
        lua_State* L = core_ ? core_->L : nullptr;
        if (!L || ref_ == LUA_NOREF) throw LuaError("call into a closed or empty Lua reference", {});
        detail::StackRestore restore{L, lua_gettop(L)};
        int handler = detail::PushHandler(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        (Convert<Plain<A>>::Push(L, args), ...);
        int status = lua_pcall(L, static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1, handler);
        if (status != LUA_OK) detail::ThrowLuaError(L, status, restore.top);
        return detail::TakeResult<R>(L, handler + 1);
    }

private:
    void Release() noexcept {
        if (ref_ != LUA_NOREF && core_->L) {
            lua_State* L = core_->L;
            try {
                // false, not nil: the slot stays out of the registry's free
                // list and below its border, where luaL_ref will not hand it out.
                core_->uniqueAnchors.push_back(ref_);
                lua_pushboolean(L, 0);
                lua_rawseti(L, LUA_REGISTRYINDEX, ref_);
            } catch (const std::bad_alloc&) {
                luaL_unref(L, LUA_REGISTRYINDEX, ref_);
            }
        }
        ref_ = LUA_NOREF;
        core_.reset();
    }

    std::shared_ptr<detail::Core> core_;
    int ref_ = LUA_NOREF;
};

template <class R, class... A>
struct Convert<UniqueFunction<R(A...)>> {
    static bool Check(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_isfunction(L, index); }
    static UniqueFunction<R(A...)> Get(lua_State* L, int index) { return UniqueFunction<R(A...)>(L, index); }
};

// Stubs show it as the function type it calls.
template <class R, class... A>
struct LuaType<UniqueFunction<R(A...)>> : LuaType<std::function<R(A...)>> {};

}  // namespace luabind
