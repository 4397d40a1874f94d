/*
 * Fetches a JSON settings document, keeps it in two static members and answers typed queries on
 * it. A load runs up to three attempts, and each passes its downloaded bytes to AcceptDocument,
 * which replaces the raw text and the parsed object together or leaves both alone. Queries walk
 * the parsed object by path and then convert what they find, falling back to defaults, so a query
 * made before a successful load looks like one for an absent member.
 */
#include "content/AppSettings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "content/Downloader.h"
#include "content/Utf8.h"
#include "core/SysDefines.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "tasks/TimerCore.h"

namespace tideshell {
namespace {

using nlohmann::json;

constexpr int kAttempts = 3;
constexpr std::uint32_t kFailedAttemptFloorMs = 1000;

// The result has at least one segment, so callers may use back() unchecked: "a/b" gives "a" and
// "b", and an empty key gives one empty segment. The views point into key and must not outlive it.
std::vector<std::string_view> Split(std::string_view key) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = key.find('/', start);
        if (slash == std::string_view::npos) {
            segments.push_back(key.substr(start));
            return segments;
        }
        segments.push_back(key.substr(start, slash - start));
        start = slash + 1;
    }
}

// The member the path names, or nullptr.
const json* Lookup(std::string_view key) {
    if (!AppSettings::JsonObject) return nullptr;
    const auto segments = Split(key);
    // The pointer returned leads into JsonObject itself, so it must not be kept across a reload, a
    // write or Unload.
    const json* current = &*AppSettings::JsonObject;
    // The loop stops before the last segment: the members on the way must be objects, while the
    // last may have any type. For "AppUpdate/DownloadUrl" it runs once, for "AppUpdate".
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const auto member = current->find(std::string(segments[i]));
        if (member == current->end() || !member->is_object()) return nullptr;
        current = &*member;
    }
    const auto last = current->find(std::string(segments.back()));
    return last == current->end() ? nullptr : &*last;
}

// Values outside the 32-bit range give nothing instead of wrapping: 2147483647 converts,
// 2147483648 does not. Both limits are exact as doubles.
std::optional<std::int32_t> ToInt32(const json& value) {
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so they are compared in that type;
        // negative ones take the signed branch below.
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(kMax)) return std::nullopt;
            return static_cast<std::int32_t>(v);
        }
        const auto v = value.get<std::int64_t>();
        if (v < kMin || v > kMax) return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        // Written as a negation so that NaN, which fails both comparisons, is refused too. Casting
        // an out-of-range double would be undefined. Truncation comes first, so 2147483647.5 still
        // fits and −3.9 becomes −3.
        if (!(v >= kMin && v <= kMax)) return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::int32_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The whole text must be consumed: "-5" converts, while "12a", " 12" and "+5" do not.
        if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
        return parsed;
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return std::nullopt;
}

// Strings come back without quotes, which dump() would add. Null, arrays and objects have no text
// form here.
std::optional<std::string> ToText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    return std::nullopt;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

GameAwaiter<bool> AppSettings::LoadAsync() {
    // The raw text alone decides whether a document is loaded; this works because AcceptDocument
    // and Unload change both members together.
    if (RawStringContent && !RawStringContent->empty()) return GameAwaiter<bool>::FromResult(true);
    return force_load_async();
}

GameAwaiter<bool> AppSettings::ReloadAsync() { return force_load_async(); }

GameAwaiter<bool> AppSettings::force_load_async() {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto once = _loadAppsettingOnceWithDelayOneSecondIfFailed();
        if (co_await once) co_return true;
    }
    co_return false;
}

GameAwaiter<bool> AppSettings::_loadAppsettingOnceWithDelayOneSecondIfFailed() {
    const std::uint32_t start = engine::Clock::TickMilliseconds();
    auto download = Downloader::DownloadToMemoryAsync(SysDefines::AppSettingsUrl());
    const DownloadedBytes result = co_await download;
    if (result.error.empty()) co_return AcceptDocument(*result.content);
    engine::Log::Error(result.error);
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 10 gives
    // 16.
    const std::uint32_t elapsed = engine::Clock::TickMilliseconds() - start;
    // A download that failed after 300 ms rests another 0.7 s, which keeps quick failures from
    // using up the attempts at once. The last attempt rests as well.
    if (elapsed < kFailedAttemptFloorMs) {
        auto rest = TimerCore::Delay(static_cast<float>(kFailedAttemptFloorMs - elapsed) / 1000.0f);
        co_await rest;
    }
    co_return false;
}

