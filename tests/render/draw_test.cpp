// The drawing module: path building and bounds, flattening, cutting paths into dashes, and what the
// painter does with transforms, clips, strokes and canvas-to-canvas drawing.
#include "render/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmora {
namespace {

// Builds small paths and canvases and checks the drawing module from geometry to pixels. Path
// tests read bounds, verbs and flattened polylines; dash tests cut a path with dash_path and
// flatten the result to measure the pieces; painter tests draw on a transparent canvas and read
// single pixels back. Sample pixels mostly sit well inside or outside a shape, and small
// tolerances absorb rounding where colours blend.
Canvas blank(int w, int h) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c);
    return std::move(*c);
}

// Counts pixels with non-zero alpha, so opaque black counts as painted and an untouched blank
// canvas gives 0.
int count_painted(const Canvas& c) {
    int n = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) n += c.pixel(x, y).a != 0;
    return n;
}

// The dashes of a path as (start, end) distances along a straight horizontal line from x = 0.
std::vector<std::pair<float, float>> spans_on_x(const Path& p) {
    std::vector<std::pair<float, float>> out;
    // One polyline stands for one dash, and its first and last x are the distances because the
    // line starts at x = 0 and runs to the right.
    for (const Polyline& l : flatten_path(p, 1)) out.emplace_back(l.points.front().x, l.points.back().x);
    return out;
}

TEST(Path, BoundsFollowTheCurveNotItsControlPoints) {
    Path p;
    p.move_to({0, 0});
    p.cubic_to({0, -40}, {100, -40}, {100, 0});  // peaks at y = -30
    const auto b = p.bounds();
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->left, 0);
    EXPECT_FLOAT_EQ(b->right, 100);
    // At t = 1/2 both control points weigh 3/8, so y = 2 * 3/8 * -40 = -30. A box around the
    // control points would report -40.
    EXPECT_NEAR(b->top, -30, 1e-4);
    EXPECT_FLOAT_EQ(b->bottom, 0);

    Path circle;
    circle.add_circle({10, 20}, 5);
    const auto cb = circle.bounds();
    EXPECT_NEAR(cb->left, 5, 1e-5);
    EXPECT_NEAR(cb->bottom, 25, 1e-5);
    EXPECT_FALSE(Path().bounds());
}

TEST(Path, QuadraticsBecomeEquivalentCubics) {
    Path p;
    p.move_to({0, 0});
    p.quad_to({30, 60}, {60, 0});
    ASSERT_EQ(p.verbs().size(), 2u);
    EXPECT_EQ(p.verbs()[1], Path::Verb::Cubic);
    // Each cubic control point lies two thirds of the way from an end to the quadratic's control
    // point: from (0, 0) towards (30, 60) that is (20, 40), and from (60, 0) it is (40, 40).
    EXPECT_FLOAT_EQ(p.points()[1].x, 20);
    EXPECT_FLOAT_EQ(p.points()[1].y, 40);
    EXPECT_FLOAT_EQ(p.points()[2].x, 40);
    // The quadratic's midpoint (30, 30) lies on the curve at t = 1/2.
    const auto poly = flatten_path(p, 2);
    EXPECT_NEAR(poly[0].points[1].y, 30, 1e-5);
}

TEST(Path, SegmentsAfterCloseStartAtTheSubpathStart) {
    Path p;
    p.line_to({5, 5});  // no current point: from (0, 0)
    p.move_to({10, 10});
    p.line_to({20, 10});
    p.close();
    p.line_to({10, 30});
    const auto polys = flatten_path(p, 1);
    // The three are the line from the implied origin, the closed subpath, and the line added after
    // close.
    ASSERT_EQ(polys.size(), 3u);
    EXPECT_EQ(polys[0].points.front(), (PointF{0, 0}));
    EXPECT_TRUE(polys[1].closed);
    // A closed polyline repeats its start as its last point, so the closing edge is part of the
    // points.
    EXPECT_EQ(polys[1].points.back(), (PointF{10, 10}));
    // close moves the current point back to (10, 10); the new line doesn't start at (20, 10),
    // where the last one ended.
    EXPECT_EQ(polys[2].points.front(), (PointF{10, 10}));
}

