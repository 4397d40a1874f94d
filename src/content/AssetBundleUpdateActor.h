#pragma once
// Brings the files of one or more content modules on the device up to date
// with the resource server, then makes each module usable (its manifest
// tables and its script package are loaded).
//
// Per module: the local manifest "<module>/version.json" is compared by
// digest with the one the settings list; when they differ the server
// manifest is fetched to "latest_version.json", the two are merged by name,
// obsolete and changed files are deleted, and missing files are downloaded
// in parallel (at most MaxDownloadTask file downloads in the whole process)
// and verified by MD5. "version.json" only ever lists files that are present
// and verified; it is rewritten (atomically) as files are verified, so a run
// cut off at any point resumes where it stopped. At the end it is replaced by
// the server's manifest.
//
// Thread: main thread only; digests, manifest parsing and file writes run on
// worker threads and resume here. Ownership: actors live in std::shared_ptr
// (Create, or std::make_shared); a started run keeps its actor alive until
// it completes. Observers read the public fields and may clear
// isShowTextChanged; event callbacks may subscribe and unsubscribe while the
// event is raised (they take effect at the next raise).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

// A multicast event: callbacks run in subscription order. A callback that
// throws is logged and the others still run.
template <class... Args>
class UpdateEvent {
public:
    using Callback = std::function<void(Args...)>;

    // Returns the id that unsubscribes it.
    int Subscribe(Callback callback) {
        callbacks_.emplace_back(++lastId_, std::move(callback));
        return lastId_;
    }
    void Unsubscribe(int id) { std::erase_if(callbacks_, [id](const auto& entry) { return entry.first == id; }); }
    // Calls a copy of the list: callbacks may change the subscriptions.
    void Raise(Args... args) const;

private:
    std::vector<std::pair<int, Callback>> callbacks_;
    int lastId_ = 0;
};

class AssetBundleUpdateActor : public std::enable_shared_from_this<AssetBundleUpdateActor> {
public:
    // One file of a module as a manifest lists it.
    struct VersionItem {
        std::string name;  // path below the data directory, starting with the module folder
        std::int32_t size = 0;
        std::string md5;
    };

    // Language keys of the status text.
    static constexpr const char* kDownloadingKey = "Downloading: {0}";
    static constexpr const char* kComparingKey = "Comparing differences";
    static constexpr const char* kFailedKey = "Resource hot update failed: {0}";

    // The running actor of the module (isFromCache true) or a new one for
    // that module alone, kept in the cache until it completes.
    static std::shared_ptr<AssetBundleUpdateActor> Create(const std::string& module, bool& isFromCache);

    explicit AssetBundleUpdateActor(std::vector<std::string> modules);

    // What loads a module's script package once its files are current (the
    // Lua host's script manager, installed by the shell at start-up). Without
    // one the run ends after the manifest.
    using ScriptPackageLoader = std::function<GameAwaiter<>(std::string moduleName)>;
    static void SetScriptPackageLoader(ScriptPackageLoader loader);

    // Begins the run and returns at once. Does nothing while a run is in
    // progress or without modules.
    void Start();

    // The manifest's items sorted by name; empty when the file does not
    // exist; nothing when it exists but cannot be read or parsed.
    static GameAwaiter<std::optional<std::vector<VersionItem>>> load_version_file_async(std::string fullPath);
    // Updates one module; empty text on success, else the failure parameter.
    GameAwaiter<std::string> update_module(std::string moduleName);

    // Overall progress from 0 to 1; absent until the first report.
    std::optional<float> progress;
    // Status text as a language key ("" for none) and its parameters.
    std::string showTextKey;
    std::optional<std::vector<std::string>> showTextParams;
    bool isShowTextChanged = false;
    // Absent while running; true after success, false after failure.
    std::optional<bool> result;
    // For a byte view ("12.4 MB / 40.0 MB"): manifest sizes of the files this
    // run queued for download, and of those downloaded and verified so far.
    std::int64_t bytesToDownload = 0;
    std::int64_t bytesVerified = 0;
    // Bytes that came over the line for this run's files, failed ones too;
    // less than bytesToDownload when partial downloads were continued.
    std::int64_t bytesReceived = 0;

    UpdateEvent<float> progresschanged;
    // Raised once per run, after result is set.
    UpdateEvent<> completed;

    const std::string DataPath;
    const std::vector<std::string> _taskModules;
    std::int32_t _currentTaskIndex = -1;
    const std::uint32_t StartTickCount;

    struct ModuleUpdate;

private:
    static GameAwaiter<> run(std::shared_ptr<AssetBundleUpdateActor> self);
    static GameAwaiter<> download_item(std::shared_ptr<AssetBundleUpdateActor> self, std::shared_ptr<ModuleUpdate> update,
                                       VersionItem item, std::string target);
    static GameAwaiter<> download_and_verify(std::shared_ptr<AssetBundleUpdateActor> self,
                                             std::shared_ptr<ModuleUpdate> update, VersionItem item,
                                             std::string target);

    void set_progress(float newprogress);
    void update_progress(float current_progress);
    void set_show_text(std::string lanKey, std::optional<std::vector<std::string>> lanParams);
    void clear_show_text();
    void set_result_success();
    void set_result_error(std::string lanKey, std::vector<std::string> lanParams);

    static inline std::map<std::string, std::shared_ptr<AssetBundleUpdateActor>> _cache;
    static inline ScriptPackageLoader scriptPackageLoader_;
};

template <class... Args>
void UpdateEvent<Args...>::Raise(Args... args) const {
    const auto callbacks = callbacks_;
    for (const auto& entry : callbacks) {
        try {
            entry.second(args...);
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
        }
    }
}

}  // namespace tideshell
