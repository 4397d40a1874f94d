#pragma once
// The reversible text scrambler offered to the scripts by both NetHelper and
// EngineHelper (not a cipher: it hides texts from casual reading). Encode:
// Base64 of the key's 4 little-endian bytes and the UTF-8 text, XORed with
// the key stream of basic/TextScramblerConstants.h. Stateless; any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace tideshell {

class TextScrambler {
public:
    static std::string Encode(std::string_view originContent, std::int32_t randumKey);
    // "" for a text scrambled with another key, for data of 4 bytes or
    // fewer, and for text that is not strict padded Base64.
    static std::string Decode(std::string_view encryptContent, std::int32_t randumKey);
};

}  // namespace tideshell
