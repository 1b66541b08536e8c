// selection_test.cpp: making, resizing and moving the selection by mouse and keys, the last area, the
// full monitor, and pin-edit mode's fixed selection.
#include <gtest/gtest.h>

#include "editor/document.h"
#include "overlay/interaction/keys.h"
#include "overlay/last_area.h"
#include "overlay/selection_state.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

// Makes, resizes and moves selections with presses, moves, releases and keys, then compares the
// rectangle in f.state. During a drag the moves recompute the rectangle, and the release settles
// it: a result too small to use is dropped, and one that stays is stored as the last area.
// Selections are in image coordinates, while the last area is in screen coordinates and outlives
// the session, so the tests that read it clear it before and after.
TEST(OverlaySelection, DragOutOfBoundsClampsToTheImage) {
    OverlayFixture f(400, 300);
    f.press(350, 250);
    f.move(900, -80);
    // The pointer is held to the image's last pixel, x = 399 and y = 0, so the width is 399 - 350
    // = 49 and the height 250 - 0 = 250.
    EXPECT_EQ(f.state.selection, (IRect{350, 0, 49, 250}));
    f.move(-50, 900);
    EXPECT_EQ(f.state.selection, (IRect{0, 250, 350, 49}));
    f.release(-50, 900);
    EXPECT_EQ(f.state.selection, (IRect{0, 250, 350, 49}));
    EXPECT_EQ(f.state.selection_drag.kind, kSelectionDragNone);
    EXPECT_TRUE(f.state.selection_adjusts);
}

TEST(OverlaySelection, ClickWithoutMovementLeavesNothing) {
    OverlayFixture f;
    f.press(100, 100);
    // A press alone already makes a selection of one pixel; it is the release that discards it.
    EXPECT_EQ(f.state.selection, (IRect{100, 100, 1, 1}));
    f.release(100, 100);
    EXPECT_FALSE(f.state.selection.has_value());
}

TEST(OverlaySelection, ReleaseRemembersTheLastAreaInScreenCoordinates) {
    clear_last_area();
    OverlayFixture f;
    // A state built from an image at (-1920, 10) replaces the fixture's own, so that the release
    // has an origin to add.
    auto built = build_overlay_state(CapturedImage::blank(400, 300, -1920, 10), {}, 1.0f);
    ASSERT_TRUE(built);
    f.state = std::move(*built);
    // The replacement does not carry the fixture's text pointer, which has to be set again before
    // any event is sent.
    f.state.text = &f.text;
    f.select({10, 20, 100, 50});
    // Origin added: 10 - 1920 = -1910 and 20 + 10 = 30. The second session below subtracts it
    // again and gets back (10, 20).
    EXPECT_EQ(read_last_area(), (IRect{-1910, 30, 100, 50}));

    // A later session on the same origin finds it, clipped to its image.
    OverlayFixture g;
    g.state.origin = {-1920, 10};
    g.state.last_area_key = 'R';
    g.key('R');
    EXPECT_EQ(g.state.selection, (IRect{10, 20, 100, 50}));
    EXPECT_TRUE(g.state.press_in_selection);
    clear_last_area();
}

// One drag from grab to to; expected is the selection while the button is still down.
struct HandleCase {
    const char* name;
    IPoint grab;  // on the handle of the selection (100, 100, 100, 50)
    IPoint to;
    IRect expected;
};
// GoogleTest finds this overload by its name and prints the case's name instead of its raw bytes.
void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }


class OverlaySelectionHandles : public ::testing::TestWithParam<HandleCase> {};

TEST_P(OverlaySelectionHandles, ResizeByHandle) {
    const HandleCase& c = GetParam();
    OverlayFixture f;
    f.select({100, 100, 100, 50});
    // No release follows: it would drop the cases that collapse to 1 pixel, which
    // TinyResultBecomesNoSelection checks.
    f.press(c.grab.x, c.grab.y);
    f.move(c.to.x, c.to.y);
    EXPECT_EQ(f.state.selection, c.expected) << c.name;
}

