// cursor_test.cpp: the cursor per hover state, the object hit test, and the drawn cursor images.
#include <gtest/gtest.h>

#include "editor/document.h"
#include "overlay/cursor/cursor_choice.h"
#include "overlay/cursor/drawn_cursors.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

// Checks pointer feedback at three levels: which cursor a hover position gives, which object lies
// under a point, and which pixels the drawn cursors contain. The hover cases are table rows: a
// setup function brings a new fixture into some state through scripted input or direct writes,
// then choose_cursor is asked about one point and modifier set. The points are worked out by hand
// from this rectangle, whose right edge is x = 350 and bottom edge y = 250, so moving it means
// recalculating the table. The hit and image tests don't use it.
constexpr IRect kSel{50, 50, 300, 200};

struct CursorCase {
    const char* name;
    void (*setup)(OverlayFixture&);
    IPoint at;
    ModifierState mods;
    CursorKind expected;
};
// GoogleTest finds this by argument-dependent lookup, so a parameter is printed by its name
// instead of as raw bytes.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }


void none(OverlayFixture&) {}
void selected(OverlayFixture& f) { f.select(kSel); }
void rect_tool(OverlayFixture& f) { f.select(kSel), f.arm(AnnotationKind::Rect); }
// The drag leaves a box from (100, 100) to (200, 180). The table's points follow from it: (200,
// 140) is the middle of the right edge and (100, 180) the bottom-left corner.
void selected_rect(OverlayFixture& f) {
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    f.drag({100, 100}, {200, 180});
}
// The box spans (100, 100) to (200, 160), so its bottom handle is at (150, 160), while the
// rotation case probes 14 px above the middle of the top edge.
void selected_watermark(OverlayFixture& f) {
    f.select(kSel);
    f.arm_image_watermark();
    f.drag({100, 100}, {200, 160});
}
void toolbar(OverlayFixture& f) {
    f.select(kSel);
    ToolbarLayout layout;
    layout.bar = {60, 260, 200, 34};
    f.state.toolbar = layout;
}
// The panel lies wholly inside the selection, so its case also shows that the panel's arrow wins
// over the move cursor beneath it.
void color_panel(OverlayFixture& f) {
    f.select(kSel);
    f.state.color_panel.open = true;
    f.state.color_panel.rect = {100, 100, 50, 50};
}
// There is no release, so the line is still being drawn when the cursor is asked for.
void drawing(OverlayFixture& f) {
    f.select(kSel);
    f.arm(AnnotationKind::Line);
    f.press(100, 100);
}
// Presses the middle of the bottom edge, (50 + 300 / 2, 50 + 200), and keeps holding. The case
// then asks at (10, 10), far from that edge, so the drag in progress must decide the cursor, not
// the position.
void bottom_drag(OverlayFixture& f) {
    f.select(kSel);
    f.press(200, 250);
}

