#pragma once
// The headless text model: a deterministic width for a text at a font size,
// standing in for glyph metrics. Narrow characters advance half the font
// size, wide ones (CJK, Hangul, kana, full-width forms, emoji) the whole font
// size; the width of a text is that of its widest line.
#include <string>
#include <string_view>

namespace engine {

float MeasureTextWidth(std::string_view utf8, int fontSize);

// The text without rich-text tags ("<b>", "<color=#ff0000>", "</size>"...).
// A "<" that opens no well-formed tag is kept as text.
std::string StripRichTextTags(std::string_view utf8);

}  // namespace engine
