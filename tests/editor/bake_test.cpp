// Baking a selection: selections inside, across each edge of, and wholly outside the capture (from a
// canvas and from straight RGBA rows), empty selections, spotlights (union, corners, parts outside) and
// annotations drawn undimmed at the selection's offset.
#include "editor/bake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/annotation_render.h"
#include "support/fixed_text.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;

constexpr int kW = 20, kH = 10;

// The products stay below 256 (19 * 10 = 190, 9 * 20 = 180), so no value wraps and no two pixels
// are equal, and a copy shifted by even one pixel shows up. Alpha is 255, so premultiplied and
// straight values are the same.
PremulPixel capture_pixel(int x, int y) { return {std::uint8_t(x * 10), std::uint8_t(y * 20), 100, 255}; }

Canvas capture_canvas() {
    Canvas c = Canvas::create(kW, kH).value();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) c.set_pixel(x, y, capture_pixel(x, y));
    return c;
}

// Writes the pixels of capture_canvas() as tightly packed rows from the top, four bytes each and
// 800 in total. Both sources must hold the same picture, because the tests expect one result from
// either.
std::vector<std::uint8_t> capture_rgba() {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const PremulPixel p = capture_pixel(x, y);
            out.insert(out.end(), {p.r, p.g, p.b, p.a});
        }
    return out;
}

Annotation glow(CornerBox box, float radius = 0) {
    Annotation a;
    a.data = GlowData{box, radius};
    return a;
}

// The expected value of a pixel outside the spotlights: each colour is multiplied in int and
// shifted down, rounding towards zero, and alpha is kept. For 200 that gives 27000 >> 8 = 105.
PremulPixel dimmed(PremulPixel p) {
    return {std::uint8_t(p.r * 135 >> 8), std::uint8_t(p.g * 135 >> 8), std::uint8_t(p.b * 135 >> 8), p.a};
}

TEST(Bake, CopiesOnlyWhatLiesInsideTheCapture) {
    FixedTextEngine text;
    const Canvas clean = capture_canvas();
    const std::vector<std::uint8_t> rgba = capture_rgba();
    struct Case {
        std::string what;
        IRect selection;
    };
    // A width or height below 1 is expected to bake as 1, so "negative size" yields the single
    // pixel (19, 9) and "empty" yields (5, 5). The last case puts the origin close to the limits
    // of int.
    const Case cases[] = {
        {"inside", {2, 3, 5, 4}},
        {"past the left edge", {-3, 2, 6, 3}},
        {"past the right edge", {17, 0, 6, 2}},
        {"past the top edge", {4, -2, 3, 5}},
        {"past the bottom edge", {4, 8, 3, 5}},
        {"around the whole capture", {-2, -2, 24, 14}},
        {"wholly outside", {30, 30, 4, 4}},
        {"wholly left", {-10, 0, 4, 4}},
        {"empty", {5, 5, 0, 0}},
        {"negative size", {19, 9, -4, -1}},
        {"far away", {2147483000, -2147483000, 8, 8}},
    };
    for (const Case& c : cases) {
        for (const bool from_rgba : {false, true}) {
            const auto baked = from_rgba ? bake_selection(PixelView{rgba, kW, kH}, c.selection, {}, text)
                                         : bake_selection(clean, c.selection, {}, text);
            ASSERT_TRUE(baked) << c.what << ": " << baked.error();
            ASSERT_EQ(baked->width(), std::max(c.selection.width, 1)) << c.what;
            ASSERT_EQ(baked->height(), std::max(c.selection.height, 1)) << c.what;
            for (int j = 0; j < baked->height(); ++j)
                for (int i = 0; i < baked->width(); ++i) {
                    // The capture position is summed in 64 bits, so an origin near the limits of
                    // int cannot overflow here.
                    const std::int64_t x = std::int64_t(c.selection.x) + i,
                                       y = std::int64_t(c.selection.y) + j;
                    const bool inside = x >= 0 && x < kW && y >= 0 && y < kH;
                    // Parts of the selection that miss the capture must come out as the zero
                    // pixel, with neither stretched nor repeated edge colours.
                    const PremulPixel want = inside ? capture_pixel(int(x), int(y)) : PremulPixel{};
                    ASSERT_EQ(baked->pixel(i, j), want)
                        << c.what << (from_rgba ? " (rgba)" : "") << " at " << i << "," << j;
                }
        }
    }
}

TEST(Bake, ShortPixelListsAndHugeSelections) {
    FixedTextEngine text;
    std::vector<std::uint8_t> rgba = capture_rgba();
    rgba.resize(rgba.size() - 5);  // the last row is incomplete: it counts as outside
    // Row 9 starts at byte 720 and only 75 of its 80 bytes remain. Its first pixel is still
    // complete in the list, yet baked row 1 must be empty, since a row counts as a whole or not at
    // all.
    const auto baked = bake_selection(PixelView{rgba, kW, kH}, {0, 8, kW, 2}, {}, text);
    ASSERT_TRUE(baked);
    EXPECT_EQ(baked->pixel(0, 0), capture_pixel(0, 8));
    EXPECT_EQ(baked->pixel(0, 1), PremulPixel{});
    EXPECT_FALSE(bake_selection(capture_canvas(), {0, 0, 40000, 10}, {}, text)) << "beyond the canvas limit";
}

