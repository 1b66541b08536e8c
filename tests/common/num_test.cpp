// Rounding and saturating conversions.
#include "common/num.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace velmora {
namespace {

// A tie moves outward on both sides: rounding to even would turn 2.5 into 2.
TEST(Num, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(round_to<int>(2.5f), 3);
    EXPECT_EQ(round_to<int>(-2.5f), -3);
    EXPECT_EQ(round_to<int>(0.5), 1);
    EXPECT_EQ(round_to<int>(1.4999f), 1);
}

// A plain cast of an out-of-range float is undefined, so the limits apply first: 300 becomes 255.
// Values in range lose their fraction towards zero.
TEST(Num, SaturatesAndMapsNanToZero) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(sat_cast<int>(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(sat_cast<int>(inf), std::numeric_limits<int>::max());
    EXPECT_EQ(sat_cast<int>(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(sat_cast<uint8_t>(300.0f), 255);
    EXPECT_EQ(sat_cast<uint8_t>(-1.0f), 0);
    EXPECT_EQ(sat_cast<uint32_t>(5e9), 4294967295u);
    EXPECT_EQ(sat_cast<int64_t>(1e30), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(sat_cast<int>(-7.9f), -7);
}

// 1 × 0.2 would round to 0 and the element would vanish, so the result is raised to 1.
TEST(Num, ScaledPixelsHaveAMinimumOfOne) {
    EXPECT_EQ(scaled_px(1, 0.2f), 1);
    EXPECT_EQ(scaled_px(10, 1.25f), 13);  // 12.5 rounds up
    EXPECT_EQ(scaled_px(0, 2.0f), 1);
}

}  // namespace
}  // namespace velmora
