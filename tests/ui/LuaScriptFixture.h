/*
 * Runs Lua-driven UI tests against script text held in memory. The constructor writes the scripts
 * into a package, loads it, starts the Lua manager and points the window manager's prefab loader
 * at a map of templates. A test then adds templates, opens windows by path and reads back what the
 * Lua handlers appended to global tables such as `events` and `clicks`. Lua and the loader are
 * static state shared between tests, so the destructor has to undo what the constructor set up.
 */
#pragma once
// The UI fixture with the real Lua host (every export registered, the shell's
// hooks installed) running the lobby's script package:
// Lobby.Main defines the bridge (recording unresolved clicks) and the
// global click targets; the package's classes drive the components under
// test. Windows open from templates given by path.
#include <map>
#include <string>
#include <vector>

#include "engine/Template.h"
#include "lua/LuaManager.h"
#include "lua/ScriptPackages.h"
#include "shell/ShellHooks.h"
#include "UiTestFixture.h"

namespace tideshell::testing_ui {

// The handlers write different prefixes, so a recorded click shows which lookup won: `Panel:OnBuy`
// takes a self and reports whether it is the Shop.Panel table, while `Shop.OnBuy` is a plain
// function whose first argument is the clicked object.
constexpr const char* kLobbyMain = R"(
events, clicks, notFound, contacts = {}, {}, {}, {}
LuaBridge = {}
function LuaBridge:OnClickHandlerNotFound(file, name) notFound[#notFound + 1] = file .. '|' .. name end
function OnGlobal(go, param) clicks[#clicks + 1] = 'global ' .. param .. ' ' .. tostring(go ~= nil) end
Shop = { Panel = {} }
function Shop.Panel:OnBuy(go, param) clicks[#clicks + 1] = 'Panel:OnBuy ' .. tostring(self == Shop.Panel) .. ' ' .. param end
function Shop.OnBuy(go, param) clicks[#clicks + 1] = 'Shop.OnBuy ' .. param .. ' ' .. tostring(go ~= nil) end
function record_code() clicks[#clicks + 1] = 'code' end
)";

// A class using every hook the tests look at.
constexpr const char* kPanelClass = R"(
local Panel = {}
Panel.__index = Panel
function Panel.new() return setmetatable({}, Panel) end
local function note(self, what) events[#events + 1] = (self.tag or '?') .. ' ' .. what end
function Panel:Awake()
    note(self, 'Awake')
    injected = { count = math.type(self.count), ratio = math.type(self.ratio), label = type(self.label),
                 injectedFields = tostring(self.owner ~= nil and self.gameObject ~= nil and self.transform ~= nil) }
end
function Panel:OnEnable() note(self, 'OnEnable') end
function Panel:OnDisable() note(self, 'OnDisable') end
function Panel:Start() note(self, 'Start') end
function Panel:Update() updates = (updates or 0) + 1 end
function Panel:OnRenderObject() renders = (renders or 0) + 1 end
function Panel:OnDestroy() note(self, 'OnDestroy'); lastDestroyed = self end
function Panel:OnOk(go, param) clicks[#clicks + 1] = 'instance OnOk ' .. param .. ' ' .. tostring(go == self.okButton) end
Panel['购买'] = function(self, go, param) clicks[#clicks + 1] = 'instance 购买 ' .. param end
function Panel:Grey(go, param) self.owner:SetGrey(self.transform, param == 'on') end
function Panel:OnTriggerEnter(other) contacts[#contacts + 1] = 'enter'; lastOther = other end
function Panel:OnTriggerStay(other) contacts[#contacts + 1] = 'stay' end
function Panel:OnTriggerExit(other) contacts[#contacts + 1] = 'exit' end
return Panel
)";

// A window class that takes over its close.
constexpr const char* kDialogClass = R"(
local Dialog = {}
Dialog.__index = Dialog
function Dialog.new() return setmetatable({}, Dialog) end
function Dialog:Close() events[#events + 1] = 'Close' end
function Dialog:OnClose() events[#events + 1] = 'OnClose' end
function Dialog:OnDestroy() events[#events + 1] = 'OnDestroy' end
return Dialog
)";

class LuaScriptTest : public UiTest {
protected:
    LuaScriptTest() : LuaScriptTest(PackageEntries{}) {}
    // With more scripts in the lobby's package.
    explicit LuaScriptTest(const PackageEntries& more) {
        // Plain returns a table without `new` and Nothing returns no value, which gives tests two
        // scripts that load but are not usable as classes in the way Panel and Dialog are.
        PackageEntries scripts{{"Lobby/Scripts/Main.lua.txt", kLobbyMain},
                               {"Lobby/Scripts/UI/Panel.lua.txt", kPanelClass},
                               {"Lobby/Scripts/UI/Dialog.lua.txt", kDialogClass},
                               {"Lobby/Scripts/UI/Plain.lua.txt", "return {}"},
                               {"Lobby/Scripts/UI/Nothing.lua.txt", "local unused = 1"}};
        // A test can replace a stock script as well as add one, because an entry with the same
        // path overwrites it.
        for (const auto& [name, text] : more) scripts.insert_or_assign(name, text);
        // The order matters: the package has to be written before it is loaded, and the hooks are
        // in place before Init starts Lua.
        packages.Write("lobby", scripts);
        tideshell::testing::ScriptPackages::Load("Lobby");
        InstallShellHooks();
        LuaManager::Init();
        // The loader captures this fixture and reads its map at call time, so templates added
        // after construction are found. An unknown path gives null.
        UIManager::SetPrefabLoader([this](const std::string& path) -> std::shared_ptr<const engine::Template> {
            auto it = templates.find(path);
            return it == templates.end() ? nullptr : it->second;
        });
    }
    // Runs before the members and the base fixture are destroyed. The loader goes first because it
    // points into this object, then the manager's object, and the static environment last, so the
    // next test starts with a fresh Lua state.
    ~LuaScriptTest() override {
        UIManager::SetPrefabLoader(nullptr);
        if (LuaManager::Instance) engine::DestroyImmediate(LuaManager::Instance->gameObject());
        LuaManager::UnInit();
        LuaManager::ClearEntryTable();
        LuaManager::luaEnv.reset();
        LuaManager::lastGCTime = 0;
    }

    // Valid until the destructor resets the environment.
    luabind::State& lua() { return *LuaManager::luaEnv; }
    // The named global has to be a Lua list of strings.
    std::vector<std::string> Strings(const char* global) {
        return lua().Globals().RawGet<std::vector<std::string>>(global);
    }
    // Adding a path a second time replaces its template for later opens.
    void AddTemplate(const std::string& path, const nlohmann::json& document) {
        templates[path] = engine::Template::FromJson(document, path);
    }

    tideshell::testing::ScriptPackages packages;
    std::map<std::string, std::shared_ptr<const engine::Template>> templates;
};

}  // namespace tideshell::testing_ui