TEST(Bake, SpotlightsDimEverythingOutsideTheirUnion) {
    FixedTextEngine text;
    const Canvas clean = capture_canvas();
    // Two overlapping spotlights, one reaching outside the selection.
    const std::vector<Annotation> objects = {glow({3, 1, 8, 5}), glow({12, 4, 6, 7}), glow({15, -5, 40, 40})};
    const IRect sel{1, 1, 16, 8};
    const auto baked = bake_selection(clean, sel, objects, text);
    ASSERT_TRUE(baked);
    // Ranges are half open, in capture coordinates. The second spotlight has its x corners swapped
    // (12 to 6) and must still light 6 to 11. The third covers every selected row, so x >= 15 is
    // enough. Pixel (7, 4) lies in two spotlights and must still equal the capture exactly.
    const auto lit = [](int x, int y) {
        return (x >= 3 && x < 8 && y >= 1 && y < 5) || (x >= 6 && x < 12 && y >= 4 && y < 7) || x >= 15;
    };
    for (int j = 0; j < sel.height; ++j)
        for (int i = 0; i < sel.width; ++i) {
            const int x = sel.x + i, y = sel.y + j;
            const PremulPixel p = capture_pixel(x, y);
            ASSERT_EQ(baked->pixel(i, j), lit(x, y) ? p : dimmed(p)) << x << "," << y;
        }
}

TEST(Bake, RoundedSpotlightKeepsItsCornersDimmed) {
    FixedTextEngine text;
    Canvas clean = Canvas::create(40, 40).value();
    clean.fill({200, 200, 200, 255});
    const auto baked =
        bake_selection(clean, {0, 0, 40, 40}, std::vector<Annotation>{glow({5, 5, 35, 35}, 10)}, text);
    ASSERT_TRUE(baked);
    const PremulPixel bright{200, 200, 200, 255};
    // The corner arc is centred on (15, 15) with radius 10. The middle of pixel (5, 5) is about
    // 13.4 away and so stays dimmed.
    EXPECT_EQ(baked->pixel(5, 5), dimmed(bright)) << "outside the rounded corner";
    EXPECT_EQ(baked->pixel(20, 5), bright);
    EXPECT_EQ(baked->pixel(20, 20), bright);
    // The middle of pixel (8, 7) is about 9.9 from the arc's centre, so the edge runs through the
    // pixel and its value must lie strictly between 105 and 200.
    const PremulPixel edge = baked->pixel(8, 7);
    EXPECT_GT(edge.r, dimmed(bright).r) << "anti-aliased";
    EXPECT_LT(edge.r, bright.r);
}

TEST(Bake, AnnotationsAreDrawnUndimmedAtTheSelectionOffset) {
    FixedTextEngine text;
    const Canvas clean = capture_canvas();
    Annotation box;
    box.data = RectData{{10, 4, 13, 7}, 0, true};
    box.style.color = {0, 255, 0, 255};
    // The spotlight lies wholly outside the selection {5, 2, 10, 6}, but its presence alone must
    // dim the baked pixels.
    const std::vector<Annotation> with_glow = {glow({0, 0, 2, 2}), box};
    const auto baked = bake_selection(clean, {5, 2, 10, 6}, with_glow, text);
    ASSERT_TRUE(baked);
    EXPECT_EQ(baked->pixel(6, 3), (PremulPixel{0, 255, 0, 255})) << "capture (11, 5), not dimmed";
    // Baked (1, 1) is capture (6, 3), so {60, 60, 100} becomes {31, 31, 52}.
    EXPECT_EQ(baked->pixel(1, 1), dimmed(capture_pixel(6, 3)));

    // Without a spotlight: the clean capture with the annotations on top, exactly as drawn by hand.
    const auto plain = bake_selection(clean, {5, 2, 10, 6}, std::vector<Annotation>{box}, text);
    ASSERT_TRUE(plain);
    Canvas by_hand = Canvas::create(10, 6).value();
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 10; ++i) by_hand.set_pixel(i, j, capture_pixel(5 + i, 2 + j));
    // Annotations are in capture coordinates, so the selection's origin is subtracted: the box
    // corner (10, 4) lands on (5, 2).
    draw_annotation_transformed(by_hand, box, Affine::translate(-5, -2), text);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 10; ++i) ASSERT_EQ(plain->pixel(i, j), by_hand.pixel(i, j)) << i << "," << j;
}

}  // namespace
}  // namespace velmora