// Some points are deliberately off the exact spot: (52, 49) misses the corner by 2 and 1 px, and
// (130, 104) lies 4 px inside the object's top edge, so both depend on the grab tolerance.
const CursorCase kCursors[] = {
    {"no selection", none, {10, 10}, {}, CursorKind::Crosshair},
    {"outside the selection", selected, {10, 10}, {}, CursorKind::Crosshair},
    {"top-left handle", selected, {52, 49}, {}, CursorKind::SizeNWSE},
    {"top handle", selected, {200, 50}, {}, CursorKind::SizeNS},
    {"top-right handle", selected, {350, 50}, {}, CursorKind::SizeNESW},
    {"right handle", selected, {350, 150}, {}, CursorKind::SizeWE},
    {"bottom-right handle", selected, {350, 250}, {}, CursorKind::SizeNWSE},
    {"inside, move tool", selected, {200, 150}, {}, CursorKind::SizeAll},
    {"inside, tool armed", rect_tool, {200, 150}, {}, CursorKind::Crosshair},
    {"space held", selected, {200, 150}, {.space = true}, CursorKind::Hand},
    {"object box handle", selected_rect, {200, 140}, {}, CursorKind::SizeWE},
    {"object corner handle", selected_rect, {100, 180}, {}, CursorKind::SizeNESW},
    {"corner radius handle", selected_rect, {189, 112}, {}, CursorKind::CornerRadius},
    {"object edge band with a tool", selected_rect, {130, 100}, {}, CursorKind::SizeAll},
    {"object edge band, inside", selected_rect, {130, 104}, {}, CursorKind::SizeAll},
    {"away from the object with a tool", selected_rect, {300, 220}, {}, CursorKind::Crosshair},
    {"watermark rotation handle", selected_watermark, {150, 86}, {}, CursorKind::Rotate},
    {"watermark box handle", selected_watermark, {150, 160}, {}, CursorKind::SizeNS},
    {"toolbar", toolbar, {100, 270}, {}, CursorKind::Arrow},
    {"colour panel", color_panel, {120, 120}, {}, CursorKind::Arrow},
    {"drawing", drawing, {300, 10}, {}, CursorKind::Crosshair},
    {"bottom edge drag", bottom_drag, {10, 10}, {}, CursorKind::SizeNS},
};

class OverlayCursorChoice : public ::testing::TestWithParam<CursorCase> {};

