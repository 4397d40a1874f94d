/*
 * Passes scrambling straight through to TextScrambler, and appends length-prefixed strings to a
 * caller's buffer without touching the bytes already there.
 */
#include "net/NetHelper.h"

#include <algorithm>

#include "basic/TextScrambler.h"

namespace tideshell {

std::string NetHelper::CA3Encode(std::string_view originContent, std::int32_t randumKey) {
    return TextScrambler::Encode(originContent, randumKey);
}

std::string NetHelper::CA3Decode(std::string_view encryptContent, std::int32_t randumKey) {
    return TextScrambler::Decode(encryptContent, randumKey);
}

void NetHelper::SafeWriteString(std::vector<std::uint8_t>& bw, std::string_view content, int maxLength) {
    const std::size_t count = content.size();
    // The clamp keeps a negative maxLength from converting to a huge unsigned limit; beyond 65535
    // bytes the two-byte count would wrap and misstate the length.
    if (count >= static_cast<std::size_t>(std::max(maxLength, 0)) || count > 0xFFFF) {
        bw.push_back(0);
        bw.push_back(0);
        return;
    }
    bw.push_back(static_cast<std::uint8_t>(count));
    bw.push_back(static_cast<std::uint8_t>(count >> 8));
    bw.insert(bw.end(), content.begin(), content.end());
}

}  // namespace tideshell