// The start spans x 100 to 200 and y 100 to 150. The top and left edges may cross the opposite
// edge and flip: the top dragged to 170 gives y = 150 and height 20, the left dragged to 230 gives
// x = 200 and width 30. The bottom and right edges do not cross; they stop at a size of 1 with the
// origin kept. Corners follow the rules of their two edges.
INSTANTIATE_TEST_SUITE_P(
    Overlay, OverlaySelectionHandles,
    ::testing::Values(HandleCase{"top", {150, 100}, {150, 80}, {100, 80, 100, 70}},
                      HandleCase{"top below bottom flips", {150, 100}, {150, 170}, {100, 150, 100, 20}},
                      HandleCase{"bottom", {150, 150}, {150, 180}, {100, 100, 100, 80}},
                      HandleCase{"bottom above top stops at 1", {150, 150}, {150, 60}, {100, 100, 100, 1}},
                      HandleCase{"right", {200, 125}, {260, 125}, {100, 100, 160, 50}},
                      HandleCase{"right past left stops at 1", {200, 125}, {50, 125}, {100, 100, 1, 50}},
                      HandleCase{"left", {100, 125}, {80, 125}, {80, 100, 120, 50}},
                      HandleCase{"left past right flips", {100, 125}, {230, 125}, {200, 100, 30, 50}},
                      HandleCase{"top-right", {200, 100}, {220, 90}, {100, 90, 120, 60}},
                      HandleCase{"top-left", {100, 100}, {90, 95}, {90, 95, 110, 55}},
                      HandleCase{"bottom-right", {200, 150}, {240, 170}, {100, 100, 140, 70}},
                      HandleCase{"bottom-right collapses", {200, 150}, {50, 50}, {100, 100, 1, 1}},
                      HandleCase{"bottom-left", {100, 150}, {70, 160}, {70, 100, 130, 60}}));

TEST(OverlaySelection, TinyResultBecomesNoSelection) {
    OverlayFixture f;
    f.select({100, 100, 100, 50});
    f.drag({150, 150}, {150, 60});  // bottom edge above the top: 1 px high
    EXPECT_FALSE(f.state.selection.has_value());
}

TEST(OverlaySelection, MouseMoveKeepsRightEdgeAndCarriesAnnotations) {
    OverlayFixture f(400, 300);
    f.select({100, 100, 100, 50});
    f.arm(AnnotationKind::Rect);
    f.drag({110, 110}, {130, 130});
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    // The tool is put down and the object deselected, so the next press acts on the selection and
    // not on the drawing.
    f.state.tool = kNoTool;
    select_object(f.state, f.fx, std::nullopt);
    // A press inside the selection away from objects moves it; drag far to the right.
    f.press(180, 140);
    f.move(900, 140);
    f.release(900, 140);
    // The mouse keeps x + width at 399 or less, so x stops at 399 - 100 = 299. That is a move of
    // 199, and the annotation shifts by the same amount.
    EXPECT_EQ(f.state.selection, (IRect{299, 100, 100, 50}));  // right edge at width - 1
    const RectF b = normalized(f.state.document.objects[0].as<RectData>()->box);
    EXPECT_EQ(b.left, 110 + 199);
    EXPECT_EQ(b.top, 110);
}

TEST(OverlaySelection, ArrowKeysMoveUpToTheImageEdge) {
    OverlayFixture f(400, 300);
    f.select({298, 100, 100, 50});  // x = width - 102
    // Four steps from 298 would reach 302, but keys stop where x + width equals 400, so at 300,
    // one pixel further than a mouse drag allows. With Shift a step is 5 pixels.
    for (int i = 0; i < 4; ++i) f.key(kVkRight);
    EXPECT_EQ(f.state.selection, (IRect{300, 100, 100, 50}));
    f.key(kVkLeft, shift());
    EXPECT_EQ(f.state.selection, (IRect{295, 100, 100, 50}));
    f.key(kVkUp, shift());
    EXPECT_EQ(f.state.selection, (IRect{295, 95, 100, 50}));
}

TEST(OverlaySelection, ClickOnASnappedWindowSelectsIt) {
    clear_last_area();
    OverlayFixture f;
    f.state.snap_rect = IRect{20, 30, 100, 80};
    f.state.window_rect = f.state.snap_rect;
    f.press(50, 50);
    EXPECT_FALSE(f.state.selection.has_value());  // nothing until the pointer moves or the button is released
    // Two pixels each way still count as a click, so the release takes the whole snapped window.
    f.move(52, 48);
    f.release(52, 48);
    EXPECT_EQ(f.state.selection, (IRect{20, 30, 100, 80}));
    EXPECT_FALSE(f.state.snap_rect.has_value());
    EXPECT_EQ(read_last_area(), (IRect{20, 30, 100, 80}));

    // A drag from a snapped window spans a new selection from the press point instead.
    OverlayFixture g;
    g.state.snap_rect = IRect{20, 30, 100, 80};
    g.press(50, 50);
    // This drag goes on well past a click's small movement. The result runs from the press at (50,
    // 50) to (90, 70), so the window's rectangle plays no part in it.
    g.move(53, 50);
    g.move(90, 70);
    g.release(90, 70);
    EXPECT_EQ(g.state.selection, (IRect{50, 50, 40, 20}));
    clear_last_area();
}

