/*
 * Converts language identifiers to and from text. One name table, indexed by the identifier's
 * number, serves LanguageName, LanguageFromName and ParseLanguage, while LanguageFromLocale has
 * its own table of locale codes. Letter case counts in LanguageFromName but not in ParseLanguage
 * or LanguageFromLocale.
 */
#include "locale/SystemLanguage.h"

#include <array>
#include <charconv>
#include <string>

namespace tideshell {
namespace {

// The order must match the numbers in SystemLanguage, since the position is the identifier:
// kNames[40] is "ChineseSimplified". Unknown has to stay last because LanguageName falls back to
// the last element. A new language needs the array size raised as well.
constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans",  "Arabic",     "Basque",    "Belarusian", "Bulgarian",  "Catalan",       "Chinese",
    "Czech",      "Danish",     "Dutch",     "English",    "Estonian",   "Faroese",       "Finnish",
    "French",     "German",     "Greek",     "Hebrew",     "Hungarian",  "Icelandic",     "Indonesian",
    "Italian",    "Japanese",   "Korean",    "Latvian",    "Lithuanian", "Norwegian",     "Polish",
    "Portuguese", "Romanian",   "Russian",   "SerboCroatian", "Slovak",  "Slovenian",     "Spanish",
    "Swedish",    "Thai",       "Turkish",   "Ukrainian",  "Vietnamese", "ChineseSimplified",
    "ChineseTraditional", "Unknown",
};

// Folds ASCII letters only and does not depend on the C locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

struct LocaleLanguage {
    // Must be lower case, because it is compared with an already lowered code.
    std::string_view code;
    SystemLanguage language;
};

// ISO 639 codes; Chinese is split by region or script below.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},     {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian},  {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},     {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},    {"et", SystemLanguage::Estonian},   {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},     {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},      {"he", SystemLanguage::Hebrew},     {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},  {"is", SystemLanguage::Icelandic},  {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},    {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},     {"lv", SystemLanguage::Latvian},    {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},  {"nb", SystemLanguage::Norwegian},  {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese}, {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},    {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},  {"es", SystemLanguage::Spanish},    {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},    {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

}  // namespace

std::string_view LanguageName(SystemLanguage language) {
    auto index = static_cast<std::size_t>(language);
    // A number outside the table gives "Unknown"; a negative one becomes a huge index in the cast
    // and ends there too.
    return index < kNames.size() ? kNames[index] : kNames.back();
}

std::optional<SystemLanguage> LanguageFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<SystemLanguage>(i);
    }
    return std::nullopt;
}

std::optional<SystemLanguage> ParseLanguage(std::string_view text) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (EqualsIgnoreCase(kNames[i], text)) return static_cast<SystemLanguage>(i);
    }
    int number = -1;
    // Names are tried first, then a number that must fill the whole text. "10" gives English and
    // "42" Unknown, while "43", "-1" and "10x" give nothing; empty text fails the conversion.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty() && number >= 0 &&
        number < static_cast<int>(kNames.size())) {
        return static_cast<SystemLanguage>(number);
    }
    return std::nullopt;
}

SystemLanguage LanguageFromLocale(std::string_view locale) {
    std::string lower;
    // Drops the encoding and modifier, lowers the letters and unifies the separator: "zh_CN.UTF-8"
    // becomes "zh_cn" and "pt-BR" becomes "pt_br".
    for (char c : locale.substr(0, locale.find_first_of(".@"))) lower.push_back(Lower(c == '-' ? '_' : c));
    // The part before the first underscore, or everything when there is none. It is a view into
    // lower, which must not change from here on.
    std::string_view code = std::string_view(lower).substr(0, lower.find('_'));
    if (code == "zh") {
        // Traditional script, or the regions that write it.
        for (std::string_view marker : {"hant", "_tw", "_hk", "_mo"}) {
            // "zh-Hant" arrives as "zh_hant" and matches "hant"; "zh_cn" matches no marker and
            // falls to Simplified, as does a bare "zh".
            if (lower.find(marker) != std::string::npos) return SystemLanguage::ChineseTraditional;
        }
        return SystemLanguage::ChineseSimplified;
    }
    for (const auto& entry : kLocaleLanguages) {
        if (entry.code == code) return entry.language;
    }
    return SystemLanguage::Unknown;
}

}  // namespace tideshell
