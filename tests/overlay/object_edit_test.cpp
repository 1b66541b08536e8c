// object_edit_test.cpp: drawing with each tool, the drop rules, and selecting, moving, resizing,
// rotating, bending, deleting, undoing and redoing annotations through events.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "editor/document.h"
#include "overlay/interaction/keys.h"
#include "overlay/objedit/object_edit.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

// Replays pointer, wheel and key events against a session and inspects the annotations, the
// selected index and the undo stack that result. Drawing tests start from an empty document, while
// most of the selecting and dragging tests start from Drawn, which leaves one annotation placed
// with its tool still armed. Expected coordinates follow from this rectangle: it covers 50 to 350
// across and 50 to 250 down, so a clamped pointer gets no further than (349, 249).
constexpr IRect kSel{50, 50, 300, 200};

struct DrawCase {
    AnnotationKind tool;
    IPoint from, to;
    // Whether the drawing stays in the document after release; a dropped one must leave neither an
    // object nor an undo step.
    bool kept;
};
// GoogleTest finds this overload through the argument's namespace and uses it to describe the
// parameter when a case fails.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << "tool " << int(c.tool) << (c.kept ? " kept" : " dropped"); }


class OverlayToolDraws : public ::testing::TestWithParam<DrawCase> {};

TEST_P(OverlayToolDraws, PressDragRelease) {
    const DrawCase& c = GetParam();
    OverlayFixture f;
    f.select(kSel);
    f.arm(c.tool);
    f.drag(c.from, c.to);
    // Release has to finish the drawing in both outcomes; one left open would swallow the next
    // press.
    ASSERT_FALSE(f.state.drawing.has_value());
    // A text watermark opens its editor; Enter ends it with no text typed.
    if (f.state.text_editor) f.key(0x0D);
    if (!c.kept) {
        EXPECT_TRUE(f.state.document.objects.empty());
        EXPECT_TRUE(f.state.document.undo.empty());  // a dropped drawing leaves no undo step
        return;
    }
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    EXPECT_EQ(f.state.document.objects[0].kind(), c.tool);
    // A kept drawing becomes the selected object at once, which the later tests rely on when they
    // grab its handles straight after drawing.
    EXPECT_EQ(f.state.selected_object, std::optional<std::size_t>(0));
    EXPECT_EQ(f.state.document.undo.size(), 1u);
    EXPECT_EQ(f.state.document.objects[0].style.color, f.state.swatch_colors[0]);
}

// The last rows mark out the drop rules. A drag of one pixel each way is too short for an arrow or
// a freehand stroke. A box 1 wide and 30 high is kept as a rectangle but dropped as an ellipse. A
// number needs no travel at all, since a plain click places it.
INSTANTIATE_TEST_SUITE_P(
    Overlay, OverlayToolDraws,
    ::testing::Values(DrawCase{AnnotationKind::Rect, {100, 100}, {150, 140}, true},
                      DrawCase{AnnotationKind::Arrow, {100, 100}, {150, 140}, true},
                      DrawCase{AnnotationKind::Highlight, {100, 100}, {150, 140}, true},
                      DrawCase{AnnotationKind::Blur, {100, 100}, {150, 140}, true},
                      DrawCase{AnnotationKind::Glow, {100, 100}, {150, 140}, true},
                      DrawCase{AnnotationKind::Number, {100, 100}, {100, 100}, true},
                      DrawCase{AnnotationKind::Line, {100, 100}, {150, 140}, true},
                      DrawCase{AnnotationKind::Ellipse, {100, 100}, {150, 140}, true},
                      DrawCase{AnnotationKind::Freehand, {100, 100}, {150, 140}, true},
                      // A text watermark given no text shows nothing: it is not kept.
                      DrawCase{AnnotationKind::Watermark, {100, 100}, {160, 140}, false},
                      DrawCase{AnnotationKind::Arrow, {100, 100}, {101, 101}, false},
                      DrawCase{AnnotationKind::Rect, {100, 100}, {101, 130}, true},
                      DrawCase{AnnotationKind::Ellipse, {100, 100}, {101, 130}, false},
                      DrawCase{AnnotationKind::Freehand, {100, 100}, {101, 101}, false}));

