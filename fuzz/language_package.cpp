// The languages package on the device: gzip, version byte, name/text pairs,
// its error-code map ("LanguageErrcode", a JSON object) and the translation
// table of the language being loaded, then lookups on what it held. The
// first input byte picks the language and whether the rest is packed as
// given or gzip-compressed first (so the payload reader is reached often).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

#include "basic/CompositeFormat.h"
#include "content/Common.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "locale/I18n.h"
#include "locale/LocaleSelector.h"

namespace {

std::filesystem::path DataDirectory() {
    static const std::filesystem::path directory = [] {
        auto path = std::filesystem::temp_directory_path() / ("fuzz_language_package." + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleEnabled(false);
    engine::Application::SetPersistentDataPath(DataDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tideshell;
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const Bytes written = (mode & 0x80) ? Common::GZipCompress(rest) : Bytes(rest.begin(), rest.end());
    {
        std::ofstream out(DataDirectory() / LocaleSelector::LANGUAGE_PKG_FILENAME, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    }
    LocaleSelector::Reset();
    I18n::Reset();
    // Any identifier, Unknown included.
    const auto language = static_cast<SystemLanguage>((mode & 0x7F) % (static_cast<int>(SystemLanguage::Unknown) + 1));
    LocaleSelector::_loadLanguageAndErrcode(language);
    for (const SystemLanguage supported : LocaleSelector::SupportedLanguages()) {
        if (supported == SystemLanguage::Unknown && language != SystemLanguage::Unknown) __builtin_trap();
    }
    LocaleSelector::GetLanguageKeyByProtocolErrcode("1001");
    LocaleSelector::GetLanguageKeyByProtocolErrcode("");
    // The table just configured, looked up with and without arguments; a
    // translation whose placeholders do not fit them is a documented failure.
    const FormatArg args[] = {FormatArg(std::int32_t{3}), FormatArg("x")};
    for (const char* key : {"Hello {0}", ""}) {
        try {
            I18n::Translate(key, args);
        } catch (const FormatError&) {
        }
    }
    return 0;
}
