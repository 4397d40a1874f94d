#pragma once
// GameHelper: the scripts' static facade for files, versions, platform and
// device, restart, engine operations and scene loads, preloading by file
// kind, content module updates, vibration, SDK commands and the questions
// put to the device's native side. No state of its own.
//
// Thread: main thread; every callback runs on it. Preloads and updates
// complete in later frames.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Math.h"

namespace tideshell {

class GameHelper {
public:
    // What a module update reports: the worker's result, the milliseconds
    // since it started, and the text key of its last message followed by
    // that message's parameters.
    struct UpdateResult {
        bool success = false;
        std::int64_t elapse = 0;
        std::vector<std::string> error;
    };
    using ProgressCallback = std::function<void(float)>;
    using UpdateCallback = std::function<void(const UpdateResult&)>;

    // The bundles' text asset, else the script packages' entry; nothing when
    // neither holds it.
    static std::optional<std::string> GetFileContent(const std::string& relativePath);
    // The application's version code.
    static int GetVersion();
    // 1 Android, 2 iPhone, 3 Windows, 0 any other platform.
    static int GetPlatform();
    static std::string GetDevice();
    // Adds the restart component to the main canvas's object (it restarts
    // the game before its first frame). Without a controller an error is
    // logged and nothing happens.
    static void RestartGame();
    static void ListenComplete(const std::shared_ptr<engine::AsyncOperation>& operation,
                               std::function<void()> completeCallback);
    // Replaces the current scene; callback (may be empty) once it is loaded.
    static void LoadSceneAsync(const std::string& scenePath, std::function<void()> callback);
    // Loads the named assets concurrently by kind of file name (fonts
    // .ttf/.ttc, templates .prefab, sprites .png/.jpg, sounds .mp3/.ogg/.wav,
    // materials .mat, skeleton data *_SkeletonData.asset, atlases
    // *_Atlas.asset). An unrecognised name is logged and counted at once; a
    // load that fails is logged and counted too, so loadcompleteCallback
    // runs exactly once, after the last name finished (during the call when
    // nothing needs loading).
    static void LoadResourcesAsync(const std::vector<std::string>& names, std::function<void()> loadcompleteCallback);
    // Runs the module's resource update. A call for a module whose update
    // is running joins it: its callbacks get that update's progress and result.
    static void UpdateModule(const std::string& moduleName, ProgressCallback progresschanged, UpdateCallback completed);
    static void Vibrate();
    // The controller's SDK channel; callback gets the answer's text.
    static void SendSdkCommand(const std::string& commandReq, const std::string& jsonContent,
                               std::function<void(const std::string&)> callback);

    // The native side's answers, with the defaults for a failing call:
    // IsWifi logs the failure and answers true, IsEmulator answers false,
    // CopyText and OpenWx log it.
    static bool IsWifi();
    static bool IsEmulator();
    static void CopyText(const std::string& content);
    static void OpenWx();
    // (status-bar height, 0); (0, 0) on an emulator. A failure of the height
    // query reaches the caller.
    static engine::Vector2 GetNotchOffset();
};

}  // namespace tideshell
