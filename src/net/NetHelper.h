#pragma once
// Small encoding helpers offered to the scripts. Stateless; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tideshell {

class NetHelper {
public:
    // Scrambles text with the key (not a cipher: it hides texts from casual
    // reading): Base64 of the key's 4 little-endian bytes and the UTF-8 text,
    // XORed with the key stream of basic/TextScramblerConstants.h.
    static std::string CA3Encode(std::string_view originContent, std::int32_t randumKey);
    // Undoes CA3Encode. Answers "" for a text scrambled with another key,
    // for data of 4 bytes or fewer, and for text that is not Base64.
    static std::string CA3Decode(std::string_view encryptContent, std::int32_t randumKey);

    // Appends to bw the 16-bit little-endian byte count of content and its
    // UTF-8 bytes; when the count is maxLength or more, only a count of 0.
    static void SafeWriteString(std::vector<std::uint8_t>& bw, std::string_view content, int maxLength);
};

}  // namespace tideshell
