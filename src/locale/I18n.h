#pragma once
// The translation lookup: holds the table of the active language and turns a
// language key plus arguments into display text, with a zero/one/other plural
// choice. Language keys are the English wording, so a key without
// translation still reads sensibly.
//
// Table form: a JSON object whose members are language keys; a member is a
// translation string, or an object with the plural forms "zero", "one" and
// "other". Placeholders follow CompositeFormat.
//
// Main thread only (ConfigureAsync parses on a worker and swaps the table on
// the main thread).
#include <span>
#include <string>
#include <string_view>

#include "basic/CompositeFormat.h"
#include "locale/SystemLanguage.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

class I18n {
public:
    // The language of the active table; Unknown at start and after a failed
    // configuration.
    static SystemLanguage Language();

    // Parses the table and makes it active. Malformed JSON logs
    // "多语言文本解析失败 error=..." at error level, sets the language to
    // Unknown, keeps the previous table and answers false.
    static bool Configure(std::string_view jsonLanguageContent, SystemLanguage language);
    // The same with the parse on a worker thread; completes on the main
    // thread at a MainThreadQueue::Drain.
    static GameAwaiter<bool> ConfigureAsync(std::string jsonLanguageContent, SystemLanguage language);

    // The lookup scripts know as "__": the translation of key formatted with
    // args, or the key itself (unformatted) when the table has none. A missing
    // or empty translation logs "Missing translation for:" + key.
    // Throws FormatError when the translation's placeholders do not fit args.
    static std::string Translate(std::string_view key, std::span<const FormatArg> args = {});

    // The plural form of key chosen by GetCountAmount(args), or the key
    // itself (with the "Missing singPlurKey:" warning) when that form is absent.
    static std::string FindSingularOrPlural(std::string_view key, std::span<const FormatArg> args);

    // The count behind the plural choice: 0 picks "zero", 1 picks "one",
    // anything else "other". Fractions other than 0 and +-1 count as 2.
    static int GetCountAmount(std::span<const FormatArg> args);

    // Signed 16/32/64-bit integers, floats and booleans are numeric; nothing,
    // strings, unsigned and 8-bit integers are not.
    static bool IsNumeric(const FormatArg& value);

    // Whether missing translations and plural forms are logged (on at start).
    static bool IsLoggingMissing();
    static void SetLoggingMissing(bool enabled);

    // Back to the start state: no table, language Unknown.
    static void Reset();
};

}  // namespace tideshell