TEST(DashPath, CutsAStraightLineByIntervalsAndPhase) {
    struct Case {
        std::vector<float> intervals;
        float phase;
        std::vector<std::pair<float, float>> dashes;
    };
    // The line is 15 long, so a dash still running there is cut. With {4, 2} and phase 5, one unit
    // of gap is left and the first dash starts at 1. {3} acts as 3 on, 3 off. {6, 2, 1, 2} repeats
    // after 11, so its third dash would run from 11 to 17 and stops at 15.
    const Case cases[] = {
        {{4, 2}, 0, {{0, 4}, {6, 10}, {12, 15}}},
        {{4, 2}, 5, {{1, 5}, {7, 11}, {13, 15}}},   // starts inside the gap
        {{4, 2}, -1, {{1, 5}, {7, 11}, {13, 15}}},  // -1 is 5 into the pattern
        {{3}, 0, {{0, 3}, {6, 9}, {12, 15}}},       // an odd list repeats
        {{6, 2, 1, 2}, 0, {{0, 6}, {8, 9}, {11, 15}}},
    };
    Path line;
    line.move_to({0, 0});
    line.line_to({15, 0});
    for (const Case& c : cases) {
        auto d = dash_path(line, c.intervals, c.phase);
        ASSERT_TRUE(d);
        const auto got = spans_on_x(*d);
        ASSERT_EQ(got.size(), c.dashes.size()) << c.intervals.size() << " / " << c.phase;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.dashes[i].first, 1e-4);
            EXPECT_NEAR(got[i].second, c.dashes[i].second, 1e-4);
        }
    }
}

