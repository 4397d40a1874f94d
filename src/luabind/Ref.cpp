/*
 * Keeps Lua values alive for host code through registry slots. The last copy of a reference only
 * queues its slot number under the core's mutex; State::Tick later drains the queue and frees the
 * slots on the runtime's side.
 */
#include "luabind/Ref.h"

#include "luabind/State.h"

namespace luabind {
namespace detail {

void Core::Release(int anchor) {
    std::lock_guard lock(mutex);
    // Once the runtime is closed its registry is gone, so the number is dropped.
    if (L) released.push_back(anchor);
}

std::vector<int> Core::TakeReleased() {
    std::lock_guard lock(mutex);
    return std::exchange(released, {});
}

Anchor::~Anchor() {
    if (ref != LUA_NOREF && ref != LUA_REFNIL) core->Release(ref);
}

}  // namespace detail

Ref::Ref(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return;
    auto anchor = std::make_shared<detail::Anchor>();
    anchor->core = detail::CoreOf(L);
    // luaL_ref pops what it stores, so a copy keeps the caller's stack unchanged.
    lua_pushvalue(L, index);
    anchor->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    anchor_ = std::move(anchor);
}

void Ref::Push(lua_State* L) const {
    if (anchor_ && anchor_->core->L) lua_rawgeti(L, LUA_REGISTRYINDEX, anchor_->ref);
    else lua_pushnil(L);
}

int Ref::Type() const {
    lua_State* L = MainState();
    if (!L) return LUA_TNIL;
    int type = lua_rawgeti(L, LUA_REGISTRYINDEX, anchor_->ref);
    lua_pop(L, 1);
    return type;
}

bool Ref::SameValue(const Ref& other) const {
    lua_State* L = MainState();
    // Two non-empty references into a closed runtime compare unequal, even copies of one another.
    if (!L || other.MainState() != L) return IsEmpty() && other.IsEmpty();
    Push(L);
    other.Push(L);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void Table::SetMetatable(const Table& metatable) const {
    lua_State* L = MainState();
    if (!L) return;
    Push(L);
    if (lua_istable(L, -1)) {
        // An empty metatable pushes nil, which removes the table's current one.
        metatable.Push(L);
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}

}  // namespace luabind
