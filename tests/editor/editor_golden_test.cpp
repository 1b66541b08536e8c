// Golden images of every annotation kind at 100, 150 and 200 %, each sheet holding the kind's variants
// side by side (solid, dashed, dash-dot, gradient, filled, rounded), drawn over a patterned background so
// the pixel effects show, and compared pixel for pixel with tests/data/editor/<kind>_<percent>.png.
// Text goes through the fixed-metrics engine, so the images do not depend on installed fonts.
#include "editor/editor_golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/annotation_render.h"
#include "editor/bake.h"
#include "output/image_encode.h"
#include "render/watermark/watermark.h"
#include "support/fixed_text.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;

// The size of one cell at 100 %. A sheet is one row of cells, so five cells at 150 % make 480 by
// 72 device pixels.
constexpr int kCellW = 64, kCellH = 48;

GradientColors rainbow() {
    return {Rgba{230, 40, 40, 255},  Rgba{240, 140, 20, 255}, Rgba{230, 210, 30, 255},
            Rgba{60, 190, 60, 255},  Rgba{30, 170, 200, 255}, Rgba{40, 80, 220, 255},
            Rgba{130, 50, 210, 255}, Rgba{200, 40, 160, 255}};
}

// The width grows with the scale, from 3 at 100 % to 6 at 200 %. Without the flag the gradient
// stays unset and the plain colour is used.
AnnotationStyle style(float s, LineStyle line = LineStyle::Solid, bool gradient = false,
                      Rgba color = {220, 30, 60, 255}) {
    AnnotationStyle st;
    st.color = color;
    st.width = 3 * s;
    st.line_style = line;
    if (gradient) st.gradient = rainbow();
    return st;
}

// Two-tone diagonal stripes, opaque, in device pixels: enough detail for the blur and the marker, and
// cheap to store.
Canvas background(int cells, float s) {
    // Rounded rather than cut off, so a product slightly below a whole number cannot lose a column
    // or row.
    const int w = int(std::lround(kCellW * cells * s)), h = int(std::lround(kCellH * s));
    Canvas c = Canvas::create(w, h).value();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division makes diagonal bands 6 device pixels wide: x + y from 0 to 5 is the
            // light tone, 6 to 11 the dark one. The bands do not grow with the scale.
            const bool stripe = ((x + y) / 6) % 2 == 0;
            c.set_pixel(x, y, stripe ? PremulPixel{240, 200, 90, 255} : PremulPixel{40, 120, 200, 255});
        }
    return c;
}

// Cell k's logical point (x, y) in device pixels.
PointF at(int k, float x, float y, float s) { return {(float(k * kCellW) + x) * s, y * s}; }
// The corners are kept in the order given and not sorted, so a scene can pass a box dragged
// backwards. For k = 1 and s = 1.5, the point (10, 8) becomes (111, 12).
CornerBox box(int k, float x0, float y0, float x1, float y1, float s) {
    const PointF a = at(k, x0, y0, s), b = at(k, x1, y1, s);
    return {a.x, a.y, b.x, b.y};
}

Annotation make(AnnotationData d, AnnotationStyle st) {
    Annotation a;
    a.data = std::move(d);
    a.style = st;
    return a;
}

