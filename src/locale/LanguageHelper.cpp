/*
 * Forwards language queries and translations to LocaleSelector and I18n and keeps no state of its
 * own; the language switch additionally turns an awaitable result into a callback.
 */
#include "locale/LanguageHelper.h"

#include "engine/Log.h"
#include "locale/I18n.h"
#include "locale/LocaleSelector.h"

namespace tideshell {

SystemLanguage LanguageHelper::CurrentLanguage() { return LocaleSelector::CurrentLanguage(); }

const std::vector<SystemLanguage>& LanguageHelper::SupportedLanguages() { return LocaleSelector::SupportedLanguages(); }

std::string LanguageHelper::GetLanguageContent(const std::string& languageKey, std::span<const FormatArg> args) {
    return I18n::Translate(languageKey, args);
}

void LanguageHelper::SetLanguageAsync(SystemLanguage language, std::function<void(bool)> callback) {
    GameAwaiter<bool> switching = LocaleSelector::SetLanguageAsync(language);
    // The continuation holds its own copy of the awaiter, so the result can still be read after
    // this function has returned. A std::exception leaves result false and callback still runs;
    // callback sits outside the try, so what it throws is not logged here.
    switching.OnCompleted([switching, callback = std::move(callback)] {
        bool result = false;
        try {
            result = switching.GetResult();
        } catch (const std::exception& e) {
            // Fire and forget: nobody awaits, so the failure goes to the log.
            engine::Log::Exception(e);
        }
        if (callback) callback(result);
    });
}

std::optional<std::string> LanguageHelper::GetLanguageKeyByProtocolErrcode(const std::string& protocolErrcode) {
    return LocaleSelector::GetLanguageKeyByProtocolErrcode(protocolErrcode);
}

}  // namespace tideshell
