// The shared painters: rounded-rectangle geometry and radius clamping, the dashed guide, line-style dash
// intervals, handles, line samples, text helpers over a fixed-metrics text painter, rectangle maths.
#include "render/paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/stroke_style.h"

namespace velmora {
namespace {

// Every character (code point) is 10 px wide, lines are 1.4 x size high.
class FixedTextPainter : public TextPainter {
  public:
    TextSize measure(std::string_view text, const FontRequest& font) override {
        float n = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the three-byte
        // ellipsis counts as one character, 10 px wide. Empty text still measures 1 px.
        for (unsigned char c : text) n += (c & 0xC0) != 0x80;
        return {std::max(10 * n, 1.0f), std::max(1.4f * font.size, 1.0f)};
    }
    // Records the call instead of painting, and ignores the canvas, colour and transform. Whatever
    // pixels a test finds on the canvas were therefore put there by the painter function under
    // test, not by its text.
    void draw(Canvas&, float x, float y, std::string_view text, const FontRequest& font, Rgba,
              const Affine&) override {
        drawn.push_back({x, y, std::string(text), font.family, font.size});
    }
    FontRequest ui_font(float size) override { return {"Segoe UI", size, false, false}; }

    struct Call {
        float x, y;
        std::string text, family;
        float size;
    };
    // Grows over the life of the painter, so a test that counts calls for a second time has to
    // clear it first.
    std::vector<Call> drawn;
};

Canvas blank(int w, int h) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c);
    return std::move(*c);
}

TEST(RoundedRect, ClampsTheRadiusAndLiesOnPixelCentres) {
    struct Case {
        IRect rect;
        float radius;
        bool rounded;
        float r;  // the radius used, read back from the first point
    };
    const Case cases[] = {
        {{0, 0, 20, 4}, 10, true, 1.5f},                                      // 4 px high: (3.5 - 0.5) / 2
        {{0, 0, 20, 20}, 0.4f, false, 0},                                     // below half a pixel: plain
        {{0, 0, 20, 20}, -3, false, 0},   {{0, 0, 20, 10}, NAN, true, 4.5f},  // NaN: half the smaller side
        {{10, 5, 30, 30}, 6, true, 6},
    };
    for (const Case& c : cases) {
        const auto p = build_rounded_rect_path(c.rect, c.radius);
        ASSERT_TRUE(p);
        // The path starts on the top edge just after the top-left corner, so its first x gives
        // away the radius: for {10, 5, 30, 30} with radius 6 it starts at (16.5, 5.5).
        const PointF first = p->points()[0];
        EXPECT_FLOAT_EQ(first.y, c.rect.y + 0.5f);
        if (c.rounded) {
            EXPECT_EQ(p->verbs().size(), 10u);  // move, 4 x (line, cubic), close
            EXPECT_FLOAT_EQ(first.x, c.rect.x + 0.5f + c.r) << c.radius;
        } else {
            // Without rounding the path has no corner curves, and it starts at the corner itself,
            // with no radius added to x.
            EXPECT_EQ(p->verbs().size(), 5u);
            EXPECT_FLOAT_EQ(first.x, c.rect.x + 0.5f);
        }
        // The outline runs through pixel centres, half a pixel inside the rectangle on each side:
        // a 20 x 4 rectangle at the origin ends at (19.5, 3.5).
        const auto b = p->bounds();
        EXPECT_FLOAT_EQ(b->right, c.rect.x + c.rect.width - 0.5f);
        EXPECT_FLOAT_EQ(b->bottom, c.rect.y + c.rect.height - 0.5f);
    }
    EXPECT_FALSE(build_rounded_rect_path({0, 0, 0, 10}, 2));
    EXPECT_TRUE(build_rounded_rect_path({0, 0, 1, 10}, 2));  // a line on the pixel centres
}

TEST(RoundedRect, FillsAndOutlinesWholePixels) {
    Canvas c = blank(12, 12);
    // With the outline's top edge at y = 1.5, a 1 px stroke spans 1.0 to 2.0. An outline on whole
    // coordinates would smear over two rows at partial alpha instead.
    fill_rounded_rect(c, {1, 1, 10, 10}, 0, {0, 0, 255, 255}, Rgba{255, 0, 0, 255});
    EXPECT_EQ(c.pixel(5, 1), (PremulPixel{255, 0, 0, 255}));  // the 1-px border covers row 1 exactly
    EXPECT_EQ(c.pixel(5, 0).a, 0);
    EXPECT_EQ(c.pixel(5, 5), (PremulPixel{0, 0, 255, 255}));
}

