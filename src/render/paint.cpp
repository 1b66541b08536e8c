// paint.cpp: shared shapes, decorations and text helpers of the painters.
#include "render/paint.h"

#include <algorithm>
#include <cmath>

#include "common/num.h"
#include "render/stroke_style.h"

namespace velmora {

namespace {

// Builds paths, strokes and fonts for the small shapes, decorations and labels that painters
// share, and passes them to Painter, the path helpers or the text painter. Every rounded rectangle
// goes through build_rounded_rect_path, so a fill and its outline follow the same edge, and larger
// pieces such as shadows and icon buttons are put together from the simpler ones. The text helpers
// measure first and then place or shorten the string by that size. Nothing is kept between calls
// except constant tables, and input with no area mostly ends in an early return that leaves the
// canvas untouched.
constexpr float kKappa = 0.5522848f;

// Changes only the width and leaves caps, joins and the rest at Stroke's defaults. A caller that
// needs more, such as draw_mark_strokes, edits the returned copy.
Stroke plain_stroke(float width) {
    Stroke s;
    s.width = width;
    return s;
}

}  // namespace

// ---- Shapes -----------------------------------------------------------------------------------------

std::optional<Path> build_rounded_rect_path(IRect rect, float radius) {
    // With x = 10 and width = 4 the edges are 10.5 and 13.5, so a 1-px stroke on them covers
    // exactly 10 to 14, the rectangle's own pixels.
    const float left = rect.x + 0.5f, top = rect.y + 0.5f;
    const float right = float(rect.x) + float(rect.width) - 0.5f,
                bottom = float(rect.y) + float(rect.height) - 0.5f;
    // Width 1 gives left equal to right and still passes; width 0 puts right one below left and is
    // refused.
    if (!(left <= right && top <= bottom)) return std::nullopt;
    const float half = std::min((right - left) / 2, (bottom - top) / 2);
    // std::min would hand a NaN radius straight back, because comparisons with NaN are false, so
    // it is replaced first. A 20 x 10 rectangle has half = 4.5, and a radius of 50 becomes 4.5.
    const float r = std::isnan(radius) ? half : std::min(radius, half);
    Path p;
    // Negative radii also end here, and so does a rectangle 1 pixel wide or high, whose half is 0.
    if (!(r >= 0.5f)) {
        p.add_rect(RectF{left, top, right, bottom});
        return p;
    }
    // The distance from a corner curve's end point to its control point at which a cubic closely
    // follows a quarter circle.
    const float k = kKappa * r;
    // The outline starts where the top-left corner ends and runs clockwise on screen. Both control
    // points of a corner lie on the straight edges it joins, which keeps the joints smooth.
    p.move_to({left + r, top});
    p.line_to({right - r, top});
    p.cubic_to({right - r + k, top}, {right, top + r - k}, {right, top + r});
    p.line_to({right, bottom - r});
    p.cubic_to({right, bottom - r + k}, {right - r + k, bottom}, {right - r, bottom});
    p.line_to({left + r, bottom});
    p.cubic_to({left + r - k, bottom}, {left, bottom - r + k}, {left, bottom - r});
    p.line_to({left, top + r});
    p.cubic_to({left, top + r - k}, {left + r - k, top}, {left + r, top});
    p.close();
    return p;
}

namespace {

// Takes a Painter instead of a canvas so that draw_soft_shadow can lay down all its layers with
// one.
void fill_rounded(Painter& painter, IRect rect, float radius, Rgba color, std::optional<Rgba> border) {
    const auto path = build_rounded_rect_path(rect, radius);
    if (!path) return;
    painter.fill(*path, Paint::solid(color));
    // Stroked after the fill, so the inner half of the line lies over the fill colour and a
    // translucent border blends with it there.
    if (border) painter.stroke(*path, Paint::solid(*border), plain_stroke(1));
}

}  // namespace

void fill_rounded_rect(Canvas& canvas, IRect rect, float radius, Rgba color, std::optional<Rgba> border) {
    Painter painter(canvas);
    fill_rounded(painter, rect, radius, color, border);
}

void stroke_rounded_rect(Canvas& canvas, IRect rect, float radius, Rgba color) {
    const auto path = build_rounded_rect_path(rect, radius);
    // The stroke is centred on the path, so at 2 px it spans x - 0.5 to x + 1.5 on the left: half
    // a pixel falls outside the rectangle on each side.
    if (path) stroke_path(canvas, *path, Paint::solid(color), plain_stroke(2));
}

void fill_vertical_line(Canvas& canvas, int x, int y, int height, Rgba color) {
    if (height <= 0) return;  // a reversed rectangle would still fill
    Painter painter(canvas);
    painter.fill_rect(RectF{float(x), float(y), float(x) + 1, float(y) + float(height)}, Paint::solid(color));
}

void stroke_circle(Canvas& canvas, float cx, float cy, float r, Rgba color, float width) {
    Path p;
    p.add_circle({cx, cy}, r);
    stroke_path(canvas, p, Paint::solid(color), plain_stroke(width));
}

void fill_rect_gradient(Canvas& canvas, IRect rect, PointF p0, PointF p1, std::vector<GradientStop> stops) {
    // Same reason as in fill_vertical_line: edges in reversed order would still be filled.
    if (rect.width <= 0 || rect.height <= 0) return;
    Painter painter(canvas);
    painter.fill_rect(RectF{float(rect.x), float(rect.y), float(rect.x) + float(rect.width),
                            float(rect.y) + float(rect.height)},
                      Paint::linear(p0, p1, std::move(stops)));
}

Path segment_path(PointF p0, PointF p1) {
    Path p;
    p.move_to(p0);
    p.line_to(p1);
    return p;
}

// ---- Decorations ------------------------------------------------------------------------------------

Path dashed_guide_path(PointF p0, PointF p1, float scale) {
    Path path;
    const PointF d = p1 - p0;
    // A NaN coordinate makes len NaN, which the negated test below turns away; an infinite length
    // would leave the loop no end to reach.
    const float len = length(d);
    // A scale of zero or less would never advance along the line.
    if (!(len >= 1) || !std::isfinite(len) || !(scale > 0) || !std::isfinite(scale)) return path;
    const PointF u = d * (1 / len);
    const float period = 9 * scale, dash = 5 * scale;
    // Each start is worked out from i instead of by repeated addition, so rounding errors do not
    // build up. With len = 20 and scale = 1 the dashes are 0 to 5, 9 to 14 and 18 to 20, the last
    // one cut from 23.
    for (int i = 0;; ++i) {
        const float s = float(i) * period;
        if (!(s < len)) break;
        path.move_to(p0 + u * s);
        path.line_to(p0 + u * std::min(s + dash, len));
    }
    return path;
}

void draw_dashed_line(Canvas& canvas, PointF p0, PointF p1, float scale) {
    const Path path = dashed_guide_path(p0, p1, scale);
    if (path.empty()) return;
    stroke_path(canvas, path, Paint::solid(Rgba{255, 255, 255, 200}), plain_stroke(scale));
}

void draw_handle(Canvas& canvas, PointF center, float size, float line_width) {
    // Position and side are rounded separately to keep the handle on whole pixels: centre x 10.4
    // and size 7 give x = 7 and width 7. A size that rounds to 0 yields no path, and nothing is
    // drawn.
    const IRect square{round_to<int>(center.x - size / 2), round_to<int>(center.y - size / 2),
                       round_to<int>(size), round_to<int>(size)};
    const auto path = build_rounded_rect_path(square, 1.5f * line_width);
    if (!path) return;
    Painter painter(canvas);
    painter.fill(*path, Paint::solid(Rgba{255, 255, 255, 255}));
    painter.stroke(*path, Paint::solid(Rgba{0x1A, 0x73, 0xE8, 255}), plain_stroke(line_width));
}

void draw_soft_shadow(Canvas& canvas, IRect rect, float radius, Rgba color, float scale) {
    // Indexed directly by the layer number i, so the loop reads entries 7 down to 1.
    static constexpr std::uint8_t kAlpha[8] = {0, 150, 95, 70, 52, 40, 30, 22};
    Painter painter(canvas);
    // Layers overlap and their alphas build up: the outermost ring shows only 22, while the area
    // of rect itself lies under all seven.
    for (int i = 7; i >= 1; --i) {
        // The lower limit keeps every layer outside rect at small scales; at 0.25, layers 1 to 5
        // all grow by 1.
        const int g = std::max(1, round_to<int>(float(i) * scale));
        const IRect grown{rect.x - g, rect.y - g, rect.width + 2 * g, rect.height + 2 * g};
        // Adding g to the radius as well keeps the corner centres of all layers in the same place,
        // unless the radius gets clamped.
        fill_rounded(painter, grown, radius + float(g), Rgba{color.r, color.g, color.b, kAlpha[i]},
                     std::nullopt);
    }
}

void draw_line_sample(Canvas& canvas, IRect rect, LineStyle style, Rgba color, float scale) {
    const float inset = float(std::max(1, round_to<int>(5 * scale)));
    const float x0 = float(rect.x) + inset, x1 = float(rect.x) + float(rect.width) - inset;
    // At scale 1 the inset is 5 on each side, so the rectangle must be at least 12 wide.
    if (!(x1 - x0 >= 2)) return;
    const float y = float(rect.y) + float(rect.height) / 2;
    stroke_path(canvas, segment_path({x0, y}, {x1, y}), Paint::solid(color),
                stroke_style(2 * scale, style, LineCap::Butt, LineJoin::Miter));
}

void draw_icon_in_rect(Canvas& canvas, IconId id, IRect rect, Rgba color) {
    draw_icon(canvas, id, float(rect.x) + float(rect.width) / 2, float(rect.y) + float(rect.height) / 2,
              float(std::min(rect.width, rect.height)), color);
}

void draw_icon_button(Canvas& canvas, IconId id, IRect rect, bool active, const IconButtonColors& colors,
                      float scale) {
    if (active) {
        // The background goes first, or it would cover the icon.
        fill_rounded_rect(canvas, rect, 5 * scale, colors.active);
        draw_icon_in_rect(canvas, id, rect, colors.accent);
    } else {
        draw_icon_in_rect(canvas, id, rect, colors.icon);
    }
}

// The tables are static because the returned span only points into them. With y growing downward,
// the check at centre (50, 50) and radius 10 runs (45.8, 50.2), (48.8, 53.4), (54.4, 46.6).
std::span<const MarkPolyline> mark_polylines(BadgeMark mark) {
    static const std::vector<MarkPolyline> check = {{{-0.42f, 0.02f}, {-0.12f, 0.34f}, {0.44f, -0.34f}}};
    static const std::vector<MarkPolyline> cross = {{{-0.34f, -0.34f}, {0.34f, 0.34f}},
                                                    {{-0.34f, 0.34f}, {0.34f, -0.34f}}};
    switch (mark) {
        case BadgeMark::Check:
            return check;
        case BadgeMark::Cross:
            return cross;
        case BadgeMark::Num:
            break;
    }
    return {};
}

void draw_mark_strokes(Canvas& canvas, PointF center, float radius, std::span<const MarkPolyline> polylines,
                       Rgba color, const Affine& transform) {
    Path path;
    for (const MarkPolyline& line : polylines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const PointF p{center.x + line[i].x * radius, center.y + line[i].y * radius};
            // Each polyline starts its own sub-path; otherwise the two arms of the cross would be
            // joined by a line.
            if (i == 0) {
                path.move_to(p);
            } else {
                path.line_to(p);
            }
        }
    }
    Stroke s = plain_stroke(0.3f * radius);
    s.cap = LineCap::Round;
    s.join = LineJoin::Round;
    // The points are already placed around center, so the transform acts on canvas coordinates,
    // not on the mark's own units.
    stroke_path(canvas, path, Paint::solid(color), s, transform);
}

