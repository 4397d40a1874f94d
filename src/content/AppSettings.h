#pragma once
// The application settings document, fetched from the resource server
// before anything else and kept in memory for the life of the process:
// the lowest version allowed to run, where to get a newer application, how
// many files to download at once, and the expected digests of packages and
// module manifests. Typed queries take "/"-separated member paths whose
// segments are exact member names. Main thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tasks/GameAwaiter.h"

namespace tideshell {

class AppSettings {
public:
    // The document as downloaded (UTF-8); nothing while not loaded.
    static inline std::optional<std::string> RawStringContent;
    // The parsed document, always a JSON object; nothing while not loaded.
    static inline std::optional<nlohmann::json> JsonObject;

    // Loads unless already loaded (then completes at once with true).
    static GameAwaiter<bool> LoadAsync();
    // Always loads again; on failure the previous document stays.
    static GameAwaiter<bool> ReloadAsync();
    // Up to three attempts, one after the other; true at the first success.
    static GameAwaiter<bool> force_load_async();
    // One attempt. A failed download takes at least one second (timer-based
    // wait); a body that is not a JSON object fails at once.
    static GameAwaiter<bool> _loadAppsettingOnceWithDelayOneSecondIfFailed();
    // Takes downloaded bytes as the document when they decode to a JSON
    // object (logging "[AppSetting]加载成功"); otherwise logs
    // "[AppSetting]解析失败 " with the reason, keeps the previous document and
    // answers false.
    static bool AcceptDocument(std::span<const std::uint8_t> bytes);
    // Forgets the document (game restart).
    static void Unload();

    // The member at the path converted to T, or T's default when the path
    // does not lead to a value or the value does not convert. Never throws.
    // T: std::int32_t (integers; fractional numbers truncated; decimal
    // strings), std::optional<std::string> (strings; numbers and booleans as
    // their text), std::string (the same, empty for nothing), bool.
    template <class T>
    static T QueryValue(std::string_view key);

    // "AppUpdate/AllowMinVersion"; 0 when absent, and 0 with a warning naming
    // the setting and its value when it is no 32-bit integer ("abc", 1e30, null).
    static std::int32_t AllowMinVersion();
    // "AppUpdate/DownloadUrl"; nothing when absent.
    static std::optional<std::string> AppDownloadUrl();
    // "AppUpdate/MaxDownloadTask"; 5 when absent, zero or negative.
    static std::int32_t MaxDownloadTask();
    // "Packages/<name>", with ".pkg" appended unless the name ends in it
    // (case-sensitive).
    static std::optional<std::string> GetPackageMd5(std::string_view packageName);
    // "HotUpdate/<module name in lower case>".
    static std::optional<std::string> GetVersionMd5(std::string_view moduleName);

    // Sets the string member at the path in the in-memory document, creating
    // missing intermediate objects. Leaves the document unchanged and logs a
    // warning when none is loaded or an intermediate member is not an object.
    static void SetAppSettingValue(std::string_view key, const std::string& value);
};

template <>
std::int32_t AppSettings::QueryValue<std::int32_t>(std::string_view key);
template <>
std::optional<std::string> AppSettings::QueryValue<std::optional<std::string>>(std::string_view key);
template <>
std::string AppSettings::QueryValue<std::string>(std::string_view key);
template <>
bool AppSettings::QueryValue<bool>(std::string_view key);

}  // namespace tideshell
