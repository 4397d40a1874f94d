/*
 * Runs the scripts on one Lua runtime: Awake adopts or builds the state, installs the module
 * loader, runs the main module and caches its hooks, which the frame methods then call. Entry and
 * ClearLuaEvents enter and leave a game package through scriptEntryTable. The runtime, entry table
 * and bridge are static and outlive the component, whereas OnDestroy drops the hooks. UnInit
 * leaves luaEnv set, so the old state stays until a later host replaces it.
 */
#include "lua/LuaManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/SysDefines.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "lua/LuaExports.h"
#include "lua/LuaScriptManager.h"

namespace tideshell {
namespace {

// Only the preload table and the script packages satisfy require: scripts
// never come from loose files, and no native library is loaded.
constexpr const char* kLoaderInstall = R"lua(
local gameLoader = Host.HotPatch.LuaManager.GameLoader
package.searchers = {
    package.searchers[1],
    function(name)
        local text, path = gameLoader(name)
        if not text then return "\n\tno script package entry '" .. path .. "'" end
        local chunk, err = load(text, "@" .. path, "t")
        if not chunk then error(err, 0) end
        return chunk, path
    end,
}
)lua";

// The entry module runs again on every Entry: it is dropped from
// package.loaded first. The package name is passed as a value, never
// spliced into code.
constexpr const char* kEntryRunner = R"lua(
return function(name)
    package.loaded[name] = nil
    return require(name)
end
)lua";

LuaManager::BoundComponentFinder& Finder() {
    static LuaManager::BoundComponentFinder finder;
    return finder;
}

// A table with a __call metamethod does not count, so such a hook is skipped like a missing one.
bool IsFunction(const luabind::Ref& value) { return value.Type() == LUA_TFUNCTION; }

// table:name() when the field is a function; a missing hook is skipped.
void CallOptional(const luabind::Table& table, const char* name) {
    luabind::Ref hook = table.Get<luabind::Ref>(name);
    if (IsFunction(hook)) luabind::Function(hook).Call(table);
}

}  // namespace

void LuaManager::Init() {
    if (Instance) return;
    // Instance is set by the new component's Awake, not here.
    engine::GameObject::Create("LuaManager")->AddComponent<LuaManager>();
}

std::shared_ptr<luabind::State> LuaManager::NewRuntime() {
    auto state = std::make_shared<luabind::State>();
    // An installed registrar replaces RegisterLuaExports instead of adding to it, so it must
    // register GameLoader too, or the loader script cannot find it.
    if (exportRegistrar_) {
        exportRegistrar_(*state);
    } else {
        RegisterLuaExports(*state);
    }
    return state;
}

void LuaManager::PrepareRuntime() {
    if (Instance || prepared_) return;
    prepared_ = PreparedRuntime{NewRuntime(), registrarVersion_};
}

void LuaManager::UnInit() {
    // The bridge holds a table of the current runtime; if kept, Bridge would go on returning it
    // after a new host replaced luaEnv.
    bridge_ = nullptr;
    Instance = nullptr;
    prepared_.reset();
}

std::shared_ptr<LuaBridge> LuaManager::Bridge() {
    // A missing table is not remembered, so scripts may define it late. Once found, it is kept
    // even if the global is reassigned.
    if (!bridge_ && luaEnv) {
        luabind::Ref global = luaEnv->Globals().RawGet<luabind::Ref>("LuaBridge");
        if (global.Type() == LUA_TTABLE) bridge_ = std::make_shared<LuaTableBridge>(luabind::Table(global));
    }
    return bridge_;
}

bool LuaManager::split_path_to_module_and_sub(const std::string& path, std::string& moduleName, std::string& sub) {
    std::size_t slash = path.find('/');
    if (slash == std::string::npos) {
        moduleName.clear();
        sub.clear();
        return false;
    }
    moduleName = path.substr(0, slash);
    sub = path.substr(slash + 1);
    return true;
}

std::optional<std::string> LuaManager::load_text_content(const std::string& filepath) {
    return LuaScriptManager::GetScriptContent(filepath);
}

std::optional<std::string> LuaManager::get_script_content(const std::string& relativePath) {
    std::string moduleName, sub;
    split_path_to_module_and_sub(relativePath, moduleName, sub);
    // Unlike GameLoader this adds no extension: "Lobby/Main.lua.txt" asks for
    // "Lobby/Scripts/Main.lua.txt".
    return LuaScriptManager::GetScriptContent(moduleName + "/Scripts/" + sub);
}

std::optional<luabind::Bytes> LuaManager::GameLoader(std::string& filename) {
    std::string name = filename;
    // Dots and slashes both separate here: "Lobby.ui.Main" becomes "Lobby/ui/Main" and then
    // "Lobby/Scripts/ui/Main.lua.txt".
    std::replace(name.begin(), name.end(), '.', '/');
    std::string moduleName, sub;
    split_path_to_module_and_sub(name, moduleName, sub);
    filename = moduleName + "/Scripts/" + sub + LUA_EXT;
    auto text = load_text_content(filename);
    if (!text) return std::nullopt;
    return luabind::Bytes(text->begin(), text->end());
}

void LuaManager::ClearEntryTable() { scriptEntryTable = luabind::Table(); }

void LuaManager::SetBoundComponentFinder(BoundComponentFinder finder) { Finder() = std::move(finder); }

