#include "content/PackagesManager.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "content/AppSettings.h"
#include "content/Common.h"
#include "content/DataDirectoryFiles.h"
#include "content/Downloader.h"
#include "content/FileBytes.h"
#include "content/PackageFileParser.h"
#include "content/ReadAhead.h"
#include "core/SysDefines.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/WorkerPool.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Earlier versions fetched a package into "<name>.download.<n>" beside it
// and could leave such copies behind; nothing reads them any more.
void RemoveOldDownloadCopies(const fs::path& package) {
    const std::string prefix = package.filename().string() + ".download.";
    std::error_code error;
    fs::directory_iterator entries(package.parent_path(), error);
    if (error) return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        const std::string_view counter = std::string_view(name).substr(prefix.size());
        if (!std::all_of(counter.begin(), counter.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

// One check of a package at a time: two downloads of one file would share
// its partial file. A later check waits for the earlier one and then finds
// the package current.
class PackageTurns {
public:
    static GameAwaiter<> Take(const std::string& name) {
        auto& turns = Waiting();
        if (!Busy().contains(name)) {
            Busy().insert(name);
            GameAwaiter<> now;
            now.SetResult();
            return now;
        }
        GameAwaiter<> later;
        turns[name].push_back(later);
        return later;
    }
    static void Give(const std::string& name) {
        auto& turns = Waiting();
        const auto queued = turns.find(name);
        if (queued == turns.end() || queued->second.empty()) {
            Busy().erase(name);
            return;
        }
        GameAwaiter<> next = std::move(queued->second.front());
        queued->second.pop_front();
        if (queued->second.empty()) turns.erase(queued);
        // Resumed from the queue, not from inside the finishing check.
        engine::MainThreadQueue::Post([next]() mutable { next.SetResult(); });
    }

private:
    static std::set<std::string>& Busy() {
        static std::set<std::string> busy;
        return busy;
    }
    static std::map<std::string, std::deque<GameAwaiter<>>>& Waiting() {
        static std::map<std::string, std::deque<GameAwaiter<>>> waiting;
        return waiting;
    }
};

struct TurnHolder {
    std::string name;
    ~TurnHolder() { PackageTurns::Give(name); }
};

// The digest a package must have: remoteMd5 when given, else the settings'.
std::string ExpectedDigest(const std::optional<std::string>& remoteMd5, const std::string& packageName) {
    return remoteMd5 && !remoteMd5->empty() ? *remoteMd5 : AppSettings::GetPackageMd5(packageName).value_or("");
}

// One read of the tables package: the file's digest and the tables made from
// it, with the failure that the parser would have logged (for the main
// thread to log when the read is used).
struct TablesRead {
    std::string fileMd5;
    std::optional<FileIdentity> identity;  // one that vouches for the read (content/FileBytes.h)
    PackagesManager::Tables tables;
    std::string failure;
};
using SharedTablesRead = std::shared_ptr<TablesRead>;

// Worker thread. The file is read, digested and inflated in one pass; then
// the tables' texts are digested side by side on the shared pool. Nothing
// when the file cannot be read.
SharedTablesRead ReadTables(const std::string& path) {
    std::optional<PackageFileParser::FileRead> file;
    const auto identity = IdentityAcross(path, [&] { file = PackageFileParser::ReadFileWithDigest(path); });
    if (!file) return nullptr;
    auto read = std::make_shared<TablesRead>();
    read->identity = identity;
    read->fileMd5 = std::move(file->fileMd5);
    read->failure = std::move(file->failure);
    for (auto& [name, content] : file->entries)
        read->tables.insert_or_assign(name, PackagesManager::TableInfo{name, std::move(content), {}});
    file.reset();
    auto& tables = read->tables;
    engine::WorkerPool::Shared().ParallelFor(tables.size(), [&tables](std::size_t i) {
        auto& table = (tables.begin() + static_cast<std::ptrdiff_t>(i))->second;
        table.Md5 = Common::CalculateMd5(std::string_view(table.Content));
    });
    return read;
}

std::string TablesPath() {
    return (fs::path(Common::persistentDataPath()) / PackagesManager::TABLES_PKG_FILENAME).string();
}

using TablesReadAhead = ReadAhead<SharedTablesRead>;

// Main thread: the read ahead, until a reload takes it.
std::shared_ptr<TablesReadAhead>& TablesAhead() {
    static std::shared_ptr<TablesReadAhead> ahead;
    return ahead;
}

// What the read ahead found, when it finished.
SharedTablesRead FinishedRead(const std::shared_ptr<TablesReadAhead>& ahead) {
    SharedTablesRead* read = ahead ? ahead->Finished() : nullptr;
    return read ? *read : nullptr;
}

// A version of the package file whose digest is known: the check takes it
// instead of digesting the file again while the file is still that version.
struct KnownVersion {
    FileIdentity identity;
    std::string md5;
};

GameAwaiter<bool> ValidatePackage(std::optional<std::string> remoteMd5, std::string packageName,
                                  std::optional<KnownVersion> known) {
    const std::string expected = ExpectedDigest(remoteMd5, packageName);
    std::string reason;
    const fs::path target = ResolveInsideDataDirectory(Common::persistentDataPath(), packageName, reason);
    if (target.empty()) {
        engine::Log::Error("package '" + packageName + "': " + reason);
        co_return false;
    }
    auto turn = PackageTurns::Take(packageName);
    co_await turn;
    const TurnHolder holder{packageName};
    // Without an expected digest nothing matches, not even a missing file.
    // A current package has no use for what a cut-off download left.
    auto check = [path = target.string(), expected, known = std::move(known)] {
        RemoveOldDownloadCopies(path);
        const bool knownCurrent = known && EqualsIgnoreCase(known->md5, expected) && IdentityOf(path) == known->identity;
        const bool current =
            !expected.empty() && (knownCurrent || EqualsIgnoreCase(Common::CalculateFileMd5(path), expected));
        if (current) {
            std::error_code ignored;
            fs::remove(path + std::string(Downloader::kPartialSuffix), ignored);
            fs::remove(path + std::string(Downloader::kValidatorSuffix), ignored);
        }
        return current;
    };
    auto checking = RunOnWorker(std::move(check));
    if (co_await checking) co_return true;

    // The copy on disk is replaced only by a complete download whose digest
    // is the expected one: start-up reads it before any network is up.
    auto downloading =
        Downloader::DownloadToFileAsync(SysDefines::PackageRootUrl() + "/" + packageName, target.string(),
                                        expected.empty() ? std::nullopt : std::optional<std::string>(expected));
    const DownloadedFile downloaded = co_await downloading;
    if (!downloaded.success) {
        engine::Log::Error(downloaded.error);
        co_return false;
    }
    co_return true;
}

// Validates the tables package and reads it; nothing when it cannot be had
// or read. Shared, so that no caller copies the tables.
GameAwaiter<SharedTablesRead> ReloadTables(std::optional<std::string> remoteMd5) {
    const std::string expected = ExpectedDigest(remoteMd5, PackagesManager::TABLES_PKG_FILENAME);
    const auto ahead = std::exchange(TablesAhead(), nullptr);
    // The read ahead's digest stands for the file while the file is the one it read.
    std::optional<KnownVersion> known;
    if (const SharedTablesRead early = FinishedRead(ahead); early && early->identity)
        known = KnownVersion{*early->identity, early->fileMd5};
    auto validating = ValidatePackage(std::move(remoteMd5), PackagesManager::TABLES_PKG_FILENAME, std::move(known));
    if (!co_await validating) co_return nullptr;
    // The file now has the expected digest: a read ahead that found the
    // same digest read the same bytes, whatever was downloaded since. One
    // still running is passed over.
    SharedTablesRead read = expected.empty() ? nullptr : FinishedRead(ahead);
    if (read && !EqualsIgnoreCase(read->fileMd5, expected)) read = nullptr;
    if (!read) {
        auto reading = RunOnWorker([path = TablesPath()] { return ReadTables(path); });
        read = co_await reading;
    }
    if (read && !read->failure.empty()) engine::Log::Error("加载package文件失败：" + read->failure);
    co_return read;
}

// Fire-and-forget bodies: a failure has no awaiting caller, so it is logged.
GameAwaiter<> ReloadLanguageAndLog() {
    bool success = false;
    try {
        auto reload = PackagesManager::reload_language_package(std::nullopt);
        success = co_await reload;
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
    engine::Log::Info(std::string("重载语言完成 success=") + (success ? "True" : "False"));
}

}  // namespace

GameAwaiter<bool> PackagesManager::makesure_package_validate(std::optional<std::string> remoteMd5,
                                                            std::string packageName) {
    return ValidatePackage(std::move(remoteMd5), std::move(packageName), std::nullopt);
}

GameAwaiter<bool> PackagesManager::reload_language_package(std::optional<std::string> remoteMd5) {
    auto validating = makesure_package_validate(std::move(remoteMd5), LANGUAGES_PKG_FILENAME);
    if (!co_await validating) co_return false;
    if (!languageReloader_) co_return true;
    auto reloading = languageReloader_();
    co_return co_await reloading;
}

void PackagesManager::SetLanguageReloader(LanguageReloader reloader) { languageReloader_ = std::move(reloader); }

GameAwaiter<bool> PackagesManager::LoadLanguagesAsync() {
    if (_languagesLoaded) co_return true;
    auto reloading = reload_language_package(std::nullopt);
    const bool loaded = co_await reloading;
    if (loaded) _languagesLoaded = true;
    co_return loaded;
}

void PackagesManager::ReloadLanguageAsync() { ReloadLanguageAndLog(); }

GameAwaiter<std::optional<PackagesManager::Tables>> PackagesManager::reload_table_package(
    std::optional<std::string> remoteMd5) {
    auto reloading = ReloadTables(std::move(remoteMd5));
    const SharedTablesRead read = co_await reloading;
    if (!read) co_return std::nullopt;
    co_return std::move(read->tables);
}

void PackagesManager::ReadTablesAhead() {
    if (_tables || TablesAhead()) return;
    TablesAhead() = TablesReadAhead::Start([path = TablesPath()] { return ReadTables(path); });
}

GameAwaiter<bool> PackagesManager::LoadTablesAsync() {
    if (_tables) co_return true;
    auto reloading = ReloadTables(std::nullopt);
    const SharedTablesRead read = co_await reloading;
    // A load that overlapped and finished first already set tables: the one
    // finishing last decides, as with refreshes.
    if (read) _tables = std::move(read->tables);
    co_return _tables.has_value();
}

namespace {

GameAwaiter<> RefreshTablesAndReport(std::optional<std::string> remoteMd5,
                                     std::function<void(std::vector<std::string>)> callback,
                                     std::optional<PackagesManager::Tables>& loaded) {
    std::vector<std::string> changed;
    try {
        auto reloading = ReloadTables(std::move(remoteMd5));
        const SharedTablesRead read = co_await reloading;
        if (read) {
            auto& fresh = read->tables;
            for (const auto& [name, table] : fresh) {
                if (!loaded) {
                    changed.push_back(name);
                    continue;
                }
                const auto previous = loaded->find(name);
                if (previous == loaded->end() || previous->second.Md5 != table.Md5) changed.push_back(name);
            }
            loaded = std::move(fresh);
        }
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
    if (!callback) co_return;
    try {
        callback(std::move(changed));
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
}

}  // namespace

void PackagesManager::RefreshTables(std::optional<std::string> remoteMd5,
                                    std::function<void(std::vector<std::string>)> callback) {
    RefreshTablesAndReport(std::move(remoteMd5), std::move(callback), _tables);
}

std::optional<std::string> PackagesManager::GetTableContent(const std::string& name) {
    if (!_tables) return std::nullopt;
    const auto found = _tables->find(name);
    if (found == _tables->end()) return std::nullopt;
    return found->second.Content;
}

std::map<std::string, std::string> PackagesManager::GetTables() {
    std::map<std::string, std::string> copy;
    if (!_tables) return copy;
    for (const auto& [name, table] : *_tables) copy.emplace(name, table.Content);
    return copy;
}

void PackagesManager::Unload() {
    _languagesLoaded = false;
    _tables.reset();
    TablesAhead().reset();
}

}  // namespace tideshell