bool AppSettings::AcceptDocument(std::span<const std::uint8_t> bytes) {
    std::string text = DecodeUtf8(bytes);
    std::string_view body = text;
    // Only the view skips the mark; the text stored in RawStringContent keeps it.
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.remove_prefix(3);  // a byte-order mark is no JSON
    json parsed;
    std::string failure;
    try {
        parsed = json::parse(body.begin(), body.end());
        if (!parsed.is_object()) failure = "the settings document is not a JSON object";
    } catch (const json::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        engine::Log::Error("[AppSetting]解析失败 " + failure);
        return false;
    }
    // Nothing is stored before this point, which is how a rejected document leaves the previous
    // one in place. The view body points into text, so text may be moved only after parsing.
    JsonObject = std::move(parsed);
    RawStringContent = std::move(text);
    engine::Log::Info("[AppSetting]加载成功");
    return true;
}

void AppSettings::Unload() {
    RawStringContent.reset();
    JsonObject.reset();
}

template <>
std::int32_t AppSettings::QueryValue<std::int32_t>(std::string_view key) {
    const json* value = Lookup(key);
    return value ? ToInt32(*value).value_or(0) : 0;
}

template <>
std::optional<std::string> AppSettings::QueryValue<std::optional<std::string>>(std::string_view key) {
    const json* value = Lookup(key);
    return value ? ToText(*value) : std::nullopt;
}

template <>
std::string AppSettings::QueryValue<std::string>(std::string_view key) {
    return QueryValue<std::optional<std::string>>(key).value_or(std::string());
}

// Strings count as true only when they spell "true" in whatever case, so the string "1" is false
// while the number 1 is true. Fractions are truncated first, which makes 0.5 false.
template <>
bool AppSettings::QueryValue<bool>(std::string_view key) {
    const json* value = Lookup(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_string()) return Lower(value->get_ref<const std::string&>()) == "true";
    return ToInt32(*value).value_or(0) != 0;
}

std::int32_t AppSettings::AllowMinVersion() {
    constexpr std::string_view kPath = "AppUpdate/AllowMinVersion";
    // Looked up directly, not through QueryValue, whose 0 would not tell an absent member from an
    // unreadable one; only the latter is warned about.
    const json* value = Lookup(kPath);
    if (!value) return 0;
    const auto version = ToInt32(*value);
    // The gate stays open as before, but not silently: a typo in the
    // settings would otherwise let every old application through.
    if (!version) {
        engine::Log::Warning("[AppSetting]" + std::string(kPath) + " cannot be read as a version code: " + value->dump() +
                             "; 0 is used");
    }
    return version.value_or(0);
}

std::optional<std::string> AppSettings::AppDownloadUrl() {
    return QueryValue<std::optional<std::string>>("AppUpdate/DownloadUrl");
}

std::int32_t AppSettings::MaxDownloadTask() {
    const std::int32_t count = QueryValue<std::int32_t>("AppUpdate/MaxDownloadTask");
    // An unreadable value arrives here as 0 and so also becomes 5.
    return count <= 0 ? 5 : count;
}

std::optional<std::string> AppSettings::GetPackageMd5(std::string_view packageName) {
    std::string name(packageName);
    if (!name.ends_with(".pkg")) name += ".pkg";
    // The name becomes part of the path, so a '/' in it would lead one level deeper. "core" looks
    // up "Packages/core.pkg".
    return QueryValue<std::optional<std::string>>("Packages/" + name);
}

std::optional<std::string> AppSettings::GetVersionMd5(std::string_view moduleName) {
    return QueryValue<std::optional<std::string>>("HotUpdate/" + Lower(moduleName));
}

void AppSettings::SetAppSettingValue(std::string_view key, const std::string& value) {
    if (!JsonObject) {
        engine::Log::Warning("[AppSetting]SetAppSettingValue(" + std::string(key) + ") ignored: no settings are loaded");
        return;
    }
    const auto segments = Split(key);
    // Check the whole path first so that a refused write changes nothing.
    const json* probe = &*JsonObject;
    for (std::size_t i = 0; i + 1 < segments.size() && probe; ++i) {
        const auto member = probe->find(std::string(segments[i]));
        // From the first missing member on, the write below creates everything itself, so nothing
        // remains to be checked.
        if (member == probe->end()) break;
        if (!member->is_object()) {
            engine::Log::Warning("[AppSetting]SetAppSettingValue(" + std::string(key) + ") ignored: member '" +
                                 std::string(segments[i]) + "' is not an object");
            return;
        }
        probe = &*member;
    }
    json* current = &*JsonObject;
    // On an empty document, "A/B/C" creates the objects A and B and then sets C. The last member
    // is overwritten whatever its type was. RawStringContent keeps the downloaded text.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const std::string segment(segments[i]);
        if (!current->contains(segment)) (*current)[segment] = json::object();
        current = &(*current)[segment];
    }
    (*current)[std::string(segments.back())] = value;
}

}  // namespace tideshell
