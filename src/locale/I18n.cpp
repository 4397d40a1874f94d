/*
 * Holds one process-wide translation table and looks up texts in it by key. Configure and
 * ConfigureAsync parse JSON with ParseTable and install it with Apply; Translate then reads the
 * table, choosing a singular or plural form from the first argument when an entry is an object.
 * Lookups made before a successful configure, and lookups of unknown keys, return the key itself.
 */
#include "locale/I18n.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

struct State {
    // Shared so an in-flight lookup keeps its table if a configure lands.
    std::shared_ptr<const nlohmann::json> translationData;
    SystemLanguage language = SystemLanguage::Unknown;
    bool isLoggingMissing = true;
};

State& GetState() {
    static State state;
    return state;
}

// A parsed table, or the parser's message.
using ParseResult = std::variant<std::shared_ptr<const nlohmann::json>, std::string>;

// Touches no shared state, which lets ConfigureAsync run it on a worker. JSON exceptions are
// turned into a message here, so they do not reach the caller.
ParseResult ParseTable(std::string_view text) {
    try {
        auto table = std::make_shared<nlohmann::json>(nlohmann::json::parse(text));
        if (!table->is_object()) return std::string("the translation table is not a JSON object");
        return std::shared_ptr<const nlohmann::json>(std::move(table));
    } catch (const nlohmann::json::exception& e) {
        return std::string(e.what());
    }
}

// A failed parse resets the language to Unknown but leaves the earlier table in place, so
// Translate goes on using it.
bool Apply(ParseResult result, SystemLanguage language) {
    State& state = GetState();
    if (auto* error = std::get_if<std::string>(&result)) {
        engine::Log::Error("多语言文本解析失败 error=" + *error);
        state.language = SystemLanguage::Unknown;
        return false;
    }
    state.translationData = std::get<std::shared_ptr<const nlohmann::json>>(std::move(result));
    state.language = language;
    return true;
}

const char* FormName(int count) {
    if (count == 0) return "zero";
    if (count == 1) return "one";
    return "other";
}

template <class T>
int CountOfInteger(T value) {
    // Magnitude in 64 bits first: the negative end of int64 has no positive twin.
    std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                        : static_cast<std::uint64_t>(value);
    // Capped rather than cut to 32 bits: a plain cast would turn 4294967297 into 1 and pick the
    // singular form.
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(magnitude);
}

int CountOfFraction(double x) {
    // Not a number and values beyond the 32-bit range read as "other".
    if (std::isnan(x)) return 2;
    double magnitude = std::fabs(x);
    double rounded = std::nearbyint(magnitude);  // default rounding: halves to even
    // Only exact values yield 0 or 1, so that fractions read as "other": 0.4 rounds to 0 and 0.9
    // to 1, yet both return 2.
    if (rounded == 0) return x == 0 ? 0 : 2;
    if (rounded == 1) return magnitude == 1 ? 1 : 2;
    // Covers infinity and values whose cast to int would be undefined.
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

}  // namespace

SystemLanguage I18n::Language() { return GetState().language; }

bool I18n::Configure(std::string_view jsonLanguageContent, SystemLanguage language) {
    return Apply(ParseTable(jsonLanguageContent), language);
}

// The lambda owns the text because ParseTable takes only a view of it. State changes after the
// await, so until then this call leaves the previous table in use.
GameAwaiter<bool> I18n::ConfigureAsync(std::string jsonLanguageContent, SystemLanguage language) {
    // Built outside the co_await expression: g++ 12 mishandles lambda
    // temporaries with captures inside it.
    GameAwaiter<ParseResult> parse =
        RunOnWorker([text = std::move(jsonLanguageContent)] { return ParseTable(text); });
    ParseResult result = co_await parse;
    co_return Apply(std::move(result), language);
}

std::string I18n::Translate(std::string_view key, std::span<const FormatArg> args) {
    State& state = GetState();
    std::optional<std::string> translation;
    if (auto table = state.translationData) {
        auto member = table->find(key);
        if (member != table->end()) {
            // An entry of another JSON type leaves translation unset and counts as missing.
            if (member->is_string()) translation = member->get<std::string>();
            else if (member->is_object()) translation = FindSingularOrPlural(key, args);
            if (translation && !args.empty()) translation = CompositeFormat::Format(*translation, args);
        }
    }
    if ((!translation || translation->empty()) && state.isLoggingMissing) {
        engine::Log::Warning("Missing translation for:" + std::string(key));
    }
    // An entry holding an empty string is still returned as empty; the key stands in only when no
    // usable entry was found.
    return translation ? *translation : std::string(key);
}

// Returns the key when the form is absent, with no fallback to another form: a count of 0 needs
// its own "zero" text even if "other" exists.
std::string I18n::FindSingularOrPlural(std::string_view key, std::span<const FormatArg> args) {
    State& state = GetState();
    const char* form = FormName(GetCountAmount(args));
    if (auto table = state.translationData) {
        auto member = table->find(key);
        if (member != table->end() && member->is_object()) {
            auto text = member->find(form);
            if (text != member->end() && text->is_string()) return text->get<std::string>();
        }
    }
    if (state.isLoggingMissing) {
        engine::Log::Warning(std::string("Missing singPlurKey:") + form + " for:" + std::string(key));
    }
    return std::string(key);
}

int I18n::GetCountAmount(std::span<const FormatArg> args) {
    // No arguments, or a first one that is not numeric, count as 0 and so select "zero".
    if (args.empty() || !IsNumeric(args[0])) return 0;
    return std::visit(
        [](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) return v ? 1 : 0;
            else if constexpr (std::is_floating_point_v<T>) return CountOfFraction(static_cast<double>(v));
            else if constexpr (std::is_integral_v<T>) return CountOfInteger(v);
            else return 0;
        },
        args[0].Get());
}

bool I18n::IsNumeric(const FormatArg& value) {
    const auto& v = value.Get();
    return std::holds_alternative<bool>(v) || std::holds_alternative<std::int16_t>(v) ||
           std::holds_alternative<std::int32_t>(v) || std::holds_alternative<std::int64_t>(v) ||
           std::holds_alternative<float>(v) || std::holds_alternative<double>(v);
}

bool I18n::IsLoggingMissing() { return GetState().isLoggingMissing; }

void I18n::SetLoggingMissing(bool enabled) { GetState().isLoggingMissing = enabled; }

// The switch for logging missing keys keeps its setting.
void I18n::Reset() {
    State& state = GetState();
    state.translationData.reset();
    state.language = SystemLanguage::Unknown;
}

}  // namespace tideshell
