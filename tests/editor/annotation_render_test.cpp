// Annotation rendering: the fast box blur against its plain reference, blur and marker pixels (edges,
// rounded corners), the rounded-corner helpers, what is too small to draw, arrow heads on short curves,
// caps of dashed and solid strokes, and the clockwise gradient of a square outlined rectangle.
#include "editor/annotation_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/fixed_text.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;

// Unwraps the created canvas so that a test can hold it by value, and records the creation error
// as a failure. The tests count on its pixels starting with alpha 0: any_ink and the rounded-paste
// checks read any other alpha as something drawn.
Canvas blank(int w, int h) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c) << c.error();
    return std::move(*c);
}

// Premultiplied noise with a few transparent and opaque pixels, so every channel and alpha varies.
Canvas noise(int w, int h, unsigned seed) {
    // The same size and seed give the same canvas on each run, because the output of std::mt19937
    // is fixed by the standard and braces evaluate the three ch() calls from left to right.
    Canvas c = blank(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // One pixel in eight, on average, is forced to alpha 0 and one in eight to 255; the
            // rest take an alpha from the whole range.
            const int pick = int(rng() % 8);
            const auto a = std::uint8_t(pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256);
            // Taking the remainder by a + 1 keeps each channel at or below alpha, as premultiplied
            // colour requires. The sum is unsigned int, so alpha 255 gives 256 and does not wrap
            // to 0.
            const auto ch = [&] { return std::uint8_t(a == 0 ? 0 : rng() % (a + 1u)); };
            c.set_pixel(x, y, PremulPixel{ch(), ch(), ch(), a});
        }
    }
    return c;
}

// Flattens the whole canvas into packed pixels, so that a single EXPECT_EQ compares two canvases
// completely, alpha included.
std::vector<std::uint32_t> words(const Canvas& c) {
    return copy_region_pixels(c, {0, 0, c.width(), c.height()});
}

Annotation of(AnnotationData data, AnnotationStyle style = {}) {
    Annotation a;
    a.data = std::move(data);
    a.style = style;
    return a;
}

// Looks at the half-open range [x0, x1) by [y0, y1), cut to the canvas, so a range wholly outside
// gives false. Only alpha is tested, so the answer means "something was drawn" just on a canvas
// that began blank.
bool any_ink(const Canvas& c, int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, c.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, c.width()); ++x)
            if (c.pixel(x, y).a != 0) return true;
    return false;
}

TEST(BoxBlur, FastMatchesReferencePixelForPixel) {
    struct Case {
        IRect rect;
        float size;
    };
    // Each rectangle is x, y, width, height on the 37x23 canvas. The one at (-5, -3) leaves
    // columns 0 to 24 and all 23 rows; the one at (30, 15) leaves only 7x8 pixels.
    const Case cases[] = {
        {{0, 0, 37, 23}, 0.3f},  // radius 1
        {{3, 2, 20, 15}, 3.6f},  // radius 4
        {{-5, -3, 30, 40}, 6},   // partly outside: only the inside part
        {{10, 5, 7, 4}, 16},     // radius far above the rectangle
        {{30, 15, 40, 40}, 2},   // reaches past the right and bottom edges
        {{0, 0, 1, 1}, 5},       // a single pixel
        {{2, 2, 30, 1}, 3},      // a single row
    };
    int seed = 1;
    for (const Case& c : cases) {
        Canvas fast = noise(37, 23, unsigned(seed++));
        // The copy has to be taken before the first blur, since both functions work in place and
        // must start from the same pixels.
        Canvas ref = fast.clone().value();
        box_blur(fast, c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.size);
        box_blur_reference(ref, c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.size);
        // The whole canvas is compared, not just the rectangle, so a stray write outside it by one
        // of the two functions also fails.
        EXPECT_EQ(words(fast), words(ref)) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x"
                                           << c.rect.height << " size " << c.size;
    }
}

