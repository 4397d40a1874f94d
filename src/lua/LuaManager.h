#pragma once
// The Lua host: owns the application's single Lua runtime, runs the lobby
// main module "Lobby.Main", forwards the frame hooks to the functions it
// defines, installs the module loader that reads only script packages,
// enters and leaves game packages through their entry tables, and hands out
// the scripts' bridge.
//
// A component on the persistent scene object "LuaManager" (Init creates it).
// The runtime, the entry table and the bridge are process-wide (static);
// the hooks and scriptEnv belong to the live host.
//
// Thread: main thread only, including the loader (called from inside
// require) and bridge calls. Lua errors in the main module, entry modules
// and hooks are thrown as luabind::LuaError; the host does not catch them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "lua/LuaBridge.h"
#include "luabind/Luabind.h"

namespace tideshell {

class LuaManager : public engine::Behaviour {
    ENGINE_COMPONENT(LuaManager, engine::Behaviour)
public:
    static constexpr const char* LUA_EXT = ".lua.txt";
    // The main module Init runs, and the script package entry that holds it.
    static constexpr const char* kEntryModule = "Lobby.Main";
    static constexpr const char* kEntryScript = "Lobby/Scripts/Main.lua.txt";
    static constexpr float GCInterval = 1.0f;

    // The live host, or empty.
    static inline engine::Ref<LuaManager> Instance;
    // The runtime: created by the first host, replaced by a later one.
    static inline std::shared_ptr<luabind::State> luaEnv;
    // The table the current game package's entry module returned, or empty.
    static inline luabind::Table scriptEntryTable;
    // Engine time of the last maintenance tick.
    static inline float lastGCTime = 0.0f;
    static inline std::shared_ptr<LuaBridge> bridge_;

    // Registers the host classes on a new runtime. The shell installs the
    // registrar of every folder's exports at start-up; without one a runtime
    // gets the Lua host's own classes only.
    using ExportRegistrar = std::function<void(luabind::State&)>;
    static void SetExportRegistrar(ExportRegistrar registrar);

    // Creates the host on a new "LuaManager" object; nothing while one is alive.
    static void Init();
    // Builds the next host's runtime ahead (a new state with the registrar's
    // exports), so that Init only adopts it: the boot calls it while its
    // last waits run. No script runs and luaEnv stays as it is until Init.
    // Nothing while a host is alive or a runtime is prepared. A runtime
    // prepared before the registrar changed is not adopted.
    static void PrepareRuntime();
    // Forgets the bridge, the instance and a prepared runtime (after the
    // host's object was destroyed).
    static void UnInit();
    // The scripts' global "LuaBridge" table bound as LuaBridge; fetched on
    // first need and kept until UnInit. Empty while the scripts define none.
    static std::shared_ptr<LuaBridge> Bridge();

    // Splits at the first "/": true with the parts, or false with both empty.
    static bool split_path_to_module_and_sub(const std::string& path, std::string& moduleName, std::string& sub);
    // A script's text from the script packages.
    static std::optional<std::string> load_text_content(const std::string& filepath);
    // A package entry by "<module>/<sub>" (resource fallback): the entry
    // "<module>/Scripts/<sub>".
    static std::optional<std::string> get_script_content(const std::string& relativePath);
    // The module loader: turns the required name into the package entry
    // name (written back to filename) and answers the script text.
    static std::optional<luabind::Bytes> GameLoader(std::string& filename);
    static void ClearEntryTable();

    // The Lua-bound components on an object and its descendants, active
    // ones only; the shell installs the window layer's at start-up. Without
    // one, leaving a game package destroys no component.
    using BoundComponentFinder = std::function<std::vector<engine::Ref<engine::Behaviour>>(engine::GameObject& root)>;
    static void SetBoundComponentFinder(BoundComponentFinder finder);

    // (Re)enters the game package named by SysDefines::GamePackage.
    void Entry();
    // Leaves the current game package: schedules every active Lua-bound
    // component of the active scene for destruction (their teardown runs at
    // the end of the frame, after the entry table's "UnInit"), then calls
    // "UnInit" and drops the entry table. Nothing without an entry table.
    void ClearLuaEvents();
    void DoQuitRoom();
    void QuickEnterGame();

    // Environment of the main module's hooks: globals through __index, and
    // "self" = this host.
    luabind::Table scriptEnv;
    luabind::Function luaStart;
    luabind::Function luaUpdate;
    luabind::Function luaLateUpdate;
    luabind::Function luaFixedUpdate;
    luabind::Function luaOnDestroy;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    static inline ExportRegistrar exportRegistrar_;
    // Counts SetExportRegistrar calls: a prepared runtime remembers the count
    // it was built under.
    static inline unsigned registrarVersion_ = 0;
    struct PreparedRuntime {
        std::shared_ptr<luabind::State> state;
        unsigned registrarVersion = 0;
    };
    static inline std::optional<PreparedRuntime> prepared_;

    static std::shared_ptr<luabind::State> NewRuntime();

    luabind::Function ReadHook(const char* name) const;
};

}  // namespace tideshell
