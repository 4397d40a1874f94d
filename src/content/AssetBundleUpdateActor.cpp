#include "content/AssetBundleUpdateActor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "content/AppSettings.h"
#include "content/AssetBundleManifest.h"
#include "content/Common.h"
#include "content/DataDirectoryFiles.h"
#include "content/Downloader.h"
#include "content/FileBytes.h"
#include "content/VersionManifest.h"
#include "core/SysDefines.h"
#include "engine/Clock.h"
#include "tasks/TimerCore.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using VersionItem = AssetBundleUpdateActor::VersionItem;

constexpr float kSchedulerPollSeconds = 0.1f;
// Shortest time between two rewrites of the local record while files are
// being verified: each rewrite is a flushed file and a rename, too costly to
// repeat for every small file.
constexpr double kRecordIntervalSeconds = 0.05;

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Item names are paths, not URL text: a '#', '?', '%' or blank in a name
// must reach the server as part of the path.
std::string EscapeUrlPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(path.size());
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            escaped.push_back(static_cast<char>(c));
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        }
    }
    return escaped;
}

std::string UnsafeItemError(const std::string& name) {
    return "unsafe item name: " + name + " (it must stay inside the data directory)";
}

// What reading a manifest file found. unsafeName is set when the file held
// an item whose name would lead outside the data directory.
struct ManifestRead {
    std::optional<std::vector<VersionItem>> items;
    std::string error;
    std::optional<std::string> unsafeName;
};

ManifestRead ReadManifest(const std::string& fullPath) {
    ManifestRead read;
    std::error_code missing;
    if (!fs::exists(fullPath, missing)) {
        read.items.emplace();
        return read;
    }
    std::string text;
    try {
        const Bytes bytes = ReadFileBytes(fullPath);
        text.assign(bytes.begin(), bytes.end());
        auto parsed = ParseVersionManifest(text);
        std::vector<VersionItem> items;
        items.reserve(parsed.size());
        for (auto& item : parsed) items.push_back({std::move(item.name), item.size, std::move(item.md5)});
        std::sort(items.begin(), items.end(), [](const VersionItem& a, const VersionItem& b) { return a.name < b.name; });
        read.items = std::move(items);
    } catch (const std::exception& e) {
        read.error = e.what();
        // Only on failure: find whether the reason is a name that leaves the
        // folder, so the run can say which item it refuses.
        try {
            const auto document = nlohmann::json::parse(text);
            for (const auto& element : document) {
                const auto name = element.find("name");
                if (name != element.end() && name->is_string() && !IsSafeRelativePath(name->get<std::string>())) {
                    read.unsafeName = name->get<std::string>();
                    break;
                }
            }
        } catch (const std::exception&) {
        }
    }
    return read;
}

// The local record as the update may trust it. A record that cannot be read
// (garbage, cut short, a folder) is moved aside and read as empty: every
// file is then checked against the server's manifest and fetched again, so
// a damaged record heals instead of failing every run. A listed file that
// is missing or has another size than listed is dropped from the record
// (stale) and fetched again.
struct LocalRecord {
    std::vector<VersionItem> items;
    std::vector<std::string> stale;
    std::optional<std::string> unsafeName;
};

void MoveAside(const fs::path& file) {
    const fs::path aside = file.string() + ".bad";
    std::error_code ignored;
    fs::remove_all(aside, ignored);
    fs::rename(file, aside, ignored);
    if (ignored) fs::remove_all(file, ignored);
}

// Listed files that are not on disk with their listed size. A stat per
// file, relative to the data directory's descriptor so that the kernel does
// not walk the whole path for each; no digest on this path.
template <class Item>
std::vector<std::string> StaleItems(const fs::path& dataPath, std::span<const Item> items) {
    std::vector<std::string> stale;
    const int folder = ::open(dataPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const auto& item : items) {
        struct stat info {};
        if (folder < 0 || ::fstatat(folder, item.name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode) ||
            info.st_size != item.size) {
            stale.push_back(item.name);
        }
    }
    if (folder >= 0) ::close(folder);
    return stale;
}

