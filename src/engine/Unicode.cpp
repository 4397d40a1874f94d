/*
 * Classifies code points through ICU and decodes UTF-8 strictly into code points. The decoder
 * reads the sequence length from the lead byte, appends six bits per continuation byte, and gives
 * up on the whole text at the first malformed sequence.
 */
#include "engine/Unicode.h"

#include <unicode/uchar.h>

namespace engine::unicode {

bool IsLetter(char32_t codePoint) { return u_isalpha(static_cast<UChar32>(codePoint)) != 0; }

bool IsDigit(char32_t codePoint) { return u_isdigit(static_cast<UChar32>(codePoint)) != 0; }

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length;
        char32_t value;
        char32_t minimum;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            // Bytes C3 A9 start with value 3, and (3 << 6) | 0x29 gives U+00E9.
            length = 2, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        } else {
            // A continuation byte in lead position, or a lead of F8 and above.
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        // C0 80 would decode to 0, below the two-byte minimum 0x80, and so counts as overlong.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
        out.push_back(value);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

}  // namespace engine::unicode
