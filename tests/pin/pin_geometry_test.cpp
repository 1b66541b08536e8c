// pin_geometry_test.cpp: where new pins go (centred with the cascade, original place, clamped, two monitors
// with one at negative coordinates), zoom and opacity steps, nudges, the border toggle's rectangle and the
// edit area around a pin.
#include "pin/pin_geometry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Two monitors: the primary 1920 x 1080 at (0, 0), a second 1280 x 1024 to its left at (-1280, -200).
constexpr PinRect kPrimary{0, 0, 1920, 1080};
constexpr PinRect kLeft{-1280, -200, 1280, 1024};
constexpr PinRect kVirtual{-1280, -200, 3200, 1280};

TEST(PinPlacement, CentredCascadeAndOriginalPlace) {
    struct Case {
        const char* what;
        bool centre;
        std::optional<PinPoint> position;
        std::optional<PinRect> monitor;
        std::uint32_t w, h;
        std::size_t live;
        PinPoint expected;
    };
    const Case cases[] = {
        {"first centred pin on the primary", true, std::nullopt, kPrimary, 100, 50, 0, {910, 515}},
        {"second one cascades 20 right and down", true, std::nullopt, kPrimary, 100, 50, 1, {930, 535}},
        {"an odd size truncates toward zero", true, std::nullopt, kPrimary, 101, 51, 0, {910, 515}},
        {"centred on the monitor at negative coordinates",
         true,
         std::nullopt,
         kLeft,
         200,
         100,
         0,
         {-740, 262}},
        {"the cascade does not wrap: clamped at the bottom",
         true,
         std::nullopt,
         kPrimary,
         100,
         50,
         30,
         {1510, 1026}},
        {"larger than its monitor: 4 inside the top-left",
         true,
         std::nullopt,
         kPrimary,
         3000,
         2000,
         0,
         {4, 4}},
        {"no monitor known: the virtual screen", true, std::nullopt, std::nullopt, 100, 100, 0, {270, 390}},
        {"original place is kept", false, PinPoint{400, 260}, kPrimary, 400, 240, 3, {400, 260}},
        {"original place on the left monitor",
         false,
         PinPoint{-1000, -150},
         kPrimary,
         300,
         200,
         0,
         {-1000, -150}},
        {"far outside: 4 inside the virtual screen",
         false,
         PinPoint{-10000, -10000},
         kPrimary,
         50,
         50,
         0,
         {-1276, -196}},
        {"past the bottom right of the virtual screen",
         false,
         PinPoint{5000, 5000},
         kPrimary,
         50,
         50,
         0,
         {1866, 1026}},
        {"centre wins over a given position", true, PinPoint{5, 5}, kPrimary, 100, 50, 0, {910, 515}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(place_new_pin(c.centre, c.position, kVirtual, c.monitor, c.w, c.h, c.live), c.expected)
            << c.what;
}

TEST(PinPlacement, ExtremeBoundsDoNotOverflow) {
    const PinRect huge{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX};
    const PinPoint p = clamp_pin_origin(huge, INT32_MIN, INT32_MIN, 4096, 4096);
    EXPECT_EQ(p, (PinPoint{INT32_MAX - 6, INT32_MAX - 6}));  // not wrapped
    EXPECT_EQ(centred_pin_origin({INT32_MIN, INT32_MIN, 0, 0}, 100, 100, 1000000000),
              (PinPoint{INT32_MAX, INT32_MAX}));
}

TEST(PinZoom, NotchesLimitsAndRounding) {
    EXPECT_EQ(zoomed_pin_size({100, 100}, wheel_zoom_factor(1.0f, 120)), (PinSize{110, 110}));
    EXPECT_EQ(zoomed_pin_size({100, 100}, wheel_zoom_factor(1.0f, -120)), (PinSize{90, 90}));
    EXPECT_EQ(zoomed_pin_size({100, 100}, 0.01f), (PinSize{10, 10}));     // zoom floor 0.1
    EXPECT_EQ(zoomed_pin_size({100, 100}, 100.0f), (PinSize{800, 800}));  // zoom ceiling 8
    EXPECT_EQ(zoomed_pin_size({1000, 3}, 8.0f), (PinSize{4096, 24}));     // side ceiling
    EXPECT_EQ(zoomed_pin_size({3, 3}, 0.1f), (PinSize{1, 1}));            // side floor
    EXPECT_EQ(zoomed_pin_size({5, 15}, 0.1f), (PinSize{1, 2}));           // 0.5 and 1.5 round away from zero
    EXPECT_EQ(zoomed_pin_size({100, 100}, std::numeric_limits<float>::quiet_NaN()), (PinSize{10, 10}));
}

TEST(PinOpacity, StepsDownToTwelveAndUpTo255) {
    std::uint8_t o = 255;
    for (int i = 0; i < 10; ++i) o = stepped_pin_opacity(o, -120);
    EXPECT_EQ(o, 15);
    EXPECT_EQ(stepped_pin_opacity(o, -120), 12);
    EXPECT_EQ(stepped_pin_opacity(12, -120), 12);
    std::vector<int> up;
    for (o = 12; o != 255; o = stepped_pin_opacity(o, 120)) up.push_back(stepped_pin_opacity(o, 120));
    EXPECT_EQ(up.front(), 36);
    EXPECT_EQ(up[up.size() - 2], 252);
    EXPECT_EQ(up.back(), 255);
}

TEST(PinNudge, ArrowKeysOnly) {
    EXPECT_EQ(arrow_nudge_delta(0x25, false), (PinPoint{-1, 0}));
    EXPECT_EQ(arrow_nudge_delta(0x26, true), (PinPoint{0, -5}));
    EXPECT_EQ(arrow_nudge_delta(0x27, true), (PinPoint{5, 0}));
    EXPECT_EQ(arrow_nudge_delta(0x28, false), (PinPoint{0, 1}));
    EXPECT_EQ(arrow_nudge_delta(0x41, false), std::nullopt);
}

TEST(PinWindowRect, CentreContentAndBorderToggle) {
    // 100 x 100 at (50, 50) grows to 110 x 110 around the same centre.
    EXPECT_EQ(keep_centre(50, 50, 150, 150, {110, 110}), (PinPoint{45, 45}));
    EXPECT_EQ(keep_centre(-151, -151, -50, -50, {10, 10}), (PinPoint{-105, -105}));
    // A bordered pin at zoom 2: content 2 inside.
    EXPECT_EQ(pin_content_rect(10, 20, {204, 104}, 1, 2.0f), (PinRect{12, 22, 200, 100}));
    EXPECT_EQ(pin_content_rect(10, 20, {2, 2}, 1, 2.0f), (PinRect{12, 22, 1, 1}));
    // Border off at zoom 2 (base 102 x 52 -> 100 x 50): 2 right and down, 4 smaller on each axis.
    EXPECT_EQ(border_toggle_geometry(10, 20, {100, 50}, 2.0f, 1, 0),
              (BorderToggleGeometry{{12, 22}, {200, 100}}));
    EXPECT_EQ(border_toggle_geometry(12, 22, {102, 52}, 2.0f, 0, 1),
              (BorderToggleGeometry{{10, 20}, {204, 104}}));
}

TEST(PinEditArea, MarginToolbarAndVirtualScreen) {
    const PinRect vs{0, 0, 1920, 1080};
    // 300 x 200 at scale 1 with a 500 x 64 toolbar: 508 x 280, the image at (104, 4).
    auto a = pin_edit_area({600, 300}, {300, 200}, 1.0f, {500, 64}, vs);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->area, (PinRect{496, 296, 508, 280}));
    EXPECT_EQ(a->image, (PinPoint{104, 4}));
    // No toolbar: only the margin.
    a = pin_edit_area({600, 300}, {300, 200}, 1.0f, {0, 0}, vs);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->area, (PinRect{596, 296, 308, 208}));
    // Touching the right edge: the area is pushed left, the image keeps its place inside it.
    a = pin_edit_area({1620, 300}, {300, 200}, 1.0f, {500, 64}, vs);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->area.x, 1920 - 508);
    EXPECT_EQ(a->image, (PinPoint{104, 4}));
    // Scale 2: margin 8, gap 16.
    a = pin_edit_area({100, 100}, {300, 200}, 2.0f, {200, 40}, vs);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->area, (PinRect{92, 92, 316, 200 + 16 + 16 + 40}));
    // Too large for the virtual screen.
    EXPECT_EQ(pin_edit_area({0, 0}, {1915, 100}, 1.0f, {0, 0}, vs), std::nullopt);
    EXPECT_EQ(pin_edit_area({0, 0}, {100, 1001}, 1.0f, {100, 64}, vs), std::nullopt);
    // A negative virtual-screen origin.
    a = pin_edit_area({-2000, -500}, {100, 100}, 1.0f, {0, 0}, {-1280, -200, 3200, 1280});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->area, (PinRect{-1280, -200, 108, 108}));
}

}  // namespace
}  // namespace velmora