// Builds the objects of one sheet in drawing order and reports through cells how many cells they
// need. The caller must read cells only after this call, since the background's width depends on
// it. A kind without a case returns no objects and leaves cells as it was.
std::vector<Annotation> scene(AnnotationKind kind, float s, int& cells) {
    std::vector<Annotation> out;
    const auto push = [&](AnnotationData d, AnnotationStyle st) { out.push_back(make(std::move(d), st)); };
    switch (kind) {
        case AnnotationKind::Rect:
            cells = 5;
            push(RectData{box(0, 52, 40, 10, 8, s)}, style(s));  // dragged up and left
            push(RectData{box(1, 10, 8, 52, 40, s)}, style(s, LineStyle::Dashed));
            push(RectData{box(2, 10, 8, 52, 40, s)}, style(s, LineStyle::Solid, true));
            push(RectData{box(3, 10, 8, 52, 40, s), 9 * s, true}, style(s, LineStyle::Solid, true));
            // The corner radius is scaled like the box, so the shape keeps its proportions on each
            // sheet.
            push(RectData{box(4, 10, 8, 52, 40, s), 12 * s}, style(s, LineStyle::DashDot, true));
            break;
        case AnnotationKind::Arrow: {
            cells = 4;
            const auto seg = [&](int k) { return arrow_from_segment(at(k, 8, 40, s), at(k, 56, 10, s)); };
            push(seg(0), style(s));
            // The two middle points lie above and below the straight line between the ends, so the
            // curve bends both ways. The arrows built by arrow_from_segment only get their two
            // ends.
            push(ArrowData{at(1, 6, 40, s), at(1, 10, 0, s), at(1, 40, 50, s), at(1, 58, 12, s)},
                 style(s, LineStyle::Dashed));
            push(ArrowData{at(2, 6, 40, s), at(2, 10, 0, s), at(2, 40, 50, s), at(2, 58, 12, s)},
                 style(s, LineStyle::Solid, true));
            push(arrow_from_segment(at(3, 20, 24, s), at(3, 26, 24, s)),
                 style(s));  // head as long as the curve
            break;
        }
        case AnnotationKind::Text: {
            cells = 2;
            TextData t;
            t.text = shared_text("Ab cd ef");
            t.font_family = shared_text("Fixed Sans");
            t.font_size = 20 * s;
            const PointF p0 = at(0, 4, 4, s), p1 = at(1, 4, 4, s);
            t.x = p0.x, t.y = p0.y;
            push(t, style(s, LineStyle::Solid, true));  // texts never use the gradient
            // push takes its data by value, so t can be moved and given a wrap width for the
            // second cell without touching the text already added.
            t.x = p1.x, t.y = p1.y;
            t.wrap_width = 30 * s;
            push(t, style(s, LineStyle::Solid, false, {20, 20, 20, 160}));
            break;
        }
        case AnnotationKind::Highlight:
            cells = 3;
            push(HighlightData{box(0, 8, 12, 56, 36, s)},
                 style(s, LineStyle::Solid, false, {255, 230, 0, 255}));
            // The corners are swapped, which checks that a marker dragged backwards is drawn like
            // a forward one, here with rounded corners.
            push(HighlightData{box(1, 56, 36, 8, 12, s), 10 * s},
                 style(s, LineStyle::Solid, false, {60, 200, 255, 255}));
            push(HighlightData{box(2, 8, 12, 56, 36, s), 2 * s},
                 style(s, LineStyle::Solid, false, {0, 0, 0, 255}));
            break;
        case AnnotationKind::Blur:
            cells = 3;
            push(BlurData{box(0, 6, 6, 58, 42, s), 3 * s}, style(s));
            push(BlurData{box(1, 58, 42, 6, 6, s), 4 * s, 12 * s}, style(s));
            // The radius is not multiplied by s, so it stays tiny at all three scales. The box
            // starts 10 units inside the cell before it, at x = 118, and passes the top and bottom
            // of the sheet. The previous blur ends at 122, so the two overlap and their order
            // matters.
            push(BlurData{box(2, -10, -10, 30, 60, s), 0.3f}, style(s));  // radius 1, partly off the left
            break;
        case AnnotationKind::Number: {
            cells = 4;
            const BadgeMark marks[] = {BadgeMark::Num, BadgeMark::Check, BadgeMark::Cross, BadgeMark::Num};
            for (int k = 0; k < 4; ++k) {
                NumberData n;
                n.mark = marks[k];
                // The last badge gets two digits, which must fit the same radius as the single
                // digit in the first.
                n.number = k == 3 ? 12 : 3;
                n.center = at(k, 24, 22, s);
                // A tail tip equal to the centre stands for a badge without a tail, so only the
                // last two badges have one.
                n.tail_tip = k >= 2 ? at(k, 56, 44, s) : n.center;
                n.font_size = 16 * s;
                n.radius = 13 * s;
                push(n, style(s, k == 2 ? LineStyle::Dashed : LineStyle::Solid, k == 3,
                              k == 1 ? Rgba{250, 240, 120, 255} : Rgba{220, 30, 60, 255}));
            }
            break;
        }
        case AnnotationKind::Line:
            cells = 4;
            push(LineData{at(0, 8, 40, s), at(0, 56, 8, s)}, style(s));
            push(LineData{at(1, 8, 40, s), at(1, 56, 8, s)}, style(s, LineStyle::Dashed));
            push(LineData{at(2, 8, 40, s), at(2, 56, 8, s)}, style(s, LineStyle::DashDot));
            push(LineData{at(3, 8, 40, s), at(3, 56, 8, s)}, style(s, LineStyle::Solid, true));
            break;
        case AnnotationKind::Ellipse:
            cells = 4;
            push(EllipseData{box(0, 6, 6, 58, 42, s)}, style(s));
            // The same bounds with both corners swapped, so the ellipse has to cope with a
            // negative width and height.
            push(EllipseData{box(1, 58, 42, 6, 6, s)}, style(s, LineStyle::Dashed));
            push(EllipseData{box(2, 6, 6, 58, 42, s), true}, style(s, LineStyle::Solid, true));
            push(EllipseData{box(3, 6, 6, 58, 42, s)}, style(s, LineStyle::DashDot, true));
            break;
        case AnnotationKind::Freehand: {
            cells = 3;
            for (int k = 0; k < 3; ++k) {
                std::vector<PointF> pts;
                // Both ends are included, giving 41 samples of a sine wave whose y stays between
                // 10 and 38, inside the cell.
                for (int i = 0; i <= 40; ++i) {
                    const float t = float(i) / 40;
                    pts.push_back(at(k, 6 + 52 * t, 24 + 14 * std::sin(t * 9.0f), s));
                    // Doubles the samples 0, 7, 14, 21, 28 and 35, for 47 points in all. The first
                    // repeat sits right at the start of the stroke, where a segment of zero length
                    // has no direction.
                    if (i % 7 == 0) pts.push_back(pts.back());  // repeated points are skipped
                }
                push(FreehandData{FreehandPoints(std::move(pts))},
                     style(s, k == 1 ? LineStyle::Dashed : LineStyle::Solid, k == 2));
            }
            break;
        }
        default:
            break;
    }
    return out;
}

