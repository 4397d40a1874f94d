#pragma once
// The preferences store: int, float and string values by key, kept in
// "prefs.json" under the persistent data directory. Values are read from the
// file on first use (and again after the data directory changes). Save
// writes a temporary file, flushes it to disk and renames it over the old
// one, so a crash leaves either the old or the new file, never a torn one;
// the frame loop saves (on a worker) at the end of any frame that changed a
// value, and synchronously at quit. A key holds one kind: reading it as another kind gives the default.
// An unreadable or malformed file is logged and set aside as
// "prefs.json.bad"; the store starts empty then. Main thread only.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes the file now when something changed; throws
    // std::filesystem::filesystem_error when it cannot be written.
    static void Save();
    // The same on a worker thread (the frame loop's end-of-frame save, so
    // the flush to disk does not stall the frame); failures are logged.
    // Writes land in the order of their snapshots.
    static void SaveInBackground();
    // Blocks until every background save started so far has finished.
    static void WaitForPendingSaves();
    static bool dirty();
    static std::filesystem::path FilePath();
    // Forgets the values in memory; the next access reads the file.
    static void Reload();

    // Whether text is a store file the loader accepts (no state changes).
    static bool IsWellFormed(std::string_view text);
};

}  // namespace engine
