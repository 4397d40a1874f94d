// A frame of 500 Lua-bound components (LuaBehaviour), each with a Lua
// "Update", against the same 500 Update calls made straight from a C++ loop
// through the raw Lua C API (function and instance from the registry, then
// lua_pcall). The frame is the whole engine frame, its other phases
// included. Also prints the bytes the Lua collector gained per frame.
// Both sides are timed in thread CPU time, in alternating rounds, the
// fastest round of each counting: the machine may be shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "GoalRounds.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "lua/LuaManager.h"
#include "lua/ScriptPackages.h"
#include "shell/ShellHooks.h"
#include "ui/LuaBehaviour.h"

namespace {

// Compares a full engine frame over 500 Lua components with a bare loop making 500 Update calls,
// both in passes of 2,000 frames. Each benchmark call builds a Host, which writes and loads a
// script package, starts the Lua manager and creates the components, and tears the Lua side down
// at the end. The fastest pass of each side goes into a global, and main divides one by the other
// after the runs.
constexpr int kComponents = 500;
constexpr int kFrames = 2000;
constexpr int kRounds = 9;

constexpr const char* kMover = R"(
local Mover = {}
Mover.__index = Mover
function Mover.new() return setmetatable({ x = 0 }, Mover) end
function Mover:Update() self.x = self.x + 1 end
return Mover
)";

// Larger than any real timing, so std::min replaces it with the first pass measured; main tests
// for it to tell that a side has no figure.
constexpr double kNotRun = 1e300;
double g_componentNs = kNotRun;
double g_rawNs = kNotRun;
double g_gcBytesPerFrame = 0;

struct Host {
    engine::EngineTestScope scope;
    tideshell::testing::ScriptPackages packages;
    std::vector<engine::Ref<tideshell::LuaBehaviour>> components;

    Host() {
        packages.Write("lobby", {{"Lobby/Scripts/Main.lua.txt", "LuaBridge = {}"},
                                 {"Lobby/Scripts/Bench/Mover.lua.txt", kMover}});
        tideshell::testing::ScriptPackages::Load("Lobby");
        tideshell::InstallShellHooks();
        tideshell::LuaManager::Init();
        for (int i = 0; i < kComponents; ++i) {
            auto go = engine::GameObject::Create("mover");
            // Kept inactive while the component is added, so luaFile is set before the object goes
            // active.
            go->SetActive(false);
            auto component = go->AddComponent<tideshell::LuaBehaviour>();
            component->luaFile = "Lobby.Bench.Mover";
            go->SetActive(true);
            components.push_back(component);
        }
        scope.StepFrames(3);
    }
    // The manager's instance and environment are static and would outlive this object, so they are
    // released here before the next Host sets up its own. The body runs before the members are
    // destroyed, so the engine scope is still there.
    ~Host() {
        if (tideshell::LuaManager::Instance) engine::DestroyImmediate(tideshell::LuaManager::Instance->gameObject());
        tideshell::LuaManager::UnInit();
        tideshell::LuaManager::luaEnv.reset();
    }
    lua_State* L() { return tideshell::LuaManager::luaEnv->L(); }
};

void BM_FrameOf500LuaComponents(benchmark::State& state) {
    Host host;
    lua_State* L = host.L();
    for (auto _ : state) {
        lua_gc(L, LUA_GCCOLLECT);
        // With the collector stopped after a full collection, garbage made by the frames stays
        // counted in the growth.
        lua_gc(L, LUA_GCSTOP);
        // LUA_GCCOUNT is in kilobytes and LUA_GCCOUNTB is the remainder in bytes: 300 and 512 give
        // 307,712.
        const int before = lua_gc(L, LUA_GCCOUNT) * 1024 + lua_gc(L, LUA_GCCOUNTB);
        double start = bench::ThreadCpuSeconds();
        for (int f = 0; f < kFrames; ++f) {
            host.scope.clock().Advance(1.0 / 30.0);
            engine::FrameLoop::RunFrame();
        }
        double seconds = bench::ThreadCpuSeconds() - start;
        const int after = lua_gc(L, LUA_GCCOUNT) * 1024 + lua_gc(L, LUA_GCCOUNTB);
        lua_gc(L, LUA_GCRESTART);
        state.SetIterationTime(seconds);
        // 2,000 frames of 500 components are a million updates, so 0.1 s gives 100 ns each. The
        // minimum carries over between rounds, while the collector figure below is the last
        // round's.
        g_componentNs = std::min(g_componentNs, seconds / kFrames / kComponents * 1e9);
        g_gcBytesPerFrame = static_cast<double>(after - before) / kFrames;
    }
    state.counters["ns_per_component"] = g_componentNs;
}

void BM_Raw500Updates(benchmark::State& state) {
    Host host;
    lua_State* L = host.L();
    // The same instances and their Update methods, anchored once.
    std::vector<std::pair<int, int>> refs;
    for (const auto& component : host.components) {
        component->luaData().Push(L);
        lua_getfield(L, -1, "Update");
        // lua_getfield left the function above the instance, so the first luaL_ref takes the
        // function and the second the instance.
        int function = luaL_ref(L, LUA_REGISTRYINDEX);
        int instance = luaL_ref(L, LUA_REGISTRYINDEX);
        refs.emplace_back(function, instance);
    }
    for (auto _ : state) {
        double start = bench::ThreadCpuSeconds();
        for (int f = 0; f < kFrames; ++f) {
            for (const auto& [function, instance] : refs) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, function);
                lua_rawgeti(L, LUA_REGISTRYINDEX, instance);
                if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
                    state.SkipWithError(lua_tostring(L, -1));
                    // SkipWithError does not leave the function, so the return does; g_rawNs keeps
                    // its earlier value.
                    return;
                }
            }
        }
        double seconds = bench::ThreadCpuSeconds() - start;
        state.SetIterationTime(seconds);
        g_rawNs = std::min(g_rawNs, seconds / kFrames / kComponents * 1e9);
    }
    for (const auto& [function, instance] : refs) {
        luaL_unref(L, LUA_REGISTRYINDEX, function);
        luaL_unref(L, LUA_REGISTRYINDEX, instance);
    }
    state.counters["ns_per_update"] = g_rawNs;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RegisterRounds(kRounds, {{"BM_FrameOf500LuaComponents", BM_FrameOf500LuaComponents},
                                    {"BM_Raw500Updates", BM_Raw500Updates}},
                          [](benchmark::internal::Benchmark* b) {
                              // Manual time makes the library use the CPU seconds given to
                              // SetIterationTime. One iteration is enough, as a pass already
                              // covers 2,000 frames.
                              b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
                          });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_componentNs == kNotRun || g_rawNs == kNotRun) {
        std::printf("goal lua-component-update-vs-raw: not measured (target <= 1.5x)\n");
        return 0;
    }
    std::printf("raw C API loop: %.1f ns per Update (thread CPU time, fastest of %d rounds)\n", g_rawNs, kRounds);
    std::printf("Lua collector: %.1f bytes per frame of %d components\n", g_gcBytesPerFrame, kComponents);
    std::printf("goal lua-component-update-vs-raw: %.2fx, %.1f ns per component (target <= 1.5x)\n",
                g_componentNs / g_rawNs, g_componentNs);
    return 0;
}
