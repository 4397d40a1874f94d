#pragma once
// Application facts and requests: paths, version, language, platform, the
// frame-rate target, and the open-URL and quit requests (recorded so that
// tests and the executable can observe them). Screen and quality settings
// live here too. Main thread only unless noted.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, WindowsPlayer, OSXPlayer };

class Application {
public:
    // Writable per-user data; created on first use. Default
    // $XDG_DATA_HOME/tideshell (or ~/.local/share/tideshell).
    static const std::filesystem::path& persistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);
    // Read-only data shipped with the application; default the resources
    // directory's "StreamingAssets".
    static const std::filesystem::path& streamingAssetsPath();
    static void SetStreamingAssetsPath(std::filesystem::path path);

    // The application's version text ("1.0.0" unless set).
    static const std::string& version();
    static void SetVersion(std::string version);

    // The device language's name ("English", "ChineseSimplified"); when
    // never set, derived from systemLocale() by the language module.
    static const std::string& systemLanguage();
    static void SetSystemLanguage(std::string name);
    // LC_ALL, LC_MESSAGES or LANG of the environment (first set), or "".
    static std::string systemLocale();

    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isEditor() { return false; }
    static bool isMobilePlatform();

    // Frames per second the loop aims at; -1 means the platform default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Records the request and calls the handler when one is set.
    static void OpenURL(std::string url);
    static const std::vector<std::string>& openedUrls();
    static void SetOpenUrlHandler(std::function<void(const std::string&)> handler);

    // Asks the application to quit; the frame loop ends after the current
    // frame (RunUntilQuit) and runs OnApplicationQuit.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();
    static void SetQuitHandler(std::function<void(int)> handler);

    // Back to defaults (tests).
    static void Reset();
};

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

// The display's mode.
struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

// The game's window on the display, in pixels. Defaults: 1920 x 1080,
// landscape left, the safe area the whole screen.
class Screen {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    static int width();
    static int height();
    static void SetResolution(int width, int height);
    // The display's mode: the window's size at 60 Hz (headless, the window
    // fills the display).
    static Resolution currentResolution();
    // The part of the screen no notch or rounded corner covers; the whole
    // screen until a device (or test) sets one. Clipped to the screen.
    static Rect safeArea();
    static void SetSafeArea(Rect area);
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation orientation);
    static float dpi();
    static int sleepTimeout();
    static void SetSleepTimeout(int value);
    static void Reset();
};

class QualitySettings {
public:
    static int vSyncCount();
    static void SetVSyncCount(int count);
};

}  // namespace engine
