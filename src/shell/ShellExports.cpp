#include "shell/ShellExports.h"

#include "basic/BasicExports.h"
#include "content/ContentExports.h"
#include "core/CoreExports.h"
#include "effects/EffectsExports.h"
#include "lua/LuaExports.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "net/NetExports.h"
#include "shell/GameController.h"
#include "tasks/TasksExports.h"
#include "ui/UiExports.h"

namespace tideshell {

void RegisterShellExports(luabind::State& state) {
    using Callback = std::function<void(const std::string&)>;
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
        .Field("enableLog", &GameController::enableLog);
}

void RegisterAllExports(luabind::State& state) {
    luabind::RegisterEngineExports(state);
    RegisterBasicExports(state);
    RegisterTasksExports(state);
    RegisterCoreExports(state);
    RegisterNetExports(state);
    RegisterContentExports(state);
    RegisterLuaExports(state);
    RegisterUiExports(state);
    RegisterEffectsExports(state);
    RegisterShellExports(state);
}

}  // namespace tideshell