// Turns the scale into a percentage, so "rect" at 1.5 gives "rect_150.png". Changing this pattern
// would detach the tests from their stored images.
std::string file_name(const std::string& kind, float s) {
    return kind + "_" + std::to_string(int(std::lround(s * 100))) + ".png";
}

constexpr float kScales[] = {1, 1.5f, 2};

class EditorGolden : public ::testing::Test {
  protected:
    // The tile cache outlives a single test, so it is emptied before and after each one. Tiles
    // made elsewhere cannot reach these images, nor can these leak into later tests.
    void SetUp() override { clear_watermark_tile_cache(); }
    void TearDown() override { clear_watermark_tile_cache(); }
};

TEST_F(EditorGolden, EveryDrawnKindAtThreeScales) {
    // Spotlights and watermarks are left out because they have tests of their own below: a
    // spotlight needs the bake to dim its surroundings, and a watermark needs content prepared
    // first.
    const struct {
        AnnotationKind kind;
        const char* name;
    } kinds[] = {{AnnotationKind::Rect, "rect"},        {AnnotationKind::Arrow, "arrow"},
                 {AnnotationKind::Text, "text"},        {AnnotationKind::Highlight, "marker"},
                 {AnnotationKind::Blur, "blur"},        {AnnotationKind::Number, "number"},
                 {AnnotationKind::Line, "line"},        {AnnotationKind::Ellipse, "ellipse"},
                 {AnnotationKind::Freehand, "freehand"}};
    for (const float s : kScales) {
        // The text metrics grow with the scale like the font sizes in the scenes, so the layout
        // stays in proportion on the three sheets.
        FixedTextEngine text(10 * s, 20 * s);
        for (const auto& k : kinds) {
            int cells = 1;
            // Must come before the background is made, because it sets cells.
            const std::vector<Annotation> objects = scene(k.kind, s, cells);
            Canvas c = background(cells, s);
            // The objects share one canvas and are drawn in list order, so a later one lands on
            // top of, or for a blur reads, what the earlier ones left.
            for (const Annotation& a : objects)
                draw_annotation(c, a, {0, 0, float(c.width()), float(c.height())}, text);
            testing::expect_matches_editor_golden(c, file_name(k.name, s));
        }
    }
}