TEST(DashPath, RefusesPatternsThatCannotBeWalked) {
    Path line;
    line.move_to({0, 0});
    line.line_to({10, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // No intervals, a total of zero, a negative length, NaN, and a total so small that 10 units
    // would need some 50 million dashes.
    const std::vector<std::vector<float>> bad = {{}, {0, 0}, {3, -1}, {nan, 2}, {1e-7f, 1e-7f}};
    for (const auto& iv : bad) EXPECT_FALSE(dash_path(line, iv, 0)) << iv.size();
    EXPECT_FALSE(dash_path(line, std::vector<float>{2, 2}, nan));
}

TEST(DashPath, JoinsTheDashThroughTheStartOfAClosedOutline) {
    Path square;
    square.add_rect({0, 0, 10, 10});  // perimeter 40
    // 12 on, 4 off from the corner: dashes 0-12, 16-28 and 32-40, which runs on into the first one.
    auto d = dash_path(square, std::vector<float>{12, 4}, 0);
    ASSERT_TRUE(d);
    const auto polys = flatten_path(*d, 1);
    // Three dashes become two: 16-28 stays first, and the merged one comes last.
    ASSERT_EQ(polys.size(), 2u);
    // The merged dash runs 32..40 then 0..12: 20 units, ending 12 units along the top and right sides.
    float len = 0;
    // The merged dash turns corners, so its length is the sum of its segments and not the distance
    // between its ends.
    for (size_t i = 1; i < polys[1].points.size(); ++i)
        len += length(polys[1].points[i] - polys[1].points[i - 1]);
    EXPECT_NEAR(len, 20, 1e-4);
    // Twelve units from (0, 0) are 10 along the top and 2 down the right side.
    EXPECT_EQ(polys[1].points.back(), (PointF{10, 2}));

    // A dash longer than the outline keeps it closed and whole.
    auto whole = dash_path(square, std::vector<float>{100, 1}, 0);
    // The first interval of 100 exceeds the perimeter of 40, so no gap falls on the outline.
    // Keeping it closed gives the starting corner a join instead of two caps.
    ASSERT_TRUE(whole);
    const auto wp = flatten_path(*whole, 1);
    ASSERT_EQ(wp.size(), 1u);
    EXPECT_TRUE(wp[0].closed);
}

TEST(Painter, DrawsNothingForUnusableInput) {
    Canvas c = blank(20, 20);
    Path p;
    p.add_rect({2, 2, 18, 18});
    // A scale of 0 in x flattens the rectangle to a line without area.
    fill_path(c, p, Paint::solid({255, 0, 0, 255}), FillRule::NonZero, Affine::scale(0, 1));
    Path bad;
    bad.move_to({0, 0});
    bad.line_to({std::numeric_limits<float>::infinity(), 5});
    bad.line_to({5, 5});
    fill_path(c, bad, Paint::solid({255, 0, 0, 255}));
    Stroke zero;
    zero.width = 0;
    stroke_path(c, p, Paint::solid({255, 0, 0, 255}), zero);
    Stroke bad_dash;
    bad_dash.dashes = {0, 0};
    stroke_path(c, p, Paint::solid({255, 0, 0, 255}), bad_dash);
    EXPECT_EQ(count_painted(c), 0);
    // Refused input must not put the canvas into an error state, as later drawing depends on it.
    EXPECT_TRUE(c.status());

    // The painter stays usable after the refused calls.
    Painter painter(c);
    painter.set_transform(Affine::scale(0, 0));
    painter.fill(p, Paint::solid({255, 0, 0, 255}));
    // set_transform replaces the current transform. If it multiplied instead, the zero scale would
    // persist and the last fill would paint nothing.
    painter.set_transform(Affine{});
    painter.restore();  // unmatched: ignored
    painter.fill(p, Paint::solid({255, 0, 0, 255}));
    EXPECT_EQ(c.pixel(10, 10), (PremulPixel{255, 0, 0, 255}));
}

TEST(Painter, FillsByWindingOrEvenOddAndHonoursTheClip) {
    Path ring;
    ring.add_rect({0, 0, 20, 20});
    ring.add_rect({5, 5, 15, 15});  // same direction: non-zero fills the middle, even-odd leaves it
    Canvas a = blank(20, 20), b = blank(20, 20);
    fill_path(a, ring, Paint::solid({0, 0, 255, 255}), FillRule::NonZero);
    fill_path(b, ring, Paint::solid({0, 0, 255, 255}), FillRule::EvenOdd);
    // Both rectangles wind the same way, so the middle has winding number 2: non-zero for the
    // first rule, even for the second.
    EXPECT_EQ(a.pixel(10, 10).a, 255);
    EXPECT_EQ(b.pixel(10, 10).a, 0);
    EXPECT_EQ(b.pixel(2, 2).a, 255);

    Canvas c = blank(20, 20);
    Painter painter(c);
    // The clip belongs to the saved state, so save has to come before clip_rect for restore to
    // lift it.
    painter.save();
    painter.clip_rect({0, 0, 10, 20});
    painter.fill_rect({0, 0, 20, 20}, Paint::solid({255, 255, 255, 255}));
    painter.restore();
    // The four numbers are left, top, right and bottom edges, not a size: this covers x from 15 to
    // 20 in row 0.
    painter.fill_rect({15, 0, 20, 1}, Paint::solid({255, 255, 255, 255}));
    EXPECT_EQ(c.pixel(5, 5).a, 255);
    EXPECT_EQ(c.pixel(12, 5).a, 0);
    EXPECT_EQ(c.pixel(16, 0).a, 255);  // the clip ended with restore
}

TEST(Painter, BlendsSourceOverInPremultipliedPixels) {
    Canvas c = blank(4, 4);
    c.fill({0, 0, 255, 255});
    Painter painter(c);
    painter.fill_rect({0, 0, 4, 4}, Paint::solid({255, 0, 0, 128}));
    const PremulPixel p = c.pixel(1, 1);
    EXPECT_EQ(p.a, 255);
    // Red contributes 255 * 128 / 255 = 128 and blue keeps 255 * 127 / 255 = 127, while alpha
    // stays full.
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.b, 127, 1);
}

TEST(Painter, GradientsPadBeyondTheirEnds) {
    Canvas c = blank(30, 1);
    fill_path(
        c,
        [] {
            Path p;
            p.add_rect({0, 0, 30, 1});
            return p;
        }(),
        Paint::linear({10, 0}, {20, 0}, {{0, {255, 0, 0, 255}}, {1, {0, 0, 255, 255}}}));
    EXPECT_EQ(c.pixel(2, 0), (PremulPixel{255, 0, 0, 255}));
    EXPECT_EQ(c.pixel(27, 0), (PremulPixel{0, 0, 255, 255}));
    // Red falls from 255 to 0 between x = 10 and x = 20, so 55 % of it remains here, about 140.
    EXPECT_NEAR(c.pixel(14, 0).r, 140, 6);  // centre 14.5: 45 % of the way
    // Coinciding ends paint the last colour.
    Canvas d = blank(4, 4);
    Painter(d).fill_rect({0, 0, 4, 4},
                         Paint::linear({1, 1}, {1, 1}, {{0, {255, 0, 0, 255}}, {1, {0, 255, 0, 255}}}));
    EXPECT_EQ(d.pixel(0, 0), (PremulPixel{0, 255, 0, 255}));
}

TEST(Painter, DashedStrokesLeaveGaps) {
    Canvas c = blank(40, 5);
    Stroke s;
    s.width = 2;
    s.dashes = {4, 4};
    Path line;
    // At y = 2.5 a width of 2 reaches from 1.5 to 3.5, which covers row 2 fully and lets its alpha
    // reach 255.
    line.move_to({0, 2.5f});
    line.line_to({40, 2.5f});
    stroke_path(c, line, Paint::solid({0, 0, 0, 255}), s);
    // Dashes cover 0-4 and 8-12, with a gap at 4-8; columns 2, 6 and 10 each lie well inside one
    // of these.
    EXPECT_EQ(c.pixel(2, 2).a, 255);
    EXPECT_EQ(c.pixel(6, 2).a, 0);
    EXPECT_EQ(c.pixel(10, 2).a, 255);
}

TEST(Painter, DrawsACanvasScaledWithBilinearFiltering) {
    Canvas src = blank(2, 1);
    src.set_pixel(0, 0, {255, 255, 255, 255});
    src.set_pixel(1, 0, {0, 0, 0, 255});
    Canvas dst = blank(8, 4);
    draw_canvas(dst, src, Affine::scale(4, 4), 1, ImageFilter::Bilinear);
    // Left edge white, right edge black, a blend in between, every pixel covered.
    EXPECT_EQ(dst.pixel(0, 1).r, 255);
    EXPECT_EQ(dst.pixel(7, 1).r, 0);
    // The centre of column 4 maps to 4.5 / 4 = 1.125 in the source, 0.625 of the way from the
    // white centre to the black one, so about 96 is expected.
    EXPECT_GT(dst.pixel(4, 1).r, 40);
    EXPECT_LT(dst.pixel(4, 1).r, 215);
    EXPECT_EQ(count_painted(dst), 32);

    Canvas nearest = blank(8, 4);
    draw_canvas(nearest, src, Affine::scale(4, 4), 0.5f, ImageFilter::Nearest);
    // Column 3 still takes the white source pixel and column 4 the black one, with no blend; the
    // opacity of 0.5 halves colour and alpha alike.
    EXPECT_NEAR(nearest.pixel(3, 1).r, 128, 1);
    EXPECT_NEAR(nearest.pixel(3, 1).a, 128, 1);
    EXPECT_EQ(nearest.pixel(4, 1).r, 0);
    const PremulPixel before = nearest.pixel(4, 1);
    draw_canvas(nearest, nearest, Affine{});  // drawing a canvas into itself is refused
    // This pixel has alpha of about 128. Blending the canvas over itself would raise it to about
    // 192, so an equal value shows that nothing was drawn.
    EXPECT_EQ(nearest.pixel(4, 1), before);
}

}  // namespace
}  // namespace velmora
