// The preferences file is read back from the data directory, which other
// programs or a damaged disk may have changed.
#include <cstdint>
#include <string_view>

#include "engine/PlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::PlayerPrefs::IsWellFormed(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
