// Costs a player feels, each beside the plainest code doing the same job:
//  - a busy lobby frame: 2 000 UI objects under 10 canvases, 500 tweens
//    running, 200 pooled objects spawned and despawned per second (at 30 fps)
//    and 100 Lua-bound components (LuaBehaviour) whose Update moves their
//    item, against the same frame with the objects alone and against the
//    same frame with the 100 Updates called by hand through the Lua C API;
//  - bytes the Lua collector allocates per notification delivered to a script
//    handler through the bridge, against the Lua C API pushing the same name
//    and payload;
//  - a translation with two arguments through I18n, against a hash-map lookup
//    and a hand-written substitution of the same text.
// Frames are timed in thread CPU time, the fastest of several rounds
// counting: the machine may be shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "GoalRounds.h"
#include "assets/ObjectPoolManager.h"
#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "locale/I18n.h"
#include "lua/LuaBridge.h"
#include "lua/LuaManager.h"
#include "lua/ScriptPackages.h"
#include "luabind/Luabind.h"
#include "shell/ShellHooks.h"
#include "ui/LuaBehaviour.h"

namespace {

using namespace tideshell;

constexpr int kCanvases = 10;
constexpr int kUiObjects = 2000;
constexpr int kTweens = 500;
constexpr int kPooledPerSecond = 200;
constexpr int kLuaComponents = 100;
constexpr int kFps = 30;
constexpr int kFrames = 300;
constexpr int kLobbyRounds = 5;

// --- busy lobby frame -------------------------------------------------------

// A Lua-bound component's class: each Update moves its item one unit.
constexpr const char* kMover = R"(
local Mover = {}
Mover.__index = Mover
function Mover.new() return setmetatable({ steps = 0 }, Mover) end
function Mover:Update()
    self.steps = self.steps + 1
    local position = self.transform.localPosition
    position.x = position.x + 1
    self.transform.localPosition = position
end
return Mover
)";

double g_busyFrameMs = -1, g_objectsOnlyFrameMs = -1, g_byHandFrameMs = -1;

// The lobby's windows: canvases of images and texts.
std::vector<engine::Ref<engine::GameObject>> BuildLobby() {
    std::vector<engine::Ref<engine::GameObject>> objects;
    for (int c = 0; c < kCanvases; ++c) {
        auto canvas = engine::GameObject::CreateUI("Canvas" + std::to_string(c));
        canvas->AddComponent<engine::Canvas>()->SetSortingOrder(c * 100);
        for (int i = 0; i < kUiObjects / kCanvases; ++i) {
            auto object = engine::GameObject::CreateUI("Item" + std::to_string(i), canvas->transform());
            if (i % 2 == 0) object->AddComponent<engine::Image>();
            else object->AddComponent<engine::Text>()->SetText("label " + std::to_string(i));
            objects.push_back(object);
        }
    }
    return objects;
}

// CPU time per frame over kFrames frames of 1/30 s.
double FrameMilliseconds(engine::EngineTestScope& scope, const std::function<void(int)>& perFrame) {
    const double start = bench::ThreadCpuSeconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        perFrame(frame);
        scope.Step(1.0 / kFps);
    }
    return (bench::ThreadCpuSeconds() - start) * 1e3 / kFrames;
}

// The Lua host with the mover class, started the way the boot starts it.
struct LuaHost {
    testing::ScriptPackages packages;
    LuaHost() {
        packages.Write("lobby", {{"Lobby/Scripts/Main.lua.txt", "LuaBridge = {}"},
                                 {"Lobby/Scripts/Bench/Mover.lua.txt", kMover}});
        testing::ScriptPackages::Load("Lobby");
        InstallShellHooks();
        LuaManager::Init();
    }
    ~LuaHost() {
        if (LuaManager::Instance) engine::DestroyImmediate(LuaManager::Instance->gameObject());
        LuaManager::UnInit();
        LuaManager::luaEnv.reset();
    }
    lua_State* L() const { return LuaManager::luaEnv->L(); }
};

// Every kUiObjects / kLuaComponents-th item gets a mover.
std::vector<engine::Ref<LuaBehaviour>> AddMovers(const std::vector<engine::Ref<engine::GameObject>>& objects) {
    std::vector<engine::Ref<LuaBehaviour>> movers;
    for (int m = 0; m < kLuaComponents; ++m) {
        const auto& object = objects[m * (kUiObjects / kLuaComponents) + 1];
        object->SetActive(false);
        auto mover = object->AddComponent<LuaBehaviour>();
        mover->luaFile = "Lobby.Bench.Mover";
        object->SetActive(true);
        movers.push_back(mover);
    }
    return movers;
}