LocalRecord ReadLocalRecord(const fs::path& dataPath, const fs::path& recordPath) {
    LocalRecord record;
    ManifestRead read = ReadManifest(recordPath.string());
    if (read.unsafeName) {
        record.unsafeName = std::move(read.unsafeName);
        return record;
    }
    if (!read.items) {
        engine::Log::Warning(recordPath.string() + " is damaged (" + read.error +
                             "); it is moved aside and every file is checked again");
        MoveAside(recordPath);
        return record;
    }
    record.stale = StaleItems(dataPath, std::span<const VersionItem>(*read.items));
    if (!record.stale.empty()) {
        engine::Log::Warning(recordPath.string() + ": " + std::to_string(record.stale.size()) +
                             " listed file(s) missing or of another size, first " + record.stale.front() +
                             "; they are fetched again");
        std::erase_if(*read.items, [&](const VersionItem& item) {
            return std::binary_search(record.stale.begin(), record.stale.end(), item.name);
        });
    }
    record.items = std::move(*read.items);
    return record;
}

// What interrupted writes left below folderPath (open as folder, which this
// closes): temporaries of atomic rewrites, and partial downloads except
// those of files in wanted (those continue where they stopped). Read by
// descriptor: a module folder may hold tens of thousands of files, and a
// path object per entry costs more than the reading.
void CollectLeftovers(int folder, const fs::path& folderPath, const std::unordered_set<std::string>& wanted,
                      std::vector<fs::path>& leftovers) {
    DIR* const listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            // Links count by what they lead to, as files only: a linked
            // folder is not walked.
            struct stat info {};
            const bool link = type == DT_LNK ||
                              (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISLNK(info.st_mode));
            if (::fstatat(::dirfd(listing), entry->d_name, &info, link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) && !link ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) CollectLeftovers(child, folderPath / name, wanted, leftovers);
            continue;
        }
        if (type != DT_REG) continue;
        if (engine::IsAtomicWriteLeftover(name)) {
            leftovers.push_back(folderPath / name);
        } else if (Downloader::IsPartialDownloadName(name)) {
            const std::string_view suffix =
                name.ends_with(Downloader::kValidatorSuffix) ? Downloader::kValidatorSuffix : Downloader::kPartialSuffix;
            if (!wanted.contains((folderPath / name.substr(0, name.size() - suffix.size())).native())) {
                leftovers.push_back(folderPath / name);
            }
        }
    }
    ::closedir(listing);
}

std::vector<fs::path> FindLeftovers(const fs::path& moduleDir, const std::unordered_set<std::string>& wanted) {
    std::vector<fs::path> leftovers;
    const int folder = ::open(moduleDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) CollectLeftovers(folder, moduleDir, wanted, leftovers);
    return leftovers;
}

void RemoveFiles(const std::vector<fs::path>& paths) {
    std::error_code error;
    for (const auto& path : paths) fs::remove(path, error);
}

void RemoveLeftovers(const fs::path& moduleDir, const std::unordered_set<std::string>& wanted) {
    RemoveFiles(FindLeftovers(moduleDir, wanted));
}

// A record is read in pieces of about this size (some 2500 items), on at
// most that many workers.
constexpr std::size_t kRecordPieceBytes = 256 * 1024;
constexpr std::size_t kMaxRecordPieces = 8;

// What the check of a module that may be current found.
struct CurrentCheck {
    bool current = false;
    AssetBundleManifest::Tables tables;
    std::vector<fs::path> leftovers;
};

// One piece of a record read on a worker: whether it is a readable run of
// items whose files are all there at their listed sizes, and (if so) its
// entries of the bundle tables.
struct PieceCheck {
    bool intact = false;
    std::size_t items = 0;
    AssetBundleManifest::Tables tables;
};

