// golden_scenes.cpp: the golden scenes of the drawing core (shared by the native and Windows tests).
#include "support/golden_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/color.h"
#include "render/draw.h"
#include "render/gradient.h"
#include "render/icon/icon_set.h"
#include "render/paint.h"

namespace velmora::testing {

// Paints fixed pictures in code, with no outside input but a scale or a size, so a change in a
// drawing call shows as changed pixels. The scene below writes its coordinates in logical units
// and multiplies them by s, through R where a call takes whole pixels and P where it takes points.
// Everything lands on one canvas, later shapes over earlier ones, so the order of the calls is
// part of the picture. The icon sheet works in plain pixels instead and derives its grid from the
// icon size.
Canvas primitives_scene(float s) {
    auto made = Canvas::create(int(std::lround(120 * s)), int(std::lround(96 * s)));
    EXPECT_TRUE(made);
    Canvas c = std::move(*made);
    // Position and size are rounded separately, so neighbours can overlap by a pixel: at s = 1.5,
    // y 61 and height 7 become 92 and 11, ending at 103, while the next row at 68 starts at 102.
    auto R = [s](float x, float y, float w, float h) {
        return IRect{int(std::lround(x * s)), int(std::lround(y * s)), int(std::lround(w * s)),
                     int(std::lround(h * s))};
    };
    auto P = [s](float x, float y) { return PointF{x * s, y * s}; };
    c.fill({236, 239, 243, 255});

    // Row 1: shadowed panel, outline, separator, circle, handle.
    draw_soft_shadow(c, R(6, 6, 28, 18), 4 * s, {0, 0, 0, 255}, s);
    fill_rounded_rect(c, R(6, 6, 28, 18), 4 * s, {248, 248, 248, 246}, Rgba{0, 0, 0, 45});
    stroke_rounded_rect(c, R(40, 6, 24, 18), 6 * s, {26, 115, 232, 255});
    fill_vertical_line(c, int(std::lround(70 * s)), int(std::lround(6 * s)), int(std::lround(18 * s)),
                       {0, 0, 0, 60});
    const PointF cc = P(86, 15);
    stroke_circle(c, cc.x, cc.y, 8 * s, {220, 40, 40, 255}, 2 * s);
    draw_handle(c, P(106, 15), 8 * s, 1.5f * s);

    // Row 2: linear and radial gradients, an even-odd ring, a rotated canvas drawn bilinearly.
    fill_rect_gradient(c, R(6, 32, 40, 12), P(6, 0), P(46, 0),
                       {{0, {255, 0, 0, 255}}, {0.5f, {255, 220, 0, 255}}, {1, {0, 120, 255, 128}}});
    {
        Path disc;
        disc.add_circle(P(60, 40), 9 * s);
        fill_path(c, disc,
                  Paint::radial(P(60, 40), 9 * s, {{0, {255, 255, 255, 255}}, {1, {30, 150, 80, 255}}}));
        // Both ovals are centred on (84, 40). A point in the inner one is enclosed twice, an even
        // count, so the hole stays open whichever way the ovals wind.
        Path ring;
        ring.add_oval({P(75, 32).x, P(75, 32).y, P(93, 48).x, P(93, 48).y});
        ring.add_oval({P(80, 36).x, P(80, 36).y, P(88, 44).x, P(88, 44).y});
        fill_path(c, ring, Paint::solid({120, 60, 200, 255}), FillRule::EvenOdd);
        // The pixels are premultiplied, so no channel may exceed its alpha: 200, 100, 0 under
        // alpha 200.
        auto checker = Canvas::create(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                checker->set_pixel(x, y,
                                   (x + y) % 2 ? PremulPixel{0, 0, 0, 255} : PremulPixel{200, 100, 0, 200});
        // The steps apply in reading order: the middle of the 4 x 4 checker, (2, 2), goes to the
        // origin first, so it turns and grows about its own centre before moving to (106, 40).
        const Affine place = Affine::translate(-2, -2)
                                 .then(Affine::rotate(0.35))
                                 .then(Affine::scale(3 * s, 3 * s))
                                 .then(Affine::translate(P(106, 40).x, P(106, 40).y));
        draw_canvas(c, *checker, place, 0.9f, ImageFilter::Bilinear);
    }

    // Row 3: line samples, gradient strokes solid and dashed, a gradient fill, a check mark.
    draw_line_sample(c, R(4, 54, 36, 7), LineStyle::Solid, {40, 40, 40, 255}, s);
    draw_line_sample(c, R(4, 61, 36, 7), LineStyle::Dashed, {40, 40, 40, 255}, s);
    draw_line_sample(c, R(4, 68, 36, 7), LineStyle::DashDot, {40, 40, 40, 255}, s);
    GradientColors g;
    // Eight hues 40 apart, from 30 at k = 0 to 310 at k = 7, at one lightness and chroma.
    for (int k = 0; k < 8; ++k) g[k] = oklab_to_srgb_mapped(oklch_to_oklab({0.7f, 0.15f, 30.0f + 40.0f * k}));
    {
        Path curve;
        curve.move_to(P(44, 73));
        curve.cubic_to(P(52, 50), P(66, 80), P(80, 56));
        gradient_stroke_path(c, curve, g, 3 * s, LineStyle::Solid, Affine{});
        gradient_stroke_path(c, curve, g, 2 * s, LineStyle::DashDot, Affine::translate(0, 4 * s));
        Path box;
        box.add_rect({P(84, 56).x, P(84, 56).y, P(100, 74).x, P(100, 74).y});
        fill_path(c, box, style_shader({0, 0, 0, 255}, g, P(84, 56), P(100, 74)));
    }
    draw_mark_strokes(c, P(110, 64), 7 * s, mark_polylines(BadgeMark::Check), {30, 130, 60, 255});

    // Row 4 on a dark band: dashed guide, icon buttons, a clipped gradient, badge glyphs.
    {
        // The band is opaque, so it must be painted before the rest of the row.
        Painter band(c);
        // These edges are not rounded as in R: at s = 1.25 the top falls at 97.5, inside a pixel.
        band.fill_rect({0, 78 * s, 120 * s, 96 * s}, Paint::solid({40, 44, 52, 255}));
    }
    draw_dashed_line(c, P(4, 81), P(116, 81), s);
    const IconButtonColors dark{{255, 255, 255, 235}, {26, 115, 232, 255}, {26, 115, 232, 90}};
    draw_icon_button(c, IconId::Arrow, R(4, 83, 12, 12), true, dark, s);
    draw_icon_button(c, IconId::Undo, R(18, 83, 12, 12), false, dark, s);
    {
        Painter clip(c);
        Path circle;
        circle.add_circle(P(44, 89), 6 * s);
        clip.clip_path(circle, FillRule::NonZero);
        // The rectangle is larger than the clip circle, so the circle alone shapes the result. The
        // circle spans x 38 to 50 of a gradient running from 34 to 54, so it shows the part from
        // 20% to 80%.
        clip.fill_rect(
            {34 * s, 82 * s, 54 * s, 96 * s},
            Paint::linear(P(34, 0), P(54, 0), {{0, {255, 80, 0, 255}}, {1, {255, 255, 255, 255}}}));
    }
    draw_number_tool_glyph(c, nullptr, P(64, 89), 6 * s, BadgeMark::Cross, {220, 40, 40, 255},
                           contrast_color({220, 40, 40, 255}));
    draw_number_tool_glyph(c, nullptr, P(80, 89), 6 * s, BadgeMark::Check, {255, 230, 0, 255},
                           contrast_color({255, 230, 0, 255}));
    draw_icon_in_rect(c, IconId::Pin, R(92, 83, 24, 12), {255, 230, 0, 160});
    return c;
}

// The grid is fixed at 7 x 4 cells, so icons past the 28th would fall below the canvas. With size
// 16 a cell is 20 pixels, and icon 8 sits in column 1, row 1, centred on (30, 30).
Canvas icon_sheet(int size) {
    const int cell = size + 4;
    auto made = Canvas::create(7 * cell, 4 * cell);
    EXPECT_TRUE(made);
    for (size_t i = 0; i < kIconCount; ++i) {
        const float cx = float((i % 7) * cell) + cell / 2.0f, cy = float((i / 7) * cell) + cell / 2.0f;
        draw_icon(*made, IconId(i), cx, cy, float(size), {32, 32, 32, 255});
    }
    return std::move(*made);
}

}  // namespace velmora::testing
