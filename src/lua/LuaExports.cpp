#include "lua/LuaExports.h"

#include "content/AppSettings.h"
#include "engine/Camera.h"
#include "engine/tween/TweenAnimation.h"
#include "content/PackagesManager.h"
#include "lua/LuaBridge.h"
#include "lua/StringFileStream.h"
#include "luabind/Luabind.h"
#include "net/NetComponent.h"
#include "shell/ShellExports.h"
#include "shell/SysDefines.h"
#include "tasks/GameAwaiter.h"
#include "tasks/TimerCore.h"

// Plain singletons reach scripts as handles that die with the instance: a
// script holding NetComponent after DestroyInstance gets a clear error, not
// freed memory.
template <class T>
    requires std::derived_from<T, tideshell::Singleton<T>>
struct luabind::WeakReference<T> {
    using Handle = T*;
    static Handle Make(T* object) { return object; }
    static T* Resolve(Handle object) {
        return tideshell::Singleton<T>::HasInstance() && &tideshell::Singleton<T>::Instance() == object ? object
                                                                                                        : nullptr;
    }
};

namespace tideshell {
namespace {

using luabind::Class;

void RegisterAwaiters(luabind::State& state) {
    luabind::BindAwaiter<GameAwaiter<>>(state, "GameAwaiter");
    luabind::BindAwaiter<GameAwaiter<bool>>(state, "GameAwaiterBool");
}

void RegisterSettings(luabind::State& state) {
    Class<AppSettings>(state, "AppSettings")
        .StaticProperty("RawStringContent", [] { return AppSettings::RawStringContent; })
        .StaticFunction("LoadAsync", &AppSettings::LoadAsync)
        .StaticFunction("ReloadAsync", &AppSettings::ReloadAsync)
        .StaticFunction("Unload", &AppSettings::Unload)
        .StaticFunction("QueryString", [](const std::string& key) { return AppSettings::QueryValue<std::string>(key); })
        .StaticFunction("QueryInt", [](const std::string& key) { return AppSettings::QueryValue<std::int32_t>(key); })
        .StaticFunction("QueryBool", [](const std::string& key) { return AppSettings::QueryValue<bool>(key); })
        .StaticFunction("AllowMinVersion", &AppSettings::AllowMinVersion)
        .StaticFunction("AppDownloadUrl", &AppSettings::AppDownloadUrl)
        .StaticFunction("MaxDownloadTask", &AppSettings::MaxDownloadTask)
        .StaticFunction("GetPackageMd5", [](const std::string& name) { return AppSettings::GetPackageMd5(name); })
        .StaticFunction("GetVersionMd5", [](const std::string& name) { return AppSettings::GetVersionMd5(name); })
        .StaticFunction("SetAppSettingValue", [](const std::string& key, const std::string& value) {
            AppSettings::SetAppSettingValue(key, value);
        });

    Class<PackagesManager>(state, "PackagesManager")
        .Constant("TABLES_PKG_FILENAME", std::string(PackagesManager::TABLES_PKG_FILENAME))
        .Constant("LANGUAGES_PKG_FILENAME", std::string(PackagesManager::LANGUAGES_PKG_FILENAME))
        .StaticFunction("LoadLanguagesAsync", &PackagesManager::LoadLanguagesAsync)
        .StaticFunction("ReloadLanguageAsync", &PackagesManager::ReloadLanguageAsync)
        .StaticFunction("LoadTablesAsync", &PackagesManager::LoadTablesAsync)
        .StaticFunction("RefreshTables", &PackagesManager::RefreshTables)
        .StaticFunction("GetTableContent", &PackagesManager::GetTableContent)
        .StaticFunction("GetTables", &PackagesManager::GetTables)
        .StaticFunction("Unload", &PackagesManager::Unload);
}

void RegisterTimers(luabind::State& state) {
    Class<TimerCore>(state, "TimerCore")
        .StaticFunction("Schedule", &TimerCore::Schedule)
        .StaticFunction("ScheduleOnce", &TimerCore::ScheduleOnce)
        .StaticFunction("Unschedule", &TimerCore::Unschedule)
        .StaticFunction("Delay", &TimerCore::Delay);
}

void RegisterSysDefines(luabind::State& state) {
    luabind::Enum<PlatformType>(state, "PlatformType",
                                {{"Unknown", PlatformType::Unknown},
                                 {"Android", PlatformType::Android},
                                 {"IOS", PlatformType::IOS},
                                 {"Windows", PlatformType::Windows}});
    luabind::Enum<ChannelType>(state, "ChannelType",
                               {{"Unknown", ChannelType::Unknown},
                                {"Android", ChannelType::Android},
                                {"IOS", ChannelType::IOS},
                                {"Windows", ChannelType::Windows}});
    Class<SysDefines>(state, "SysDefines")
        .StaticProperty("Platform", [] { return SysDefines::Platform; })
        .StaticField("Channel", &SysDefines::Channel)
        .StaticProperty("ResourceBaseUrl", &SysDefines::ResourceBaseUrl)
        .StaticProperty("RootUrl", &SysDefines::RootUrl)
        .StaticProperty("PackageRootUrl", &SysDefines::PackageRootUrl)
        .StaticProperty("AssetBundleRootUrl", &SysDefines::AssetBundleRootUrl)
        .StaticProperty("AppSettingsUrl", &SysDefines::AppSettingsUrl)
        .StaticField("GamePackage", &SysDefines::GamePackage)
        .StaticField("WIDTH", &SysDefines::WIDTH)
        .StaticField("HEIGHT", &SysDefines::HEIGHT)
        .StaticField("Version", &SysDefines::Version)
        .StaticField("ChannelCode", &SysDefines::ChannelCode);
}

// What the controller's camera properties hand to the scripts.
void RegisterCameras(luabind::State& state) {
    Class<engine::Camera>(state, "Camera")
        .Field("depth", &engine::Camera::depth)
        .Field("orthographic", &engine::Camera::orthographic)
        .Field("orthographicSize", &engine::Camera::orthographicSize)
        .Field("cullingMask", &engine::Camera::cullingMask);
    Class<engine::TweenAnimation>(state, "TweenAnimation")
        .Field("duration", &engine::TweenAnimation::duration)
        .Field("delay", &engine::TweenAnimation::delay)
        .Field("vibrato", &engine::TweenAnimation::vibrato)
        .Function("DOPlay", &engine::TweenAnimation::DOPlay)
        .Function("DOPause", &engine::TweenAnimation::DOPause)
        .Function("DORestart", &engine::TweenAnimation::DORestart)
        .Function("DORewind", &engine::TweenAnimation::DORewind)
        .Function("DOComplete", &engine::TweenAnimation::DOComplete)
        .Function("CreateTween", &engine::TweenAnimation::CreateTween);
}

void RegisterNet(luabind::State& state) {
    Class<NetComponent>(state, "NetComponent")
        .StaticProperty("Instance", [] { return &NetComponent::Instance(); })
        .Constant("kMaxReconnectAttempts", NetComponent::kMaxReconnectAttempts)
        .Function("Connect", &NetComponent::Connect,
                  [](NetComponent& net, const std::string& ip, int port, int timeout) { net.Connect(ip, port, timeout); })
        .Function("Disconnect", &NetComponent::Disconnect)
        .Function("SetEncryptProtocolKey", &NetComponent::SetEncryptProtocolKey)
        .Function("Send", [](NetComponent& net, std::string_view name, std::span<const std::uint8_t> payload) {
            net.Send(name, payload);
        })
        .Function("SendRequest",
                  [](NetComponent& net, std::string_view name, std::span<const std::uint8_t> payload,
                     NetComponent::ResponseHandler handler) { net.SendRequest(name, payload, std::move(handler)); },
                  [](NetComponent& net, std::string_view name, std::span<const std::uint8_t> payload) {
                      net.SendRequest(name, payload);
                  })
        .Function("IsAllReqResponsed", &NetComponent::IsAllReqResponsed)
        .Function("ClearResponseByGroup", &NetComponent::ClearResponseByGroup)
        .Function("TryReconnect", &NetComponent::TryReconnect)
        .Function("NotifyUserLogout", &NetComponent::NotifyUserLogout)
        .Function("ClearEvents", &NetComponent::ClearEvents)
        .Property("IsConnected", &NetComponent::IsConnected)
        .Property("IsReconnecting", &NetComponent::IsReconnecting);
}

}  // namespace

void RegisterShellExports(luabind::State& state) {
    RegisterAwaiters(state);
    RegisterSettings(state);
    RegisterTimers(state);
    RegisterSysDefines(state);
    RegisterNet(state);
    RegisterCameras(state);
    RegisterApplicationShellExports(state);
    Class<StringFileStream>(state, "HotPatch.StringFileStream")
        .StaticFunction("Write", &StringFileStream::Write)
        .StaticFunction("Read", &StringFileStream::Read);
    Class<LuaBridge>(state, "HotPatch.LuaBridge")
        .Function("GetLanguageValue", &LuaBridge::GetLanguageValue)
        .Function("OnEscapeLogic", &LuaBridge::OnEscapeLogic)
        .Function("OnRecvNotifyData", &LuaBridge::OnRecvNotifyData)
        .Function("OnNetError", &LuaBridge::OnNetError)
        .Function("OnNetReconnect", &LuaBridge::OnNetReconnect)
        .Function("OnClickHandlerNotFound", &LuaBridge::OnClickHandlerNotFound)
        .Function("OnSdkCommandNtf", &LuaBridge::OnSdkCommandNtf);
}

}  // namespace tideshell
