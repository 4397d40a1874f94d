/*
 * Keeps one process-wide record of the active language and the last parsed languages package, and
 * loads the matching table into I18n. A reload digests the package file, parses it only if the
 * digest differs from the stored one, then looks up the language's text and configures I18n with
 * it; if that fails, the whole step is repeated once for English. The synchronous and asynchronous
 * paths share the same helpers. Parsing on a worker fills a separate LanguagePackage, and the
 * shared record takes it over only back on the main thread.
 */
#include "locale/LocaleSelector.h"

#include <cctype>
#include <memory>

#include <nlohmann/json.hpp>

#include "basic/CompositeFormat.h"
#include "content/Common.h"
#include "content/PackageFileParser.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "locale/I18n.h"
#include "locale/ImageI18n.h"
#include "locale/TextI18n.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

using ErrcodeMap = std::map<std::string, std::string>;

// A parsed languages package, built on a worker in the asynchronous load.
struct LanguagePackage {
    PackageEntries vfiles;
    // Unset when the package has no error code entry or when that entry could not be parsed.
    std::optional<ErrcodeMap> errcodeMap;
    std::vector<SystemLanguage> supportedLanguages;
};

struct State {
    // Unknown also means "not chosen yet": the next reload then picks a language from the saved
    // choice or the device.
    SystemLanguage language = SystemLanguage::Unknown;
    std::vector<SystemLanguage> supportedLanguages;
    // While unset, texts come from the built-in resources; see TranslationText.
    std::optional<PackageEntries> vfiles;
    // Digest of the file that vfiles was read from, compared to decide whether to parse again.
    std::optional<std::string> languagesMd5;
    std::optional<ErrcodeMap> errcodeMap;
};

State& GetState() {
    static State state;
    return state;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower has undefined behaviour for negative values, which a
        // plain char above 127 can become.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string PackagePath() { return Common::persistentDataPath() + "/" + LocaleSelector::LANGUAGE_PKG_FILENAME; }

// Thread-safe: touches only its argument.
LanguagePackage ReadPackage(PackageEntries entries) {
    LanguagePackage package;
    // The loop only reads entries; they are moved into the package afterwards, so name and text
    // stay valid throughout.
    for (const auto& [name, text] : entries) {
        if (name == LocaleSelector::LANGUAGE_ERRCODE_ENTRY) {
            // A broken map costs the error texts only, not the translations.
            try {
                auto document = nlohmann::json::parse(text);
                // Thrown into the handler below, so valid JSON of the wrong shape ends like a
                // parse error, with errcodeMap unset.
                if (!document.is_object()) throw std::runtime_error("not a JSON object");
                ErrcodeMap map;
                for (auto it = document.begin(); it != document.end(); ++it) {
                    // Members that are not strings are skipped without dropping the rest of the
                    // map.
                    if (it.value().is_string()) map.emplace(it.key(), it.value().get<std::string>());
                }
                package.errcodeMap = std::move(map);
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("[Language] LanguageErrcode 解析失败 error=") + e.what());
            }
        } else if (auto language = LanguageFromName(name)) {
            package.supportedLanguages.push_back(*language);
        }
    }
    package.vfiles = std::move(entries);
    return package;
}

// Replaces the package state as a whole, so texts, digest, error map and language list describe
// the same file. A package without a usable error map therefore also clears the previous map.
void ApplyPackage(LanguagePackage package, std::string md5) {
    State& state = GetState();
    state.vfiles = std::move(package.vfiles);
    state.languagesMd5 = std::move(md5);
    state.errcodeMap = std::move(package.errcodeMap);
    state.supportedLanguages = std::move(package.supportedLanguages);
}

// An empty digest never asks for a reload, so whatever was loaded before stays in use. Letter case
// in the digest is ignored.
bool NeedsReload(const std::string& md5) {
    const State& state = GetState();
    return !md5.empty() && !(state.languagesMd5 && EqualsIgnoreCase(md5, *state.languagesMd5));
}

// Nothing changes when the package is unchanged and the lookup already holds
// this language. Unknown never counts as held: the lookup reports Unknown
// after a failed configuration too.
bool AlreadyLoaded(bool reloaded, SystemLanguage language) {
    return !reloaded && GetState().vfiles && language != SystemLanguage::Unknown && language == I18n::Language();
}