TEST(DashedGuide, PlacesDashesEveryNineScaledPixels) {
    struct Case {
        PointF p1;
        float scale;
        // Start and end of each expected dash, as distances from the guide's origin. At scale 1 a
        // dash is 5 long and the next starts 9 after it; both lengths grow with the scale, and the
        // last dash is cut at the guide's end (9 to 12 on a guide 12 long).
        std::vector<std::pair<float, float>> dashes;
    };
    const Case cases[] = {
        {{0.9f, 0}, 1, {}}, {{12, 0}, 1, {{0, 5}, {9, 12}}}, {{20, 0}, 2, {{0, 10}, {18, 20}}},
        {{20, 0}, 0, {}},   {{0, 9}, 1, {{0, 5}}},  // a dash cannot start at the very end
    };
    for (const Case& c : cases) {
        const Path p = dashed_guide_path({0, 0}, c.p1, c.scale);
        const auto polys = flatten_path(p, 1);
        // Has to stop the test on a mismatch, because the loop below indexes the expected dashes
        // by the polyline count.
        ASSERT_EQ(polys.size(), c.dashes.size()) << c.p1.x << "," << c.p1.y << " @" << c.scale;
        for (size_t i = 0; i < polys.size(); ++i) {
            // Each guide here runs from the origin along one axis, so x + y is the distance along
            // it, whichever axis that is.
            const float a = polys[i].points.front().x + polys[i].points.front().y;
            const float b = polys[i].points.back().x + polys[i].points.back().y;
            EXPECT_FLOAT_EQ(a, c.dashes[i].first);
            EXPECT_FLOAT_EQ(b, c.dashes[i].second);
        }
    }
}

