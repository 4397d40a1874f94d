#pragma once
// UTF-8 decoding with the replacement rule of the content formats: every
// malformed sequence becomes U+FFFD, well-formed text is kept byte for byte.
#include <cstdint>
#include <span>
#include <string>

namespace tideshell {

// The bytes as UTF-8 text; malformed sequences (each maximal invalid
// subpart) are replaced by U+FFFD. Pure; any thread.
std::string DecodeUtf8(std::span<const std::uint8_t> bytes);
// True when the bytes are well-formed UTF-8 (DecodeUtf8 would keep them as
// they are). Pure; any thread.
bool IsValidUtf8(std::span<const std::uint8_t> bytes);

}  // namespace tideshell
