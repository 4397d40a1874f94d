#pragma once
// Chooses the active language and feeds its translation table to I18n:
// the player's saved choice, else the device language, else English. The
// translations come from the languages package "languages.pkg" in the
// persistent data directory, or, while no package has been loaded in this
// process, from the built-in texts "Locales/<language name>". The package
// also maps the game server's protocol error codes to language keys.
//
// Start-up calls Reload once, synchronously, so the first frame is
// translated; the packages manager calls ReloadAsync(false) after each
// validated languages package; scripts switch with SetLanguageAsync.
//
// Main thread only; the asynchronous forms digest, parse and read JSON on
// worker threads and apply the results on the main thread.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "locale/SystemLanguage.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

// What language selection needs from the platform, installed by the
// application at start-up (tests install their own).
struct LocalePlatform {
    // The preferences store: the string under key, empty when absent; and
    // writing one.
    std::function<std::string(const std::string& key)> getPreference;
    std::function<void(const std::string& key, const std::string& value)> setPreference;
    // The device's language; Unknown when the platform cannot tell.
    std::function<SystemLanguage()> deviceLanguage;
    // The text of a built-in resource by path, nothing when there is none.
    std::function<std::optional<std::string>(const std::string& path)> loadBuiltinText;
    // Refreshes the translated texts and images of every active scene object.
    std::function<void()> refreshDisplay;
};

class LocaleSelector {
public:
    static constexpr const char* SAVED_LANGUAGE_KEY = "system_language";
    static constexpr const char* LANGUAGE_PKG_FILENAME = "languages.pkg";
    static constexpr const char* LANGUAGE_ERRCODE_ENTRY = "LanguageErrcode";

    static void SetPlatform(LocalePlatform platform);

    // The active language; Unknown until the first Reload.
    static SystemLanguage CurrentLanguage();
    // The languages of the loaded package (empty before any package).
    static const std::vector<SystemLanguage>& SupportedLanguages();

    // Picks the language (when none is active yet) and loads it, falling back
    // to English; true when a language is loaded. Logs "[Language Reload] ...".
    static bool Reload();
    // The same with the file work on worker threads, logging
    // "[Language ReloadAsync] ..."; with refreshDisplay, every active
    // translated text and image is refreshed after success.
    static GameAwaiter<bool> ReloadAsync(bool refreshDisplay);
    // Switches to language, stores its name under "system_language" and
    // reloads with a display refresh. The active language answers true at
    // once without touching the preferences.
    static GameAwaiter<bool> SetLanguageAsync(SystemLanguage language);

    // The language key the package maps a protocol error code to; nothing
    // before a package is loaded or for an unmapped code.
    static std::optional<std::string> GetLanguageKeyByProtocolErrcode(const std::string& protocolErrcode);

    // Steps of the above, exposed for the scripts' facade and for tests.
    // The saved choice (any letter case, or the identifier's number), else the
    // device language.
    static SystemLanguage _currentSystemLanguage();
    // Reloads the package when its digest changed and configures the lookup
    // with language's table; false when there is no such table.
    static bool _loadLanguageAndErrcode(SystemLanguage language);
    static GameAwaiter<bool> _loadLanguageAndErrcodeAsync(SystemLanguage language);
    // The built-in resource "Locales/" + filename, or nothing.
    static std::optional<std::string> _loadLanguageFromResource(const std::string& filename);

    // Back to the start state (no language, no package, no error map); the
    // platform stays installed.
    static void Reset();
};

}  // namespace tideshell
