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
// The choice is kept in the engine's preferences store; the device language
// is the engine's system language (its name, else the locale of the
// environment); built-in texts are the resources "Locales/<name>.json".
//
// Main thread only; the asynchronous forms digest, parse and read JSON on
// worker threads and apply the results on the main thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "locale/SystemLanguage.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

class LocaleSelector {
public:
    static constexpr const char* SAVED_LANGUAGE_KEY = "system_language";
    static constexpr const char* LANGUAGE_PKG_FILENAME = "languages.pkg";
    static constexpr const char* LANGUAGE_ERRCODE_ENTRY = "LanguageErrcode";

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
    // The device language: the engine's system language name when set, else
    // the environment's locale; Unknown when neither names a language.
    static SystemLanguage DeviceLanguage();
    // Reloads the package when its digest changed and configures the lookup
    // with language's table; false when there is no such table.
    static bool _loadLanguageAndErrcode(SystemLanguage language);
    static GameAwaiter<bool> _loadLanguageAndErrcodeAsync(SystemLanguage language);
    // The built-in resource "Locales/" + filename (stored with ".json"), or nothing.
    static std::optional<std::string> _loadLanguageFromResource(const std::string& filename);

    // Refreshes the translated texts and images of every active scene object
    // (objects that survive scene loads included).
    static void RefreshDisplay();

    // Back to the start state (no language, no package, no error map).
    static void Reset();
};

}  // namespace tideshell
