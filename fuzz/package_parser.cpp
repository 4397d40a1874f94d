// Package files from the resource server and the device: gzip, version byte,
// zero-terminated name/text pairs; also the script cipher in front of them.
#include <cstdint>
#include <span>

#include "content/PackageFileParser.h"
#include "content/ScriptCryptography.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    tideshell::PackageFileParser::Parse(bytes);
    tideshell::PackageFileParser::Parse(tideshell::ScriptCryptography::DecryptBytes(bytes));
    // The payload reader behind the gzip layer, reached directly.
    tideshell::PackageFileParser::Parse(tideshell::Common::GZipCompress(bytes));
    return 0;
}
