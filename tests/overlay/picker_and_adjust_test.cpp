// picker_and_adjust_test.cpp: the colour picker's box placement, sampling, arrow steps and the Shift tap
// that cycles its format; wheel steps of the defaults; arrow nudges of objects and their undo steps.
#include <gtest/gtest.h>

#include "app/relay_slots.h"
#include "overlay/color_text.h"
#include "overlay/interaction/keys.h"
#include "overlay/picker.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

constexpr IRect kSel{50, 50, 300, 200};

TEST(Picker, PlaceBesideCursorFlipsAndClamps) {
    struct Case {
        int p, size, limit, want;
    } cases[] = {
        {100, 50, 400, 120},  // after the pointer
        {360, 50, 400, 290},  // no room after: before it
        {30, 50, 90, 36},     // room on neither side: clamped with the margin
        {-30, 50, 400, 4},    // a pointer before the edge still keeps the margin
    };
    for (const Case& c : cases) EXPECT_EQ(place_beside_cursor(c.p, 20, c.size, c.limit, 4), c.want) << c.p;
}

TEST(Picker, FormatsOfPureColours) {
    const Rgba red{255, 0, 0, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(format_color_text(red, ColorTextFormat::Hex), "#FF0000");
    EXPECT_EQ(format_color_text(red, ColorTextFormat::Rgb), "rgb(255, 0, 0)");
    EXPECT_EQ(format_color_text(red, ColorTextFormat::Hsl), "hsl(0, 100%, 50%)");
    EXPECT_EQ(format_color_text(white, ColorTextFormat::Hsl), "hsl(0, 0%, 100%)");
    EXPECT_EQ(format_color_text(black, ColorTextFormat::Hsl), "hsl(0, 0%, 0%)");
    const auto texts = picker_texts(red, ColorTextFormat::Hex);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->hint, "Shift: format  C: copy");
    EXPECT_FALSE(picker_texts(std::nullopt, ColorTextFormat::Hex));
}

TEST(Picker, BoxFollowsThePointerAndStaysOnItsMonitor) {
    OverlayFixture f(800, 300);
    f.state.monitors = {IRect{0, 0, 400, 300}, IRect{400, 0, 400, 250}};
    f.hover(100, 60);
    ASSERT_TRUE(f.state.picker_box);
    EXPECT_EQ(f.state.picker_box->x, 120);
    EXPECT_EQ(f.state.picked_color, (std::optional<Rgba>{Rgba{200, 200, 200, 255}}));
    // Near the right edge of the first monitor the box goes left of the pointer, not onto the second.
    f.hover(390, 60);
    const IRect b = *f.state.picker_box;
    EXPECT_EQ(b.x, 390 - 20 - b.width);
    // On the shorter second monitor it stays above that monitor's bottom, not the image's.
    f.hover(600, 120);
    EXPECT_EQ(f.state.picker_box->y + f.state.picker_box->height, 250 - 4);
    // A selection puts the box away.
    f.select(kSel);
    EXPECT_FALSE(f.state.picker_box);
}

TEST(Picker, ArrowsMoveTheSampleOnePixelEvenWithShift) {
    OverlayFixture f;
    f.hover(0, 0);
    f.key(kVkLeft);
    EXPECT_EQ(f.state.sample_point, (IPoint{0, 0}));
    f.key(kVkRight, shift());
    f.key(kVkDown, shift());
    EXPECT_EQ(f.state.sample_point, (IPoint{1, 1}));
    ASSERT_TRUE(f.state.picker_box);
    EXPECT_EQ(f.state.picker_box->x, 21);
}

struct ShiftCase {
    const char* name;
    std::vector<std::pair<bool, std::uint32_t>> keys;  // (down, vk)
    ColorTextFormat format;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }
class PickerShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(PickerShift, OnlyALoneTapCyclesTheFormat) {
    OverlayFixture f;
    f.hover(40, 40);
    for (const auto& [down, vk] : GetParam().keys) {
        const ModifierState m{.shift = true, .ctrl = vk == 'Z'};
        if (down)
            f.key(vk, m);
        else
            f.send(KeyUpEvent{vk, {}, {}});
    }
    EXPECT_EQ(f.state.picker_format, GetParam().format);
    relay_slots().pending_picker_format.take();
}