TEST_F(EditorGolden, SpotlightsThroughTheBake) {
    for (const float s : kScales) {
        FixedTextEngine text(10 * s, 20 * s);
        const Canvas clean = background(3, s);
        std::vector<Annotation> objects;
        objects.push_back(make(GlowData{box(0, 8, 8, 56, 40, s)}, style(s)));
        objects.push_back(make(GlowData{box(1, 56, 40, 8, 8, s), 10 * s}, style(s)));
        // Its lower edge at y = 60 is below the 48 units of the sheet, so the rounded box is cut
        // by the image's border.
        objects.push_back(
            make(GlowData{box(1, 40, 20, 80, 60, s), 6 * s}, style(s)));  // overlaps, leaves the image
        objects.push_back(
            make(LineData{at(2, 8, 40, s), at(2, 56, 8, s)}, style(s)));  // outside every spotlight
        // The selection is the whole sheet, so the offset is zero and the result has the size of
        // the background.
        const auto baked = bake_selection(clean, {0, 0, clean.width(), clean.height()}, objects, text);
        ASSERT_TRUE(baked);
        testing::expect_matches_editor_golden(*baked, file_name("spotlight", s));
    }
}

TEST_F(EditorGolden, WatermarksSingleAndTiled) {
    // An image for the image watermark, written where every build can find it.
    const auto dir = testing::test_out_dir() / "editor";
    std::filesystem::create_directories(dir);
    auto logo = StraightRgbaImage::create(12, 6).value();
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 12; ++x) {
            std::uint8_t* p = logo.row(y) + 4 * x;
            // The values are straight, not premultiplied, so red may reach 220 where alpha is only
            // 140. The colours vary along both axes, which makes a flipped or turned image
            // visible, and the right half is translucent.
            p[0] = std::uint8_t(x * 20), p[1] = 60, p[2] = std::uint8_t(200 - y * 30),
            p[3] = std::uint8_t(x < 6 ? 255 : 140);
        }
    const auto png = encode_png(logo).value();
    const auto path = dir / "golden_logo.png";
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before a watermark loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    for (const float s : kScales) {
        FixedTextEngine text(6 * s, 12 * s);
        Canvas c = background(3, s);
        // Content is taken by value and moved into its shared form, so words can be used for two
        // watermarks.
        const auto mark = [&](WatermarkContent content, CornerBox b, bool tiled, float angle, float opacity) {
            WatermarkData w;
            w.content = new_watermark_content(std::move(content));
            w.box = b;
            w.tiled = tiled;
            w.angle = angle;
            w.opacity = opacity;
            w.spacing = 1.5f;
            return make(w, style(s, LineStyle::Solid, false, {20, 20, 120, 255}));
        };
        const WatermarkText words{true, false, shared_text("Velmora"), shared_text("Fixed Sans")};
        const Annotation single = mark(words, box(0, 4, 12, 60, 36, s), false, 0.3f, 0.8f);
        const Annotation tiled = mark(words, box(1, 0, 0, 64, 48, s), true, 0.7853982f, 0.6f);
        const Annotation image =
            mark(WatermarkImage{shared_text(path.string())}, box(2, 0, 0, 64, 48, s), true, -0.4f, 0.9f);
        // One canvas holds the three watermarks, each with a box in its own cell, so a single
        // golden per scale covers single text, tiled text and a tiled image.
        for (const Annotation* a : {&single, &tiled, &image}) {
            draw_annotation(c, *a, {0, 0, float(c.width()), float(c.height())}, text);
        }
        testing::expect_matches_editor_golden(c, file_name("watermark", s));
    }
}

}  // namespace
}  // namespace velmora
