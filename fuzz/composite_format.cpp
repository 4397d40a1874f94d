// Format texts come from downloaded translations: any text must either
// format or raise FormatError, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basic/CompositeFormat.h"
#include "engine/Log.h"
#include "locale/I18n.h"

using tideshell::CompositeFormat;
using tideshell::FormatArgs;
using tideshell::FormatError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsoleEnabled(false);
        tideshell::I18n::SetLoggingMissing(false);
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static const FormatArgs args = {
        -12345, 2.5, "文字", true, nullptr, std::int64_t{-9223372036854775807LL - 1}, std::uint8_t{200},
        3e38f, -0.0, std::int16_t{-1},
    };
    try {
        CompositeFormat::Format(text, args);
    } catch (const FormatError&) {
    }
    for (const auto& arg : args) {
        try {
            CompositeFormat::FormatValue(arg, text.substr(0, 8));
        } catch (const FormatError&) {
        }
    }
    // The same text as a translation table, looked up with its own members.
    if (tideshell::I18n::Configure(text, tideshell::SystemLanguage::English)) {
        for (std::string_view key : {"a", "0", "{0}", ""}) {
            try {
                tideshell::I18n::Translate(key, args);
            } catch (const FormatError&) {
            }
        }
    }
    return 0;
}
