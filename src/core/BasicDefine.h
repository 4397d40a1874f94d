#pragma once
// Platform flags fixed once at start-up by the application controller and
// read everywhere else (hot-update switch, logging switch, editor checks).
// All false until Init runs. Main thread.
#include <functional>

#include "core/SysDefines.h"

namespace tideshell {

class BasicDefine {
public:
    static bool EDITOR() { return editor_; }
    static void SetEDITOR(bool value) { editor_ = value; }
    static bool ANDROID() { return android_; }
    static void SetANDROID(bool value) { android_ = value; }
    static bool IPHONE() { return iphone_; }
    static void SetIPHONE(bool value) { iphone_ = value; }
    static bool WINDOW() { return window_; }
    static void SetWINDOW(bool value) { window_ = value; }
    static bool MAC() { return mac_; }
    static void SetMAC(bool value) { mac_ = value; }
    static bool MOBILE() { return mobile_; }
    static void SetMOBILE(bool value) { mobile_ = value; }
    static bool MOBILE_ANDROID() { return mobileAndroid_; }
    static void SetMOBILE_ANDROID(bool value) { mobileAndroid_ = value; }
    static bool MOBILE_IPHONE() { return mobileIphone_; }
    static void SetMOBILE_IPHONE(bool value) { mobileIphone_ = value; }
    static bool ENABLE_LOG() { return enableLog_; }
    static void SetENABLE_LOG(bool value) { enableLog_ = value; }
    static bool ENABLE_HOT() { return enableHot_; }
    static void SetENABLE_HOT(bool value) { enableHot_ = value; }

    // Sets every flag from the arguments (outside the editor hot update is
    // always on), switches the engine's console log to match enableLog,
    // makes pool checks strict in the editor, and starts the error-log
    // collector when logging is on.
    static void Init(bool isEditor, PlatformType platform, bool enableLog, bool enableHot);
    // What starts the error-log collector (installed by the shell at
    // start-up; without one Init starts none).
    static void SetLogCollectorStart(std::function<void()> start) { logCollectorStart_ = std::move(start); }
    // All flags false again (restart, tests).
    static void Reset();

private:
    static inline bool editor_ = false, android_ = false, iphone_ = false, window_ = false, mac_ = false,
                       mobile_ = false, mobileAndroid_ = false, mobileIphone_ = false, enableLog_ = false,
                       enableHot_ = false;
    static inline std::function<void()> logCollectorStart_;
};

// Quality levels the scripts pass to the graphics settings.
struct GameGraphicQuality {
    static constexpr int LOW_QUALITY = 0;
    static constexpr int HIGH_QUALITY = 1;
};

}  // namespace tideshell
