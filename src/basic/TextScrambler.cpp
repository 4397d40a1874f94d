/*
 * Turns a text and a key into Base64 and back. Encode puts the key's 4 bytes in front of the text,
 * XORs the whole with a stream seeded by the key, and encodes the result. Decode undoes these
 * steps in reverse order and compares the recovered key bytes with the key it was given. Every
 * failure on that way ends in an empty string.
 */
#include "basic/TextScrambler.h"

#include <array>
#include <optional>
#include <vector>

#include "basic/TextScramblerConstants.h"

namespace tideshell {
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs 3 bytes into 24 bits and cuts them into four 6-bit indexes. A remainder is filled with
// zero bits and marked with '=': the single byte 0x41 gives v = 0x410000, indexes 16 and 16, so
// "QQ==".
std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t n = 0;
    for (; n + 3 <= bytes.size(); n += 3) {
        const std::uint32_t v = (bytes[n] << 16) | (bytes[n + 1] << 8) | bytes[n + 2];
        text += kBase64Alphabet[(v >> 18) & 63];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += kBase64Alphabet[(v >> 6) & 63];
        text += kBase64Alphabet[v & 63];
    }
    if (bytes.size() - n == 1) {
        const std::uint32_t v = bytes[n] << 16;
        text += kBase64Alphabet[(v >> 18) & 63];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += "==";
    } else if (bytes.size() - n == 2) {
        const std::uint32_t v = (bytes[n] << 16) | (bytes[n + 1] << 8);
        text += kBase64Alphabet[(v >> 18) & 63];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += kBase64Alphabet[(v >> 6) & 63];
        text += '=';
    }
    return text;
}

// Strict padded Base64; nothing for any other text.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    static const std::array<int, 256> kValues = [] {
        std::array<int, 256> values{};
        values.fill(-1);
        for (int n = 0; n < 64; ++n) values[static_cast<unsigned char>(kBase64Alphabet[n])] = n;
        return values;
    }();
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t n = 0; n < text.size(); n += 4) {
        const bool last = n + 4 == text.size();
        int padding = 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[n + k];
            // Padding counts only in the last two places of the last group; elsewhere '=' finds -1
            // in the table and fails. The shift keeps the real bits in their places for the byte
            // extraction below.
            if (c == '=' && last && k >= 2) {
                ++padding;
                v <<= 6;
                continue;
            }
            const int value = kValues[static_cast<unsigned char>(c)];
            // A digit after padding, as in "QQ=A", is refused too.
            if (value < 0 || padding > 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// XOR makes this its own inverse, so Encode and Decode share it. Only the key's low 16 bits seed
// the stream: keys 1 and 65537 scramble alike.
void Scramble(std::vector<std::uint8_t>& bytes, std::int32_t randumKey) {
    auto k = static_cast<std::uint16_t>(static_cast<std::uint32_t>(randumKey) & 0xFFFF);
    for (auto& byte : bytes) {
        k = static_cast<std::uint16_t>(k * kTextScramblerMultiplier + kTextScramblerIncrement);
        byte ^= static_cast<std::uint8_t>(k);
    }
}

}  // namespace

std::string TextScrambler::Encode(std::string_view originContent, std::int32_t randumKey) {
    std::vector<std::uint8_t> bytes(4 + originContent.size());
    const auto key = static_cast<std::uint32_t>(randumKey);
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(key >> (8 * i));
    std::copy(originContent.begin(), originContent.end(), bytes.begin() + 4);
    Scramble(bytes, randumKey);
    return Base64Encode(bytes);
}

std::string TextScrambler::Decode(std::string_view encryptContent, std::int32_t randumKey) {
    auto bytes = Base64Decode(encryptContent);
    // An encoded empty text has exactly the 4 key bytes, so it also ends here.
    if (!bytes || bytes->size() <= 4) return {};
    Scramble(*bytes, randumKey);
    std::uint32_t key = 0;
    for (int i = 0; i < 4; ++i) key |= static_cast<std::uint32_t>((*bytes)[static_cast<std::size_t>(i)]) << (8 * i);
    // Compares all 32 bits, which tells apart keys that share their low half and so their stream.
    if (static_cast<std::int32_t>(key) != randumKey) return {};
    return std::string(bytes->begin() + 4, bytes->end());
}

}  // namespace tideshell