TEST_P(OverlayCursorChoice, PerHoverState) {
    const CursorCase& c = GetParam();
    OverlayFixture f;
    c.setup(f);
    EXPECT_EQ(choose_cursor(f.state, c.at, c.mods), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Overlay, OverlayCursorChoice, ::testing::ValuesIn(kCursors));

TEST(OverlayCursor, HandleCursorTables) {
    // The position in the array is the handle code, so the order of entries matters.
    const CursorKind objects[] = {CursorKind::SizeAll,  CursorKind::SizeNS,   CursorKind::SizeNS,
                                  CursorKind::SizeWE,   CursorKind::SizeWE,   CursorKind::SizeNESW,
                                  CursorKind::SizeNWSE, CursorKind::SizeNWSE, CursorKind::SizeNESW,
                                  CursorKind::SizeAll,  CursorKind::SizeAll,  CursorKind::SizeAll,
                                  CursorKind::SizeAll,  CursorKind::CornerRadius, CursorKind::Rotate};
    // The code is cast to int for the message because a std::uint8_t would print as a character.
    for (std::uint8_t h = 0; h <= 14; ++h) EXPECT_EQ(object_handle_cursor(h), objects[h]) << int(h);
    // Codes 0 to 7 match object codes 1 to 8, shifted by one. SizeAll comes last here, at 8, but
    // first for objects, at 0, so the two numberings can't be interchanged.
    const CursorKind selection[] = {CursorKind::SizeNS,   CursorKind::SizeNS,   CursorKind::SizeWE,
                                    CursorKind::SizeWE,   CursorKind::SizeNESW, CursorKind::SizeNWSE,
                                    CursorKind::SizeNWSE, CursorKind::SizeNESW, CursorKind::SizeAll};
    for (std::uint8_t k = 0; k <= 8; ++k) EXPECT_EQ(selection_handle_cursor(k), selection[k]) << int(k);
}

Annotation rect_at(CornerBox box, bool filled) {
    Annotation a;
    a.data = RectData{box, 0, filled};
    return a;
}

// The expected values are indices in push order, and a later push lies on top. The first point
// hits both objects, so 1 must win. The second is within both boxes, but the upper one is unfilled
// and lets the hit through to 0.
TEST(OverlayHitTest, TopmostWinsAndFillDecides) {
    OverlayFixture f;
    document_push(f.state.document, rect_at({100, 100, 200, 200}, true));
    document_push(f.state.document, rect_at({150, 150, 250, 250}, false));
    EXPECT_EQ(hit_test_objects(f.state, {150, 170}), std::optional<std::size_t>(1));  // on the outline of the top one
    EXPECT_EQ(hit_test_objects(f.state, {175, 175}), std::optional<std::size_t>(0));  // inside the filled one
    EXPECT_EQ(hit_test_objects(f.state, {220, 220}), std::nullopt);                   // inside the outlined one
    Annotation flat;
    // Left and right are both 300, giving a filled ellipse of zero width. Even its centre, probed
    // below, must count as a miss.
    flat.data = EllipseData{{300, 100, 300, 200}, true};
    document_push(f.state.document, flat);
    EXPECT_EQ(hit_test_objects(f.state, {300, 150}), std::nullopt);
}

TEST(OverlayDrawnCursors, SizesAndShapes) {
    EXPECT_EQ(drawn_cursor_size(1.0f), 32);
    EXPECT_EQ(drawn_cursor_size(1.5f), 48);
    const DrawnCursor cross = draw_cursor(CursorKind::Crosshair, 1.5f);
    ASSERT_EQ(cross.size, 48);
    // These size checks are assertions because px below indexes the buffer without a bounds check;
    // continuing with a smaller image could read past its end.
    ASSERT_EQ(cross.bgra.size(), 48u * 48u * 4u);
    EXPECT_EQ(cross.hot_spot, (IPoint{24, 24}));
    // Returns the bytes in blue, green, red, alpha order. In the 48 px image, (24, 24) starts at
    // byte (24 * 48 + 24) * 4 = 4704.
    const auto px = [&](const DrawnCursor& c, int x, int y) {
        const std::uint8_t* p = &c.bgra[(static_cast<std::size_t>(y) * c.size + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(cross, 24, 24), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(px(cross, 24 + 21, 24)[3], 255);  // the arm is 21 px long
    EXPECT_EQ(px(cross, 24 + 22, 24)[3], 0);
    EXPECT_EQ(px(cross, 24 + 10, 24 + 2), (std::array<int, 4>{0, 0, 0, 255}));  // the black border, 2 thick
    EXPECT_EQ(px(cross, 24 + 10, 24 + 3)[3], 0);

    const DrawnCursor hand = draw_cursor(CursorKind::Hand, 1.0f);
    // Unlike the crosshair's, this hot spot isn't the image centre, which would be (16, 16).
    EXPECT_EQ(hand.hot_spot, (IPoint{15, 17}));
    EXPECT_EQ(px(hand, 13, 6), (std::array<int, 4>{255, 255, 255, 255}));  // glyph row 0, column 5
    EXPECT_EQ(px(hand, 12, 6), (std::array<int, 4>{0, 0, 0, 255}));        // its outline
    EXPECT_EQ(px(hand, 0, 0)[3], 0);

    const DrawnCursor rotate = draw_cursor(CursorKind::Rotate, 1.0f);
    bool partial = false;
    // Starts at 3 and steps by 4 to visit just the alpha bytes. One value strictly between 0 and
    // 255 is enough to show a soft edge.
    for (std::size_t i = 3; i < rotate.bgra.size(); i += 4) partial |= rotate.bgra[i] > 0 && rotate.bgra[i] < 255;
    EXPECT_TRUE(partial);  // supersampled edges
    EXPECT_EQ(px(rotate, 16, 6)[3], 255);  // the top of the arc
    EXPECT_EQ(px(rotate, 16, 16)[3], 0);   // its centre

    const DrawnCursor corner = draw_cursor(CursorKind::CornerRadius, 2.0f);
    EXPECT_EQ(corner.size, 64);
    EXPECT_EQ(corner.hot_spot, (IPoint{32, 32}));
    // At scale 2 the dot's centre falls at (24.2, 39.8), and the nearest whole pixel is the one
    // read here.
    EXPECT_EQ(px(corner, 24, 40), (std::array<int, 4>{255, 255, 255, 255}));  // the dot at (12.1, 19.9)

    // SizeAll gets no drawn image, which the result reports as size 0.
    EXPECT_EQ(draw_cursor(CursorKind::SizeAll, 1.0f).size, 0);
}

}  // namespace
}  // namespace velmora::testing