PieceCheck CheckPiece(const fs::path& dataPath, std::string_view piece) {
    PieceCheck check;
    std::vector<VersionManifestItem> items;
    try {
        items = ParseVersionManifestPiece(piece);
    } catch (const std::exception&) {
        return check;  // the update reads the record again and says what is wrong with it
    }
    check.items = items.size();
    check.intact = StaleItems(dataPath, std::span<const VersionManifestItem>(items)).empty();
    if (check.intact) check.tables = AssetBundleManifest::Prepare(std::move(items));
    return check;
}

// Whether the module's record is the manifest the settings name by digest,
// with every file it lists there at its listed size. The record is read
// once; its digest, the search for leftovers of interrupted writes and the
// reading of its pieces run side by side on workers, each piece taking its
// own files' sizes and bundle entries (a record of tens of thousands of
// items costs mostly the memory they take, and that is spread too). What
// they found counts only once the digest of those same bytes matched.
GameAwaiter<CurrentCheck> CheckCurrent(fs::path dataPath, fs::path moduleDir, fs::path record, std::string listedDigest) {
    CurrentCheck check;
    auto findLeftovers = [moduleDir] { return FindLeftovers(moduleDir, {}); };
    auto finding = RunOnWorker(std::move(findLeftovers));
    auto readRecord = [record]() -> std::shared_ptr<const Bytes> {
        std::error_code missing;
        if (!fs::is_regular_file(record, missing)) return nullptr;
        try {
            return std::make_shared<const Bytes>(ReadFileBytes(record.string()));
        } catch (const std::exception&) {
            return nullptr;  // the update reads it again and reports what it finds
        }
    };
    auto reading = RunOnWorker(std::move(readRecord));
    const std::shared_ptr<const Bytes> bytes = co_await reading;
    if (bytes) {
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        auto digest = [bytes] { return Common::CalculateMd5(*bytes); };
        auto digesting = RunOnWorker(std::move(digest));
        auto split = [bytes, text] {
            return SplitVersionManifest(text, std::clamp<std::size_t>(text.size() / kRecordPieceBytes, 1, kMaxRecordPieces));
        };
        auto splitting = RunOnWorker(std::move(split));
        const std::optional<std::vector<std::string_view>> pieces = co_await splitting;
        bool intact = pieces.has_value();
        if (pieces) {
            std::vector<GameAwaiter<PieceCheck>> reads;
            for (const std::string_view piece : *pieces) {
                auto read = [bytes, dataPath, piece] { return CheckPiece(dataPath, piece); };
                reads.push_back(RunOnWorker(std::move(read)));
            }
            std::size_t items = 0;
            for (auto& read : reads) {
                PieceCheck piece = co_await read;
                intact = intact && piece.intact;
                items += piece.items;
                if (intact) AssetBundleManifest::Append(check.tables, std::move(piece.tables));
            }
            // A name in two pieces: two digests for one file, no manifest.
            intact = intact && check.tables.bundles.size() == items;
        }
        const std::string recordDigest = co_await digesting;
        check.current = intact && EqualsIgnoreCase(recordDigest, listedDigest);
    }
    check.leftovers = co_await finding;
    co_return check;
}

void AppendJsonString(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out.append(text, plain, std::string::npos);
    out += '"';
}

// The manifest text of the verified items: one object per line with exactly
// the members name, size and md5. Written by hand: it is made on the main
// thread after every verified file, and a JSON document model per item
// would cost more than the download of a small file.
std::string WriteItems(const std::vector<VersionItem>& items) {
    std::string text;
    text.reserve(2 + items.size() * 96);
    text += "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += "  {\"name\":";
        AppendJsonString(text, items[i].name);
        text += ",\"size\":";
        text += std::to_string(items[i].size);
        text += ",\"md5\":";
        AppendJsonString(text, items[i].md5);
        text += i + 1 < items.size() ? "},\n" : "}\n";
    }
    text += "]\n";
    return text;
}

bool SaveAtomically(const std::string& path, const std::string& text,
                    engine::Durability durability = engine::Durability::PowerLoss) {
    try {
        WriteFileAtomically(path, text, durability);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return false;
    }
}

