#pragma once
// Language identifiers, used by name in files, in the preferences store and
// in resource names, and by number towards scripts.
#include <optional>
#include <string_view>

namespace tideshell {

enum class SystemLanguage {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

// The identifier's name exactly as listed ("ChineseSimplified").
std::string_view LanguageName(SystemLanguage language);

// An identifier from its exact name.
std::optional<SystemLanguage> LanguageFromName(std::string_view name);

// An identifier from a stored choice: its name in any letter case, or its
// decimal number.
std::optional<SystemLanguage> ParseLanguage(std::string_view text);

// The identifier for a POSIX locale text such as "zh_CN.UTF-8", "pt-BR" or
// "en"; Unknown when none fits ("C", "POSIX", empty).
SystemLanguage LanguageFromLocale(std::string_view locale);

}  // namespace tideshell