TEST(OverlaySelection, SettingTheSameSelectionRepaintsNothing) {
    OverlayFixture f;
    f.select({10, 10, 50, 50});
    // Drops the repaints of the first selection, so that the list shows only what the repeated
    // call adds.
    f.fx.clear();
    set_selection(f.state, f.fx, IRect{10, 10, 50, 50});
    EXPECT_TRUE(f.fx.repaints.empty());
}

TEST(OverlaySelection, FullscreenKeySelectsTheMonitorUnderThePointer) {
    OverlayFixture f(800, 300);
    // Two monitors side by side in one 800-pixel image; x = 500 lies in the second, which starts
    // at 400.
    f.state.monitors = {IRect{0, 0, 400, 300}, IRect{400, 0, 400, 300}};
    f.state.fullscreen_key = 'F';
    f.hover(500, 20);
    f.key('F');
    EXPECT_EQ(f.state.selection, (IRect{400, 0, 400, 300}));
    // With a selection the key does nothing.
    f.hover(20, 20);
    f.key('F');
    EXPECT_EQ(f.state.selection, (IRect{400, 0, 400, 300}));
}

TEST(OverlaySelection, PinEditSelectionIsFixed) {
    OverlayRequest request;
    // The pin's pixels are 20 x 10 but it is shown at 40 x 20 from (50, 60); the selection takes
    // the shown size.
    request.pin_edit = PinEditSource{std::vector<std::uint8_t>(20 * 10 * 4, 255), 20, 10, 50, 60, 40, 20, 0};
    OverlayFixture f(400, 300, request);
    ASSERT_EQ(f.state.selection, (IRect{50, 60, 40, 20}));
    EXPECT_TRUE(f.state.pin_edit);
    EXPECT_EQ(f.state.tool, static_cast<std::uint8_t>(AnnotationKind::Rect));
    // The pin was pasted undimmed into all three canvases.
    EXPECT_EQ(f.state.dimmed_canvas.pixel(55, 65), (PremulPixel{255, 255, 255, 255}));
    // No handles: a press on the corner draws a rectangle instead of resizing.
    f.drag({50, 60}, {70, 75});
    EXPECT_EQ(f.state.selection, (IRect{50, 60, 40, 20}));
    EXPECT_EQ(f.state.document.objects.size(), 1u);
    // Arrows move the selected rectangle, never the selection.
    const float left = normalized(f.state.document.objects[0].as<RectData>()->box).left;
    f.key(kVkRight);
    EXPECT_EQ(f.state.selection, (IRect{50, 60, 40, 20}));
    EXPECT_GT(normalized(f.state.document.objects[0].as<RectData>()->box).left, left);
    // With no object selected the arrow has nothing to move, and the selection must still stay
    // where it is.
    select_object(f.state, f.fx, std::nullopt);
    f.key(kVkRight);
    EXPECT_EQ(f.state.selection, (IRect{50, 60, 40, 20}));
    // Outside the selection nothing starts.
    f.drag({5, 5}, {30, 30});
    EXPECT_EQ(f.state.selection, (IRect{50, 60, 40, 20}));
}

TEST(OverlaySelection, StartingColourSlotSkipsHiddenItems) {
    OverlayRequest request;
    // Slots count from 0 and the toolbar names from 1, so index 1 is the hidden color.2. The start
    // falls back to slot 0, and the palette seed follows it.
    request.color_index = 1;
    request.hidden_toolbar_items = {"color.2"};
    request.swatch_colors = {Rgba{1, 2, 3, 255}, Rgba{200, 10, 10, 255}};
    OverlayFixture f(10, 10, request);
    EXPECT_EQ(f.state.color_slot, 0u);
    EXPECT_EQ(f.state.palette_seed, (Rgba{1, 2, 3, 255}));
}

TEST(OverlaySelection, HintPanelShowsWhileIdleAndHidesUnderThePointer) {
    OverlayFixture f(400, 300);
    f.state.fullscreen_key = 'F';
    // Called by hand because the fullscreen key was set after the state was built.
    update_hint_panel(f.state, f.fx);
    ASSERT_TRUE(f.state.hint_panel.rect.has_value());
    const IRect panel = *f.state.hint_panel.rect;
    EXPECT_EQ(panel.x, 12);
    // The panel sits 12 pixels from the left and bottom edges of the image.
    EXPECT_EQ(panel.y + panel.height + 12, 300);
    f.hover(panel.x + 2, panel.y + 2);
    EXPECT_FALSE(f.state.hint_panel.rect.has_value());
    // Moving off the panel brings it back; only making a selection ends the idle state.
    f.hover(300, 10);
    EXPECT_TRUE(f.state.hint_panel.rect.has_value());
    f.select({100, 100, 50, 50});
    EXPECT_FALSE(f.state.hint_panel.rect.has_value());
}

}  // namespace
}  // namespace velmora::testing
