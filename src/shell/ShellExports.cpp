/*
 * Binds C++ classes to names that Lua scripts can use, on the runtime passed in.
 * RegisterAllExports runs the registration of each folder in turn against that one state and ends
 * with RegisterShellExports, which binds the helper, the controller and the keeper of persistent
 * objects. Most entries point straight at a C++ member; lambdas stand in where a script may leave
 * out an argument or where a value must change its form on the way. ResultToTable is such a
 * conversion, turning the outcome of an update into a Lua table.
 */
#include "shell/ShellExports.h"

#include "assets/AssetsExports.h"
#include "audio/AudioExports.h"
#include "basic/BasicExports.h"
#include "content/ContentExports.h"
#include "core/CoreExports.h"
#include "effects/EffectsExports.h"
#include "lua/LuaExports.h"
#include "locale/LocaleExports.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "net/NetExports.h"
#include "shell/GameController.h"
#include "shell/GameHelper.h"
#include "shell/GameDontDestroys.h"
#include "tasks/TasksExports.h"
#include "ui/UiExports.h"

// The keeper of persistent objects lives as long as the process.
template <>
struct luabind::StaticLifetime<tideshell::GameDontDestroys> : std::true_type {};

namespace tideshell {
namespace {

// The update's result as the scripts' table: success, elapse and error
// ([1] the message's text key, then its parameters).
GameHelper::UpdateCallback ResultToTable(luabind::Function completed) {
    // A missing script function becomes an empty callback, the same value the one-argument
    // UpdateModule passes, instead of a wrapper that would have nothing to call.
    if (completed.IsEmpty()) return {};
    // The function handle moves into the closure, because the callback can be called after this
    // function has returned.
    return [completed = std::move(completed)](const GameHelper::UpdateResult& result) {
        // The Lua state is asked for when the result arrives, not captured beforehand. Without one
        // there is nowhere to build the table, and the result is dropped.
        lua_State* L = completed.MainState();
        if (!L) return;
        luabind::State& state = luabind::State::From(L);
        luabind::Table table = state.NewTable();
        table.RawSet("success", result.success);
        table.RawSet("elapse", result.elapse);
        luabind::Table error = state.NewTable();
        // Lua sequences start at 1, so element 0 goes to key 1: a key with two parameters fills
        // error[1] to error[3]. With no error the table is still set, only empty, so a script can
        // read error[1] and get nil without a check first.
        for (std::size_t i = 0; i < result.error.size(); ++i) error.RawSet(static_cast<lua_Integer>(i + 1), result.error[i]);
        table.RawSet("error", error);
        completed.Call(table);
    };
}

void RegisterGameHelper(luabind::State& state) {
    using Callback = std::function<void()>;
    // Where two lambdas follow one name, they are the short and the full form of the same call.
    // LoadSceneAsync with a scene alone passes an empty callback; with a second argument it passes
    // the script's function on. UpdateModule has a form with one argument and a form with three,
    // and none with two.
    luabind::Class<GameHelper>(state, "GameHelper")
        .StaticFunction("GetFileContent", &GameHelper::GetFileContent)
        .StaticFunction("GetVersion", &GameHelper::GetVersion)
        .StaticFunction("GetPlatform", &GameHelper::GetPlatform)
        .StaticFunction("GetDevice", &GameHelper::GetDevice)
        .StaticFunction("RestartGame", &GameHelper::RestartGame)
        .StaticFunction("ListenComplete", &GameHelper::ListenComplete)
        .StaticFunction(
            "LoadSceneAsync", [](const std::string& scene) { GameHelper::LoadSceneAsync(scene, {}); },
            [](const std::string& scene, Callback callback) { GameHelper::LoadSceneAsync(scene, std::move(callback)); })
        .StaticFunction(
            "LoadResourcesAsync", [](const std::vector<std::string>& names) { GameHelper::LoadResourcesAsync(names, {}); },
            [](const std::vector<std::string>& names, Callback callback) {
                GameHelper::LoadResourcesAsync(names, std::move(callback));
            })
        .StaticFunction(
            "UpdateModule", [](const std::string& module) { GameHelper::UpdateModule(module, {}, {}); },
            [](const std::string& module, GameHelper::ProgressCallback progress, luabind::Function completed) {
                // The progress callback passes through as it is, while the completion arrives as a
                // raw luabind::Function, because its UpdateResult has to be rebuilt as a table
                // before the script sees it.
                GameHelper::UpdateModule(module, std::move(progress), ResultToTable(std::move(completed)));
            })
        .StaticFunction("Vibrate", &GameHelper::Vibrate)
        .StaticFunction(
            "SendSdkCommand",
            [](const std::string& req, const std::string& json) { GameHelper::SendSdkCommand(req, json, {}); },
            [](const std::string& req, const std::string& json, std::function<void(const std::string&)> callback) {
                GameHelper::SendSdkCommand(req, json, std::move(callback));
            })
        .StaticFunction("IsWifi", &GameHelper::IsWifi)
        .StaticFunction("IsEmulator", &GameHelper::IsEmulator)
        .StaticFunction("CopyText", &GameHelper::CopyText)
        .StaticFunction("OpenWx", &GameHelper::OpenWx)
        .StaticFunction("GetNotchOffset", &GameHelper::GetNotchOffset);
}

}  // namespace

void RegisterShellExports(luabind::State& state) {
    RegisterGameHelper(state);
    using Callback = std::function<void(const std::string&)>;
    // Instance is read through a lambda on each access, so scripts see the current controller, or
    // an empty one after a restart has cleared it, and not the value at registration.
    luabind::Class<GameController>(state, "GameController")
        .StaticProperty("Instance", [] { return GameController::Instance; })
        .Function("DoQuitScene", &GameController::DoQuitScene)
        .Function("DoQuitGame", &GameController::DoQuitGame)
        .StaticFunction("GetVersionCode", &GameController::GetVersionCode)
        .Function("OnSdkCommandAck", &GameController::OnSdkCommandAck)
        .Function("OnSdkCommandNtf", &GameController::OnSdkCommandNtf)
        .Function(
            "SendSdkCommandReq",
            [](GameController& c, const std::string& req, const std::string& json, Callback callback) {
                c.SendSdkCommandReq(req, json, std::move(callback));
            },
            [](GameController& c, const std::string& req, const std::string& json) {
                c.SendSdkCommandReq(req, json, {});
            })
        .Property("ThisT", &GameController::ThisT)
        .Property("UIParent", &GameController::UIParent)
        .Property("EffectUp", &GameController::EffectUp)
        .Property("EffectDown", &GameController::EffectDown)
        .Property("MainCamera", &GameController::MainCamera)
        .Property("UICamera", &GameController::UICamera)
        .Property("MainCameraAnim", &GameController::MainCameraAnim)
        .Property("UICameraAnim", &GameController::UICameraAnim)
        .Function(
            "ShakeCamera", [](GameController& c) { c.ShakeCamera(); },
            [](GameController& c, int power) { c.ShakeCamera(power); })
        .Property("isEditor", [](GameController&) { return GameController::isEditor(); })
        .Field("enableHotUpdate", &GameController::enableHotUpdate)
        .Field("enableLog", &GameController::enableLog)
        .Property("MainCanvas", &GameController::MainCanvas)
        .Property("MainCanvasScaler", &GameController::MainCanvasScaler);
    // Instance is handed out as a pointer to the one existing object, which fits the
    // StaticLifetime specialization above. DontDestroyOnLoad wraps the raw object pointer coming
    // from the script in an engine::Ref, the form the keeper takes.
    luabind::Class<GameDontDestroys>(state, "BasicLib.GameDontDestroys")
        .StaticProperty("Instance", [] { return &GameDontDestroys::Instance(); })
        .Function("DontDestroyOnLoad",
                  [](GameDontDestroys& d, engine::GameObject* go) { d.DontDestroyOnLoad(engine::Ref<engine::GameObject>(go)); })
        .Function("DestroyAll", &GameDontDestroys::DestroyAll)
        .Property("dontdestroyObjects", [](const GameDontDestroys& d) { return d.dontdestroyObjects(); });
}

// A folder's exports reach scripts only through a line here, and one left out leaves its names
// undefined on the runtime. Nothing is remembered between calls in this function, so each new
// runtime needs the full pass.
void RegisterAllExports(luabind::State& state) {
    luabind::RegisterEngineExports(state);
    RegisterBasicExports(state);
    RegisterTasksExports(state);
    RegisterCoreExports(state);
    RegisterNetExports(state);
    RegisterContentExports(state);
    RegisterLocaleExports(state);
    RegisterAudioExports(state);
    RegisterLuaExports(state);
    RegisterAssetsExports(state);
    RegisterUiExports(state);
    RegisterEffectsExports(state);
    RegisterShellExports(state);
}

}  // namespace tideshell
