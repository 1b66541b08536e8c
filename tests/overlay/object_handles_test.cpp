// object_handles_test.cpp: the handles of a selected annotation are the handles that work: each one is
// pressed, hovered and dragged where the frame draws it, at thin and thick strokes, and a repaint that
// touches only a handle redraws it whole.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "editor/document.h"
#include "overlay/cursor/cursor_choice.h"
#include "overlay/frame.h"
#include "overlay/interaction/press_target.h"
#include "overlay/selection_state.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

constexpr IRect kSel{50, 50, 300, 200};
constexpr CornerBox kBox{150, 120, 250, 200};

Annotation box_annotation(AnnotationKind kind, float width) {
    Annotation a;
    switch (kind) {
    case AnnotationKind::Rect: a.data = RectData{kBox}; break;
    case AnnotationKind::Highlight: a.data = HighlightData{kBox}; break;
    case AnnotationKind::Blur: a.data = BlurData{kBox}; break;
    case AnnotationKind::Glow: a.data = GlowData{kBox}; break;
    default: a.data = EllipseData{kBox}; break;
    }
    a.style.width = width;
    a.style.color = {200, 30, 30, 255};
    return a;
}

struct NullPresenter final : FramePresenter {
    void present(const Canvas&, IRect) override {}
};

// A session with the selection, one annotation placed and selected, no tool armed and a full frame.
void set_up(OverlayFixture& f, Annotation a) {
    f.select(kSel);
    f.arm(static_cast<AnnotationKind>(kNoTool));
    document_begin_edit(f.state.document);
    document_push(f.state.document, std::move(a));
    document_commit(f.state.document, true);
    select_object(f.state, f.fx, std::size_t{0});
    NullPresenter presenter;
    repaint_all(f.state, presenter, FrameOptions{});
}

bool white(const Canvas& c, PointF p) {
    const auto px = c.pixel(int(p.x), int(p.y));
    return px.r == 255 && px.g == 255 && px.b == 255 && px.a == 255;
}

struct Handle {
    const char* name;
    std::uint8_t id;
    float fx, fy;  // where on the drawn box: 0 left/top, 0.5 middle, 1 right/bottom
    CursorKind cursor;
    bool moves_left, moves_top, moves_right, moves_bottom;
};
constexpr std::array<Handle, 8> kHandles = {{
    {"NW", 6, 0, 0, CursorKind::SizeNWSE, true, true, false, false},
    {"N", 1, 0.5f, 0, CursorKind::SizeNS, false, true, false, false},
    {"NE", 5, 1, 0, CursorKind::SizeNESW, false, true, true, false},
    {"W", 4, 0, 0.5f, CursorKind::SizeWE, true, false, false, false},
    {"E", 3, 1, 0.5f, CursorKind::SizeWE, false, false, true, false},
    {"SW", 8, 0, 1, CursorKind::SizeNESW, true, false, false, true},
    {"S", 2, 0.5f, 1, CursorKind::SizeNS, false, false, false, true},
    {"SE", 7, 1, 1, CursorKind::SizeNWSE, false, false, true, true},
}};

struct HandleCase {
    AnnotationKind kind;
    float width;
};
void PrintTo(const HandleCase& c, std::ostream* os) { *os << "kind " << int(c.kind) << " width " << c.width; }

class OverlayObjectHandles : public ::testing::TestWithParam<HandleCase> {};

