// Screen capture under Wine: a known pattern painted into a topmost window comes back pixel-exact and
// opaque from the rectangle grab and from the whole-virtual-screen grab, and the whole grab equals a
// screenshot of the X screen; the display queries describe the one SDR monitor of the virtual desktop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/gdi_capture_win.h"
#include "capture/hdr/display_list_win.h"
#include "win/capture_screen_support.h"

namespace velmora {
namespace {

using test::PatternWindow;
using test::ScreenRect;

// Odd sizes and an offset position, so row and column mix-ups cannot cancel out.
constexpr ScreenRect pattern{123, 77, 257, 131};

TEST(GdiCapture, RectGrabOfAPaintedPatternIsPixelExact) {
    PatternWindow window(pattern);
    ASSERT_TRUE(window.get());
    const auto expected = test::expected_pattern_rgba(pattern.width, pattern.height);
    for (const bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "with CAPTUREBLT" : "without CAPTUREBLT");
        const std::size_t bad = test::grab_until_shown([&] {
            const auto img = grab_screen_rect_gdi(pattern.x, pattern.y, pattern.width, pattern.height, layered);
            if (!img) {
                ADD_FAILURE() << img.error();
                return expected.size();
            }
            EXPECT_EQ(img->x, pattern.x);
            EXPECT_EQ(img->y, pattern.y);
            EXPECT_EQ(img->width, std::uint32_t(pattern.width));
            EXPECT_EQ(img->height, std::uint32_t(pattern.height));
            return test::mismatching_pixels(img->to_rgba(), expected);
        });
        EXPECT_TRUE(window.painted());
        EXPECT_EQ(bad, 0u) << "pixels differing from what was drawn";
    }
}

TEST(GdiCapture, VirtualScreenGrabHoldsThePatternAtItsPlace) {
    PatternWindow window(pattern);
    ASSERT_TRUE(window.get());
    const auto expected = test::expected_pattern_rgba(pattern.width, pattern.height);
    CapturedImage last;
    const std::size_t bad = test::grab_until_shown([&] {
        auto img = capture_virtual_screen();
        if (!img) {
            ADD_FAILURE() << img.error();
            return expected.size();
        }
        last = std::move(*img);
        return test::mismatching_pixels(test::crop(last, pattern), expected);
    });
    EXPECT_EQ(bad, 0u);
    const VirtualScreen screen = virtual_screen_metrics();
    EXPECT_EQ(last.x, screen.x);
    EXPECT_EQ(last.y, screen.y);
    EXPECT_EQ(last.width, std::uint32_t(screen.width));
    EXPECT_EQ(last.height, std::uint32_t(screen.height));
    ASSERT_EQ(last.bgra.size(), std::size_t{last.width} * last.height * 4);
    std::size_t transparent = 0;
    for (std::size_t i = 3; i < last.bgra.size(); i += 4) transparent += last.bgra[i] != 255;
    EXPECT_EQ(transparent, 0u) << "a GDI grab must come back opaque";
}

TEST(GdiCapture, VirtualScreenGrabEqualsTheXScreen) {
    // Every row of the grab, the pattern included, against what X itself holds; the virtual desktop
    // covers the X screen from its top-left corner.
    PatternWindow window(pattern);
    ASSERT_TRUE(window.get());
    const auto expected = test::expected_pattern_rgba(pattern.width, pattern.height);
    const std::size_t shown = test::grab_until_shown([&] {
        auto img = capture_virtual_screen();
        return img ? test::mismatching_pixels(test::crop(*img, pattern), expected) : expected.size();
    });
    ASSERT_EQ(shown, 0u) << "the pattern never showed";
    if (!test::x_screenshot_available()) GTEST_SKIP() << "no X display or no ImageMagick import to compare with";
    std::string why;
    const auto shot = test::x_screenshot(why);
    ASSERT_TRUE(shot) << why;
    const VirtualScreen screen = virtual_screen_metrics();
    if (shot->width != screen.width || shot->height != screen.height) {
        GTEST_SKIP() << "the X screen (" << shot->width << "x" << shot->height << ") is not the virtual screen ("
                     << screen.width << "x" << screen.height << ")";
    }
    const auto img = capture_virtual_screen();
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(test::pixels_differing_from_x(*img, *shot), 0u);

    // A rectangle above the 1 MiB at which the alpha pass is split over threads, with a height that does
    // not split evenly, at a position off the origin.
    const ScreenRect large{31, 17, 1203, 877};
    for (const bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "with CAPTUREBLT" : "without CAPTUREBLT");
        const auto part = grab_screen_rect_gdi(large.x, large.y, large.width, large.height, layered);
        ASSERT_TRUE(part) << part.error();
        EXPECT_EQ(test::pixels_differing_from_x(*part, *shot, large.x - screen.x, large.y - screen.y), 0u);
    }
}

TEST(GdiCapture, RectGrabRefusesAnEmptyRectangle) {
    const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -5}, {0, 0}};
    for (const auto& [w, h] : sizes) {
        const auto img = grab_screen_rect_gdi(0, 0, w, h, true);
        ASSERT_FALSE(img) << w << "x" << h;
        EXPECT_EQ(img.error(), "Region has zero size");
    }
}

TEST(DisplayList, EveryDisplayOfTheVirtualDesktopIsSdr) {
    // Wine answers the advanced-colour queries with an error, which must read as SDR at 80 nits.
    const auto monitors = hdr_monitor_list();
    for (const HdrMonitorInfo& m : monitors) {
        EXPECT_FALSE(m.name.empty());
        EXPECT_FALSE(m.hdr) << m.name;
        EXPECT_EQ(m.sdr_white_nits, 80.0f) << m.name;
    }

    auto factory = create_dxgi_factory();
    ASSERT_TRUE(factory) << factory.error();
    const auto outputs = list_capture_outputs(*factory->get(), monitors);
    for (const CaptureOutput& o : outputs) {
        EXPECT_FALSE(o.hdr) << o.name;
        EXPECT_TRUE(o.output);
        EXPECT_LT(o.left, o.right) << o.name;
        EXPECT_LT(o.top, o.bottom) << o.name;
    }
}

TEST(DisplayList, MonitorInfoDescribesThePrimaryMonitor) {
    const auto monitors = monitor_info_list(hdr_monitor_list());
    ASSERT_FALSE(monitors.empty());
    int primaries = 0;
    const VirtualScreen screen = virtual_screen_metrics();
    for (const MonitorInfo& m : monitors) {
        SCOPED_TRACE(m.name);
        EXPECT_FALSE(m.name.empty());
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        EXPECT_GE(m.x, screen.x);
        EXPECT_LE(m.x + m.width, screen.x + screen.width);
        EXPECT_GT(m.dpi, 0u);
        EXPECT_FALSE(m.hdr);
        primaries += m.primary;
        if (m.primary) {
            EXPECT_EQ(m.x, 0);
            EXPECT_EQ(m.y, 0);
        }
    }
    EXPECT_EQ(primaries, 1);
}

}  // namespace
}  // namespace velmora
