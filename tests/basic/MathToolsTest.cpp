/*
 * Checks static geometry, angle and bit-packing helpers with literal inputs whose answers can be
 * worked out by hand. The tests share no state, so an expectation can change without touching the
 * others. Angle results get a small tolerance, while lengths and coordinates use float equality.
 */
#include "basic/MathTools.h"

#include <gtest/gtest.h>

namespace tideshell::Launch {
namespace {

TEST(MathToolsTest, AnglesAndDegrees) {
    EXPECT_FLOAT_EQ(330.0f, MathTools::Deg(-30));
    EXPECT_FLOAT_EQ(0.0f, MathTools::Deg(720));
    // A negative full turn comes back as 360 but a positive one as 0, so both ends of the range
    // can occur.
    EXPECT_FLOAT_EQ(360.0f, MathTools::Deg(-360));
    EXPECT_NEAR(45.0f, MathTools::GetAngle({0, 0}, {1, 1}), 1e-4f);
    // 0° along +z, clockwise positive.
    EXPECT_NEAR(0.0f, MathTools::GetServerDegree({0, 0, 5}, {0, 0, 0}), 1e-4f);
    EXPECT_NEAR(90.0f, MathTools::GetServerDegree({5, 0, 0}, {0, 0, 0}), 1e-4f);
    EXPECT_NEAR(180.0f, MathTools::Rad2Deg(3.14159265f), 1e-3f);
}

TEST(MathToolsTest, PointsBetweenStopAtEndOrAtTheCap) {
    const auto points = MathTools::GetBetweenPoints({0, 0}, {10, 0}, 3);
    ASSERT_EQ(5u, points.size());
    EXPECT_FLOAT_EQ(9.0f, points[3].x);
    EXPECT_FLOAT_EQ(10.0f, points[4].x);
    // With step 1 the capped walk stops at x = 1001, and the end point at 100000 is not appended.
    const auto capped = MathTools::GetBetweenPoints({0, 0}, {100000, 0}, 1);
    EXPECT_EQ(1u + MathTools::kMaxBetweenPoints, capped.size());
    EXPECT_FLOAT_EQ(1001.0f, capped.back().x);
    EXPECT_EQ(2u, MathTools::GetBetweenPoints({0, 0}, {5, 0}, 0).size());
    EXPECT_FLOAT_EQ(5.0f, MathTools::Distance2D({0, 7, 0}, {3, -2, 4}));
    EXPECT_TRUE(MathTools::Distance2DLessEqual(0, 0, 3, 4, 5));
    // Half size 1 plus radius 2 makes 3: touching at exactly that distance is no intersection, 2.9
    // is one.
    EXPECT_FALSE(MathTools::Cube2CirIntersect(0, 0, 1, {3, 0, 0}, 2));
    EXPECT_TRUE(MathTools::Cube2CirIntersect(0, 0, 1, {2.9f, 0, 0}, 2));
}

TEST(MathToolsTest, BitPackingRoundTrips) {
    // The first argument lands in the highest byte, so -1 becomes the leading FF.
    EXPECT_EQ(0xFF7F0102u, MathTools::SpellInt(std::int8_t{-1}, std::int8_t{127}, std::int8_t{1}, std::int8_t{2}));
    EXPECT_EQ(std::make_tuple(std::uint8_t{0xFF}, std::uint8_t{0x7F}, std::uint8_t{1}, std::uint8_t{2}),
              MathTools::SplitByte(0xFF7F0102u));
    EXPECT_EQ(std::int8_t{-1}, std::get<0>(MathTools::SplitSByte(0xFF7F0102u)));
    EXPECT_EQ(0xABCD1234u, MathTools::SpellInt(std::uint16_t{0xABCD}, std::uint16_t{0x1234}));
    EXPECT_EQ(std::make_tuple(std::uint16_t{0xABCD}, std::uint16_t{0x1234}), MathTools::SplitShort(0xABCD1234u));
    EXPECT_EQ("07", MathTools::GetIntTime(7, "D5"));
    EXPECT_EQ("-03", MathTools::GetIntTime(-3, "D2"));
    EXPECT_EQ("00100", MathTools::GetIntTime(100, "D5"));
}

}  // namespace
}  // namespace tideshell::Launch