TEST(OverlayDrawing, DrawingIsClampedIntoTheSelection) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Line);
    f.drag({100, 100}, {500, 10});
    const auto* line = f.state.document.objects.at(0).as<LineData>();
    // The pointer went to (500, 10). Across, it is held at 50 + 300 - 1 = 349, the last pixel
    // inside, and upwards at the top edge, 50.
    EXPECT_EQ(line->end, (PointF{349, 50}));
}

TEST(OverlayDrawing, ShiftMakesEllipsesRoundAndLinesSnap) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Ellipse);
    f.press(60, 60, shift());
    f.move(90, 70, shift());
    f.release(90, 70, shift());
    // The drag covers 30 by 10. The longer side sets both, so the box becomes 30 by 30 from the
    // press point.
    EXPECT_EQ(f.state.document.objects.at(0).as<EllipseData>()->box, (CornerBox{60, 60, 90, 90}));

    f.arm(AnnotationKind::Line);
    f.drag({200, 100}, {210, 104}, shift());
    // The drag rises 4 over 10, about 21.8 degrees, and snaps to horizontal. The end keeps the
    // pointer's x of 210 instead of turning the full length of 10.8 onto the axis.
    EXPECT_EQ(f.state.document.objects.at(1).as<LineData>()->end, (PointF{210, 100}));
}

TEST(OverlayDrawing, WatermarkClickGetsADefaultBoxInsideTheSelection) {
    OverlayFixture f;
    f.select(kSel);
    // An image mark is used because a text mark with no text would be dropped on release.
    f.arm_image_watermark();
    f.drag({340, 240}, {340, 240});
    const RectF box = normalized(f.state.document.objects.at(0).as<WatermarkData>()->box);
    EXPECT_FLOAT_EQ(box.width(), 75);   // max(0.25 x 300, 40)
    EXPECT_FLOAT_EQ(box.height(), 24);  // clamp(0.12 x 200, 24, 120)
    // A box of 75 by 24 does not fit at a click on (340, 240), so it is pushed back until it ends
    // on the selection's edges, running from 275 to 350 and from 226 to 250.
    EXPECT_FLOAT_EQ(box.right, 350);
    EXPECT_FLOAT_EQ(box.bottom, 250);
}

TEST(OverlayDrawing, GradientSlotGivesThePaletteAndAdvancesIt) {
    OverlayFixture f;
    f.select(kSel);
    f.state.color_slot = 2;
    // Copied before drawing, because placing the object advances the palette; the annotation must
    // hold the colours that were current when it was drawn.
    const auto palette = f.state.palette;
    f.arm(AnnotationKind::Rect);
    f.drag({100, 100}, {150, 150});
    const AnnotationStyle& style = f.state.document.objects.at(0).style;
    ASSERT_TRUE(style.gradient.has_value());
    EXPECT_EQ((*style.gradient)[7], palette[7]);
    EXPECT_EQ(f.state.palette_round, 1u);
}

// ---- Selecting and dragging -------------------------------------------------------------------------

struct Drawn {
    OverlayFixture f;
    // The selection must exist before the drag, since drawing is clamped into it. The size check
    // is an EXPECT because GoogleTest's fatal ASSERT macros cannot be used in a constructor; if it
    // fails, obj() throws from at(0).
    Drawn(AnnotationKind kind, IPoint from, IPoint to) {
        f.select(kSel);
        if (kind == AnnotationKind::Watermark) f.arm_image_watermark();
        else f.arm(kind);
        f.drag(from, to);
        EXPECT_EQ(f.state.document.objects.size(), 1u);
    }
    // Looks the object up again on each call. Edits and undo can replace the list's contents, so a
    // reference kept across events could dangle.
    const Annotation& obj() const { return f.state.document.objects.at(0); }
};

TEST(OverlayObjects, PressOnRectWithToolSelectsOrStartsANewOne) {
    Drawn d(AnnotationKind::Rect, {100, 100}, {200, 180});
    // Deselecting matters here: (100, 140) is the middle of the left edge, where a selected
    // rectangle has a resize handle, and the press would grab that instead.
    select_object(d.f.state, d.f.fx, std::nullopt);
    d.f.press(100, 140);  // on its left edge
    // A travel of 2 and 1 pixels still counts as a click, so the press selects the existing
    // rectangle.
    d.f.move(102, 141);
    d.f.release(102, 141);
    EXPECT_EQ(d.f.state.selected_object, std::optional<std::size_t>(0));
    EXPECT_EQ(d.f.state.document.objects.size(), 1u);

    select_object(d.f.state, d.f.fx, std::nullopt);
    d.f.press(100, 140);
    // A travel of 20 pixels down turns the same press into a drawing. The new box starts at the
    // press point, not where the movement was recognised as a drag.
    d.f.move(103, 160);
    d.f.release(103, 160);
    ASSERT_EQ(d.f.state.document.objects.size(), 2u);
    EXPECT_EQ(d.f.state.document.objects[1].as<RectData>()->box, (CornerBox{100, 140, 103, 160}));
}

