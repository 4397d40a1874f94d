#include "content/Utf8.h"

#include <cstring>

namespace tideshell {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at bytes[i], or 0 when the
// bytes there start a malformed one; `invalid` then gets the length of the
// maximal subpart to replace (at least 1).
std::size_t SequenceLength(std::span<const std::uint8_t> bytes, std::size_t i, std::size_t& invalid) {
    const std::uint8_t lead = bytes[i];
    std::size_t need;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        invalid = 1;
        return 0;
    }
    std::size_t n = 1;
    for (; n <= need; ++n) {
        if (i + n >= bytes.size()) break;
        const std::uint8_t b = bytes[i + n];
        const std::uint8_t lo = n == 1 ? low : 0x80;
        const std::uint8_t hi = n == 1 ? high : 0xBF;
        if (b < lo || b > hi) break;
    }
    if (n == need + 1) return n;
    invalid = n;
    return 0;
}

// Skips ASCII from i on, eight bytes at a time where it can.
std::size_t SkipAscii(std::span<const std::uint8_t> bytes, std::size_t i) {
    while (i + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < bytes.size() && bytes[i] < 0x80) ++i;
    return i;
}

// Where the first malformed sequence starts; bytes.size() when there is none.
std::size_t FirstMalformed(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    std::size_t invalid = 0;
    while ((i = SkipAscii(bytes, i)) < bytes.size()) {
        const std::size_t n = SequenceLength(bytes, i, invalid);
        if (n == 0) break;
        i += n;
    }
    return i;
}

}  // namespace

bool IsValidUtf8(std::span<const std::uint8_t> bytes) { return FirstMalformed(bytes) == bytes.size(); }

std::string DecodeUtf8(std::span<const std::uint8_t> bytes) {
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // Validate first: well-formed text (the normal case) is copied in one go.
    std::size_t i = FirstMalformed(bytes);
    if (i == bytes.size()) return std::string(data, bytes.size());

    std::size_t invalid = 0;
    std::string text(data, i);
    while (i < bytes.size()) {
        const std::size_t n = SequenceLength(bytes, i, invalid);
        if (n == 0) {
            text.append(kReplacement);
            i += invalid;
        } else {
            text.append(data + i, n);
            i += n;
        }
    }
    return text;
}

}  // namespace tideshell