// A wait that ends after at most maxSeconds or as soon as Notify is called,
// whichever is first. One waiter at a time.
class WakeSignal {
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    ~WakeSignal() {
        if (timer_) TimerCore::Unschedule(timer_);
    }

    GameAwaiter<> Wait(float maxSeconds) {
        GameAwaiter<> waiting;
        waiting_ = waiting;
        timer_ = TimerCore::ScheduleOnce(maxSeconds, [this] {
            timer_ = 0;
            Fire();
        });
        return waiting;
    }
    void Notify() {
        if (!waiting_) return;
        TimerCore::Unschedule(timer_);
        timer_ = 0;
        Fire();
    }

private:
    void Fire() {
        if (!waiting_) return;
        // Out of the slot first: the woken routine may wait again at once.
        GameAwaiter<> waiting = std::move(*waiting_);
        waiting_.reset();
        waiting.SetResult();
    }

    std::optional<GameAwaiter<>> waiting_;
    std::int32_t timer_ = 0;
};

}  // namespace

// State of one module update, shared by the scheduler, the item downloads
// and the record writer; main thread only.
struct AssetBundleUpdateActor::ModuleUpdate {
    std::string rootUrl;
    fs::path versionFilePath;
    std::vector<VersionItem> sameList;
    std::deque<std::pair<VersionItem, std::string>> taskQueue;  // item and its file
    std::int32_t totalTaskCount = 0;
    std::int32_t processCount = 0;
    std::int32_t inFlight = 0;
    bool isDownloading = false;
    std::string resultErrorString;
    WakeSignal wake;
    // How this update's downloads wait in the downloader for a free slot.
    SlotWait slotWait{0, Downloader::NewWaitGroup()};

    // Record writes run one at a time in request order. Requests made while
    // one runs, or within kRecordIntervalSeconds of its start, fold into the
    // next write, which then holds the newest list: every write lists
    // verified files only, and the last one, made at once when the update
    // asks for it, all of them. A crash thus loses at most that interval of
    // verified files from the record, never the record itself.
    bool recordWriting = false;
    bool recordDirty = false;
    bool recordFlushing = false;
    double lastRecordWrite = -1.0;
    WakeSignal recordWake;
    std::vector<GameAwaiter<>> recordIdleWaiters;
};

namespace {

using ModuleUpdate = AssetBundleUpdateActor::ModuleUpdate;

// The first failure of the download phase: nothing more is sent, also of
// what waits in the downloader.
void StopDownloading(ModuleUpdate& update, std::string error) {
    update.isDownloading = false;
    update.resultErrorString = std::move(error);
    Downloader::WithdrawWaiting(update.slotWait.group);
}

GameAwaiter<> WriteRecords(std::shared_ptr<ModuleUpdate> update) {
    update->recordWriting = true;
    while (update->recordDirty) {
        const double now = engine::Clock::Current().Seconds();
        const double wait = update->lastRecordWrite + kRecordIntervalSeconds - now;
        if (!update->recordFlushing && update->lastRecordWrite >= 0 && wait > 0) {
            auto waiting = update->recordWake.Wait(static_cast<float>(wait));
            co_await waiting;
            continue;
        }
        update->recordDirty = false;
        update->lastRecordWrite = now;
        // Named, not a temporary inside co_await: g++ 12 destroys init-captures
        // of such temporaries twice. Not flushed to the disk: a killed process
        // finds it whole, the update's last step replaces it durably, and each
        // flush would make the file system write out every download pending
        // (after a power loss an older record only fetches more again).
        auto save = [path = update->versionFilePath.string(), text = WriteItems(update->sameList)] {
            return SaveAtomically(path, text, engine::Durability::KilledProcess);
        };
        auto saving = RunOnWorker(std::move(save));
        co_await saving;  // the outcome of a record write is not acted upon
    }
    update->recordWriting = false;
    auto waiters = std::move(update->recordIdleWaiters);
    update->recordIdleWaiters.clear();
    for (auto& waiter : waiters) waiter.SetResult();
}

void RequestRecordWrite(const std::shared_ptr<ModuleUpdate>& update) {
    update->recordDirty = true;
    if (!update->recordWriting) WriteRecords(update);
}

// Writes what is still pending without further delay.
GameAwaiter<> RecordsWritten(const std::shared_ptr<ModuleUpdate>& update) {
    if (!update->recordWriting) return GameAwaiter<>::CompletedAwaiter();
    update->recordFlushing = true;
    GameAwaiter<> idle;
    update->recordIdleWaiters.push_back(idle);
    update->recordWake.Notify();
    return idle;
}

}  // namespace