TEST(OverlayObjects, CtrlPressMovesAnAnnotationWithAToolArmed) {
    Drawn d(AnnotationKind::Rect, {100, 100}, {200, 180});
    select_object(d.f.state, d.f.fx, std::nullopt);
    // Ctrl overrides the armed tool, so the press moves the rectangle by (20, 10) instead of
    // starting a new one. The placement and the move make two undo steps.
    d.f.press(100, 140, ctrl());
    d.f.move(120, 150, ctrl());
    d.f.release(120, 150, ctrl());
    EXPECT_EQ(d.f.state.document.objects.size(), 1u);
    EXPECT_EQ(d.obj().as<RectData>()->box, (CornerBox{120, 110, 220, 190}));
    EXPECT_EQ(d.f.state.document.undo.size(), 2u);
}

TEST(OverlayObjects, MoveToolDragsTheObjectButKeepsItInsideTheSelection) {
    Drawn d(AnnotationKind::Ellipse, {100, 100}, {200, 180});
    d.f.state.tool = kNoTool;
    // The ellipse has centre (150, 140) and radii 50 and 40. The press is 35 right and 28 up, 0.7
    // of each radius, and 0.49 + 0.49 = 0.98 puts it practically on the curve.
    d.f.press(185, 112);  // on the outline, away from the handles
    d.f.move(900, 140);
    d.f.release(900, 140);
    const RectF bounds = object_bounds(d.obj());
    // The pointer runs far past the edge, so the move is cut short where the object's bounds meet
    // the selection's right edge at 350. The selection itself must not be dragged along.
    EXPECT_NEAR(bounds.right, kSel.x + kSel.width, 1e-3);
    EXPECT_EQ(d.f.state.selection, kSel);
}

TEST(OverlayObjects, ResizeByCornerKeepsAspectWithShift) {
    Drawn d(AnnotationKind::Rect, {100, 100}, {200, 150});
    d.f.press(200, 150, shift());  // the bottom-right handle
    d.f.move(300, 155, shift());
    d.f.release(300, 155, shift());
    // The width doubles from 100 to 200, so the 2:1 shape needs a height of 100. The bottom
    // therefore lands on 200, not at the pointer's 155.
    EXPECT_EQ(d.obj().as<RectData>()->box, (CornerBox{100, 100, 300, 200}));
}

TEST(OverlayObjects, ResizeStopsAtFourPixels) {
    Drawn d(AnnotationKind::Highlight, {100, 100}, {200, 150});
    d.f.press(100, 125);  // the left edge handle
    // The pointer passes the fixed right edge at 200 by 100 pixels; the left edge stops 4 short of
    // it, at 196.
    d.f.move(300, 125);
    d.f.release(300, 125);
    const RectF box = normalized(d.obj().as<HighlightData>()->box);
    EXPECT_EQ(box.right, 200);  // the right edge stays, nothing flips
    EXPECT_EQ(box.left, 196);
}

TEST(OverlayObjects, LineEndFollowsThePointerClampedIntoTheSelection) {
    Drawn d(AnnotationKind::Line, {100, 100}, {200, 150});
    d.f.press(200, 150);
    d.f.move(600, 600);
    d.f.release(600, 600);
    // The clamp for a dragged end is the one used while drawing: the last pixel inside, one less
    // than the right and bottom edges.
    EXPECT_EQ(d.obj().as<LineData>()->end, (PointF{349, 249}));
}