std::optional<std::string> TranslationText(SystemLanguage language) {
    const State& state = GetState();
    std::string name(LanguageName(language));
    // Once a package is loaded it is the only source: a language it lacks gives nothing here, even
    // if a built-in text exists. The English fallback is bound by the same rule.
    if (state.vfiles) {
        auto entry = state.vfiles->find(name);
        if (entry == state.vfiles->end()) return std::nullopt;
        return entry->second;
    }
    return LocaleSelector::_loadLanguageFromResource(name);
}

std::string Text(const char* format, SystemLanguage language) {
    return CompositeFormat::Format(format, FormatArgs{std::string(LanguageName(language))});
}

}  // namespace

SystemLanguage LocaleSelector::CurrentLanguage() { return GetState().language; }

const std::vector<SystemLanguage>& LocaleSelector::SupportedLanguages() { return GetState().supportedLanguages; }

SystemLanguage LocaleSelector::_currentSystemLanguage() {
    // An empty or unrecognised saved value falls through to the device language. A saved "Unknown"
    // does parse, so it is returned without asking the device.
    if (auto language = ParseLanguage(engine::PlayerPrefs::GetString(SAVED_LANGUAGE_KEY))) return *language;
    return DeviceLanguage();
}

SystemLanguage LocaleSelector::DeviceLanguage() {
    const std::string& name = engine::Application::systemLanguage();
    // A name that is set but not recognised gives Unknown at once; the locale is consulted only
    // when the name is empty.
    if (!name.empty()) return ParseLanguage(name).value_or(SystemLanguage::Unknown);
    return LanguageFromLocale(engine::Application::systemLocale());
}

std::optional<std::string> LocaleSelector::_loadLanguageFromResource(const std::string& filename) {
    // The name comes from a language identifier, never from outside input;
    // the resources layer refuses unsafe paths anyway.
    return engine::Resources::LoadText("Locales/" + filename + ".json");
}

void LocaleSelector::RefreshDisplay() {
    std::vector<engine::Scene> scenes = engine::SceneManager::GetLoadedScenes();
    scenes.push_back(engine::SceneManager::GetDontDestroyOnLoadScene());
    for (const engine::Scene& scene : scenes) {
        for (const auto& root : scene.GetRootGameObjects()) {
            if (!root) continue;
            // Collected before refreshing: a refresh must not see the walk change.
            auto texts = root->GetComponentsInChildren<TextI18n>(false);
            auto images = root->GetComponentsInChildren<ImageI18n>(false);
            for (const auto& text : texts) {
                if (text) text->RefreshText();
            }
            for (const auto& image : images) {
                if (image) image->RefreshImage();
            }
        }
    }
}

bool LocaleSelector::_loadLanguageAndErrcode(SystemLanguage language) {
    std::string path = PackagePath();
    std::string md5 = Common::CalculateFileMd5(path);
    bool reloaded = false;
    if (NeedsReload(md5)) {
        // A file that vanished between digest and read leaves the old state.
        if (auto entries = PackageFileParser::ParseFile(path)) {
            ApplyPackage(ReadPackage(std::move(*entries)), md5);
            reloaded = true;
        }
    }
    // With an unchanged package, a switch to another language still has to go on and configure the
    // lookup.
    if (AlreadyLoaded(reloaded, language)) return true;
    auto text = TranslationText(language);
    if (!text || text->empty()) return false;
    return I18n::Configure(*text, language);
}