std::shared_ptr<AssetBundleUpdateActor> AssetBundleUpdateActor::Create(const std::string& module, bool& isFromCache) {
    if (const auto found = _cache.find(module); found != _cache.end()) {
        isFromCache = true;
        return found->second;
    }
    isFromCache = false;
    auto actor = std::make_shared<AssetBundleUpdateActor>(std::vector<std::string>{module});
    _cache[module] = actor;
    actor->completed.Subscribe([module] { _cache.erase(module); });
    return actor;
}

AssetBundleUpdateActor::AssetBundleUpdateActor(std::vector<std::string> modules)
    : DataPath(Common::persistentDataPath()),
      _taskModules(std::move(modules)),
      StartTickCount(engine::Clock::TickMilliseconds()) {}

void AssetBundleUpdateActor::Start() {
    if (_currentTaskIndex >= 0 || _taskModules.empty()) return;
    result.reset();
    bytesToDownload = 0;
    bytesVerified = 0;
    bytesReceived = 0;
    set_progress(0);
    clear_show_text();
    run(shared_from_this());
}

GameAwaiter<> AssetBundleUpdateActor::run(std::shared_ptr<AssetBundleUpdateActor> self) {
    for (;;) {
        ++self->_currentTaskIndex;
        if (self->_currentTaskIndex >= static_cast<std::int32_t>(self->_taskModules.size())) {
            self->set_result_success();
            co_return;
        }
        self->update_progress(0);
        std::string error;
        // Whatever goes wrong inside (a manifest table or script package that
        // cannot be loaded, say) ends the run like the listed failures: the
        // observers wait for completed.
        try {
            auto updating = self->update_module(self->_taskModules[self->_currentTaskIndex]);
            error = co_await updating;
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
            error = e.what();
            if (error.empty()) error = "unexpected failure";
        } catch (...) {
            engine::Log::Error("unexpected failure while updating " + self->_taskModules[self->_currentTaskIndex]);
            error = "unexpected failure";
        }
        if (!error.empty()) {
            self->set_result_error(kFailedKey, {error});
            co_return;
        }
    }
}

GameAwaiter<std::optional<std::vector<VersionItem>>> AssetBundleUpdateActor::load_version_file_async(std::string fullPath) {
    auto read = [path = std::move(fullPath)] { return ReadManifest(path).items; };
    return RunOnWorker(std::move(read));
}