TEST(StrokeStyle, DashIntervalsFollowTheLineStyleAndWidth) {
    struct Case {
        LineStyle style;
        float width;
        // With v as the width raised to at least 0.5, Dashed gives 3v, 2v and DashDot gives 6v,
        // 2v, v, 2v. At width 0.2 the dot would be 0.5 long and is raised to 1; a NaN width also
        // ends up at v = 0.5.
        std::vector<float> dashes;
    };
    const Case cases[] = {
        {LineStyle::Solid, 4, {}},
        {LineStyle::Dashed, 2, {6, 4}},
        {LineStyle::DashDot, 2, {12, 4, 2, 4}},
        {LineStyle::Dashed, 0.1f, {1.5f, 1}},      // v = 0.5
        {LineStyle::DashDot, 0.2f, {3, 1, 1, 1}},  // every interval at least 1
        {LineStyle::Dashed, NAN, {1.5f, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(dash_intervals(c.style, c.width), c.dashes) << c.width;

    const Stroke solid = stroke_style(3, LineStyle::Solid, LineCap::Round, LineJoin::Round);
    EXPECT_EQ(solid.cap, LineCap::Round);
    EXPECT_EQ(solid.miter_limit, 4);
    // Dashes drop the requested round cap because it would lengthen each one by half the width at
    // both ends: at width 3 the 6 px gaps would shrink to 3. The join is kept as asked.
    const Stroke dashed = stroke_style(3, LineStyle::Dashed, LineCap::Round, LineJoin::Round);
    EXPECT_EQ(dashed.cap, LineCap::Butt);
    EXPECT_EQ(dashed.join, LineJoin::Round);
    EXPECT_EQ(dashed.dash_phase, 0);
}

TEST(Decorations, HandleAndLineSampleGeometry) {
    Canvas c = blank(20, 20);
    draw_handle(c, {10, 10}, 6, 1);  // square (7, 7, 6, 6)
    EXPECT_EQ(c.pixel(10, 10), (PremulPixel{255, 255, 255, 255}));
    EXPECT_EQ(c.pixel(10, 7), (PremulPixel{0x1A, 0x73, 0xE8, 255}));
    EXPECT_EQ(c.pixel(10, 5).a, 0);

    Canvas s = blank(20, 6);
    draw_line_sample(s, {0, 0, 11, 6}, LineStyle::Solid, {0, 0, 0, 255}, 1);  // 5..6: 1 px, too short
    // The same canvas is used for the next sample, so it must still be blank here for the later
    // alpha checks to mean anything.
    for (int x = 0; x < 20; ++x) ASSERT_EQ(s.pixel(x, 2).a, 0);
    draw_line_sample(s, {0, 0, 20, 6}, LineStyle::Solid, {0, 0, 0, 255}, 1);  // 5..15 at y = 3
    // The sample keeps 5 px free at both ends. Rows 2 and 3 are both opaque because the stroke is
    // centred on y = 3, the boundary between them.
    EXPECT_EQ(s.pixel(4, 2).a, 0);
    EXPECT_EQ(s.pixel(5, 2).a, 255);
    EXPECT_EQ(s.pixel(14, 3).a, 255);
    EXPECT_EQ(s.pixel(15, 2).a, 0);
}

TEST(Decorations, MarkPolylines) {
    ASSERT_EQ(mark_polylines(BadgeMark::Check).size(), 1u);
    EXPECT_EQ(mark_polylines(BadgeMark::Check)[0].size(), 3u);
    ASSERT_EQ(mark_polylines(BadgeMark::Cross).size(), 2u);
    // The number badge has no lines to stroke; its digit is drawn as text by
    // draw_number_tool_glyph.
    EXPECT_TRUE(mark_polylines(BadgeMark::Num).empty());
}

TEST(TextHelpers, EllipsizeKeepsWholeCharacters) {
    FixedTextPainter t;
    const FontRequest f{"Segoe UI", 12};
    struct Case {
        std::string text;
        float max;
        std::string want;
    };
    const Case cases[] = {
        {"abc", 30, "abc"},                                      // fits: unchanged, no ellipsis
        {"abcdef", 45, "abc\u2026"},                             // 3 characters + ellipsis = 40
        {"abcdef", 5, "\u2026"},                                 // not even one character
        {"\u4e2d\u6587\u5b57\u7b26", 30, "\u4e2d\u6587\u2026"},  // never a cut inside a sequence
    };
    // A width equal to the maximum still fits: two ideographs and the ellipsis make exactly 30.
    // The ellipsis is returned even where it is itself wider than the maximum, as with 5.
    for (const Case& c : cases) EXPECT_EQ(ellipsize_end(t, c.text, f, c.max), c.want) << c.text;
}

TEST(TextHelpers, CentringMeasuringAndTheNumberGlyph) {
    FixedTextPainter t;
    Canvas c = blank(40, 40);
    draw_text_centered(t, c, {0, 0, 40, 20}, "ab", FontRequest{"Segoe UI", 10}, {0, 0, 0, 255});
    ASSERT_EQ(t.drawn.size(), 1u);
    // "ab" measures 20 x 14, so centring it in 40 x 20 leaves (40 - 20) / 2 = 10 on the left and
    // (20 - 14) / 2 = 3 above.
    EXPECT_FLOAT_EQ(t.drawn[0].x, 10);
    EXPECT_FLOAT_EQ(t.drawn[0].y, 3);

    const HintRow rows[] = {{"Ctrl+Z", "Undo"}, {"Esc", "Cancel the selection"}};
    const HintRowMetrics m = measure_hint_rows(t, rows, 1.5f);
    // Each column takes its widest entry, here from different rows: "Ctrl+Z" has 6 characters and
    // "Cancel the selection" has 20. The scale shows only in the row height, since this painter's
    // widths ignore the font size.
    EXPECT_FLOAT_EQ(m.key_width, 60);
    EXPECT_FLOAT_EQ(m.description_width, 200);
    EXPECT_FLOAT_EQ(m.row_height, 1.4f * 24);

    t.drawn.clear();
    draw_number_tool_glyph(c, &t, {20, 20}, 10, BadgeMark::Num, {255, 0, 0, 255}, {255, 255, 255, 255});
    ASSERT_EQ(t.drawn.size(), 1u);
    EXPECT_EQ(t.drawn[0].text, "1");
    EXPECT_EQ(t.drawn[0].family, "Microsoft YaHei UI");
    EXPECT_FLOAT_EQ(t.drawn[0].size, 15);
    EXPECT_FLOAT_EQ(t.drawn[0].x, 15);
    // The digit is 10 x 21 at size 15, so centring on (20, 20) gives x = 15 and y = 9.5; the glyph
    // is then moved down by 1.2.
    EXPECT_FLOAT_EQ(t.drawn[0].y, 20 - 10.5f + 1.2f);
    EXPECT_EQ(c.pixel(20, 12), (PremulPixel{255, 0, 0, 255}));
    // A null text painter is accepted, and the call count stays at the one from before.
    draw_number_tool_glyph(c, nullptr, {20, 20}, 10, BadgeMark::Num, {255, 0, 0, 255}, {0, 0, 0, 255});
    EXPECT_EQ(t.drawn.size(), 1u);
}

TEST(SmallUtilities, IntersectRectRelative) {
    struct Case {
        IRect rect, area;
        std::optional<IRect> want;
    };
    // Results are relative to the area's corner: the first pair overlaps from (15, 10) to (30,
    // 30), which is {0, 5, 15, 20} seen from (15, 5). In the last case x + width is 2147485000,
    // beyond a 32-bit int, so the edges need wider arithmetic.
    const Case cases[] = {
        {{10, 10, 20, 20}, {15, 5, 100, 100}, IRect{0, 5, 15, 20}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, std::nullopt},  // touching edges
        {{0, 0, 10, 10}, {-5, -5, 30, 30}, IRect{5, 5, 10, 10}},
        {{2147483000, 0, 2000, 10}, {2147483000, 0, 600, 10}, IRect{0, 0, 600, 10}},
    };
    for (const Case& c : cases) EXPECT_EQ(intersect_rect_relative(c.rect, c.area), c.want);
    // A quarter turn takes the point from the positive x axis to positive y, which is downwards on
    // a canvas. The comparison needs a tolerance because the float angle is not exactly half of
    // pi.
    const PointF p = point_on_rotated_circle(2, 3.14159265f / 2);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 2, 1e-6);
}

}  // namespace
}  // namespace velmora
