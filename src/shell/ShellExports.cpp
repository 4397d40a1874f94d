#include "shell/ShellExports.h"

#include "luabind/Luabind.h"
#include "shell/BasicDefine.h"
#include "shell/GameController.h"

namespace tideshell {

void RegisterApplicationShellExports(luabind::State& state) {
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
    luabind::Class<BasicDefine>(state, "BasicDefine")
        .StaticProperty("EDITOR", &BasicDefine::EDITOR)
        .StaticProperty("ANDROID", &BasicDefine::ANDROID)
        .StaticProperty("IPHONE", &BasicDefine::IPHONE)
        .StaticProperty("WINDOW", &BasicDefine::WINDOW)
        .StaticProperty("MAC", &BasicDefine::MAC)
        .StaticProperty("MOBILE", &BasicDefine::MOBILE)
        .StaticProperty("MOBILE_ANDROID", &BasicDefine::MOBILE_ANDROID)
        .StaticProperty("MOBILE_IPHONE", &BasicDefine::MOBILE_IPHONE)
        .StaticProperty("ENABLE_LOG", &BasicDefine::ENABLE_LOG)
        .StaticProperty("ENABLE_HOT", &BasicDefine::ENABLE_HOT)
        .StaticFunction("Init", &BasicDefine::Init);
    luabind::Class<GameGraphicQuality>(state, "GameGraphicQuality")
        .Constant("LOW_QUALITY", GameGraphicQuality::LOW_QUALITY)
        .Constant("HIGH_QUALITY", GameGraphicQuality::HIGH_QUALITY);
}

}  // namespace tideshell
