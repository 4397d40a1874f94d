/*
 * Estimates text width by decoding UTF-8 and adding a full or half font size per character, and
 * removes rich-text tags. Decoding always advances by at least one byte, so malformed input cannot
 * stall the measuring loop.
 */
#include "engine/ui/TextMetrics.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace engine {
namespace {

// Decodes one code point; malformed bytes count as one narrow character each.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an invalid
    // lead.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return U'?';
    }
    // Keeps the lead byte's payload bits: E4 B8 AD starts as 4 and, with six bits from each later
    // byte, becomes 0x4E2D, a wide character.
    char32_t cp = length == 1 ? byte : byte & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            // Skips just the lead byte, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives '?' and then 'A'.
            ++i;
            return U'?';
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += length;
    return cp;
}

bool IsWide(char32_t cp) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kWide[] = {
        {0x1100, 0x115F},  {0x2E80, 0x303E},  {0x3041, 0x33FF},  {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF},  {0xAC00, 0xD7A3},  {0xF900, 0xFAFF},  {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},  {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    return std::any_of(std::begin(kWide), std::end(kWide),
                       [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

}  // namespace

float MeasureTextWidth(std::string_view utf8, int fontSize) {
    float widest = 0, line = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = NextCodePoint(utf8, i);
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        line += static_cast<float>(fontSize) * (IsWide(cp) ? 1.0f : 0.5f);
    }
    // The last line may have no line break to record it, so it is compared here.
    return std::max(widest, line);
}

std::string StripRichTextTags(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (utf8[i] == '<') {
            std::size_t close = utf8.find('>', i + 1);
            std::size_t nested = utf8.find('<', i + 1);
            // A tag is "<name...>" or "</name>" with a letter first and no "<" inside.
            std::size_t nameAt = i + 1 < utf8.size() && utf8[i + 1] == '/' ? i + 2 : i + 1;
            bool letter = nameAt < utf8.size() &&
                          ((utf8[nameAt] >= 'a' && utf8[nameAt] <= 'z') || (utf8[nameAt] >= 'A' && utf8[nameAt] <= 'Z'));
            // If another opening bracket comes before the closing one, the first is kept as text
            // and the inner one is tested as a tag in its turn.
            if (close != std::string_view::npos && letter && (nested == std::string_view::npos || nested > close)) {
                i = close + 1;
                continue;
            }
        }
        out.push_back(utf8[i++]);
    }
    return out;
}

}  // namespace engine