TEST(BoxBlur, NeverReadsOutsideItsRectangle) {
    // A blue block inside red: samples repeat the block's edge, so it stays exactly blue, and the red
    // around it is untouched.
    Canvas c = blank(30, 20);
    c.fill({255, 0, 0, 255});
    // The block fills columns 10 to 19 and rows 5 to 14, exactly the rectangle blurred below. A
    // single red sample taken from beyond its border would change the blue pixels next to it.
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 20; ++x) c.set_pixel(x, y, PremulPixel{0, 0, 255, 255});
    const auto before = words(c);
    box_blur(c, 10, 5, 10, 10, 7);
    EXPECT_EQ(words(c), before);
    // A rectangle partly off the canvas blurs only what is on it.
    Canvas edge = noise(16, 16, 9);
    // The 16x16 rectangle at (-8, -8) leaves columns and rows 0 to 7 on the canvas, so it must act
    // like the 8x8 rectangle at the origin.
    Canvas inner = edge.clone().value();
    box_blur(edge, -8, -8, 16, 16, 2);
    box_blur(inner, 0, 0, 8, 8, 2);
    EXPECT_EQ(words(edge), words(inner));
}

TEST(Marker, TintsByColour) {
    FixedTextEngine text;
    const PremulPixel grey{200, 100, 50, 255};
    struct Case {
        Rgba color;
        PremulPixel want;
    };
    // Each channel is scaled by the marker's own value in that channel: 255 keeps it, 0 multiplies
    // it by 105/255 and drops the fraction. Black thus turns 200, 100, 50 into 82, 41, 20, while
    // magenta lowers only green, from 100 to 41.
    const Case cases[] = {
        {{255, 255, 255, 255}, grey},  // white leaves the pixels as they are
        {{0, 0, 0, 255}, {200 * 105 / 255, 100 * 105 / 255, 50 * 105 / 255, 255}},  // black: x 105/255
        {{255, 0, 255, 255}, {200, 100 * 105 / 255, 50, 255}},
    };
    for (const Case& c : cases) {
        Canvas canvas = blank(10, 10);
        canvas.fill({200, 100, 50, 255});
        // The box is given from its bottom-right corner to its top-left one, as after a drag up
        // and to the left. It must still cover pixels 2 to 7 on both axes.
        draw_annotation(canvas, of(HighlightData{{8, 8, 2, 2}}, AnnotationStyle{c.color}), {0, 0, 10, 10},
                        text);
        EXPECT_EQ(canvas.pixel(5, 5), c.want);
        EXPECT_EQ(canvas.pixel(1, 1), grey) << "outside the box";
        EXPECT_EQ(canvas.pixel(8, 8), grey) << "right and bottom edges are exclusive";
    }
    // Rounded: the corner pixel outside the arc keeps its colour, the middle is tinted.
    Canvas canvas = blank(40, 40);
    canvas.fill({200, 100, 50, 255});
    // With radius 12 the corner circle is centred on (12, 12). The centre of pixel (0, 0) is about
    // 16.3 away, well outside; that of pixel (3, 3) is about 12.02 away, right on the arc. Pixel
    // (20, 0) lies between the two corner zones and gets the full tint.
    draw_annotation(canvas, of(HighlightData{{0, 0, 40, 40}, 12}, AnnotationStyle{{0, 0, 0, 255}}),
                    {0, 0, 40, 40}, text);
    EXPECT_EQ(canvas.pixel(0, 0), grey);
    EXPECT_EQ(canvas.pixel(20, 0), (PremulPixel{82, 41, 20, 255}));
    EXPECT_NE(canvas.pixel(3, 3), grey) << "on the arc: partly tinted";
    EXPECT_NE(canvas.pixel(3, 3), canvas.pixel(20, 0));
}

TEST(Blur, RoundedCornersKeepTheSharpPixels) {
    FixedTextEngine text;
    Canvas canvas = noise(48, 32, 3);
    const Canvas original = canvas.clone().value();
    Canvas square = canvas.clone().value();
    // Both drawings blur the same box with size 5 and differ only in the last value, the corner
    // radius, so a difference between them comes from the rounding alone. Pixels (4, 4) and (43,
    // 27) are the first and last inside the box.
    draw_annotation(canvas, of(BlurData{{4, 4, 44, 28}, 5, 8}), {0, 0, 48, 32}, text);
    draw_annotation(square, of(BlurData{{4, 4, 44, 28}, 5, 0}), {0, 0, 48, 32}, text);
    EXPECT_EQ(canvas.pixel(4, 4), original.pixel(4, 4)) << "outside the rounded corner";
    EXPECT_EQ(canvas.pixel(43, 27), original.pixel(43, 27));
    EXPECT_EQ(canvas.pixel(24, 16), square.pixel(24, 16)) << "the middle is blurred";
    EXPECT_EQ(canvas.pixel(24, 4), square.pixel(24, 4)) << "the middle of an edge is blurred";
    // Shows that the blur does change this corner pixel when the corners are square; without this,
    // the checks for kept corners would also pass if nothing had been blurred.
    EXPECT_NE(square.pixel(4, 4), original.pixel(4, 4));
}