GameAwaiter<std::string> AssetBundleUpdateActor::update_module(std::string moduleName) {
    const auto self = shared_from_this();
    const std::string folder = Lower(moduleName);
    std::string refusal = "unsafe";
    const fs::path moduleDir =
        folder.find('/') == std::string::npos ? ResolveInsideDataDirectory(DataPath, folder, refusal) : fs::path();
    if (moduleDir.empty()) {
        if (!refusal.starts_with("unsafe")) co_return refusal;
        co_return "unsafe module name: " + moduleName + " (it must stay inside the data directory)";
    }

    auto update = std::make_shared<ModuleUpdate>();
    update->versionFilePath = moduleDir / "version.json";
    // A module for which the settings list no digest never counts as current.
    const auto listedDigest = AppSettings::GetVersionMd5(moduleName);
    if (listedDigest && !listedDigest->empty()) {
        // The record is the server's, but only the files can say whether
        // they are still there: each must exist with its listed size. The
        // bundle tables are installed only if so.
        auto checking = CheckCurrent(DataPath, moduleDir, update->versionFilePath, *listedDigest);
        CurrentCheck check = co_await checking;
        if (check.current) {
            if (!check.leftovers.empty()) {
                auto remove = [leftovers = std::move(check.leftovers)] { RemoveFiles(leftovers); };
                auto removing = RunOnWorker(std::move(remove));
                co_await removing;
            }
            AssetBundleManifest::Install(moduleName, std::move(check.tables), false);
            if (scriptPackageLoader_) {
                auto scripts = scriptPackageLoader_(moduleName);
                co_await scripts;
            }
            co_return std::string();
        }
    }

    update_progress(0.05f);
    update->rootUrl = SysDefines::AssetBundleRootUrl();
    const fs::path latestVersionFilePath = moduleDir / "latest_version.json";
    set_show_text(kDownloadingKey, std::vector<std::string>{"version.json"});
    auto fetching = Downloader::DownloadToFileAsync(update->rootUrl + "/" + EscapeUrlPath(folder) + "/version.json",
                                                    latestVersionFilePath.string());
    const DownloadedFile fetched = co_await fetching;
    clear_show_text();
    if (!fetched.success) {
        engine::Log::Error(fetched.error);
        co_return "version.json";
    }
    update_progress(0.1f);

    auto readLocal = [dataPath = fs::path(DataPath), path = update->versionFilePath] {
        return ReadLocalRecord(dataPath, path);
    };
    auto readingLocal = RunOnWorker(std::move(readLocal));
    const LocalRecord local = co_await readingLocal;
    if (local.unsafeName) co_return UnsafeItemError(*local.unsafeName);
    auto readServer = [path = latestVersionFilePath.string()] { return ReadManifest(path); };
    auto readingServer = RunOnWorker(std::move(readServer));
    const ManifestRead server = co_await readingServer;
    if (server.unsafeName) co_return UnsafeItemError(*server.unsafeName);
    if (!server.items) {
        engine::Log::Error("latest_version.json: " + server.error);
        co_return "latest_version.json load error!";
    }

    set_show_text(kComparingKey, std::vector<std::string>{});
    std::vector<VersionItem> queued;
    // Stale files go first: whatever the server now lists, they are not
    // what the record said.
    std::vector<std::string> deleteList = local.stale;
    const auto& localItems = local.items;
    const auto& serverItems = *server.items;
    std::size_t l = 0;
    std::size_t s = 0;
    while (l < localItems.size() || s < serverItems.size()) {
        if (l == localItems.size()) {
            queued.push_back(serverItems[s++]);
        } else if (s == serverItems.size() || localItems[l].name < serverItems[s].name) {
            deleteList.push_back(localItems[l++].name);
        } else if (serverItems[s].name < localItems[l].name) {
            queued.push_back(serverItems[s++]);
        } else {
            if (localItems[l].size == serverItems[s].size && EqualsIgnoreCase(localItems[l].md5, serverItems[s].md5)) {
                update->sameList.push_back(serverItems[s]);
            } else {
                deleteList.push_back(localItems[l].name);
                queued.push_back(serverItems[s]);
            }
            ++l;
            ++s;
        }
    }

    // Every file this update will delete or write must resolve inside the
    // data directory, also through links already on disk; checked before the
    // first change so a refused name leaves the device as it was.
    struct Resolved {
        std::vector<std::string> deletePaths;
        std::vector<std::string> targets;
        std::optional<std::string> failure;
    };
    auto resolve = [dataPath = fs::path(DataPath), moduleDir, deleteList, queued] {
        Resolved resolved;
        DataDirectoryResolver resolver(dataPath);
        const auto inside = [&](const std::string& name) {
            std::string reason;
            std::string path = resolver.Resolve(name, reason);
            if (path.empty()) resolved.failure = reason.starts_with("unsafe") ? UnsafeItemError(name) : reason;
            return path;
        };
        for (const auto& name : deleteList) {
            std::string path = inside(name);
            if (path.empty()) return resolved;
            resolved.deletePaths.push_back(std::move(path));
        }
        for (const auto& item : queued) {
            std::string path = inside(item.name);
            if (path.empty()) return resolved;
            resolved.targets.push_back(std::move(path));
        }
        std::unordered_set<std::string> wanted;
        wanted.reserve(resolved.targets.size());
        for (const auto& target : resolved.targets) wanted.insert(target);
        RemoveLeftovers(moduleDir, wanted);
        return resolved;
    };
    auto resolving = RunOnWorker(std::move(resolve));
    Resolved resolved = co_await resolving;
    if (resolved.failure) co_return *resolved.failure;

    auto saveSame = [path = update->versionFilePath.string(), text = WriteItems(update->sameList)] {
        return SaveAtomically(path, text);
    };
    auto savingSame = RunOnWorker(std::move(saveSame));
    if (!co_await savingSame) co_return "version.json save error!";
    auto deleting = Common::DeleteFileAsync(std::move(resolved.deletePaths));
    co_await deleting;

    clear_show_text();
    update_progress(0.2f);
    std::int64_t queuedBytes = 0;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        queuedBytes += queued[i].size;
        update->taskQueue.emplace_back(std::move(queued[i]), std::move(resolved.targets[i]));
    }
    update->totalTaskCount = static_cast<std::int32_t>(update->taskQueue.size());

    if (update->totalTaskCount > 0) {
        // Before the first byte: a download that cannot fit would fail late
        // and leave the disk full.
        const std::uint64_t freeBytes = FreeBytesAt(moduleDir);
        if (static_cast<std::uint64_t>(queuedBytes) > freeBytes) {
            co_return "not enough free space: " + std::to_string(queuedBytes) + " bytes to download, " +
                std::to_string(freeBytes) + " bytes free";
        }
        bytesToDownload += queuedBytes;

        update->processCount = 0;
        update->isDownloading = true;
        update->resultErrorString.clear();
        const std::int32_t maxDownloadTask = AppSettings::MaxDownloadTask();
        update->slotWait.below = maxDownloadTask;
        // Items are handed to the downloader before a slot is free, up to
        // maxDownloadTask more than may run: the I/O thread sends the next
        // the moment a transfer ends, and never more than maxDownloadTask
        // file downloads of the process are in flight.
        while (update->isDownloading && update->processCount < update->totalTaskCount) {
            if (!update->taskQueue.empty() &&
                Downloader::DownloadFileTaskCount() + Downloader::WaitingFileTaskCount() < 2 * maxDownloadTask) {
                auto [item, target] = std::move(update->taskQueue.front());
                update->taskQueue.pop_front();
                download_item(self, update, std::move(item), std::move(target));
                continue;
            }
            // Woken when one of this update's downloads ends; the poll covers
            // places taken by other downloads of the process.
            auto waiting = update->wake.Wait(kSchedulerPollSeconds);
            co_await waiting;
        }
        clear_show_text();
        // A retry must not find this run's downloads still writing into the
        // files it is about to fetch again.
        while (update->inFlight > 0) {
            auto waiting = update->wake.Wait(kSchedulerPollSeconds);
            co_await waiting;
        }
        auto written = RecordsWritten(update);
        co_await written;
        if (!update->resultErrorString.empty()) co_return update->resultErrorString;
    }

    auto copy = [from = latestVersionFilePath.string(), to = update->versionFilePath.string()] {
        try {
            const Bytes bytes = ReadFileBytes(from);
            WriteFileAtomically(to, bytes);
            return true;
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
            return false;
        }
    };
    auto copying = RunOnWorker(std::move(copy));
    if (!co_await copying) co_return "version.json save error!";

    auto manifest = AssetBundleManifest::LoadAsync(moduleName, true);
    co_await manifest;
    if (scriptPackageLoader_) {
        auto scripts = scriptPackageLoader_(moduleName);
        co_await scripts;
    }
    co_return std::string();
}

