#include "content/PackagesManager.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <set>

#include "content/AppSettings.h"
#include "content/Common.h"
#include "content/DataDirectoryFiles.h"
#include "content/Downloader.h"
#include "content/PackageFileParser.h"
#include "core/SysDefines.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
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
    const std::string expected =
        remoteMd5 && !remoteMd5->empty() ? *remoteMd5 : AppSettings::GetPackageMd5(packageName).value_or("");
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
    auto check = [path = target.string(), expected] {
        RemoveOldDownloadCopies(path);
        const bool current = !expected.empty() && EqualsIgnoreCase(Common::CalculateFileMd5(path), expected);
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
    auto validating = makesure_package_validate(std::move(remoteMd5), TABLES_PKG_FILENAME);
    if (!co_await validating) co_return std::nullopt;
    auto parse = [path = (fs::path(Common::persistentDataPath()) / TABLES_PKG_FILENAME).string()] {
        std::optional<Tables> tables;
        auto entries = PackageFileParser::ParseFile(path);
        if (!entries) return tables;
        tables.emplace();
        for (auto& [name, content] : *entries) {
            std::string md5 = Common::CalculateMd5(std::string_view(content));
            tables->insert_or_assign(name, TableInfo{name, std::move(content), std::move(md5)});
        }
        return tables;
    };
    auto parsing = RunOnWorker(std::move(parse));
    co_return co_await parsing;
}

GameAwaiter<bool> PackagesManager::LoadTablesAsync() {
    if (_tables) co_return true;
    auto reloading = reload_table_package(std::nullopt);
    auto tables = co_await reloading;
    // A load that overlapped and finished first already set tables: the one
    // finishing last decides, as with refreshes.
    if (tables) _tables = std::move(tables);
    co_return _tables.has_value();
}

namespace {

GameAwaiter<> RefreshTablesAndReport(std::optional<std::string> remoteMd5,
                                     std::function<void(std::vector<std::string>)> callback,
                                     std::optional<PackagesManager::Tables>& loaded) {
    std::vector<std::string> changed;
    try {
        auto reloading = PackagesManager::reload_table_package(std::move(remoteMd5));
        auto fresh = co_await reloading;
        if (fresh) {
            for (const auto& [name, table] : *fresh) {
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
}

}  // namespace tideshell