TEST(RoundedCorners, CoverageSpansAndPaste) {
    const RectF r{0, 0, 20, 10};
    EXPECT_FLOAT_EQ(corner_coverage(0.5f, 0.5f, r, 0.4f), 1) << "below half a pixel: square";
    EXPECT_FLOAT_EQ(corner_coverage(10, 5, r, 4), 1) << "outside the corner zones";
    EXPECT_FLOAT_EQ(corner_coverage(4, 4, r, 4), 1) << "on the corner's circle centre";
    // The pixel centre is about 4.95 from the circle centre (4, 4). Coverage is radius + 0.5 minus
    // that distance, held between 0 and 1, so from 4.5 on nothing is left; the next check lands at
    // about 0.96.
    EXPECT_FLOAT_EQ(corner_coverage(0.5f, 0.5f, r, 4), 0);
    EXPECT_NEAR(corner_coverage(1.5f, 1.5f, r, 4), 4.5f - std::hypot(2.5f, 2.5f), 1e-6);
    // The limit is half the shorter side, 10 / 2 = 5, and a NaN radius counts as no rounding.
    EXPECT_FLOAT_EQ(clamp_corner_radius(r, 50), 5);
    EXPECT_FLOAT_EQ(clamp_corner_radius(r, NAN), 0);
    EXPECT_EQ(corner_band_spans({0, 0, 20, 10}, r, 4), (BandSpans{4, 6, 4, 16}));
    // Spans are relative to the region, not to the rounded rectangle. The columns free of corners
    // are 4 to 16; from a region starting at x = 5 they run from -1 to 11, cut to its own 0 to 10.
    EXPECT_EQ(corner_band_spans({5, 0, 10, 10}, r, 4), (BandSpans{4, 6, 0, 10}));

    Canvas canvas = blank(20, 10);
    std::vector<std::uint32_t> saved(200, pack_premul({255, 255, 255, 255}));
    paste_rounded(canvas, saved, {0, 0, 20, 10}, r, 4);
    EXPECT_EQ(canvas.pixel(0, 0).a, 0);
    EXPECT_EQ(canvas.pixel(10, 0).a, 255);
    EXPECT_EQ(canvas.pixel(0, 5).a, 255);
    Canvas inverted = blank(20, 10);
    paste_rounded_blend(inverted, saved, {0, 0, 20, 10}, r, 4, true);
    EXPECT_EQ(inverted.pixel(0, 0).a, 255);
    EXPECT_EQ(inverted.pixel(10, 0).a, 0);
    // Pixel (1, 1) is only partly covered, so this also catches the two alphas being rounded in
    // ways that do not add up to 255.
    EXPECT_EQ(canvas.pixel(1, 1).a + inverted.pixel(1, 1).a, 255) << "the two masks complement";
    Canvas untouched = blank(20, 10);
    // Ten saved pixels cannot fill the 200 of the rectangle, so the paste must do nothing at all
    // rather than read past the end of the block.
    paste_rounded(untouched, std::vector<std::uint32_t>(10, ~0u), {0, 0, 20, 10}, r, 4);
    EXPECT_EQ(words(untouched), words(blank(20, 10))) << "a saved block smaller than the rectangle";
}

