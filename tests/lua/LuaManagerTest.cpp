/*
 * Takes the Lua host through its life, from building the runtime and running the lobby's main
 * module to entering a game package and shutting down. The fixture writes script packages to a
 * temporary folder and loads them; Init then starts the host, and Frame steps the engine so that
 * the hooks run. The scripts append to the global tables calls and events, which the tests compare
 * in order. Runtime, host instance and entry table are static, so the fixture takes them apart
 * itself after each test.
 */
#include <gtest/gtest.h>

#include "ScriptPackages.h"
#include "core/SysDefines.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "lua/LuaExports.h"
#include "lua/LuaManager.h"
#include "tasks/TimerCore.h"
#include "testkit/LogCapture.h"

namespace tideshell {
namespace {

using testkit::LogCapture;

// The lobby main module records what the host calls.
constexpr const char* kMain = R"(
calls = calls or {}
local function note(text) calls[#calls + 1] = text end
note('main')
function awake() note('awake') end
function start() note('start') end
function update(dt, unscaled) note(string.format('update %.2f %.2f', dt, unscaled)) end
function lateUpdate() note('lateUpdate') end
function ondestroy() note('ondestroy') end
function fixedUpdate(step) fixedSteps = (fixedSteps or 0) + 1; lastStep = step end
)";

// Each run of this chunk raises entries and keeps its own number, so an event such as "Init 2"
// tells which run's table was called. The script expects a global events table, and its functions
// raise an error without one.
constexpr const char* kEntry = R"(
entries = (entries or 0) + 1
local run = entries
local entry = { run = run }
function entry:Init() events[#events + 1] = 'Init ' .. self.run end
function entry:UnInit() events[#events + 1] = 'UnInit ' .. self.run end
function entry:OnQuitRoom() events[#events + 1] = 'OnQuitRoom ' .. self.run end
function entry:EditorQuickEnterGame() events[#events + 1] = 'Quick ' .. self.run end
return entry
)";

class LuaManagerTest : public ::testing::Test {
protected:
    // Folders are lower case while the entry paths inside keep their capitals. The files must be
    // written before they are loaded.
    LuaManagerTest() {
        packages.Write("lobby", {{"Lobby/Scripts/Main.lua.txt", kMain},
                                 {"Lobby/Scripts/UI/Shop.lua.txt", "return 'shop'"}});
        packages.Write("fish", {{"Fish/Scripts/Entry.lua.txt", kEntry},
                                {"Fish/Scripts/Config.json", "{}"}});
        testing::ScriptPackages::Load("Lobby");
        testing::ScriptPackages::Load("Fish");
    }
    // The order matters: the host goes first, while the runtime its ondestroy hook needs is still
    // alive, and the entry table is let go before the Lua state it belongs to. lastGCTime returns
    // to 0 because the maintenance test counts from there.
    ~LuaManagerTest() override {
        if (LuaManager::Instance) engine::DestroyImmediate(LuaManager::Instance->gameObject());
        LuaManager::UnInit();
        LuaManager::ClearEntryTable();
        LuaManager::luaEnv.reset();
        LuaManager::lastGCTime = 0;
        SysDefines::GamePackage.clear();
    }

    // Valid only while luaEnv is set, so tests call Init first.
    luabind::State& lua() { return *LuaManager::luaEnv; }
    std::vector<std::string> Strings(const char* global) {
        return lua().Globals().RawGet<std::vector<std::string>>(global);
    }
    void Frame(double seconds) { scope.Step(seconds); }
    // Searches the persistent scene as well as the active one, so a duplicate host is counted
    // wherever it was put.
    static int HostObjects() {
        int count = 0;
        for (const auto& root : engine::SceneManager::GetDontDestroyOnLoadScene().GetRootGameObjects())
            count += root->name() == "LuaManager" ? 1 : 0;
        for (const auto& root : engine::SceneManager::GetActiveScene().GetRootGameObjects())
            count += root->name() == "LuaManager" ? 1 : 0;
        return count;
    }

    engine::EngineTestScope scope;  // first: the script packages' data path replaces its own
    testing::ScriptPackages packages;
};

TEST_F(LuaManagerTest, InitRunsLobbyMainOnceAndForwardsTheHooks) {
    LuaManager::Init();
    ASSERT_TRUE(LuaManager::Instance);
    auto first = LuaManager::Instance;
    // A second Init keeps the running host: no new object, and the main module does not run again.
    LuaManager::Init();
    EXPECT_TRUE(LuaManager::Instance == first);
    EXPECT_EQ(HostObjects(), 1);
    // The module and awake have run by the time Init returns, while start waits for the first
    // frame.
    EXPECT_EQ(Strings("calls"), (std::vector<std::string>{"main", "awake"}));

    Frame(0.25);
    Frame(0.15);
    EXPECT_EQ(Strings("calls"), (std::vector<std::string>{"main", "awake", "start", "update 0.25 0.25", "lateUpdate",
                                                           "update 0.15 0.15", "lateUpdate"}));
    // A frame of 0.1 s holds two steps of 0.05 s. The count is a lower bound because the earlier
    // frames may have added fixed steps too.
    engine::Time::SetFixedDeltaTime(0.05f);
    Frame(0.1);
    EXPECT_GE(lua().Globals().RawGet<int>("fixedSteps"), 2);
    EXPECT_FLOAT_EQ(lua().Globals().RawGet<float>("lastStep"), 0.05f);
    // The hooks see the host as "self" through scriptEnv; globals stay global.
    lua().DoString("assert(self == nil)");
    EXPECT_TRUE(LuaManager::Instance->scriptEnv.Get<bool>("self"));

    // Destroy takes effect with the next frame, so the frame has to pass before ondestroy can be
    // the last call.
    engine::Destroy(LuaManager::Instance->gameObject());
    Frame(0.1);
    EXPECT_EQ(Strings("calls").back(), "ondestroy");
    LuaManager::UnInit();
    EXPECT_FALSE(LuaManager::Instance);
}

// The boot builds the runtime while its last wait runs; Init adopts it only
// when it was built under the registrar installed now.
TEST_F(LuaManagerTest, APreparedRuntimeIsAdoptedOnlyUnderItsRegistrar) {
    // Restores the default registrar even if an assertion leaves the test early; the ones
    // installed here refer to the local counter built.
    struct RegistrarGuard {
        ~RegistrarGuard() { LuaManager::SetExportRegistrar(nullptr); }
    } guard;
    int built = 0;
    // Makes a registrar that counts its runs and leaves its name in the Lua state, so the test can
    // tell who built the runtime in use.
    const auto registrar = [&built](const char* name) {
        return [&built, name](luabind::State& state) {
            ++built;
            RegisterLuaExports(state);
            state.Globals().RawSet("registrar", std::string(name));
        };
    };
    LuaManager::SetExportRegistrar(registrar("first"));
    LuaManager::PrepareRuntime();
    // With a runtime already waiting, the second call builds nothing.
    LuaManager::PrepareRuntime();
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(LuaManager::luaEnv);  // nothing shows before Init
    LuaManager::Init();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(lua().Globals().RawGet<std::string>("registrar"), "first");
    EXPECT_EQ(Strings("calls"), (std::vector<std::string>{"main", "awake"}));
    LuaManager::PrepareRuntime();  // a host is alive: nothing to prepare
    EXPECT_EQ(built, 1);

    engine::DestroyImmediate(LuaManager::Instance->gameObject());
    LuaManager::UnInit();
    // This builds a second runtime under "first". The registrar then changes, so Init discards
    // that one and builds a third under "second", which makes built 3.
    LuaManager::PrepareRuntime();
    LuaManager::SetExportRegistrar(registrar("second"));
    LuaManager::Init();
    EXPECT_EQ(built, 3);
    EXPECT_EQ(lua().Globals().RawGet<std::string>("registrar"), "second");
}

TEST_F(LuaManagerTest, LoaderReadsOnlyScriptPackages) {
    LuaManager::Init();
    // entryName is what GameLoader leaves in its argument, which it rewrites whether or not the
    // entry is found.
    struct Case {
        std::string required;
        std::string entryName;
        bool found;
    };
    for (const Case& c : {Case{"Lobby.Main", "Lobby/Scripts/Main.lua.txt", true},
                          Case{"Lobby.UI.Shop", "Lobby/Scripts/UI/Shop.lua.txt", true},
                          Case{"Lobby.Missing", "Lobby/Scripts/Missing.lua.txt", false},
                          Case{"Main", "/Scripts/.lua.txt", false}}) {
        // Works on a copy because the loader changes it. The part before the first dot becomes the
        // module and the other dots become slashes: "Lobby.UI.Shop" gives
        // "Lobby/Scripts/UI/Shop.lua.txt". A name without a dot, like "Main", leaves both parts
        // empty.
        std::string name = c.required;
        EXPECT_EQ(LuaManager::GameLoader(name).has_value(), c.found) << c.required;
        EXPECT_EQ(name, c.entryName);
    }
    EXPECT_EQ(lua().DoString("return require 'Lobby.UI.Shop'").at(0).Type(), LUA_TSTRING);
    try {
        lua().DoString("require 'Lobby.Missing'");
        FAIL();
    } catch (const luabind::LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("no script package entry 'Lobby/Scripts/Missing.lua.txt'"),
                  std::string::npos)
            << e.what();
    }
    // Here the path has slashes and its own extension; the Scripts folder is put in after the
    // module, so "Fish/Config.json" reads "Fish/Scripts/Config.json".
    EXPECT_EQ(LuaManager::get_script_content("Fish/Config.json"), "{}");
    std::string module, sub;
    EXPECT_FALSE(LuaManager::split_path_to_module_and_sub("NoSlash", module, sub));
    // Only the first slash splits, so the rest keeps its own: "Fish" and "a/b".
    EXPECT_TRUE(LuaManager::split_path_to_module_and_sub("Fish/a/b", module, sub));
    EXPECT_EQ(module + "|" + sub, "Fish|a/b");
}

TEST_F(LuaManagerTest, EntryRunsTheEntryModuleEachTimeAndLeavesIt) {
    LuaManager::Init();
    lua().DoString("events = {}");
    LogCapture log;
    // GamePackage is still empty, so Entry logs an error and leaves no entry table behind.
    LuaManager::Instance->Entry();
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"packageName is empty !!!"});
    EXPECT_FALSE(LuaManager::scriptEntryTable);
    LuaManager::Instance->DoQuitRoom();  // no entry table: nothing
    LuaManager::Instance->ClearLuaEvents();

    SysDefines::GamePackage = "Fish";
    LuaManager::Instance->Entry();
    // The module is run again rather than taken from a cache. Its new table replaces the first one
    // without an UnInit, so later calls reach run 2.
    LuaManager::Instance->Entry();
    LuaManager::Instance->DoQuitRoom();
    LuaManager::Instance->QuickEnterGame();
    // Calls UnInit on the table and lets it go, which is why the DoQuitRoom after it adds no
    // event.
    LuaManager::Instance->ClearLuaEvents();
    LuaManager::Instance->DoQuitRoom();
    EXPECT_EQ(Strings("events"),
              (std::vector<std::string>{"Init 1", "Init 2", "OnQuitRoom 2", "Quick 2", "UnInit 2"}));
    EXPECT_FALSE(LuaManager::scriptEntryTable);
    EXPECT_EQ(log.Messages(engine::LogType::Info).back(), "Entry>>Fish");
}

TEST_F(LuaManagerTest, SecondHostRunsEntryOnceAndRemovesItself) {
    LuaManager::Init();
    lua().DoString("events = {}");
    SysDefines::GamePackage = "Fish";
    auto first = LuaManager::Instance;
    auto second = engine::GameObject::Create("LuaManager");
    // The entry module runs while the component is being added, before any frame, so "Init 1" is
    // already recorded on the next line.
    second->AddComponent<LuaManager>();
    EXPECT_EQ(Strings("events"), std::vector<std::string>{"Init 1"});
    Frame(0.1);
    EXPECT_TRUE(second.IsDestroyed());
    EXPECT_TRUE(LuaManager::Instance == first);
    // The second host leaves no trace here: no second "main" or "awake", and no "ondestroy" when
    // it goes.
    EXPECT_EQ(Strings("calls"), (std::vector<std::string>{"main", "awake", "start", "update 0.10 0.10", "lateUpdate"}));

    // A failing entry module still leaves no second host behind.
    lua().DoString("events = nil");
    auto third = engine::GameObject::Create("LuaManager");
    // With events gone, Init in the entry module raises an error. It must not escape from
    // AddComponent, and the host must still remove itself.
    third->AddComponent<LuaManager>();
    Frame(0.1);
    EXPECT_TRUE(third.IsDestroyed());
    EXPECT_TRUE(LuaManager::Instance == first);
}

TEST_F(LuaManagerTest, BridgeIsCachedUntilUnInit) {
    LuaManager::Init();
    // There is no LuaBridge table yet. The null result is not kept, so a later call finds the
    // table once a script has defined it.
    EXPECT_EQ(LuaManager::Bridge(), nullptr);
    lua().DoString("LuaBridge = { name = 'first' }");
    auto bridge = LuaManager::Bridge();
    ASSERT_NE(bridge, nullptr);
    lua().DoString("LuaBridge = { name = 'second' }");
    // Replacing the global does not affect the cached bridge, which still stands for the first
    // table.
    EXPECT_EQ(LuaManager::Bridge(), bridge);
    LuaManager::UnInit();
    // UnInit dropped the cached bridge but left the Lua state running, so this call picks up the
    // second table.
    auto fresh = std::dynamic_pointer_cast<LuaTableBridge>(LuaManager::Bridge());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->table().RawGet<std::string>("name"), "second");
}

TEST_F(LuaManagerTest, MaintenanceTickOnEveryThirdFrameOfFourTenths) {
    engine::Time::SetMaximumDeltaTime(1.0f);  // frames of 0.4 s are not cut short
    LuaManager::Init();
    std::vector<float> marks;
    // Time adds up in steps of 0.4 s: nothing at 0.4 and 0.8, a tick at 1.2, nothing at 1.6 and
    // 2.0, and the next tick at 2.4. The marks hold the time of the last tick after each frame.
    for (int frame = 1; frame <= 6; ++frame) {
        // A callback the host dropped: released by the next tick.
        lua().DoString("return function() end").clear();
        Frame(0.4);
        marks.push_back(LuaManager::lastGCTime);
    }
    EXPECT_EQ(marks[0], 0.0f);
    EXPECT_EQ(marks[1], 0.0f);
    EXPECT_NEAR(marks[2], 1.2f, 1e-4);
    EXPECT_NEAR(marks[4], 1.2f, 1e-4);
    EXPECT_NEAR(marks[5], 2.4f, 1e-4);
    // The sixth frame ended with a tick, so even the function dropped just before it has been
    // released.
    EXPECT_EQ(lua().PendingReleases(), 0u);
}

TEST_F(LuaManagerTest, LuaErrorsInHooksAndStaleHostHandles) {
    // Replaces the lobby's main module before Init runs it; the changed file makes the load below
    // take effect.
    packages.Write("lobby", {{"Lobby/Scripts/Main.lua.txt",
                              "function update() error('update failed') end"}});
    testing::ScriptPackages::Load("Lobby");
    LuaManager::Init();
    LogCapture log;
    // The error in update must not come out of the frame; it is looked for in the log, with its
    // script name and line.
    Frame(0.1);
    bool reported = false;
    for (const auto& line : log.Lines())
        reported = reported || line.message.find("Lobby/Scripts/Main.lua.txt:1: update failed") != std::string::npos;
    EXPECT_TRUE(reported);

    // A script keeping the host after it is gone gets a clear error.
    lua().DoString("savedHost = Host.HotPatch.LuaManager.Instance");
    // The Lua state outlives the host here, so the script still has its handle. Using it must
    // raise an error instead of reaching the destroyed object.
    engine::DestroyImmediate(LuaManager::Instance->gameObject());
    LuaManager::UnInit();
    try {
        lua().DoString("savedHost:Entry()");
        FAIL();
    } catch (const luabind::LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("attempt to use a destroyed HotPatch.LuaManager"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace tideshell
