#pragma once
// The application's Android side as the shell sees it: the SDK command
// channel and the device queries of the activity class
// com.tidewell.game.MainActivity. On Linux there is no Android side: the
// queries are answered by the engine's device platform table, and a host
// (a device bridge, or a test's stand-in) installs the command channel
// with Install.
// Answers come back as messages to the controller's object
// (OnSdkCommandAck / OnSdkCommandNtf, via GameObject::PostMessage).
// Main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "basic/EngineHelper.h"

namespace tideshell {

class AndroidSide {
public:
    static constexpr const char* kActivityClass = EngineHelper::kActivityClass;
    virtual ~AndroidSide() = default;

    // The device queries: static methods of the activity class called
    // through the device platform's bridge. A failing call raises
    // engine::DevicePlatformError (GameHelper answers the defaults).
    static bool IsWifi() { return EngineHelper::InvokeAndroidMethod<bool>("IsWifi", {}); }
    static bool IsEmulator() { return EngineHelper::InvokeAndroidMethod<bool>("IsEmulator", {}); }
    static void CopyText(const std::string& text) { EngineHelper::InvokeAndroidMethod("CopyText", {text}); }
    static void OpenWx() { EngineHelper::InvokeAndroidMethod("OpenWx", {}); }
    static std::int32_t GetTopStatusBarHeight() {
        return EngineHelper::InvokeAndroidMethod<std::int32_t>("GetTopStatusBarHeight", {});
    }

    // "SendCommandReq": hands the command to the SDK. May throw; callers
    // report the failure to the request's callback.
    virtual void SendCommandReq(const std::string& commandReq, const std::string& jsonContent) = 0;

    // The installed side, or nullptr where the platform has none.
    static AndroidSide* Current();
    // Replaces the installed side (nullptr: none); returns the previous one.
    static std::shared_ptr<AndroidSide> Install(std::shared_ptr<AndroidSide> side);
};

}  // namespace tideshell