TEST_P(OverlayObjectHandles, EachDrawnHandleIsPressedHoveredAndDraggedWhereItIsDrawn) {
    const HandleCase& c = GetParam();
    for (const Handle& h : kHandles) {
        SCOPED_TRACE(h.name);
        OverlayFixture f;
        set_up(f, box_annotation(c.kind, c.width));
        const RectF drawn = handle_box(f.state.document.objects[0]);
        const PointF at{drawn.left + h.fx * drawn.width(), drawn.top + h.fy * drawn.height()};
        // The handle's white face is painted there (the frame's own picture of it).
        ASSERT_TRUE(white(f.state.frame_canvas, at)) << at.x << "," << at.y;

        const PressTarget target = hit_test_handles(f.state, at, false, false);
        EXPECT_EQ(target.kind, PressKind::ObjectHandle);
        EXPECT_EQ(target.handle, h.id);
        EXPECT_EQ(choose_cursor(f.state, {int(at.x), int(at.y)}, {}), h.cursor);

        // Dragging moves the edges of that handle by the pointer's travel, and nothing else.
        const RectF before = normalized(kBox);
        const IPoint from{int(at.x), int(at.y)};
        f.drag(from, {from.x + 9, from.y - 7});
        ASSERT_EQ(f.state.selection, kSel);  // the selection stays where it was
        ASSERT_EQ(f.state.document.objects.size(), 1u);
        const RectF after = resize_box(f.state.document.objects[0]);
        EXPECT_FLOAT_EQ(after.left, before.left + (h.moves_left ? 9.0f : 0.0f));
        EXPECT_FLOAT_EQ(after.top, before.top + (h.moves_top ? -7.0f : 0.0f));
        EXPECT_FLOAT_EQ(after.right, before.right + (h.moves_right ? 9.0f : 0.0f));
        EXPECT_FLOAT_EQ(after.bottom, before.bottom + (h.moves_bottom ? -7.0f : 0.0f));
        EXPECT_EQ(f.state.document.undo.size(), 2u);  // the placement and the drag
    }
}

INSTANTIATE_TEST_SUITE_P(Overlay, OverlayObjectHandles,
                         ::testing::Values(HandleCase{AnnotationKind::Rect, 1}, HandleCase{AnnotationKind::Rect, 14},
                                           HandleCase{AnnotationKind::Rect, 32},
                                           HandleCase{AnnotationKind::Ellipse, 1},
                                           HandleCase{AnnotationKind::Ellipse, 14},
                                           HandleCase{AnnotationKind::Ellipse, 32},
                                           HandleCase{AnnotationKind::Highlight, 14},
                                           HandleCase{AnnotationKind::Blur, 14},
                                           HandleCase{AnnotationKind::Glow, 32}));

TEST(OverlayObjectHandles, ThickRectangleCornerHandleDoesNotMoveTheSelection) {
    // The case users met: at 32 px the drawn north-west handle lies 17 px outside the geometric corner.
    OverlayFixture f;
    set_up(f, box_annotation(AnnotationKind::Rect, 32));
    const RectF drawn = handle_box(f.state.document.objects[0]);
    EXPECT_LE(drawn.left, 150 - 16);
    f.drag({int(drawn.left), int(drawn.top)}, {int(drawn.left) - 10, int(drawn.top) - 10});
    EXPECT_EQ(f.state.selection, kSel);
    EXPECT_EQ(normalized(f.state.document.objects[0].as<RectData>()->box), (RectF{140, 110, 250, 200}));
}

// ---- A repaint that touches only a handle -------------------------------------------------------------

TEST(OverlayObjectHandles, RepaintTouchingOnlyAHandleRedrawsItWhole) {
    struct Case {
        const char* name;
        Annotation a;
        PointF handle;  // a handle centre that lies outside the object's bounds
    };
    Annotation line;
    line.data = LineData{{120, 150}, {260, 150}};
    line.style.width = 1;
    Annotation rect = box_annotation(AnnotationKind::Rect, 1);
    const std::array<Case, 2> cases = {{{"line end", line, {260, 150}}, {"rect corner", rect, {250, 120}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        set_up(f, c.a);
        const RectF bounds = object_bounds(f.state.document.objects[0]);
        auto full = f.state.frame_canvas.clone();
        ASSERT_TRUE(full.has_value());
        // A 2 px rectangle on the handle's outer edge, clear of the object's bounds.
        const IRect touch{int(bounds.right) + 2, int(c.handle.y) - 1, 2, 2};
        ASSERT_GT(float(touch.x), bounds.right);
        NullPresenter presenter;
        repaint_rect(f.state, touch, presenter, FrameOptions{});
        int differ = 0;
        for (int y = 0; y < full->height(); ++y)
            for (int x = 0; x < full->width(); ++x)
                if (full->pixel(x, y) != f.state.frame_canvas.pixel(x, y)) ++differ;
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
}  // namespace velmora::testing
