#pragma once
// Keeps the device's copies of the data packages "tables.pkg" and
// "languages.pkg" equal to the server's (by digest, downloading when they
// differ) and holds the parsed tables for the scripts.
//
// Main thread only: every operation starts there and every awaiter
// completes there; digesting and parsing run on worker threads. Overlapping
// loads and refreshes all download and parse; the one finishing last
// decides the tables.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/OrderedEntries.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

class PackagesManager {
public:
    static constexpr const char* TABLES_PKG_FILENAME = "tables.pkg";
    static constexpr const char* LANGUAGES_PKG_FILENAME = "languages.pkg";

    struct TableInfo {
        std::string Name;
        std::string Content;  // exactly as stored in the package
        std::string Md5;      // of Content's UTF-8 bytes, upper-case hexadecimal
    };
    // Table name to table, in the package's entry order.
    using Tables = OrderedEntries<TableInfo>;

    // True when <persistent>/<packageName> has the expected digest (remoteMd5,
    // else the settings' "Packages/<packageName>"; letter case ignored) or
    // was downloaded from the package root. With no expected digest at all
    // it downloads every time. A failed download logs the downloader's text
    // and answers false; the file already on the device then stays as it
    // was. A name that would lead outside the data directory answers false
    // with an error line and touches nothing.
    static GameAwaiter<bool> makesure_package_validate(std::optional<std::string> remoteMd5, std::string packageName);

    // What reloads the translations from a validated languages package (the
    // language selector, installed by the shell at start-up). Without one a
    // valid package counts as loaded.
    using LanguageReloader = std::function<GameAwaiter<bool>()>;
    static void SetLanguageReloader(LanguageReloader reloader);

    // Validates the languages package, then reloads the translations from it.
    static GameAwaiter<bool> reload_language_package(std::optional<std::string> remoteMd5);
    // The first success per process is remembered: later calls answer true
    // at once.
    static GameAwaiter<bool> LoadLanguagesAsync();
    // Fire and forget: validates and reloads the languages package whatever
    // was loaded before, then logs "重载语言完成 success=True|False".
    static void ReloadLanguageAsync();

    // Validates "tables.pkg" and parses it into tables; nothing when the
    // package cannot be had or read.
    static GameAwaiter<std::optional<Tables>> reload_table_package(std::optional<std::string> remoteMd5);
    // Loads the tables unless some are loaded; true when tables are loaded.
    static GameAwaiter<bool> LoadTablesAsync();
    // Starts reading the device's "tables.pkg" on a worker (its digest, its
    // tables and theirs), unless tables are loaded or such a read is held.
    // The next reload takes the read and uses it when the file's digest is
    // the one it expects, instead of reading the file again; anything the
    // reading would log is logged then. Its validation takes the read's
    // digest instead of digesting the file again while the file is still the
    // one read (content/FileBytes.h FileIdentity). Nothing else changes
    // meanwhile.
    static void ReadTablesAhead();
    // Fire and forget: reloads the tables; on success they replace the loaded
    // ones. The callback (may be empty) then receives the names of the tables
    // that are new or whose digest changed, in entry order; an empty list
    // when the reload failed or nothing changed (the old tables then stay).
    // Tables that disappeared are not reported.
    static void RefreshTables(std::optional<std::string> remoteMd5,
                              std::function<void(std::vector<std::string>)> callback);

    // The loaded table's content, or nothing.
    static std::optional<std::string> GetTableContent(const std::string& name);
    // A new map of every loaded table's name to its content (empty when none).
    static std::map<std::string, std::string> GetTables();
    // Forgets the languages flag and the tables (game restart).
    static void Unload();

private:
    static inline bool _languagesLoaded = false;
    static inline LanguageReloader languageReloader_;
    static inline std::optional<Tables> _tables;
};

}  // namespace tideshell
