/*
 * Publishes the language enumeration and the LanguageHelper facade to the script state. The
 * enumeration's names come from LanguageName, so scripts see the same names that package entries
 * and preferences use.
 */
#include "locale/LocaleExports.h"

#include <utility>
#include <vector>

#include "basic/LuaFormatArg.h"
#include "locale/LanguageHelper.h"
#include "locale/SystemLanguage.h"
#include "luabind/Luabind.h"

namespace tideshell {

void RegisterLocaleExports(luabind::State& state) {
    std::vector<std::pair<std::string, SystemLanguage>> languages;
    // Walks the numbers from 0 to Unknown inclusive, which needs the identifiers to stay without
    // gaps and Unknown to stay last: 43 pairs, from Afrikaans = 0 to Unknown = 42.
    for (int value = 0; value <= static_cast<int>(SystemLanguage::Unknown); ++value) {
        auto language = static_cast<SystemLanguage>(value);
        languages.emplace_back(std::string(LanguageName(language)), language);
    }
    luabind::Enum<SystemLanguage>(state, "SystemLanguage", languages);
    // Default arguments do not survive in a function pointer, so each optional argument is offered
    // as a separate overload.
    luabind::Class<LanguageHelper>(state, "LanguageHelper")
        .StaticProperty("CurrentLanguage", &LanguageHelper::CurrentLanguage)
        .StaticProperty("SupportedLanguages", [] { return LanguageHelper::SupportedLanguages(); })
        .StaticFunction(
            "GetLanguageContent", [](const std::string& key) { return LanguageHelper::GetLanguageContent(key); },
            [](const std::string& key, FormatArgs args) { return LanguageHelper::GetLanguageContent(key, args); })
        .StaticFunction(
            "SetLanguageAsync", [](SystemLanguage language) { LanguageHelper::SetLanguageAsync(language); },
            [](SystemLanguage language, std::function<void(bool)> callback) {
                LanguageHelper::SetLanguageAsync(language, std::move(callback));
            })
        .StaticFunction("GetLanguageKeyByProtocolErrcode", &LanguageHelper::GetLanguageKeyByProtocolErrcode);
}

}  // namespace tideshell
