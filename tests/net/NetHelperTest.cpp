/*
 * Checks two byte-level helpers: a keyed text encoding that must survive a round trip and yield an
 * empty string for a wrong key or malformed input, and a length-prefixed string writer that
 * appends to a caller's buffer. Both are called statically, so no case depends on another.
 */
#include <gtest/gtest.h>

#include "net/NetHelper.h"

namespace tideshell {
namespace {

TEST(NetHelper, CA3RoundTripsAndRejectsOtherKeys) {
    for (const std::string& text : std::vector<std::string>{"hello", "金币 x100", std::string(1000, 'z')}) {
        for (const std::int32_t key : {0, 1, 123456789, -5}) {
            const std::string encoded = NetHelper::CA3Encode(text, key);
            EXPECT_EQ(encoded.find_first_not_of(
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                      std::string::npos);
            EXPECT_EQ(NetHelper::CA3Decode(encoded, key), text);
            // A neighbouring key, such as -4 for -5, must give an empty string, not garbled text.
            EXPECT_EQ(NetHelper::CA3Decode(encoded, key + 1), "");
        }
    }
    // The key is scrambled too: the same text under two keys differs throughout.
    EXPECT_NE(NetHelper::CA3Encode("abc", 1).substr(0, 4), NetHelper::CA3Encode("abc", 2).substr(0, 4));
}

TEST(NetHelper, CA3DecodeOfShortOrBrokenInputIsEmpty) {
    EXPECT_EQ(NetHelper::CA3Decode(NetHelper::CA3Encode("", 7), 7), "");  // 4 bytes only
    EXPECT_EQ(NetHelper::CA3Decode("", 7), "");
    EXPECT_EQ(NetHelper::CA3Decode("not base64!", 7), "");
    // Padding in the middle voids the whole input; the well-formed "QUJD" before it must not be
    // decoded alone.
    EXPECT_EQ(NetHelper::CA3Decode("QUJD=RFRw", 7), "");
}

TEST(NetHelper, SafeWriteString) {
    struct Case {
        std::string content;
        int maxLength;
        // The count comes first as two bytes, low byte first: "ab" gives 2, 0.
        std::vector<std::uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {"ab", 10, {2, 0, 'a', 'b'}},
        {"", 10, {0, 0}},
        {"abc", 3, {0, 0}},  // count == maxLength: only the zero count
        {"abc", 4, {3, 0, 'a', 'b', 'c'}},
        {"\xE9\x87\x91", 4, {3, 0, 0xE9, 0x87, 0x91}},  // counts bytes, not characters
    };
    for (const auto& c : cases) {
        // The byte already present must survive, which proves the write appends instead of
        // overwriting.
        std::vector<std::uint8_t> out = {0xEE};
        NetHelper::SafeWriteString(out, c.content, c.maxLength);
        std::vector<std::uint8_t> expected = {0xEE};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.content;
    }
}

}  // namespace
}  // namespace tideshell