TEST(Rects, OverlapPixelsAndTintedBounds) {
    EXPECT_FALSE(rects_overlap({0, 0, 10, 10}, {10, 0, 20, 10})) << "touching edges";
    EXPECT_TRUE(rects_overlap({0, 0, 10, 10}, {9.5f, 9.5f, 20, 20}));
    // Left and top round down; right and bottom round up and gain one more pixel. Here 3.2 becomes
    // 5 and 4 becomes 5, giving width 5 - 1 = 4 and height 5 + 3 = 8. NaN counts as 0, which
    // leaves one pixel.
    EXPECT_EQ(rect_to_pixels({1.5f, -2.5f, 3.2f, 4}), (IRect{1, -3, 4, 8}));
    EXPECT_EQ(rect_to_pixels({NAN, NAN, NAN, NAN}), (IRect{0, 0, 1, 1}));
    EXPECT_EQ(clip_rect_to_canvas({-5, 3, 10, 100}, 20, 20), (IRect{0, 3, 5, 17}));
    EXPECT_FALSE(clip_rect_to_canvas({20, 0, 5, 5}, 20, 20));

    // Top and bottom come in reverse order. Moved by -1 the rectangle spans x 39.5 to 59 and y 0
    // to 10.2; rounded outward and cut to the 50 px canvas, that is columns 39 to 49 and rows 0 to
    // 10. The mapped rectangle keeps its fraction.
    const auto t = tinted_region_bounds(50, 50, {40.5f, 10.2f, 60, 0}, Affine::translate(-1, 0));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixels, (IRect{39, 0, 11, 11}));
    EXPECT_FLOAT_EQ(t->mapped.left, 39.5f);
    EXPECT_FALSE(tinted_region_bounds(50, 50, {60, 0, 70, 10}, {})) << "off the canvas";
    EXPECT_FALSE(tinted_region_bounds(50, 50, {5, 5, 5, 9}, {})) << "no width";
}

TEST(Draw, TooSmallToDraw) {
    FixedTextEngine text;
    AnnotationStyle s;
    s.width = 3;
    // Most cases stay below 1 px in some direction. The four-point stroke is 1.2 px long in total
    // but moves only 0.4 px per step, and must still leave nothing. The glow is 40x40, so size is
    // not its reason: draw_annotation leaves no ink for that kind here.
    const Annotation cases[] = {
        of(RectData{{10, 10, 10.8f, 30}}, s),
        of(RectData{{10, 10, 30, 10.5f}, 0, true}, s),
        of(EllipseData{{10, 10, 10.9f, 30}}, s),
        of(LineData{{10, 10}, {10.3f, 10.3f}}, s),
        of(FreehandData{FreehandPoints({{10, 10}, {10.4f, 10}, {10.8f, 10}, {11.2f, 10}})}, s),
        of(FreehandData{FreehandPoints({{10, 10}})}, s),
        of(ArrowData{{10, 10}, {10, 10}, {10, 10}, {10.2f, 10.2f}}, s),
        of(GlowData{{0, 0, 40, 40}}, s),
    };
    for (const Annotation& a : cases) {
        Canvas c = blank(40, 40);
        draw_annotation(c, a, {0, 0, 40, 40}, text);
        EXPECT_FALSE(any_ink(c, 0, 0, 40, 40)) << int(a.kind());
    }
    // Two points 1 px apart: a line to their midpoint and on to the last point.
    Canvas c = blank(40, 40);
    draw_annotation(c, of(FreehandData{FreehandPoints({{10, 10}, {11, 10}})}, s), {0, 0, 40, 40}, text);
    EXPECT_TRUE(any_ink(c, 9, 9, 12, 12));
}

TEST(Arrow, HeadOfAShortCurveIsTheCurveLong) {
    // 6 px long at width 1: head min(6, max(4, 10)) = 6, so nothing is drawn left of the start.
    Canvas c = blank(30, 20);
    AnnotationStyle s;
    s.width = 1;
    draw_curved_arrow(c, {10, 10}, {12, 10}, {14, 10}, {16, 10}, s, {});
    // Ink must start in column 10 and still be there in column 15. Column 16, where the tip ends,
    // is left unchecked.
    EXPECT_FALSE(any_ink(c, 0, 0, 10, 20));
    EXPECT_TRUE(any_ink(c, 10, 9, 11, 11));
    EXPECT_TRUE(any_ink(c, 15, 9, 16, 11));
    EXPECT_FALSE(any_ink(c, 17, 0, 30, 20));
}

