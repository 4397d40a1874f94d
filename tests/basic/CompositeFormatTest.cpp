/*
 * Table-driven checks of CompositeFormat, which fills placeholders of the form
 * {index,alignment:format}. A placeholder picks an argument by index, renders it by its format or,
 * lacking one, as plain text, and then pads the result to the alignment width. ToText gives the
 * plain form alone. Broken format strings, missing arguments and formats that do not fit the value
 * raise FormatError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "basic/CompositeFormat.h"

namespace tideshell {
namespace {

// Shared by the tables below. The table of errors leaves expected empty, as only the throw matters
// there.
struct Case {
    const char* format;
    FormatArgs args;
    const char* expected;
};

TEST(CompositeFormat, PlaceholdersAlignmentAndBraces) {
    // A positive width pads on the left and a negative one on the right; text longer than the
    // width is kept whole. The format runs before the padding: 3.14159 under {0,8:F2} becomes 3.14
    // and then gets four spaces. A doubled brace stands for one literal brace, and null renders as
    // nothing.
    const Case cases[] = {
        {"Loading: {0}", {"tables.pkg"}, "Loading: tables.pkg"},
        {"{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
        {"[{0,6}]", {42}, "[    42]"},
        {"[{0,-6}]", {42}, "[42    ]"},
        {"[{0,2}]", {12345}, "[12345]"},
        {"[{0, -8 }]", {"ab"}, "[ab      ]"},
        {"[{0,4}]", {"中文"}, "[  中文]"},  // width counts characters, not bytes
        {"[{0,8:F2}]", {3.14159}, "[    3.14]"},
        {"[{0,-9:N0}|", {1234567}, "[1,234,567|"},
        {"{{0}} is {0}", {7}, "{0} is 7"},
        {"}}{{", {}, "}{"},
        {"no placeholders", {}, "no placeholders"},
        {"{0}{1}{2}", {nullptr, true, false}, "TrueFalse"},
        {"{0:F2}", {"text ignores formats"}, "text ignores formats"},
        {"Lv.{0}", {7}, "Lv.7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
    }
}

TEST(CompositeFormat, PlainTextOfValues) {
    // Doubles turn to exponent form at 1E+15, floats already at 1E+07, and 0.00001 does so where
    // 0.0001 does not. The lowest 64-bit integer is written as a subtraction because its magnitude
    // does not fit the signed type.
    const std::pair<FormatArg, const char*> cases[] = {
        {std::int64_t{-9223372036854775807LL - 1}, "-9223372036854775808"},
        {std::uint64_t{18446744073709551615ULL}, "18446744073709551615"},
        {std::int16_t{-7}, "-7"},
        {1.0, "1"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.1f, "0.1"},  // shortest text of the float, not of its double widening
        {-2.25, "-2.25"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {123456789012345680.0, "1.2345678901234568E+17"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e7f, "1E+07"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::string("x"), "x"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(CompositeFormat::ToText(value), expected) << expected;
    }
}

TEST(CompositeFormat, StandardNumericFormats) {
    // The number after the letter means minimum digits for D and X, decimals for F, N, P and E,
    // and significant digits for G. D3 turns -5 into -005, as the sign is not counted. X prints
    // two's complement at the argument's own width, so -1 gives FFFF from 16 bits but FFFFFFFF
    // from 32. P multiplies by 100 first. Without a number, F, N and P use two decimals and E uses
    // six.
    const Case cases[] = {
        {"{0:D}", {-42}, "-42"},
        {"{0:D5}", {42}, "00042"},
        {"{0:D3}", {-5}, "-005"},
        {"{0:D2}", {7}, "07"},
        {"{0:X}", {255}, "FF"},
        {"{0:x4}", {255}, "00ff"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X}", {std::int16_t{-1}}, "FFFF"},
        {"{0:X}", {std::int64_t{-2}}, "FFFFFFFFFFFFFFFE"},
        {"{0:F}", {2}, "2.00"},
        {"{0:F2}", {2.5}, "2.50"},
        {"{0:F0}", {2.4}, "2"},
        {"{0:F3}", {-0.0005}, "-0.001"},
        {"{0:F1}", {0.04}, "0.0"},
        {"{0:F2}", {1e20}, "100000000000000000000.00"},
        {"{0:N}", {1234567.891}, "1,234,567.89"},
        {"{0:N0}", {999.5}, "1,000"},
        {"{0:N1}", {-1234}, "-1,234.0"},
        {"{0:N2}", {0.5}, "0.50"},
        {"{0:P}", {0.125}, "12.50 %"},
        {"{0:P0}", {1}, "100 %"},
        {"{0:P1}", {-0.5}, "-50.0 %"},
        {"{0:E}", {1234.5678}, "1.234568E+003"},
        {"{0:e2}", {0.000123}, "1.23e-004"},
        {"{0:E2}", {12350}, "1.24E+004"},
        {"{0:E0}", {0.0}, "0E+000"},
        {"{0:G}", {123456789}, "123456789"},
        {"{0:G3}", {123456}, "1.23E+05"},
        {"{0:G3}", {3.14159}, "3.14"},
        {"{0:g2}", {0.000012345}, "1.2e-05"},
        {"{0:G}", {2.5}, "2.5"},
        {"{0:R}", {0.3}, "0.3"},
        {"{0:F2}", {2.5f}, "2.50"},
        {"{0:F2}", {0.1f}, "0.10"},
        {"{0:E3}", {1e-300}, "1.000E-300"},
        {"{0:F2}", {0.006}, "0.01"},
        {"{0:F5}", {5e-324}, "0.00000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
    }
}

// Exact ties round away from zero; values only near a tie go by their exact digits.
TEST(CompositeFormat, RoundingOfTies) {
    // 2.5 and 0.125 are exact in binary, so they are true ties and give 3 and 0.13. 2.675 and
    // 1.005 are stored slightly below their written values, hence 2.67 and 1.00. The last value is
    // just under one half: adding 0.5 and truncating would give 1, because that sum rounds up to
    // 1.0.
    const Case cases[] = {
        {"{0:F0}", {2.5}, "3"},      {"{0:F0}", {-2.5}, "-3"},   {"{0:F0}", {0.5}, "1"},
        {"{0:F2}", {0.125}, "0.13"}, {"{0:F1}", {0.25}, "0.3"},  {"{0:N0}", {998.5}, "999"},
        {"{0:F2}", {2.675}, "2.67"}, {"{0:F2}", {1.005}, "1.00"}, {"{0:E1}", {0.25}, "2.5E-001"},
        {"{0:E0}", {2.5}, "3E+000"}, {"{0:G1}", {2.5}, "3"},     {"{0:P0}", {0.125}, "13 %"},
        {"{0:F0}", {0.49999999999999994}, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
    }
}

TEST(CompositeFormat, MismatchesRaiseFormatError) {
    // D and X take integers alone, so 1.5 and even 2.0 are refused, and digit patterns such as
    // 0.00 are not accepted as formats. The last three cases use a very large precision, width and
    // index.
    const Case cases[] = {
        {"{0}", {}, ""},
        {"{1}", {"only one"}, ""},
        {"{", {1}, ""},
        {"abc{0", {1}, ""},
        {"}", {1}, ""},
        {"a } b", {1}, ""},
        {"{}", {1}, ""},
        {"{x}", {1}, ""},
        {"{0,}", {1}, ""},
        {"{0,x}", {1}, ""},
        {"{0:F2", {1}, ""},
        {"{0:Q}", {1}, ""},
        {"{0:0.00}", {1.5}, ""},
        {"{0:D2}", {1.5}, ""},
        {"{0:X}", {2.0}, ""},
        {"{0:F1000}", {1.0}, ""},
        {"{0,1000000}", {1}, ""},
        {"{99999999}", {1}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(CompositeFormat::Format(c.format, c.args), FormatError) << c.format;
    }
}

TEST(CompositeFormat, ErrorNamesTheMissingArgument) {
    try {
        CompositeFormat::Format("Loading: {1}", FormatArgs{"a"});
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("{1}"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tideshell