// ---- Text -------------------------------------------------------------------------------------------

void draw_number_tool_glyph(Canvas& canvas, TextPainter* text, PointF center, float radius, BadgeMark mark,
                            Rgba fill, Rgba mark_color) {
    Path circle;
    circle.add_circle(center, radius);
    fill_path(canvas, circle, Paint::solid(fill));
    // The mark branch returns before text is used, so a null text painter matters only for Num.
    if (mark != BadgeMark::Num) {
        draw_mark_strokes(canvas, center, radius, mark_polylines(mark), mark_color);
        return;
    }
    if (!text) return;
    const FontRequest font{"Microsoft YaHei UI", 1.5f * radius, true, false};
    const TextSize size = text->measure("1", font);
    // With radius 10 the font size is 15 and the downward shift 1.2.
    text->draw(canvas, center.x - size.width / 2, center.y - size.height / 2 + 0.08f * font.size, "1", font,
               mark_color, Affine{});
}

void draw_text_centered(TextPainter& text, Canvas& canvas, IRect rect, std::string_view s,
                        const FontRequest& font, Rgba color) {
    const TextSize size = text.measure(s, font);
    // Text wider than the rectangle sticks out equally on both sides: width 50 in a 40-wide
    // rectangle starts 5 to the left of it.
    const float x = float(rect.x) + (float(rect.width) - size.width) / 2;
    const float y = float(rect.y) + (float(rect.height) - size.height) / 2;
    text.draw(canvas, x, y, s, font, color, Affine{});
}

