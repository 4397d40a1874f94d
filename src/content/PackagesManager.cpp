#include "content/PackagesManager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <filesystem>

#include "content/AppSettings.h"
#include "content/Common.h"
#include "content/DataDirectoryFiles.h"
#include "content/Downloader.h"
#include "content/PackageFileParser.h"
#include "core/SysDefines.h"
#include "engine/Log.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Downloads land beside the package under a name of their own and replace
// it only once complete: a failed or cut-off download never damages the copy
// that start-up reads before any network is up. Overlapping checks of one
// package each get their own name.
fs::path DownloadPathFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return fs::path(target.string() + ".download." + std::to_string(++counter));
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
    const std::string expected =
        remoteMd5 && !remoteMd5->empty() ? *remoteMd5 : AppSettings::GetPackageMd5(packageName).value_or("");
    const fs::path target = PathInsideDataDirectory(Common::persistentDataPath(), packageName);
    if (target.empty()) {
        engine::Log::Error("unsafe package name '" + packageName + "': it must stay inside the data directory");
        co_return false;
    }
    auto digesting = Common::CalculateFileMd5Async(target.string());
    const std::string local = co_await digesting;
    // Without an expected digest nothing matches, not even a missing file.
    if (!expected.empty() && EqualsIgnoreCase(local, expected)) co_return true;

    const fs::path partial = DownloadPathFor(target);
    auto downloading = Downloader::DownloadToFileAsync(SysDefines::PackageRootUrl() + "/" + packageName, partial.string());
    const DownloadedFile downloaded = co_await downloading;
    if (!downloaded.success) {
        engine::Log::Error(downloaded.error);
        std::error_code ignored;
        fs::remove(partial, ignored);
        co_return false;
    }
    try {
        ReplaceFile(partial, target);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        std::error_code ignored;
        fs::remove(partial, ignored);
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
            tables->emplace(name, TableInfo{name, std::move(content), std::move(md5)});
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
