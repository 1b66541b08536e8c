// The UI scale factor and the two roundings of scaled sizes.
#include "app/ui_scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

TEST(UiScale, FixedOptions) {
    EXPECT_EQ(fixed_ui_scale(1), 1.0f);
    EXPECT_EQ(fixed_ui_scale(2), 1.25f);
    EXPECT_EQ(fixed_ui_scale(3), 1.5f);
    EXPECT_EQ(fixed_ui_scale(4), 1.75f);
    EXPECT_EQ(fixed_ui_scale(5), 2.0f);
    EXPECT_EQ(fixed_ui_scale(0), std::nullopt);  // auto is measured
    EXPECT_EQ(fixed_ui_scale(6), std::nullopt);
}

TEST(UiScale, AutoTakesTheLargerOfDpiAndSizeWithinOneToThree) {
    const struct {
        std::uint32_t dpi;
        std::int32_t w, h;
        float factor;
    } cases[] = {
        {96, 1920, 1080, 1.0f},
        {96, 3840, 2160, 1.5157166f},  // 4^0.3
        {96, 2560, 1440, 1.1884017f},  // (16/9)^0.3
        {144, 1920, 1080, 1.5f},
        {144, 3840, 2160, 1.5157166f},
        {120, 1366, 768, 1.25f},  // small monitor: the size scale is below 1
        {288, 7680, 4320, 3.0f},  // 8K at 300 %: clamped
        {480, 1920, 1080, 3.0f},
        {0, 1920, 1080, 1.0f},  // a DPI of 0 counts as 1
        {96, 0, 0, 1.0f},       // sizes below 1 count as 1
        {96, -5, 1080, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(auto_ui_scale(c.dpi, c.w, c.h), c.factor, 1e-5f) << c.dpi << " " << c.w << "x" << c.h;
    }
}

TEST(UiScale, OverlaySizesRoundHalvesAwayWithAMinimumOfOne) {
    EXPECT_EQ(scaled_size(10, 1.25f), 13);  // 12.5 rounds up
    EXPECT_EQ(scaled_size(1, 1.0f), 1);
    EXPECT_EQ(scaled_size(0, 2.0f), 1);
    EXPECT_EQ(scaled_size(0.2f, 1.0f), 1);
    EXPECT_EQ(scaled_size(3, 1.5f), 5);  // 4.5
    EXPECT_EQ(scaled_size(34, 1.5157166f), 52);
}

TEST(UiScale, SettingsSizesTruncateAFloatProduct) {
    EXPECT_EQ(settings_size(20, 1.15f), 23);  // 22.9999995 in float arithmetic is 23.0
    EXPECT_EQ(settings_size(720, 1.25f), 900);
    EXPECT_EQ(settings_size(46, 1.75f), 80);  // 80.5 truncated
    EXPECT_EQ(settings_size(0, 3.0f), 0);     // no minimum
    EXPECT_EQ(settings_size(1, 0.5f), 0);
    EXPECT_EQ(settings_size(std::numeric_limits<std::int32_t>::max(), 3.0f),
              std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace velmora