TEST(OverlayObjects, ArrowEndDragCarriesTheControlPoints) {
    Drawn d(AnnotationKind::Arrow, {100, 100}, {160, 100});
    d.f.press(160, 100);
    // The tip swings from 60 right of the start to 60 below it. The length is unchanged, so
    // control1 keeps its distance of 20 and only turns, from (120, 100) to (100, 120).
    d.f.move(100, 160);
    d.f.release(100, 160);
    const auto* a = d.obj().as<ArrowData>();
    EXPECT_EQ(a->tip, (PointF{100, 160}));
    // Rotated by a quarter turn about the start: the straight arrow stays straight.
    EXPECT_NEAR(a->control1.x, 100, 1e-3);
    EXPECT_NEAR(a->control1.y, 120, 1e-3);
}

TEST(OverlayObjects, ArrowControlPointBendsAndDoubleClickStraightens) {
    Drawn d(AnnotationKind::Arrow, {100, 100}, {160, 100});
    d.f.press(120, 100);  // control1 of a straight arrow from 100 to 160
    d.f.move(120, 80);
    d.f.release(120, 80);
    EXPECT_EQ(d.obj().as<ArrowData>()->control1, (PointF{120, 80}));
    EXPECT_EQ(d.f.state.document.undo.size(), 2u);
    // The double-click must hit the control point where it now is, at (120, 80). Straightening
    // puts it back a third of the way along and is an undo step of its own, after the placement
    // and the bend.
    d.f.send(DoubleClickEvent{MouseButton::Left, {120, 80}, {}, {}});
    EXPECT_EQ(*d.obj().as<ArrowData>(), arrow_from_segment({100, 100}, {160, 100}));
    EXPECT_EQ(d.f.state.document.undo.size(), 3u);
}

TEST(OverlayObjects, CornerRadiusHandle) {
    Drawn d(AnnotationKind::Rect, {100, 100}, {200, 180});
    // The position is asked for rather than written out, so the test follows the handle if its
    // placement changes. It is rounded because presses take whole pixels.
    const auto h = corner_radius_handle(d.obj(), 1.0f);
    ASSERT_TRUE(h);
    const int hx = static_cast<int>(std::lround(h->x)), hy = static_cast<int>(std::lround(h->y));
    d.f.press(hx, hy);
    d.f.move(hx - 10, hy + 10);  // radius + (10 + 10) / 2
    d.f.release(hx - 10, hy + 10);
    EXPECT_NEAR(d.obj().as<RectData>()->radius, 10, 1e-3);
}

TEST(OverlayObjects, WatermarkRotationWithShiftLandsOn15Degrees) {
    Drawn d(AnnotationKind::Watermark, {100, 100}, {200, 160});
    const auto frame = watermark_frame(d.obj());
    ASSERT_TRUE(frame);
    const PointF handle = rotate_handle_point(*frame, 1.0f);
    d.f.press(static_cast<int>(handle.x), static_cast<int>(handle.y), shift());
    // A direction of 40 across and 37 up is about 47 degrees from vertical, off the 15 degree
    // grid, so an angle that was not snapped would fail the check below.
    d.f.move(static_cast<int>(frame->center.x + 40), static_cast<int>(frame->center.y - 37), shift());
    // The release is far away and without Shift. The angle set by the last move must stand;
    // working it out again here would break the snapping.
    d.f.release(0, 0);
    const float angle = d.obj().as<WatermarkData>()->angle;
    // The divisor is 15 degrees in radians, so a snapped angle gives a whole number of steps.
    const float steps = angle / 0.2617994f;
    EXPECT_NEAR(steps, std::round(steps), 1e-3);
    EXPECT_GE(angle, 0);
    EXPECT_LT(angle, 2 * std::numbers::pi_v<float>);
    EXPECT_GT(angle, 0.1f);
}

TEST(OverlayObjects, DeleteKeyRemovesTheSelectedObject) {
    Drawn d(AnnotationKind::Rect, {100, 100}, {200, 180});
    d.f.key(kVkDelete);
    EXPECT_TRUE(d.f.state.document.objects.empty());
    EXPECT_FALSE(d.f.state.selected_object.has_value());
    // Undo brings the rectangle back but does not select it again, which is why the next Delete
    // finds nothing to remove.
    d.f.key('Z', ctrl());
    EXPECT_EQ(d.f.state.document.objects.size(), 1u);
    // With nothing selected Delete goes on to the tool keys and does nothing else.
    d.f.key(kVkDelete);
    EXPECT_EQ(d.f.state.document.objects.size(), 1u);
}