void AssetBundleUpdateActor::SetScriptPackageLoader(ScriptPackageLoader loader) {
    scriptPackageLoader_ = std::move(loader);
}

GameAwaiter<> AssetBundleUpdateActor::download_item(std::shared_ptr<AssetBundleUpdateActor> self,
                                                    std::shared_ptr<ModuleUpdate> update, VersionItem item,
                                                    std::string target) {
    ++update->inFlight;
    const std::string name = item.name;
    try {
        auto verifying = download_and_verify(self, update, std::move(item), std::move(target));
        co_await verifying;
    } catch (const std::exception& e) {
        // An item that neither verifies nor fails would hold the scheduler
        // for ever: whatever went wrong fails the download phase.
        engine::Log::Exception(e);
        if (update->isDownloading) StopDownloading(*update, name);
    }
    // The item's place is free: the scheduler fills it at once.
    --update->inFlight;
    update->wake.Notify();
}

GameAwaiter<> AssetBundleUpdateActor::download_and_verify(std::shared_ptr<AssetBundleUpdateActor> self,
                                                          std::shared_ptr<ModuleUpdate> update, VersionItem item,
                                                          std::string target) {
    self->set_show_text(kDownloadingKey, std::vector<std::string>{item.name});
    // Only the digest of the whole file decides, also for a file continued
    // from an earlier run's partial download; the file takes its name only
    // once it matched.
    auto downloading =
        Downloader::DownloadToFileAsync(update->rootUrl + "/" + EscapeUrlPath(item.name), target, item.md5,
                                        update->slotWait);
    const DownloadedFile downloaded = co_await downloading;
    self->bytesReceived += static_cast<std::int64_t>(downloaded.bytesReceived);
    if (!downloaded.success) {
        if (!update->isDownloading) co_return;  // the run already failed; the first fault is the one reported
        if (downloaded.mismatchedMd5) {
            engine::Log::Error("下载的Md5与记录不一致 file:" + item.name + " (" + *downloaded.mismatchedMd5 + ")≠(" +
                               item.md5);
            StopDownloading(*update, item.name + " md5 invalid!");
        } else {
            engine::Log::Error(downloaded.error);
            StopDownloading(*update, item.name);
        }
        co_return;
    }
    // A file that matched is listed even when another item has stopped the
    // phase meanwhile: it is complete on disk, and leaving it out would fetch
    // it again on the next run. It counts towards nothing of a failed run.
    const std::int32_t size = item.size;
    update->sameList.push_back(std::move(item));
    RequestRecordWrite(update);
    if (!update->isDownloading) co_return;
    ++update->processCount;
    self->bytesVerified += size;
    self->update_progress(0.2f + 0.8f * static_cast<float>(update->processCount) / static_cast<float>(update->totalTaskCount));
}

void AssetBundleUpdateActor::set_progress(float newprogress) {
    if (progress && *progress == newprogress) return;
    progress = newprogress;
    progresschanged.Raise(newprogress);
}

void AssetBundleUpdateActor::update_progress(float current_progress) {
    const float n = static_cast<float>(_taskModules.size());
    set_progress(static_cast<float>(_currentTaskIndex) / n + current_progress / n);
}

void AssetBundleUpdateActor::set_show_text(std::string lanKey, std::optional<std::vector<std::string>> lanParams) {
    showTextKey = std::move(lanKey);
    showTextParams = std::move(lanParams);
    isShowTextChanged = true;
}

void AssetBundleUpdateActor::clear_show_text() {
    showTextKey.clear();
    showTextParams.reset();
    isShowTextChanged = true;
}

void AssetBundleUpdateActor::set_result_success() {
    set_progress(1);
    _currentTaskIndex = -1;
    result = true;
    completed.Raise();
}

void AssetBundleUpdateActor::set_result_error(std::string lanKey, std::vector<std::string> lanParams) {
    set_show_text(std::move(lanKey), std::move(lanParams));
    _currentTaskIndex = -1;
    result = false;
    completed.Raise();
}

}  // namespace tideshell
