// Cost of reaching engine objects through the binding against the same done
// with hand-written Lua C API code:
//  - a Lua loop reading and writing a transform's local position
//    (Engine.Transform.localPosition, a Vector3 value) against raw functions
//    that read and write the three numbers;
//  - the bytes the Lua collector allocates per position read;
//  - a host method on a bound engine object (Transform:GetSiblingIndex)
//    against a raw lua_CFunction on a userdata holding the same transform.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "GoalRounds.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace {

constexpr int kLoop = 1000;

void RunLoop(benchmark::State& bench, lua_State* L, const char* script) {
    if (luaL_loadstring(L, script) != LUA_OK) bench.SkipWithError(lua_tostring(L, -1));
    int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    int object = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_gc(L, LUA_GCCOLLECT);
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_rawgeti(L, LUA_REGISTRYINDEX, object);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) bench.SkipWithError(lua_tostring(L, -1));
    }
    bench.SetItemsProcessed(bench.iterations() * kLoop);
}

// One scene object for every benchmark of the run.
engine::Transform& TheTransform() {
    static engine::EngineTestScope scope;
    static engine::Ref<engine::GameObject> object = engine::GameObject::Create("Bench");
    return object->transformRef();
}

constexpr const char* kPositionBound = R"(
local t = ...
for i = 1, 1000 do
    local p = t.localPosition
    p.x = p.x + 1
    t.localPosition = p
end
)";

void BM_PositionBinding(benchmark::State& bench) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    luabind::Push(lua.L(), &TheTransform());
    RunLoop(bench, lua.L(), kPositionBound);
}

engine::Transform* RawTransform(lua_State* L) {
    return *static_cast<engine::Transform**>(luaL_checkudata(L, 1, "Bench.RawTransform"));
}

int RawGetPosition(lua_State* L) {
    engine::Vector3 p = RawTransform(L)->localPosition();
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    lua_pushnumber(L, p.z);
    return 3;
}

int RawSetPosition(lua_State* L) {
    RawTransform(L)->SetLocalPosition({static_cast<float>(luaL_checknumber(L, 2)),
                                       static_cast<float>(luaL_checknumber(L, 3)),
                                       static_cast<float>(luaL_checknumber(L, 4))});
    return 0;
}

int RawSiblingIndex(lua_State* L) {
    lua_pushinteger(L, RawTransform(L)->GetSiblingIndex());
    return 1;
}

void PushRawTransform(lua_State* L) {
    luaL_newmetatable(L, "Bench.RawTransform");
    lua_newtable(L);
    lua_pushcfunction(L, RawGetPosition);
    lua_setfield(L, -2, "GetLocalPosition");
    lua_pushcfunction(L, RawSetPosition);
    lua_setfield(L, -2, "SetLocalPosition");
    lua_pushcfunction(L, RawSiblingIndex);
    lua_setfield(L, -2, "GetSiblingIndex");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    *static_cast<engine::Transform**>(lua_newuserdatauv(L, sizeof(engine::Transform*), 0)) = &TheTransform();
    luaL_setmetatable(L, "Bench.RawTransform");
}

constexpr const char* kPositionRaw = R"(
local t = ...
for i = 1, 1000 do
    local x, y, z = t:GetLocalPosition()
    t:SetLocalPosition(x + 1, y, z)
end
)";

void BM_PositionRaw(benchmark::State& bench) {
    luabind::State lua;
    PushRawTransform(lua.L());
    RunLoop(bench, lua.L(), kPositionRaw);
}

constexpr const char* kMethod = R"(
local t = ...
for i = 1, 1000 do t:GetSiblingIndex() end
)";

void BM_MethodBinding(benchmark::State& bench) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    luabind::Push(lua.L(), &TheTransform());
    RunLoop(bench, lua.L(), kMethod);
}

void BM_MethodRaw(benchmark::State& bench) {
    luabind::State lua;
    PushRawTransform(lua.L());
    RunLoop(bench, lua.L(), kMethod);
}

// The raw peer of a position read that makes a value: a bare Vector3 in a
// full userdata.
int RawPositionValue(lua_State* L) {
    *static_cast<engine::Vector3*>(lua_newuserdatauv(L, sizeof(engine::Vector3), 0)) = RawTransform(L)->localPosition();
    return 1;
}

// Bytes the collector counts per read, the collector stopped so nothing is
// returned in between.
double BytesPerRead(bool bound, const char* read) {
    luabind::State lua;
    lua_State* L = lua.L();
    if (bound) {
        luabind::RegisterEngineExports(lua);
        luabind::Push(L, &TheTransform());
    } else {
        PushRawTransform(L);
        lua_pushcfunction(L, RawPositionValue);
        lua_setglobal(L, "position");
    }
    lua_setglobal(L, "t");
    std::string script = std::string("for i = 1, 10000 do local p = ") + read + " end";
    luaL_loadstring(L, script.c_str());
    lua_gc(L, LUA_GCCOLLECT);
    lua_gc(L, LUA_GCSTOP);
    auto count = [L] { return lua_gc(L, LUA_GCCOUNT) * 1024.0 + lua_gc(L, LUA_GCCOUNTB); };
    double before = count();
    lua_pcall(L, 0, 0, 0);
    double after = count();
    lua_gc(L, LUA_GCRESTART);
    return (after - before) / 10000;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RegisterRounds(5, {{"BM_PositionBinding", BM_PositionBinding},
                              {"BM_PositionRaw", BM_PositionRaw},
                              {"BM_MethodBinding", BM_MethodBinding},
                              {"BM_MethodRaw", BM_MethodRaw}});
    bench::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::PrintThroughputGoal(reporter, "transform local position read and write through the binding",
                               "BM_PositionBinding", "BM_PositionRaw", 0.6, "hand-written Lua C API", "binding",
                               "loop step", kLoop);
    std::printf("hand-written Lua C API, a bare Vector3 userdata per read: %.1f bytes\n", BytesPerRead(false, "position(t)"));
    std::printf("goal collector bytes per position read: %.1f (target <= 64)\n", BytesPerRead(true, "t.localPosition"));
    bench::PrintThroughputGoal(reporter, "host method on a bound engine object", "BM_MethodBinding", "BM_MethodRaw", 0.7,
                               "hand-written Lua C API", "binding", "loop step", kLoop);
    return 0;
}
