#pragma once
// Host references to Lua values, anchored in the registry.
//
// Copies share one anchor. Dropping the last copy does not touch the
// runtime: the anchor is queued and released by State::Tick, so a reference
// may die on any thread, inside a Lua call, or after its runtime was closed
// (then nothing is released).
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <lua.hpp>

namespace luabind {

namespace detail {

// State shared by a runtime and the references into it.
struct Core {
    lua_State* L = nullptr;  // main thread; null once the runtime is closed
    std::mutex mutex;
    std::vector<int> released;  // registry anchors waiting for Tick
    // Registry anchors let go by UniqueFunctions, each holding false, kept
    // for the next ones (main thread only, no lock): taking one is a single
    // store, where luaL_ref and luaL_unref walk the registry's free list.
    std::vector<int> uniqueAnchors;

    void Release(int anchor);
    std::vector<int> TakeReleased();
};

std::shared_ptr<Core> CoreOf(lua_State* L);

struct Anchor {
    std::shared_ptr<Core> core;
    int ref = LUA_NOREF;
    ~Anchor();
};

}  // namespace detail

class Ref {
public:
    Ref() = default;
    // Anchors the value at index of L (nil gives an empty reference).
    Ref(lua_State* L, int index);

    // Pushes the value (nil when empty) onto L, a thread of the same runtime.
    void Push(lua_State* L) const;
    // The runtime's main thread, or null when empty or closed.
    lua_State* MainState() const { return anchor_ ? anchor_->core->L : nullptr; }
    bool IsEmpty() const { return !anchor_; }
    explicit operator bool() const { return anchor_ && anchor_->core->L; }
    // Lua type of the value (LUA_TNIL when empty or closed).
    int Type() const;
    bool SameValue(const Ref& other) const;

private:
    std::shared_ptr<detail::Anchor> anchor_;
};

// A Lua table. Reads with Get honour metamethods and run protected.
class Table : public Ref {
public:
    Table() = default;
    Table(lua_State* L, int index) : Ref(L, index) {}
    // The referenced value taken as a table (the caller checked its type).
    explicit Table(const Ref& value) : Ref(value) {}

    // setmetatable(t, metatable) without metamethods.
    void SetMetatable(const Table& metatable) const;

    // t[key] with metamethods; a Lua error becomes LuaError.
    template <class T = Ref, class K>
    T Get(const K& key) const;
    // t[key] without metamethods.
    template <class T = Ref, class K>
    T RawGet(const K& key) const;
    // t[key] = value without metamethods.
    template <class K, class V>
    void RawSet(const K& key, const V& value) const;

    // t:name(args...): the field read with metamethods and called with the
    // table first. A field that is no function fails with the Lua error
    // "no such function " + name; any Lua failure becomes LuaError.
    template <class R = void, class... A>
    R CallMethod(const char* name, const A&... args) const;
};

// A Lua function (or any value Lua can call).
class Function : public Ref {
public:
    Function() = default;
    Function(lua_State* L, int index) : Ref(L, index) {}
    explicit Function(const Ref& value) : Ref(value) {}

    // Calls protected on the runtime's main thread; LuaError on failure. The
    // result is the first Lua result converted to R.
    template <class R = void, class... A>
    R Call(const A&... args) const;
};

}  // namespace luabind
