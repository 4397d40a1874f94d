#pragma once
// The scripts' entry points to language selection and translation; a thin
// static facade over LocaleSelector and I18n. Main thread only.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "basic/CompositeFormat.h"
#include "locale/SystemLanguage.h"

namespace tideshell {

class LanguageHelper {
public:
    static SystemLanguage CurrentLanguage();
    static const std::vector<SystemLanguage>& SupportedLanguages();
    // The translated text of a language key (I18n's "__").
    static std::string GetLanguageContent(const std::string& languageKey, std::span<const FormatArg> args = {});
    // Switches the language and then calls callback (when given) with the
    // result, on the main thread.
    static void SetLanguageAsync(SystemLanguage language, std::function<void(bool)> callback = nullptr);
    static std::optional<std::string> GetLanguageKeyByProtocolErrcode(const std::string& protocolErrcode);
};

}  // namespace tideshell