// The same instances' Update methods, called straight from a loop through
// the Lua C API (function and instance anchored in the registry once).
class UpdatesByHand {
public:
    UpdatesByHand(lua_State* L, std::vector<engine::Ref<LuaBehaviour>>& movers) : L_(L) {
        for (auto& mover : movers) {
            mover->luaData().Push(L);
            lua_getfield(L, -1, "Update");
            const int function = luaL_ref(L, LUA_REGISTRYINDEX);
            const int instance = luaL_ref(L, LUA_REGISTRYINDEX);
            refs_.emplace_back(function, instance);
            // The component no longer calls it: the loop does.
            mover->luaUpdate = {};
        }
    }
    ~UpdatesByHand() {
        for (const auto& [function, instance] : refs_) {
            luaL_unref(L_, LUA_REGISTRYINDEX, function);
            luaL_unref(L_, LUA_REGISTRYINDEX, instance);
        }
    }
    void Run() const {
        for (const auto& [function, instance] : refs_) {
            lua_rawgeti(L_, LUA_REGISTRYINDEX, function);
            lua_rawgeti(L_, LUA_REGISTRYINDEX, instance);
            if (lua_pcall(L_, 1, 0, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L_, -1));
        }
    }

private:
    lua_State* L_;
    std::vector<std::pair<int, int>> refs_;
};

// The busy frame; with byHand the movers' Updates are called from the loop
// above instead of by their components.
double BusyFrameMilliseconds(bool byHand) {
    engine::EngineTestScope scope;
    LuaHost lua;
    const auto objects = BuildLobby();
    auto movers = AddMovers(objects);
    for (int t = 0; t < kTweens; ++t) {
        auto tween = engine::Tweens::DOScale(objects[t * 4]->transform(), 1.2f, 2.0f);
        tween->SetLoops(-1, engine::LoopType::Yoyo);
    }
    auto prefab = engine::GameObject::Create("Coin");
    prefab->SetActive(false);
    auto layer = engine::GameObject::Create("Effects");
    auto& pool = *ObjectPoolManager::Instance();
    pool.New(prefab, kPooledPerSecond);
    // Each spawned coin lives one second, then goes back to the pool.
    std::vector<std::vector<engine::Ref<engine::GameObject>>> live(kFps);
    scope.Step();
    std::optional<UpdatesByHand> updates;
    if (byHand) updates.emplace(lua.L(), movers);
    const double ms = FrameMilliseconds(scope, [&](int frame) {
        if (updates) updates->Run();
        auto& slot = live[frame % kFps];
        for (auto& coin : slot) pool.Unspawn(coin);
        slot.clear();
        const int due = (frame + 1) * kPooledPerSecond / kFps - frame * kPooledPerSecond / kFps;
        for (int k = 0; k < due; ++k) slot.push_back(pool.Spawn(prefab, layer->transform()));
    });
    updates.reset();
    pool.ClearAll();
    // Every frame (the set-up frame's first Update included) moved each item one unit.
    for (const auto& mover : movers)
        if (mover->transform()->localPosition().x != static_cast<float>(kFrames + 1))
            throw std::runtime_error("a Lua-bound component did not move its item every frame");
    return ms;
}

void BM_BusyLobbyFrame(benchmark::State& state) {
    for (auto _ : state) {
        for (int round = 0; round < kLobbyRounds; ++round) {
            {
                engine::EngineTestScope scope;
                BuildLobby();
                scope.Step();
                const double alone = FrameMilliseconds(scope, [](int) {});
                g_objectsOnlyFrameMs = g_objectsOnlyFrameMs < 0 ? alone : std::min(g_objectsOnlyFrameMs, alone);
            }
            const double busy = BusyFrameMilliseconds(false);
            g_busyFrameMs = g_busyFrameMs < 0 ? busy : std::min(g_busyFrameMs, busy);
            const double byHand = BusyFrameMilliseconds(true);
            g_byHandFrameMs = g_byHandFrameMs < 0 ? byHand : std::min(g_byHandFrameMs, byHand);
        }
    }
}
BENCHMARK(BM_BusyLobbyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- notifications into Lua -------------------------------------------------

constexpr const char* kHandler = R"(
LuaBridge = { received = 0 }
function LuaBridge:OnRecvNotifyData(protoName, buffer)
    self.received = self.received + #buffer
end
)";
const std::string kNotification = "FishSpawnNtf";
const std::vector<std::uint8_t> kPayload(100, 0x5a);
constexpr int kNotifications = 20000;
double g_bridgeBytes = -1, g_rawBytes = -1;

// Collector bytes per call of deliver, the collector stopped meanwhile.
template <class Deliver>
double CollectorBytesPerCall(lua_State* L, Deliver deliver) {
    lua_gc(L, LUA_GCCOLLECT);
    lua_gc(L, LUA_GCSTOP);
    const auto bytes = [L] { return lua_gc(L, LUA_GCCOUNT) * 1024.0 + lua_gc(L, LUA_GCCOUNTB); };
    const double before = bytes();
    for (int i = 0; i < kNotifications; ++i) deliver();
    const double used = bytes() - before;
    lua_gc(L, LUA_GCRESTART);
    return used / kNotifications;
}

