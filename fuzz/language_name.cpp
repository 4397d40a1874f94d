// Language identifiers from outside text: a stored choice (name in any
// letter case, or a number), an exact name from a package entry, and a
// locale text from the environment.
#include <cstdint>
#include <string_view>

#include "locale/SystemLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tideshell;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = ParseLanguage(text)) {
        // Whatever was accepted names an identifier whose name reads back.
        if (ParseLanguage(LanguageName(*parsed)) != parsed) __builtin_trap();
    }
    if (const auto exact = LanguageFromName(text)) {
        if (LanguageName(*exact) != text) __builtin_trap();
    }
    const SystemLanguage fromLocale = LanguageFromLocale(text);
    if (LanguageFromName(LanguageName(fromLocale)) != fromLocale) __builtin_trap();
    return 0;
}
