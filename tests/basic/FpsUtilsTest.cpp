#include "basic/FpsUtils.h"

#include <gtest/gtest.h>

namespace tideshell::BasicLib {
namespace {

TEST(FpsUtilsTest, RatesOverSamplesAndSecondsSkippingFramesOfNoTime) {
    FpsUtils fps(30);
    EXPECT_EQ(32, fps.SampleCapacity());
    fps.Update(0.0f);
    EXPECT_EQ(0.0f, fps.CurrentFPS());  // no infinite rate
    EXPECT_EQ(0.0f, fps.MaxFPS());
    for (int i = 0; i < 60; ++i) fps.Update(0.02f);
    fps.Update(0.04f);
    EXPECT_FLOAT_EQ(25.0f, fps.CurrentFPS());
    EXPECT_FLOAT_EQ(25.0f, fps.MinFPS());
    EXPECT_FLOAT_EQ(50.0f, fps.MaxFPS());
    // The last 32 rates: 31 of 50 and one of 25.
    EXPECT_NEAR((31 * 50.0f + 25.0f) / 32.0f, fps.AverageFPS(), 1e-3f);
    // The first second ended after 51 frames' worth of 20 ms.
    EXPECT_EQ(50, fps.CurrentIntFPS());
    EXPECT_NEAR(20.0f, fps.FPS_Time(), 0.1f);
    EXPECT_EQ(1, FpsUtils(1).SampleCapacity());
}

}  // namespace
}  // namespace tideshell::BasicLib
