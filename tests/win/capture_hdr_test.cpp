// HDR capture under Wine, which has DXGI devices but no Desktop Duplication (DuplicateOutput1 is
// E_NOTIMPL) and answers the advanced-colour queries with an error: the enumeration finds no HDR output,
// and an output forced into HDR mode through the display list handed to the capture ends in the GDI
// fallback with the pattern's pixels, in the virtual-screen assembly, the pin-edit area (with its debug
// line) and the long shot's session.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "capture/assemble.h"
#include "capture/gdi_capture_win.h"
#include "capture/hdr/display_list_win.h"
#include "capture/hdr/duplication_win.h"
#include "capture/hdr/hdr_frame_source_win.h"
#include "common/debug_log.h"
#include "win/capture_screen_support.h"

namespace velmora {
namespace {

using test::PatternWindow;
using test::ScreenRect;

constexpr ScreenRect pattern{141, 93, 211, 117};
// What Wine answers when a duplication is asked for (or, on an older Wine, when IDXGIOutput5 is).
bool is_duplication_refusal(std::string_view text) {
    return text.find("DuplicateOutput1 failed: ") != std::string_view::npos ||
           text.find("QueryInterface (IDXGIOutput5) failed: ") != std::string_view::npos;
}

ScreenArea area_of(ScreenRect r) { return {r.x, r.y, r.width, r.height}; }

// The display list with the display of the first DXGI output in HDR mode at 203 nits: what a Windows
// machine with one HDR monitor reports.
std::vector<HdrMonitorInfo> first_output_forced_hdr() {
    auto factory = create_dxgi_factory();
    if (!factory) return {};
    const auto outputs = list_capture_outputs(*factory->get(), {});
    if (outputs.empty()) return {};
    return {HdrMonitorInfo{outputs.front().name, 203.0f, true}};
}

TEST(HdrCapture, TheEnumerationRunsAndFindsNoHdrOutput) {
    const std::vector<HdrMonitorInfo> monitors = hdr_monitor_list();
    for (const HdrMonitorInfo& m : monitors) EXPECT_FALSE(m.hdr) << m.name;
    const VirtualScreen screen = virtual_screen_metrics();
    const ScreenArea whole{screen.x, screen.y, screen.width, screen.height};
    EXPECT_TRUE(open_hdr_outputs(monitors, whole).empty());
    const auto source = open_hdr_frame_source(whole);
    ASSERT_TRUE(source) << source.error();
    EXPECT_FALSE(source->has_value()) << "no HDR output, so the long shot starts on GDI";
}

TEST(HdrCapture, AForcedOutputHasADeviceButCannotBeDuplicated) {
    const auto monitors = first_output_forced_hdr();
    ASSERT_EQ(monitors.size(), 1u) << "no DXGI output";
    const VirtualScreen screen = virtual_screen_metrics();
    std::vector<HdrOutput> outputs =
        open_hdr_outputs(monitors, {screen.x, screen.y, screen.width, screen.height});
    ASSERT_EQ(outputs.size(), 1u) << "the forced output with a device of its own";
    EXPECT_EQ(outputs[0].name, monitors[0].name);
    EXPECT_EQ(outputs[0].sdr_white_nits, 203.0f);
    EXPECT_TRUE(outputs[0].device);
    EXPECT_TRUE(outputs[0].context);
    EXPECT_LT(outputs[0].rect.left, outputs[0].rect.right);

    const auto frame = grab_hdr_frame(outputs[0], poll_once, PixelOrder::rgba);
    ASSERT_FALSE(frame);
    EXPECT_TRUE(is_duplication_refusal(frame.error())) << frame.error();
    release_hdr_output(outputs[0]);
    EXPECT_FALSE(outputs[0].device);

    // Far off every output: nothing to open.
    EXPECT_TRUE(open_hdr_outputs(monitors, {screen.x - 5000, screen.y, 100, 100}).empty());
}

TEST(HdrCapture, AForcedOutputInTheAssemblyFallsBackToGdiWithThePattern) {
    PatternWindow window(pattern);
    ASSERT_TRUE(window.get());
    const auto monitors = first_output_forced_hdr();
    ASSERT_EQ(monitors.size(), 1u);
    auto factory = create_dxgi_factory();
    ASSERT_TRUE(factory) << factory.error();
    const std::vector<CaptureOutput> outputs = list_capture_outputs(*factory->get(), monitors);
    ASSERT_FALSE(outputs.empty());
    ASSERT_TRUE(outputs.front().hdr);
    std::vector<OutputPlacement> placements;
    for (const CaptureOutput& o : outputs) placements.push_back({o.left, o.top, o.right, o.bottom, o.hdr});

    std::vector<std::string> fallbacks;
    OutputGrabbers grabbers;
    grabbers.grab_hdr = hdr_output_grabber(outputs);
    grabbers.grab_gdi = [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        return grab_screen_rect_gdi(x, y, w, h, true);
    };
    grabbers.on_hdr_fallback = [&](std::size_t i, std::string_view error) {
        fallbacks.push_back(outputs[i].name + ": " + std::string(error));
    };

    const auto expected = test::expected_pattern_rgba(pattern.width, pattern.height);
    const std::size_t bad = test::grab_until_shown([&] {
        fallbacks.clear();
        const auto img = assemble_virtual_screen(virtual_screen_metrics(), placements, grabbers);
        if (!img) {
            ADD_FAILURE() << img.error();
            return expected.size();
        }
        return test::mismatching_pixels(test::crop(*img, pattern), expected);
    });
    EXPECT_EQ(bad, 0u) << "the HDR output's area must hold what GDI sees";
    ASSERT_EQ(fallbacks.size(), 1u);
    EXPECT_TRUE(is_duplication_refusal(fallbacks[0])) << fallbacks[0];

    // Every output, the forced one included, holds what the plain grab of the virtual screen holds there
    // (on two monitors one of them lies at negative x).
    const auto assembled = assemble_virtual_screen(virtual_screen_metrics(), placements, grabbers);
    const auto plain = capture_virtual_screen();
    ASSERT_TRUE(assembled) << assembled.error();
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(assembled->x, plain->x);
    EXPECT_EQ(assembled->y, plain->y);
    for (const OutputPlacement& p : placements) {
        const ScreenRect r{p.left, p.top, p.right - p.left, p.bottom - p.top};
        const auto part = test::crop(*assembled, r);
        EXPECT_FALSE(part.empty());
        EXPECT_EQ(test::mismatching_pixels(part, test::crop(*plain, r)), 0u)
            << "output at " << p.left << "," << p.top << (p.hdr ? " (forced HDR)" : "");
    }
}

std::vector<std::string> g_lines;
void keep_line(std::string_view line) { g_lines.emplace_back(line); }

// Runs with VELMORA_DEBUG set (ctest gives the *DebugLines suites an environment of their own).
TEST(HdrEditAreaDebugLines, AForcedOutputKeepsTheGdiPixelsOfTheAreaAndSaysWhy) {
    PatternWindow window(pattern);
    ASSERT_TRUE(window.get());
    const auto monitors = first_output_forced_hdr();
    ASSERT_EQ(monitors.size(), 1u);
    const auto expected = test::expected_pattern_rgba(pattern.width, pattern.height);
    set_log_sink(keep_line);
    const std::size_t bad = test::grab_until_shown([&] {
        g_lines.clear();
        auto img = grab_screen_rect_gdi(pattern.x, pattern.y, pattern.width, pattern.height, false);
        if (!img) {
            ADD_FAILURE() << img.error();
            return expected.size();
        }
        cover_hdr_outputs(*img, monitors);
        EXPECT_EQ(img->x, pattern.x);
        EXPECT_EQ(img->width, std::uint32_t(pattern.width));
        return test::mismatching_pixels(test::crop(*img, pattern), expected);
    });
    set_log_sink(nullptr);
    EXPECT_EQ(bad, 0u);
    ASSERT_EQ(g_lines.size(), 1u);
    const std::string start = "[velmora] HDR capture of " + monitors[0].name + " failed, GDI used: ";
    EXPECT_TRUE(g_lines[0].starts_with(start)) << g_lines[0];
    EXPECT_TRUE(is_duplication_refusal(g_lines[0])) << g_lines[0];
}

TEST(HdrCapture, TheLongShotSessionOfAForcedOutputFailsWithTheDuplicationError) {
    const auto monitors = first_output_forced_hdr();
    ASSERT_EQ(monitors.size(), 1u);
    const auto source = open_hdr_frame_source(area_of(pattern), monitors);
    ASSERT_FALSE(source) << "Wine cannot duplicate, so the long shot would not start on HDR";
    EXPECT_TRUE(is_duplication_refusal(source.error())) << source.error();
}

}  // namespace
}  // namespace velmora
