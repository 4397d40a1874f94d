// Cost of the binding layer against hand-written Lua C API code:
//  - a bridge call OnRecvNotifyData(name, 100-byte buffer) from the host into
//    a Lua table, through LuaTableBridge and written directly;
//  - a Lua loop calling a host instance method, bound through luabind and as
//    a raw lua_CFunction on a userdata.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GoalRounds.h"
#include "lua/LuaBridge.h"
#include "luabind/Luabind.h"

namespace {

// Times two crossings between C++ and Lua, each once through the binding and once through plain C
// API calls. For the bridge call, the host calls a method of a Lua table with a name and 100
// bytes; for the host method, one Lua chunk calls Add on an object 1,000 times. Each benchmark
// builds its own Lua state and collects garbage before its timed loop, and main prints a goal line
// for each pair from the reporter.
constexpr const char* kBridgeScript = R"(
LuaBridge = { received = 0 }
function LuaBridge:OnRecvNotifyData(protoName, buffer)
    self.received = self.received + #buffer
end
)";

std::vector<std::uint8_t> Buffer() { return std::vector<std::uint8_t>(100, 0x5a); }

void BM_BridgeCallBinding(benchmark::State& bench) {
    luabind::State lua;
    lua.DoString(kBridgeScript);
    auto bridge = lua.Globals().Get<std::shared_ptr<tideshell::LuaBridge>>("LuaBridge");
    auto buffer = Buffer();
    const std::string name = "FishSpawnNtf";
    lua.FullGC();
    for (auto _ : bench) bridge->OnRecvNotifyData(name, buffer);
}

void BM_BridgeCallRaw(benchmark::State& bench) {
    luabind::State lua;
    lua.DoString(kBridgeScript);
    lua_State* L = lua.L();
    lua_getglobal(L, "LuaBridge");
    // luaL_ref pops the table and keeps it in the registry, so the timed loop does no global
    // lookup.
    int table = luaL_ref(L, LUA_REGISTRYINDEX);
    auto buffer = Buffer();
    const std::string name = "FishSpawnNtf";
    lua.FullGC();
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_getfield(L, -1, "OnRecvNotifyData");
        // The colon method takes self first, so the table is pushed again as an argument. With the
        // two strings that makes the 3 arguments of lua_pcall, which removes them and the
        // function; the table left below is popped at the end of the pass.
        lua_pushvalue(L, -2);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushlstring(L, reinterpret_cast<const char*>(buffer.data()), buffer.size());
        if (lua_pcall(L, 3, 0, 0) != LUA_OK) bench.SkipWithError(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

struct Accumulator {
    long long total = 0;
    long long Add(long long value) { return total += value; }
};

constexpr const char* kLoopScript = R"(
local acc = ...
for i = 1, 1000 do acc:Add(i) end
)";

// Expects the object on top of the stack. The chunk is loaded above it, so the first luaL_ref
// takes the chunk and the second the object; swapped, the loop would try to call the object.
void RunLoop(benchmark::State& bench, lua_State* L) {
    if (luaL_loadstring(L, kLoopScript) != LUA_OK) bench.SkipWithError("load failed");
    int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    int object = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_gc(L, LUA_GCCOLLECT);
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_rawgeti(L, LUA_REGISTRYINDEX, object);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) bench.SkipWithError(lua_tostring(L, -1));
    }
    // The 1000 matches the loop count in kLoopScript and the last argument of the host method's
    // goal line in main; the three change together.
    bench.SetItemsProcessed(bench.iterations() * 1000);
}

void BM_HostMethodBinding(benchmark::State& bench) {
    luabind::State lua;
    luabind::Class<Accumulator>(lua, "Bench.Accumulator").Function("Add", &Accumulator::Add);
    luabind::PushValue(lua.L(), Accumulator{});
    RunLoop(bench, lua.L());
}

int RawAdd(lua_State* L) {
    auto* acc = static_cast<Accumulator*>(luaL_checkudata(L, 1, "Bench.RawAccumulator"));
    lua_pushinteger(L, acc->Add(luaL_checkinteger(L, 2)));
    return 1;
}

void BM_HostMethodRaw(benchmark::State& bench) {
    luabind::State lua;
    lua_State* L = lua.L();
    luaL_newmetatable(L, "Bench.RawAccumulator");
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    // The registry still holds the metatable under its name, so luaL_setmetatable finds it below.
    lua_pop(L, 1);
    // Accumulator has a trivial destructor, so the metatable needs no __gc.
    new (lua_newuserdatauv(L, sizeof(Accumulator), 0)) Accumulator{};
    luaL_setmetatable(L, "Bench.RawAccumulator");
    RunLoop(bench, L);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RegisterRounds(5, {{"BM_BridgeCallBinding", BM_BridgeCallBinding},
                              {"BM_BridgeCallRaw", BM_BridgeCallRaw},
                              {"BM_HostMethodBinding", BM_HostMethodBinding},
                              {"BM_HostMethodRaw", BM_HostMethodRaw}});
    bench::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    bench::PrintThroughputGoal(reporter, "lua-bridge-call-vs-raw", "BM_BridgeCallBinding", "BM_BridgeCallRaw", 0.8,
                               "hand-written Lua C API", "binding", "call", 1);
    bench::PrintThroughputGoal(reporter, "lua-host-method-vs-raw", "BM_HostMethodBinding", "BM_HostMethodRaw", 0.7,
                               "hand-written Lua C API", "binding", "call", 1000);
    benchmark::Shutdown();
    return 0;
}
