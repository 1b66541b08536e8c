// The whole-virtual-screen grab on two monitors, one of them left of the primary at negative x (Xorg
// with the dummy driver, scripts/xorg-dummy-two-monitors.conf; ctest runs it as capture.two_monitors).
// A known pattern on each monitor and one across their border come back at their places, and the grab
// equals a screenshot of the whole X screen. On one monitor the tests are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/gdi_capture_win.h"
#include "win/capture_screen_support.h"

namespace velmora {
namespace {

using test::PatternWindow;
using test::ScreenRect;

std::vector<RECT> monitor_rects() {
    std::vector<RECT> rects;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT r, LPARAM out) {
            reinterpret_cast<std::vector<RECT>*>(out)->push_back(*r);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&rects));
    return rects;
}

class TwoMonitorCapture : public ::testing::Test {
protected:
    void SetUp() override {
        monitors_ = monitor_rects();
        if (monitors_.size() < 2) {
            GTEST_SKIP() << "needs two monitors, the screen has " << monitors_.size()
                         << " (run with VELMORA_WINE_XORG_DUMMY=1, as ctest's capture.two_monitors does)";
        }
        screen_ = virtual_screen_metrics();
    }

    // The patterns to show, apart from each other and of odd sizes: one inside each of the first two
    // monitors (near the top-left corner of one, the bottom-right of the other) and one across x = 0, the
    // primary's left edge, low enough to miss the first and high enough to lie on both monitors.
    std::vector<ScreenRect> pattern_rects() const {
        std::vector<ScreenRect> rects;
        for (std::size_t i = 0; i < 2; ++i) {
            const RECT& m = monitors_[i];
            rects.push_back(i == 0 ? ScreenRect{int(m.left) + 37, int(m.top) + 21, 211, 97}
                                   : ScreenRect{int(m.right) - 261, int(m.bottom) - 140, 223, 119});
        }
        rects.push_back({-101, 300, 203, 61});
        return rects;
    }

    std::vector<RECT> monitors_;
    VirtualScreen screen_;
};

TEST_F(TwoMonitorCapture, VirtualScreenHasANegativeOriginAndTheGrabCoversIt) {
    EXPECT_LT(screen_.x, 0) << "a monitor lies left of the primary";
    for (const RECT& m : monitors_) {
        EXPECT_GE(m.left, screen_.x);
        EXPECT_GE(m.top, screen_.y);
        EXPECT_LE(m.right, screen_.x + screen_.width);
        EXPECT_LE(m.bottom, screen_.y + screen_.height);
    }
    const auto img = capture_virtual_screen();
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->x, screen_.x);
    EXPECT_EQ(img->y, screen_.y);
    EXPECT_EQ(img->width, std::uint32_t(screen_.width));
    EXPECT_EQ(img->height, std::uint32_t(screen_.height));
    EXPECT_EQ(img->bgra.size(), std::size_t{img->width} * img->height * 4);
}

TEST_F(TwoMonitorCapture, PatternsOnBothMonitorsAndTheWholeXScreenComeBackExactly) {
    std::vector<std::unique_ptr<PatternWindow>> windows;
    for (const ScreenRect& r : pattern_rects()) {
        windows.push_back(std::make_unique<PatternWindow>(r));
        ASSERT_TRUE(windows.back()->get());
    }

    CapturedImage last;
    test::grab_until_shown([&] {
        auto img = capture_virtual_screen();
        if (!img) {
            ADD_FAILURE() << img.error();
            return std::size_t{1};
        }
        last = std::move(*img);
        std::size_t wrong = 0;
        for (const auto& w : windows) {
            const ScreenRect r = w->rect();
            wrong += test::mismatching_pixels(test::crop(last, r), test::expected_pattern_rgba(r.width, r.height));
        }
        return wrong;
    });
    for (const auto& w : windows) {
        const ScreenRect r = w->rect();
        EXPECT_EQ(test::mismatching_pixels(test::crop(last, r), test::expected_pattern_rgba(r.width, r.height)), 0u)
            << "pattern pixels differing from what was drawn at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    if (HasFailure()) return;

    // X root (0, 0) is the virtual screen's top-left corner: the X screen is the union of the monitors.
    ASSERT_TRUE(test::x_screenshot_available()) << "no X display or no ImageMagick import";
    std::string why;
    const auto shot = test::x_screenshot(why);
    ASSERT_TRUE(shot) << why;
    ASSERT_EQ(shot->width, screen_.width);
    ASSERT_EQ(shot->height, screen_.height);
    const auto img = capture_virtual_screen();
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(test::pixels_differing_from_x(*img, *shot), 0u) << "grabbed pixels differing from the X screen";
}

}  // namespace
}  // namespace velmora