TEST(Caps, SolidLinesAreRoundDashedAreButt) {
    FixedTextEngine text;
    for (const LineStyle style : {LineStyle::Solid, LineStyle::Dashed, LineStyle::DashDot}) {
        Canvas c = blank(60, 20);
        AnnotationStyle s;
        s.width = 6;
        s.line_style = style;
        draw_annotation(c, of(LineData{{10, 10}, {50, 10}}, s), {0, 0, 60, 20}, text);
        // A round cap on a 6 px line reaches 3 px before its start at x = 10, so columns 7 and 8
        // hold ink only for the solid style.
        EXPECT_EQ(any_ink(c, 7, 9, 9, 11), style == LineStyle::Solid) << int(style);
        Canvas arrow = blank(60, 20);
        draw_curved_arrow(arrow, {10, 10}, {20, 10}, {30, 10}, {50, 10}, s, {});
        EXPECT_FALSE(any_ink(arrow, 0, 9, 10, 11)) << "the arrow body has butt caps";
    }
}

TEST(Rect, SquareGradientOutlineRunsClockwise) {
    FixedTextEngine text;
    AnnotationStyle s;
    s.width = 4;
    GradientColors colours;
    // Red falls from 255 to 3 over the eight stops while blue rises from 0 to 252, so the red
    // value of a pixel tells how far along the outline it lies.
    for (int k = 0; k < 8; ++k)
        colours[std::size_t(k)] = Rgba{std::uint8_t(255 - 36 * k), 0, std::uint8_t(36 * k), 255};
    s.gradient = colours;
    Canvas c = blank(60, 60);
    // The box runs from its bottom-right corner to its top-left one, yet the gradient must still
    // pass the top, right, bottom and left sides in that order.
    draw_annotation(c, of(RectData{{50, 50, 10, 10}}, s), {0, 0, 60, 60}, text);
    // Midpoints of the top, right, bottom and left sides lie at 1/8, 3/8, 5/8 and 7/8 of the way.
    const int red[] = {c.pixel(30, 10).r, c.pixel(50, 30).r, c.pixel(30, 50).r, c.pixel(10, 30).r};
    EXPECT_GT(red[0], red[1]);
    EXPECT_GT(red[1], red[2]);
    EXPECT_GT(red[2], red[3]);
    EXPECT_EQ(c.pixel(10, 10).a, 255) << "square caps fill the corner";
}

TEST(Badge, TailOnlyWhenItReachesOutOfTheCircle) {
    FixedTextEngine text;
    NumberData n;
    n.mark = BadgeMark::Check;
    n.center = {30, 30};
    n.radius = 10;
    // A tip on the centre means no tail. The circle ends at x = 40, so the region checked at the
    // end, from x = 45, can only hold tail.
    n.tail_tip = {30, 30};
    Canvas plain = blank(60, 60);
    draw_annotation(plain, of(n), {0, 0, 60, 60}, text);
    n.tail_tip = {40.5f, 30};  // 0.5 px from the circle's point towards it
    Canvas near = blank(60, 60);
    draw_annotation(near, of(n), {0, 0, 60, 60}, text);
    EXPECT_EQ(words(plain), words(near));
    n.tail_tip = {55, 30};
    Canvas tailed = blank(60, 60);
    draw_annotation(tailed, of(n), {0, 0, 60, 60}, text);
    EXPECT_FALSE(any_ink(plain, 45, 25, 60, 35));
    EXPECT_TRUE(any_ink(tailed, 45, 25, 60, 35));
}

TEST(Spotlight, DimAndRestore) {
    Canvas c = blank(10, 4);
    c.fill({200, 100, 255, 255});
    const Canvas clean = c.clone().value();
    dim_canvas_rgb(c);
    // Each colour channel is multiplied by 135/256 with the fraction dropped, giving 105, 52 and
    // 134, and alpha stays 255.
    EXPECT_EQ(c.pixel(0, 0), (PremulPixel{200 * 135 / 256, 100 * 135 / 256, 255 * 135 / 256, 255}));
    // The box widens to columns 2 to 4 and rows 1 to 2, then the limit cuts column 4 away. Pixel
    // (4, 1) therefore lies inside the box but stays dim, and row 0 is above the box.
    restore_spotlight(c, clean, {2.5f, 1, 5, 3}, 0, {0, 0, 4, 4});
    EXPECT_EQ(c.pixel(2, 1), clean.pixel(2, 1)) << "the box rounded outward";
    EXPECT_EQ(c.pixel(3, 2), clean.pixel(3, 2));
    EXPECT_NE(c.pixel(4, 1), clean.pixel(4, 1)) << "outside the limit";
    EXPECT_NE(c.pixel(2, 0), clean.pixel(2, 0));
}

}  // namespace
}  // namespace velmora
