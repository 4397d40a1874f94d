/*
 * Checks the classification of single code points as letters or digits and the strict decoding of
 * UTF-8 text.
 */
#include <gtest/gtest.h>

#include "engine/Unicode.h"

namespace engine::unicode {
namespace {

TEST(UnicodeTest, LettersAndDigitsOfEveryScriptButNoOtherSymbols) {
    struct Case {
        char32_t c;
        bool letter;
        bool digit;
    };
    // A case with both flags false must be refused by both functions. Numerals that are not
    // decimal digits belong there too.
    for (const Case& c : {Case{U'a', true, false}, Case{U'Z', true, false}, Case{U'é', true, false},
                          Case{U'购', true, false}, Case{U'ǅ', true, false} /* title case */,
                          Case{U'7', false, true}, Case{U'٣', false, true} /* Arabic-Indic three */,
                          Case{U'_', false, false}, Case{U' ', false, false}, Case{U'.', false, false},
                          Case{U'Ⅻ', false, false} /* a letter-like numeral */, Case{U'²', false, false},
                          Case{U'😀', false, false}}) {
        // The code point is printed as a number, so a failing case can be identified whatever the
        // terminal can show.
        EXPECT_EQ(IsLetter(c.c), c.letter) << static_cast<unsigned>(c.c);
        EXPECT_EQ(IsDigit(c.c), c.digit) << static_cast<unsigned>(c.c);
    }
}

TEST(UnicodeTest, DecodingRefusesMalformedText) {
    EXPECT_EQ(DecodeUtf8("a购😀"), std::u32string(U"a购😀"));
    // Empty text is valid and decodes to an empty string, which is different from the refusal
    // below, where the result tests false.
    EXPECT_EQ(DecodeUtf8(""), std::u32string());
    for (const char* bad : {"\xC0\xAF" /* overlong */, "\xED\xA0\x80" /* surrogate */, "\xF4\x90\x80\x80",
                            "\xE8\xB4" /* cut short */, "\x80", "a\xFF"})
        EXPECT_FALSE(DecodeUtf8(bad)) << bad;
}

}  // namespace
}  // namespace engine::unicode