std::string ellipsize_end(TextPainter& text, std::string_view s, const FontRequest& font, float max_width) {
    if (text.measure(s, font).width <= max_width) return std::string(s);
    static constexpr std::string_view kEllipsis = "\u2026";
    // Also the result when not even the first character fits, whether or not the ellipsis itself
    // is within max_width.
    std::string best(kEllipsis);
    // Grow the prefix one whole character (UTF-8 sequence) at a time while it still fits.
    std::size_t end = 0;
    while (end < s.size()) {
        std::size_t next = end + 1;
        while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
        std::string candidate(s.substr(0, next));
        candidate += kEllipsis;
        // The ellipsis is part of what is measured, so its room is already counted. The first
        // candidate that is too wide ends the search, and best still holds the one before.
        if (!(text.measure(candidate, font).width <= max_width)) break;
        best = std::move(candidate);
        end = next;
    }
    return best;
}

HintRowMetrics measure_hint_rows(TextPainter& text, std::span<const HintRow> rows, float scale) {
    const FontRequest key_font{"Consolas", 16 * scale, true, false};
    const FontRequest desc_font = text.ui_font(16 * scale);
    HintRowMetrics m;
    for (const HintRow& row : rows) {
        const TextSize k = text.measure(row.key, key_font);
        const TextSize d = text.measure(row.description, desc_font);
        // The two widths are tracked apart because the widest key and the widest description may
        // be in different rows. With no rows all three values stay 0.
        m.key_width = std::max(m.key_width, k.width);
        m.description_width = std::max(m.description_width, d.width);
        m.row_height = std::max({m.row_height, k.height, d.height});
    }
    return m;
}

// ---- Small utilities --------------------------------------------------------------------------------

std::optional<IRect> intersect_rect_relative(IRect rect, IRect area) {
    // In 64 bits: the far edges of rectangles near the int limits must not overflow.
    const long long x0 = std::max<long long>(rect.x, area.x), y0 = std::max<long long>(rect.y, area.y);
    // The leading 0LL makes the sum 64-bit from its first addition; without it two ints would be
    // added first and could overflow.
    const long long x1 = std::min<long long>(0LL + rect.x + rect.width, 0LL + area.x + area.width);
    const long long y1 = std::min<long long>(0LL + rect.y + rect.height, 0LL + area.y + area.height);
    // Rectangles that only touch along an edge count as not intersecting.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    // Rect (5, 5, 10, 10) in area (8, 0, 20, 12) gives (0, 5, 7, 7). The results fit an int
    // because offsets and sizes are bounded by the area's own size.
    return IRect{int(x0 - area.x), int(y0 - area.y), int(x1 - x0), int(y1 - y0)};
}

// The angle is in radians, and with y downward a growing angle turns clockwise on screen: radius
// 10 at a quarter turn gives about (0, 10), below the centre.
PointF point_on_rotated_circle(float radius, float angle) {
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace velmora
