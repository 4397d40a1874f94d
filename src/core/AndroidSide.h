#pragma once
// The application's Android side as the shell sees it: the SDK command
// channel and the device queries of the activity class
// com.tidewell.game.MainActivity. On Linux there is no Android side; a
// host (a device bridge, or a test's stand-in) installs one with Install.
// Answers come back as messages to the controller's object
// (OnSdkCommandAck / OnSdkCommandNtf, via GameObject::PostMessage).
// Main thread.
#include <memory>
#include <string>

namespace tideshell {

class AndroidSide {
public:
    static constexpr const char* kActivityClass = "com.tidewell.game.MainActivity";
    virtual ~AndroidSide() = default;

    // "SendCommandReq": hands the command to the SDK. May throw; callers
    // report the failure to the request's callback.
    virtual void SendCommandReq(const std::string& commandReq, const std::string& jsonContent) = 0;

    // The installed side, or nullptr where the platform has none.
    static AndroidSide* Current();
    // Replaces the installed side (nullptr: none); returns the previous one.
    static std::shared_ptr<AndroidSide> Install(std::shared_ptr<AndroidSide> side);
};

}  // namespace tideshell
