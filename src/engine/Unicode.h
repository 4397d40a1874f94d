#pragma once
// Character classes in the Unicode sense, over UTF-8 text. Letters are the
// general categories Lu, Ll, Lt, Lm and Lo; digits are Nd (decimal digits
// of any script, not other numerals such as Roman numerals or superscripts).
// Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace engine::unicode {

bool IsLetter(char32_t codePoint);
bool IsDigit(char32_t codePoint);
inline bool IsLetterOrDigit(char32_t codePoint) { return IsLetter(codePoint) || IsDigit(codePoint); }

// The code points of well-formed UTF-8 text; nothing when any sequence is
// malformed (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::u32string> DecodeUtf8(std::string_view text);

}  // namespace engine::unicode
