/*
 * Keeps the application, screen and quality settings in one process-wide State, which the static
 * methods of all three classes read and write through S(). The two paths are worked out when first
 * asked for and then kept until set again. OpenURL and Quit record their request before calling
 * the handler, if one is set. Nothing here locks, and Application::Reset replaces the whole State,
 * screen and quality values included.
 */
#include "engine/Application.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "engine/Resources.h"

namespace engine {
namespace {

std::filesystem::path DefaultDataPath() {
    // An empty variable counts as unset, so XDG_DATA_HOME set to nothing falls through to HOME,
    // and without either the data goes to the system's temporary folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tideshell";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "tideshell";
    return std::filesystem::temp_directory_path() / "tideshell";
}

struct State {
    std::filesystem::path dataPath;
    bool dataPathMade = false;
    std::filesystem::path streamingPath;
    std::string version = "1.0.0";
    std::string language;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    int targetFrameRate = -1;
    std::vector<std::string> urls;
    std::function<void(const std::string&)> urlHandler;
    bool quit = false;
    int exitCode = 0;
    std::function<void(int)> quitHandler;
    int screenWidth = 1920, screenHeight = 1080;
    std::optional<Rect> safeArea;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    int sleepTimeout = Screen::kSystemSetting;
    int vSync = 1;
};

State& S() {
    // Built on the first call, so other static objects may use these settings while they are being
    // constructed.
    static State state;
    return state;
}

}  // namespace

const std::filesystem::path& Application::persistentDataPath() {
    State& s = S();
    if (s.dataPath.empty()) s.dataPath = DefaultDataPath();
    if (!s.dataPathMade) {
        std::error_code ec;
        // The error code overload does not throw, and the flag is set whatever the outcome, so
        // creation is tried once per path and a caller learns of a failure only when it uses the
        // folder.
        std::filesystem::create_directories(s.dataPath, ec);
        s.dataPathMade = true;
    }
    return s.dataPath;
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
    S().dataPath = std::move(path);
    // The new folder may not exist yet; the next persistentDataPath call creates it.
    S().dataPathMade = false;
}

const std::filesystem::path& Application::streamingAssetsPath() {
    // An empty path stands for not set, so setting one brings the default back.
    if (S().streamingPath.empty()) S().streamingPath = Resources::Root() / "StreamingAssets";
    return S().streamingPath;
}

void Application::SetStreamingAssetsPath(std::filesystem::path path) { S().streamingPath = std::move(path); }

const std::string& Application::version() { return S().version; }
void Application::SetVersion(std::string version) { S().version = std::move(version); }

const std::string& Application::systemLanguage() { return S().language; }
void Application::SetSystemLanguage(std::string name) { S().language = std::move(name); }

std::string Application::systemLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return {};
}

RuntimePlatform Application::platform() { return S().platform; }
void Application::SetPlatform(RuntimePlatform platform) { S().platform = platform; }
bool Application::isMobilePlatform() {
    return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhonePlayer;
}

int Application::targetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }

void Application::OpenURL(std::string url) {
    S().urls.push_back(url);
    // The handler gets the local url and not the stored element, so its text stays valid when the
    // handler opens another URL and the vector reallocates.
    if (S().urlHandler) S().urlHandler(url);
}
const std::vector<std::string>& Application::openedUrls() { return S().urls; }
void Application::SetOpenUrlHandler(std::function<void(const std::string&)> handler) {
    S().urlHandler = std::move(handler);
}

void Application::Quit(int exitCode) {
    S().quit = true;
    S().exitCode = exitCode;
    if (S().quitHandler) S().quitHandler(exitCode);
}
bool Application::quitRequested() { return S().quit; }
int Application::exitCode() { return S().exitCode; }
void Application::SetQuitHandler(std::function<void(int)> handler) { S().quitHandler = std::move(handler); }

void Application::Reset() { S() = State{}; }

int Screen::width() { return S().screenWidth; }
int Screen::height() { return S().screenHeight; }
void Screen::SetResolution(int width, int height) {
    S().screenWidth = width;
    S().screenHeight = height;
}
Resolution Screen::currentResolution() { return {S().screenWidth, S().screenHeight, 60}; }
Rect Screen::safeArea() {
    const Rect screen(0, 0, static_cast<float>(S().screenWidth), static_cast<float>(S().screenHeight));
    if (!S().safeArea) return screen;
    const Rect& area = *S().safeArea;
    // Clamping the corners instead of the size keeps the result on the screen: on 1920 pixels, x
    // 100 with width 1900 ends at 1920 and gives width 1820. Using x0 as the lower limit of x1
    // keeps the width from going negative.
    const float x0 = std::clamp(area.x, 0.0f, screen.width), y0 = std::clamp(area.y, 0.0f, screen.height);
    const float x1 = std::clamp(area.x + area.width, x0, screen.width);
    const float y1 = std::clamp(area.y + area.height, y0, screen.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
void Screen::SetSafeArea(Rect area) { S().safeArea = area; }
ScreenOrientation Screen::orientation() { return S().orientation; }
void Screen::SetOrientation(ScreenOrientation orientation) { S().orientation = orientation; }
float Screen::dpi() { return 320.0f; }
int Screen::sleepTimeout() { return S().sleepTimeout; }
void Screen::SetSleepTimeout(int value) { S().sleepTimeout = value; }
// Leaves vSync alone, which belongs to QualitySettings, along with the rest of State.
void Screen::Reset() {
    S().screenWidth = 1920;
    S().screenHeight = 1080;
    S().safeArea.reset();
    S().orientation = ScreenOrientation::LandscapeLeft;
    S().sleepTimeout = kSystemSetting;
}

int QualitySettings::vSyncCount() { return S().vSync; }
void QualitySettings::SetVSyncCount(int count) { S().vSync = count; }

}  // namespace engine
