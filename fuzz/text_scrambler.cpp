// Scrambled texts come from the server and the scripts: any text must
// decode to a text or to "", never crash, and what Encode makes must decode
// back to the original.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "basic/TextScrambler.h"

using tideshell::TextScrambler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int32_t key = 0;
    if (size >= 4) std::memcpy(&key, data, 4);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)TextScrambler::Decode(text, key);
    const std::string_view plain = size >= 4 ? text.substr(4) : text;
    if (TextScrambler::Decode(TextScrambler::Encode(plain, key), key) != plain && !plain.empty()) std::abort();
    return 0;
}