void BM_NotificationBytes(benchmark::State& state) {
    for (auto _ : state) {
        luabind::State lua;
        lua.DoString(kHandler);
        auto bridge = lua.Globals().Get<std::shared_ptr<LuaBridge>>("LuaBridge");
        g_bridgeBytes = CollectorBytesPerCall(lua.L(), [&] { bridge->OnRecvNotifyData(kNotification, kPayload); });
        lua_State* L = lua.L();
        lua_getglobal(L, "LuaBridge");
        const int table = luaL_ref(L, LUA_REGISTRYINDEX);
        g_rawBytes = CollectorBytesPerCall(L, [&] {
            lua_rawgeti(L, LUA_REGISTRYINDEX, table);
            lua_getfield(L, -1, "OnRecvNotifyData");
            lua_pushvalue(L, -2);
            lua_pushlstring(L, kNotification.data(), kNotification.size());
            lua_pushlstring(L, reinterpret_cast<const char*>(kPayload.data()), kPayload.size());
            if (lua_pcall(L, 3, 0, 0) != LUA_OK) lua_pop(L, 1);
            lua_pop(L, 1);
        });
    }
}
BENCHMARK(BM_NotificationBytes)->Iterations(1);

// --- translation lookups ------------------------------------------------------

constexpr const char* kKey = "You won {0} coins in {1}";
constexpr const char* kTranslation = "你在{1}赢得了{0}枚金币";
constexpr int kTableKeys = 2000;

std::string TableJson() {
    nlohmann::json table = nlohmann::json::object();
    for (int i = 0; i < kTableKeys; ++i) table["Key number " + std::to_string(i)] = "译文 " + std::to_string(i);
    table[kKey] = kTranslation;
    return table.dump();
}

void BM_I18nTwoArguments(benchmark::State& state) {
    I18n::Configure(TableJson(), SystemLanguage::ChineseSimplified);
    const std::string room = "Arena";
    for (auto _ : state) {
        const FormatArg args[] = {FormatArg(120), FormatArg(room)};
        benchmark::DoNotOptimize(I18n::Translate(kKey, args));
    }
    I18n::Reset();
}
BENCHMARK(BM_I18nTwoArguments);

// The same job by hand: a hash-map lookup and a substitution of {0} and {1}.
void BM_HashMapAndSubstitution(benchmark::State& state) {
    std::unordered_map<std::string, std::string> table;
    const auto parsed = nlohmann::json::parse(TableJson());
    for (const auto& [key, value] : parsed.items()) table[key] = value.get<std::string>();
    const std::string key = kKey;
    const std::string room = "Arena";
    for (auto _ : state) {
        const auto found = table.find(key);
        const std::string& text = found == table.end() ? key : found->second;
        const std::string values[] = {std::to_string(120), room};
        std::string out;
        out.reserve(text.size() + 16);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && (text[i + 1] == '0' || text[i + 1] == '1')) {
                out += values[text[i + 1] - '0'];
                i += 2;
            } else {
                out += text[i];
            }
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_HashMapAndSubstitution);

// Keeps each benchmark's CPU time per iteration for the goal lines.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter() : ConsoleReporter(OO_Tabular) {}  // no colours: goal lines start their lines
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) ns[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
};

void PrintGoals(const GoalReporter& reporter) {
    if (g_busyFrameMs >= 0) {
        // The movers sit on UI objects; about a second's spawns are live at once.
        const int objects = kUiObjects + kPooledPerSecond;
        std::printf("the same lobby with its objects alone: %.3f ms per frame\n", g_objectsOnlyFrameMs);
        std::printf("the same busy frame with the %d Lua Updates called by hand through the Lua C API: %.3f ms\n",
                    kLuaComponents, g_byHandFrameMs);
        std::printf("busy lobby frame: %.3f us per object (%d UI objects, %d of them with a Lua-bound component, "
                    "%d pooled objects live; thread CPU time, fastest of %d rounds)\n",
                    g_busyFrameMs * 1e3 / objects, kUiObjects, kLuaComponents, kPooledPerSecond, kLobbyRounds);
        std::printf("goal busy-lobby-frame: %.3f ms (target < 2 ms)\n", g_busyFrameMs);
    } else {
        std::printf("goal busy-lobby-frame: not measured (target < 2 ms)\n");
    }
    const double limit = 2.0 * static_cast<double>(kNotification.size() + kPayload.size());
    if (g_bridgeBytes >= 0) {
        std::printf("Lua C API pushing the same name and payload: %.1f bytes per notification\n", g_rawBytes);
        std::printf("goal lua-notification-bytes: %.1f bytes (target <= %.0f bytes)\n", g_bridgeBytes, limit);
    } else {
        std::printf("goal lua-notification-bytes: not measured (target <= %.0f bytes)\n", limit);
    }
    const auto ours = reporter.ns.find("BM_I18nTwoArguments");
    const auto peer = reporter.ns.find("BM_HashMapAndSubstitution");
    if (ours != reporter.ns.end()) {
        if (peer != reporter.ns.end())
            std::printf("hash map and hand-written substitution: %.1f ns\n", peer->second);
        std::printf("goal i18n-two-argument-lookup: %.1f ns (target < 300 ns)\n", ours->second);
    } else {
        std::printf("goal i18n-two-argument-lookup: not measured (target < 300 ns)\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    PrintGoals(reporter);
    benchmark::Shutdown();
    return 0;
}
