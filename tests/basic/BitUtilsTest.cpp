/*
 * Pins the byte layout of BitUtils, which stores the most significant byte first. One form of
 * GetBytes returns a fresh array and another writes into an existing one at an index; the To
 * readers take an array and a start index and reverse them. The two sides fail differently: a
 * writer short of room tells it through its return value, while a reader throws.
 */
#include "basic/BitUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tideshell {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BitUtils, EncodingsAreBigEndian) {
    struct Case {
        Bytes encoded;
        Bytes expected;
    };
    const Case cases[] = {
        {BitUtils::GetBytes(true), {0x01}},
        {BitUtils::GetBytes(false), {0x00}},
        {BitUtils::GetBytes(u'\u4E2D'), {0x4E, 0x2D}},
        {BitUtils::GetBytes(std::int16_t{-2}), {0xFF, 0xFE}},
        {BitUtils::GetBytes(std::int32_t{1}), {0x00, 0x00, 0x00, 0x01}},
        {BitUtils::GetBytes(std::int32_t{-2}), {0xFF, 0xFF, 0xFF, 0xFE}},
        {BitUtils::GetBytes(std::int64_t{0x0102030405060708}), {1, 2, 3, 4, 5, 6, 7, 8}},
        {BitUtils::GetBytes(1.0f), {0x3F, 0x80, 0x00, 0x00}},
        {BitUtils::GetBytes(1.0), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.encoded, c.expected);
}

TEST(BitUtils, ReadersUndoTheWritersWithoutSignExtendingBytes) {
    // Bytes 0 and 4 have their top bit set, so sign-extending byte 4 would fill the higher half
    // with ones. The right value is -2^63 + 2^31 = -9223372034707292160.
    Bytes bytes{0x80, 0, 0, 0, 0x80, 0, 0, 0};
    EXPECT_EQ(BitUtils::ToInt64(bytes, 0), std::int64_t{-9223372034707292160});
    EXPECT_EQ(BitUtils::ToInt32(Bytes{0x00, 0x80, 0xFF, 0x01}, 0), 0x0080FF01);
    EXPECT_EQ(BitUtils::ToInt16(Bytes{0xFF, 0xFE}, 0), -2);
    EXPECT_EQ(BitUtils::ToChar(Bytes{0x4E, 0x2D}, 0), u'\u4E2D');
    EXPECT_TRUE(BitUtils::ToBoolean(Bytes{0x02}, 0));
    EXPECT_FALSE(BitUtils::ToBoolean(Bytes{0x00}, 0));
    EXPECT_EQ(BitUtils::ToFloat(BitUtils::GetBytes(-3.25f), 0), -3.25f);
    // The smallest subnormal has only its lowest bit set, so losing the last byte would turn it
    // into zero.
    EXPECT_EQ(BitUtils::ToDouble(BitUtils::GetBytes(std::numeric_limits<double>::denorm_min()), 0),
              std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(BitUtils::ToInt64(BitUtils::GetBytes(std::numeric_limits<std::int64_t>::min()), 0),
              std::numeric_limits<std::int64_t>::min());
}

TEST(BitUtils, WriterReturnsTheNextIndexOrStartIndexWhenShort) {
    Bytes bytes(6, 0xAA);
    // Four bytes from index 3 would need index 6 of a 6-byte array, so the start index comes back
    // and nothing is written, not even the part that fits.
    EXPECT_EQ(BitUtils::GetBytes(bytes, std::int32_t{0x01020304}, 3), 3);
    EXPECT_EQ(bytes, Bytes(6, 0xAA));
    EXPECT_EQ(BitUtils::GetBytes(bytes, std::int32_t{0x01020304}, 2), 6);
    EXPECT_EQ(bytes, (Bytes{0xAA, 0xAA, 1, 2, 3, 4}));
    // Index 6 is one past the end. The 6 returned is the start index handed back; a successful
    // write would give 7.
    EXPECT_EQ(BitUtils::GetBytes(bytes, true, 6), 6);
    EXPECT_EQ(BitUtils::GetBytes(bytes, std::int16_t{-1}, 0), 2);
    EXPECT_EQ(BitUtils::ToInt16(bytes, 0), -1);
    EXPECT_THROW(BitUtils::GetBytes(bytes, true, -1), std::invalid_argument);
}

TEST(BitUtils, ReadersRejectIndicesOutsideTheArray) {
    Bytes bytes(4, 0);
    EXPECT_THROW(BitUtils::ToInt16(bytes, 3), std::out_of_range);  // last index: one byte left
    EXPECT_THROW(BitUtils::ToInt32(bytes, 1), std::out_of_range);
    EXPECT_THROW(BitUtils::ToBoolean(bytes, 4), std::out_of_range);
    EXPECT_THROW(BitUtils::ToBoolean(bytes, -1), std::out_of_range);
    EXPECT_THROW(BitUtils::ToInt64(bytes, 0), std::out_of_range);
    EXPECT_THROW(BitUtils::ToBoolean(Bytes{}, 0), std::out_of_range);
    EXPECT_NO_THROW(BitUtils::ToInt32(bytes, 0));
}

}  // namespace
}  // namespace tideshell