TEST(OverlayObjects, DeletingTheOnlySpotlightRepaintsTheWholeSelection) {
    Drawn d(AnnotationKind::Glow, {100, 100}, {200, 180});
    // Forgets the repaints caused by drawing, so that a match below can come only from the
    // deletion.
    d.f.fx.clear();
    ASSERT_TRUE(delete_selected_object(d.f.state, d.f.fx));
    // The selection grows by this margin on each side, giving {-10, -10, 420, 320}. The request is
    // compared as it was made, not cut to the 400 by 300 image.
    const int g = 60;
    EXPECT_NE(std::find(d.f.fx.repaints.begin(), d.f.fx.repaints.end(),
                        IRect{kSel.x - g, kSel.y - g, kSel.width + 2 * g, kSel.height + 2 * g}),
              d.f.fx.repaints.end());
}

TEST(OverlayObjects, BadgeCheckToggles) {
    OverlayFixture f;
    f.select(kSel);
    // Set before drawing, because a new badge takes its mark from the session state.
    f.state.badge_mark = BadgeMark::Check;
    f.arm(AnnotationKind::Number);
    f.drag({100, 100}, {100, 100});
    f.send(DoubleClickEvent{MouseButton::Left, {100, 100}, {}, {}});
    EXPECT_EQ(f.state.document.objects.at(0).as<NumberData>()->mark, BadgeMark::Cross);
    EXPECT_TRUE(f.fx.copy_jobs.empty());  // the double-click went to the badge, not to the selection
}

TEST(OverlayObjects, WheelSizesObjectsAndDefaults) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Blur);
    // No object lies under the pointer, so the wheel changes the tool's default size. The later
    // run without Ctrl takes it from 7 to 4, one per notch.
    for (int i = 0; i < 3; ++i) f.send(WheelEvent{{300, 220}, -120, ctrl(), {}});
    EXPECT_EQ(f.state.blur_size, 7);
    for (int i = 0; i < 3; ++i) f.send(WheelEvent{{300, 220}, -120, {}, {}});
    EXPECT_EQ(f.state.blur_size, 4);

    f.arm(AnnotationKind::Glow);
    f.drag({100, 100}, {200, 180});
    const std::size_t steps = f.state.document.undo.size();
    f.send(WheelEvent{{150, 140}, 120, {}, {}});
    EXPECT_EQ(f.state.document.undo.size(), steps);  // a spotlight has no size

    f.arm(AnnotationKind::Rect);
    // Drawn clear of the spotlight, which ends at 200, so the wheel at (220, 140) meets only this
    // rectangle's left edge.
    f.drag({220, 100}, {300, 180});
    f.send(WheelEvent{{220, 140}, 120, {}, {}});
    EXPECT_EQ(f.state.document.objects.back().style.width, 5);
    // Sizing an object also sets the default, so the next drawing starts with the same stroke
    // width.
    EXPECT_EQ(f.state.stroke_width, 5);
}

// ---- Undo and redo ----------------------------------------------------------------------------------

TEST(OverlayHistory, UndoRedoTable) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    f.drag({100, 100}, {150, 150});
    f.drag({200, 100}, {250, 150});
    struct Step {
        std::uint32_t vk;
        ModifierState mods;
        std::size_t objects;
    };
    // Two rectangles give two undo steps. The third undo and the last redo meet an empty stack and
    // must change nothing. Ctrl+Shift+Z redoes just as Ctrl+Y does.
    const Step steps[] = {
        {'Z', ctrl(), 1},       {'Z', ctrl(), 0}, {'Z', ctrl(), 0},  // empty stack: nothing
        {'Y', ctrl(), 1},       {'Z', ctrl_shift(), 2},              {'Y', ctrl(), 2},
    };
    for (const Step& s : steps) {
        f.fx.clear();
        f.key(s.vk, s.mods);
        EXPECT_EQ(f.state.document.objects.size(), s.objects) << char(s.vk);
        // The selected index is cleared because it could point past the end of the list that was
        // swapped in.
        EXPECT_FALSE(f.state.selected_object.has_value());
    }
    // A swap repaints the whole image.
    f.key('Z', ctrl());
    EXPECT_EQ(f.fx.repaints.back(), (IRect{0, 0, 400, 300}));
}

}  // namespace
}  // namespace velmora::testing