INSTANTIATE_TEST_SUITE_P(
    Overlay, PickerShift,
    ::testing::Values(
        ShiftCase{"tap", {{true, kVkShift}, {false, kVkShift}}, ColorTextFormat::Rgb},
        ShiftCase{"held_tap", {{true, kVkShift}, {true, kVkShift}, {false, kVkShift}}, ColorTextFormat::Rgb},
        ShiftCase{"three_taps",
                  {{true, kVkShift},
                   {false, kVkShift},
                   {true, kVkShift},
                   {false, kVkShift},
                   {true, kVkShift},
                   {false, kVkShift}},
                  ColorTextFormat::Hex},
        ShiftCase{
            "shift_arrow", {{true, kVkShift}, {true, kVkRight}, {false, kVkShift}}, ColorTextFormat::Hex},
        ShiftCase{"ctrl_shift_z", {{true, kVkShift}, {true, 'Z'}, {false, kVkShift}}, ColorTextFormat::Hex}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// ---- Wheel and nudges -------------------------------------------------------------------------------

TEST(Adjust, WheelStepsTheArmedToolsDefault) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Blur);
    for (int i = 0; i < 3; ++i) f.send(WheelEvent{{300, 200}, -120, ctrl(), {}});
    EXPECT_EQ(f.state.blur_size, 7);
    f.send(WheelEvent{{300, 200}, -120, ctrl(), {}});
    f.send(WheelEvent{{300, 200}, 0, {}, {}});  // a zero delta counts as down
    EXPECT_EQ(f.state.blur_size, 4);
    EXPECT_TRUE(f.state.document.undo.empty());
}

TEST(Adjust, HeldArrowMovesAnObjectInOneUndoStep) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    f.drag({100, 100}, {150, 140});
    ASSERT_EQ(f.state.selected_object, std::optional<std::size_t>(0));
    const std::size_t drawn = f.state.document.undo.size();
    const RectF start = object_bounds(f.state.document.objects[0]);
    f.key(kVkRight);                                             // a fresh press: a step of its own
    for (int i = 0; i < 150; ++i) f.key(kVkRight, {}, 0, true);  // held: the same step
    EXPECT_EQ(f.state.document.undo.size(), drawn + 1);
    const RectF moved = object_bounds(f.state.document.objects[0]);
    f.key(kVkDown);  // released and pressed again: a new step
    EXPECT_EQ(f.state.document.undo.size(), drawn + 2);
    ASSERT_TRUE(document_undo(f.state.document));
    EXPECT_EQ(object_bounds(f.state.document.objects[0]), moved);
    ASSERT_TRUE(document_undo(f.state.document));
    EXPECT_EQ(object_bounds(f.state.document.objects[0]), start);
}

TEST(Adjust, ArrowsMoveTheSelectionWithItsHistoryUpToTheEdge) {
    OverlayFixture f(400, 300);
    f.select(IRect{296, 50, 100, 100});
    f.arm(AnnotationKind::Rect);
    f.drag({310, 60}, {350, 90});
    f.state.selected_object.reset();
    const float left = object_bounds(f.state.document.objects[0]).left;
    f.key(kVkRight);
    f.key(kVkRight);
    f.key(kVkRight);
    f.key(kVkRight, shift());
    EXPECT_EQ(f.state.selection->x, 300);
    // The undo snapshot moved with it: undoing the drawing leaves nothing behind at the old place.
    EXPECT_EQ(object_bounds(f.state.document.objects[0]).left, left + 4);
    ASSERT_TRUE(document_undo(f.state.document));
    EXPECT_TRUE(f.state.document.objects.empty());
    ASSERT_TRUE(document_redo(f.state.document));
    EXPECT_EQ(object_bounds(f.state.document.objects[0]).left, left + 4);
}

}  // namespace
}  // namespace velmora::testing