void LuaManager::Entry() {
    // The old table goes first, so after a failure below ClearLuaEvents finds nothing to call. The
    // old package's "UnInit" is not run here.
    ClearEntryTable();
    const std::string& packageName = SysDefines::GamePackage;
    engine::Log::Info("Entry>>" + packageName);
    if (packageName.empty()) {
        engine::Log::Error("packageName is empty !!!");
        return;
    }
    if (!luaEnv) throw std::logic_error("LuaManager.Entry: the Lua runtime does not exist");
    auto runner = luaEnv->DoString(kEntryRunner, "chunk").at(0);
    luabind::Ref result = luabind::Function(runner).Call<luabind::Ref>(packageName + ".Entry");
    // A module that returns nothing makes require answer true, which leaves the entry table empty
    // and skips "Init".
    if (result.Type() == LUA_TTABLE) scriptEntryTable = luabind::Table(result);
    if (scriptEntryTable) CallOptional(scriptEntryTable, "Init");
}

void LuaManager::ClearLuaEvents() {
    if (!scriptEntryTable) return;
    if (Finder()) {
        // Collecting from every root before destroying lets the reverse order run across the whole
        // scene, not root by root.
        std::vector<engine::Ref<engine::Behaviour>> bound;
        for (const auto& root : engine::SceneManager::GetActiveScene().GetRootGameObjects())
            for (auto& component : Finder()(*root)) bound.push_back(std::move(component));
        for (auto it = bound.rbegin(); it != bound.rend(); ++it) engine::Destroy(*it);
    }
    CallOptional(scriptEntryTable, "UnInit");
    ClearEntryTable();
}

void LuaManager::DoQuitRoom() {
    if (scriptEntryTable) CallOptional(scriptEntryTable, "OnQuitRoom");
}

void LuaManager::QuickEnterGame() {
    if (scriptEntryTable) CallOptional(scriptEntryTable, "EditorQuickEnterGame");
}

luabind::Function LuaManager::ReadHook(const char* name) const {
    // scriptEnv itself holds just "self", so the hooks are found through __index as global
    // functions of the main module.
    luabind::Ref hook = scriptEnv.Get<luabind::Ref>(name);
    return IsFunction(hook) ? luabind::Function(hook) : luabind::Function();
}

void LuaManager::Awake() {
    if (Instance) {
        // A second host: the live one keeps the runtime; this one only
        // re-enters the game package and goes away. The (deferred) destroy
        // is asked first so that a failing entry module cannot leave a
        // second host behind.
        engine::Destroy(gameObject());
        Entry();
        return;
    }
    // Emptying prepared_ here means a state is adopted at most once. One built under count 1 is
    // passed over if the count is now 2, and released when Awake ends.
    auto prepared = std::exchange(prepared_, std::nullopt);
    luaEnv = prepared && prepared->registrarVersion == registrarVersion_ ? std::move(prepared->state) : NewRuntime();
    // Set before any script runs, so the main module can already reach the host through
    // LuaManager.Instance.
    Instance = engine::Ref<LuaManager>(this);
    engine::DontDestroyOnLoad(gameObject());

    scriptEnv = luaEnv->NewTable();
    luabind::Table metatable = luaEnv->NewTable();
    metatable.RawSet("__index", luaEnv->Globals());
    scriptEnv.SetMetatable(metatable);
    scriptEnv.RawSet("self", this);

    // Must precede the require below, since the standard searchers know nothing of script
    // packages.
    luaEnv->DoString(kLoaderInstall, "=loader");
    luaEnv->DoString(std::string("require '") + kEntryModule + "'", "chunk");

    // "awake" runs before the other hooks are read, so functions it defines are still picked up.
    // Reassigning a global later does not change the cached hook.
    if (luabind::Function awake = ReadHook("awake")) awake.Call();
    luaStart = ReadHook("start");
    luaUpdate = ReadHook("update");
    luaLateUpdate = ReadHook("lateUpdate");
    luaFixedUpdate = ReadHook("fixedUpdate");
    luaOnDestroy = ReadHook("ondestroy");
}

void LuaManager::Start() {
    if (luaStart) luaStart.Call();
}

void LuaManager::Update() {
    if (luaUpdate) luaUpdate.Call(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
    float now = engine::Time::time();
    // With the last tick at 10.0, a frame at 11.0 still waits and one at 11.02 ticks. An error in
    // the update hook skips this check for that frame.
    if (luaEnv && now - lastGCTime > GCInterval) {
        luaEnv->Tick();
        lastGCTime = now;
    }
}

void LuaManager::LateUpdate() {
    if (luaLateUpdate) luaLateUpdate.Call();
}

void LuaManager::FixedUpdate() {
    if (luaFixedUpdate) luaFixedUpdate.Call(engine::Time::fixedDeltaTime());
}

void LuaManager::OnDestroy() {
    // A second host returned early from Awake and has no hooks, so its destruction calls no
    // script.
    if (luaOnDestroy) luaOnDestroy.Call();
    luaStart = luaUpdate = luaLateUpdate = luaFixedUpdate = luaOnDestroy = luabind::Function();
    scriptEnv = luabind::Table();
}

void LuaManager::SetExportRegistrar(ExportRegistrar registrar) {
    exportRegistrar_ = std::move(registrar);
    // std::function values cannot be compared, so the count marks a change, even when the same
    // registrar is installed again.
    ++registrarVersion_;
}

}  // namespace tideshell