GameAwaiter<bool> LocaleSelector::_loadLanguageAndErrcodeAsync(SystemLanguage language) {
    std::string path = PackagePath();
    GameAwaiter<std::string> digest = Common::CalculateFileMd5Async(path);
    std::string md5 = co_await digest;
    bool reloaded = false;
    if (NeedsReload(md5)) {
        // The path is captured by value because the lambda runs on another thread. It returns its
        // result instead of touching State, which belongs to the main thread; nothing is returned
        // when the file cannot be parsed, and the old package then stays.
        GameAwaiter<std::optional<LanguagePackage>> parse = RunOnWorker([path]() -> std::optional<LanguagePackage> {
            auto entries = PackageFileParser::ParseFile(path);
            if (!entries) return std::nullopt;
            return ReadPackage(std::move(*entries));
        });
        std::optional<LanguagePackage> package = co_await parse;
        if (package) {
            // Stores the digest taken before the parse, so a file replaced in between shows a
            // different digest at the next reload and is read again.
            ApplyPackage(std::move(*package), md5);
            reloaded = true;
        }
    }
    if (AlreadyLoaded(reloaded, language)) co_return true;
    auto text = TranslationText(language);
    if (!text || text->empty()) co_return false;
    GameAwaiter<bool> configure = I18n::ConfigureAsync(std::move(*text), language);
    co_return co_await configure;
}

bool LocaleSelector::Reload() {
    State& state = GetState();
    if (state.language == SystemLanguage::Unknown) state.language = _currentSystemLanguage();
    if (!_loadLanguageAndErrcode(state.language)) {
        // English is itself the fallback, so there is nothing further to try.
        if (state.language == SystemLanguage::English) {
            engine::Log::Error(Text("[Language Reload] 无法加载：{0}", state.language));
            return false;
        }
        engine::Log::Warning(Text("[Language Reload] 未找到配置：{0} 正在尝试切换到英文", state.language));
        // Changes the active language but not the saved choice, so a later start tries the
        // player's language again.
        state.language = SystemLanguage::English;
        if (!_loadLanguageAndErrcode(state.language)) {
            engine::Log::Error(Text("[Language Reload] 无法加载：{0}", state.language));
            return false;
        }
    }
    engine::Log::Info(Text("[Language Reload] 重载语言成功 _language={0}", state.language));
    return true;
}

GameAwaiter<bool> LocaleSelector::ReloadAsync(bool refreshDisplay) {
    State& state = GetState();
    if (state.language == SystemLanguage::Unknown) state.language = _currentSystemLanguage();
    GameAwaiter<bool> first = _loadLanguageAndErrcodeAsync(state.language);
    if (!co_await first) {
        if (state.language == SystemLanguage::English) {
            engine::Log::Error(Text("[Language ReloadAsync] 无法加载：{0}", state.language));
            co_return false;
        }
        engine::Log::Warning(Text("[Language ReloadAsync] 未找到配置：{0} 正在尝试切换到英文", state.language));
        state.language = SystemLanguage::English;
        GameAwaiter<bool> english = _loadLanguageAndErrcodeAsync(state.language);
        if (!co_await english) {
            engine::Log::Error(Text("[Language ReloadAsync] 无法加载：{0}", state.language));
            co_return false;
        }
    }
    engine::Log::Info(Text("[Language ReloadAsync] 重载语言成功 language={0}", state.language));
    // Has to follow the successful load, since the refreshed texts and images read the language
    // and table just set.
    if (refreshDisplay) RefreshDisplay();
    co_return true;
}

GameAwaiter<bool> LocaleSelector::SetLanguageAsync(SystemLanguage language) {
    State& state = GetState();
    if (language == state.language) co_return true;
    // Set before the reload because ReloadAsync loads whatever state.language holds. The stored
    // name remains the requested one even if the reload ends up on English.
    state.language = language;
    engine::PlayerPrefs::SetString(SAVED_LANGUAGE_KEY, LanguageName(language));
    GameAwaiter<bool> reload = ReloadAsync(true);
    co_return co_await reload;
}

std::optional<std::string> LocaleSelector::GetLanguageKeyByProtocolErrcode(const std::string& protocolErrcode) {
    const State& state = GetState();
    if (!state.errcodeMap) return std::nullopt;
    auto it = state.errcodeMap->find(protocolErrcode);
    if (it == state.errcodeMap->end()) return std::nullopt;
    return it->second;
}

// Clears the selector's own record only. I18n keeps its table and the preferences keep the saved
// choice, which the next reload reads again.
void LocaleSelector::Reset() {
    State& state = GetState();
    state.language = SystemLanguage::Unknown;
    state.supportedLanguages.clear();
    state.vfiles.reset();
    state.languagesMd5.reset();
    state.errcodeMap.reset();
}

}  // namespace tideshell
