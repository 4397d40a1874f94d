// The scripts' text scrambler on outside text: Base64 decoding and the
// key check of CA3Decode, and the way back through CA3Encode. The first four
// input bytes are the key.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "net/NetHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tideshell::NetHelper;
    if (size < 4) return 0;
    std::int32_t key;
    std::memcpy(&key, data, sizeof key);
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string decoded = NetHelper::CA3Decode(text, key);
    // A text that decodes says the same once encoded and decoded again.
    if (!decoded.empty() && NetHelper::CA3Decode(NetHelper::CA3Encode(decoded, key), key) != decoded) __builtin_trap();
    // Any text survives the way through the scrambler unchanged.
    if (!text.empty() && NetHelper::CA3Decode(NetHelper::CA3Encode(text, key), key) != text) __builtin_trap();
    return 0;
}
