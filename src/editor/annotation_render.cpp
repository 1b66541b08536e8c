// annotation_render.cpp: the renderer of every annotation kind, the curved arrow, the pixel effects
// (marker tint, box blur, rounded-corner pastes) and the spotlight's dim-and-restore.
#include "editor/annotation_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/num.h"
#include "render/color.h"
#include "render/gradient.h"
#include "render/paint.h"
#include "render/stroke_style.h"
#include "render/watermark/watermark.h"

namespace velmora {

namespace {

// Draws annotations onto a canvas of premultiplied pixels. draw_annotation hands watermarks to
// render_watermark with the clip and sends the rest to draw_annotation_transformed, which picks
// the drawer by kind. Line-like and shape kinds build a path and paint it under the transform. The
// marker and the blur map and clip their box with tinted_region_bounds and then change canvas
// words directly, using the same corner spans and coverage as the spotlight. A spotlight draws
// nothing by itself: the canvas is darkened with dim_canvas_rgb first, and restore_spotlight then
// puts undimmed pixels back inside the box.
constexpr float kKappa = 0.5522848f;

PointF lerp(PointF a, PointF b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Rounds down before the cast, which alone would cut towards zero: -0.5 has to land on pixel -1,
// not 0.
int floor_px(double v) { return sat_cast<int>(std::floor(v)); }
int ceil_px(double v) { return sat_cast<int>(std::ceil(v)); }

// The paint of a box-shaped kind runs along its longer side.
Paint box_paint(const AnnotationStyle& s, RectF b) {
    const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    // The gradient runs from edge to edge through the middle of the box; a square counts as wide.
    if (b.width() >= b.height()) return style_shader(s.color, s.gradient, {b.left, cy}, {b.right, cy});
    return style_shader(s.color, s.gradient, {cx, b.top}, {cx, b.bottom});
}

// A rounded rectangle on the float box itself (not inset to pixel centres like the UI's rounded
// rectangles): an annotation's outline is centred on the edge the user dragged.
Path rounded_box_path(RectF b, float r) {
    Path p;
    // Below half a pixel, or for NaN, the corners are plain. Otherwise r must not exceed half the
    // shorter side, or the straight pieces would run backwards; clamp_corner_radius ensures that
    // for draw_rect.
    if (!(r >= 0.5f)) {
        p.add_rect(b);
        return p;
    }
    // The control-point offset with which a cubic approximates a quarter circle. For r = 10 it is
    // about 5.52, so each control point lies about 4.48 from the box's corner.
    const float k = kKappa * r;
    p.move_to({b.left + r, b.top});
    p.line_to({b.right - r, b.top});
    p.cubic_to({b.right - r + k, b.top}, {b.right, b.top + r - k}, {b.right, b.top + r});
    p.line_to({b.right, b.bottom - r});
    p.cubic_to({b.right, b.bottom - r + k}, {b.right - r + k, b.bottom}, {b.right - r, b.bottom});
    p.line_to({b.left + r, b.bottom});
    p.cubic_to({b.left + r - k, b.bottom}, {b.left, b.bottom - r + k}, {b.left, b.bottom - r});
    p.line_to({b.left, b.top + r});
    p.cubic_to({b.left, b.top + r - k}, {b.left + r - k, b.top}, {b.left + r, b.top});
    p.close();
    return p;
}

// Takes one of four ways: filled, outlined in one colour, a gradient around a solid
// square-cornered outline, or a gradient along a rounded or dashed one. The path is built before
// the choice because three of them use it.
void draw_rect(Canvas& canvas, const RectData& d, const AnnotationStyle& s, const Affine& m) {
    const RectF b = normalized(d.box);
    const float w = b.width(), h = b.height();
    // A box under one pixel on either side draws nothing; the negated test drops NaN sizes too.
    if (!(w >= 1 && h >= 1)) return;
    const float r = clamp_corner_radius(b, d.radius);
    const Path path = rounded_box_path(b, r);
    if (d.filled) {
        fill_path(canvas, path, box_paint(s, b), FillRule::NonZero, m);
    } else if (!s.gradient) {
        stroke_path(canvas, path, box_paint(s, b),
                    stroke_style(s.width, s.line_style, LineCap::Butt, LineJoin::Miter), m);
    } else if (r < 0.5f && s.line_style == LineStyle::Solid) {
        // Four straight pieces running clockwise from the top-left corner; square caps fill the corners.
        const auto lut = gradient_lut(*s.gradient, kStrokeLutSteps);
        // Each side covers the share of the gradient that matches its length. A 30 x 10 box has
        // perimeter 80, so the sides end at 0.375, 0.5, 0.875 and 1, and the colour carries on
        // unbroken around the corners until it closes at the top left.
        const float per = 2 * (w + h);
        const PointF tl{b.left, b.top}, tr{b.right, b.top}, br{b.right, b.bottom}, bl{b.left, b.bottom};
        const struct {
            PointF from, to;
            float t0, t1;
        } sides[] = {{tl, tr, 0, w / per},
                     {tr, br, w / per, (w + h) / per},
                     {br, bl, (w + h) / per, (2 * w + h) / per},
                     {bl, tl, (2 * w + h) / per, 1}};
        Stroke st;
        st.width = s.width;
        st.cap = LineCap::Square;
        st.join = LineJoin::Miter;
        Painter painter(canvas);
        painter.set_transform(m);
        for (const auto& side : sides)
            painter.stroke(segment_path(side.from, side.to),
                           gradient_piece_shader(*lut, side.from, side.to, side.t0, side.t1), st);
    } else {
        gradient_stroke_path(canvas, path, s.gradient, s.width, s.line_style, m);
    }
}

void draw_ellipse(Canvas& canvas, const EllipseData& d, const AnnotationStyle& s, const Affine& m) {
    const RectF b = normalized(d.box);
    if (!(b.width() >= 1 && b.height() >= 1)) return;
    Path path;
    path.add_oval(b);
    if (d.filled) {
        fill_path(canvas, path, box_paint(s, b), FillRule::NonZero, m);
    } else if (!s.gradient) {
        stroke_path(canvas, path, box_paint(s, b),
                    stroke_style(s.width, s.line_style, LineCap::Butt, LineJoin::Miter), m);
    } else {
        gradient_stroke_path(canvas, path, s.gradient, s.width, s.line_style, m);
    }
}

void draw_line(Canvas& canvas, const LineData& d, const AnnotationStyle& s, const Affine& m) {
    const PointF v = d.end - d.start;
    // Squared length, so a line shorter than half a pixel is skipped without a square root.
    if (!(dot(v, v) >= 0.25f)) return;
    stroke_path(canvas, segment_path(d.start, d.end), style_shader(s.color, s.gradient, d.start, d.end),
                stroke_style(s.width, s.line_style, LineCap::Round, LineJoin::Round), m);
}

void draw_freehand(Canvas& canvas, const FreehandData& d, const AnnotationStyle& s, const Affine& m) {
    const std::vector<PointF>& pts = d.points.view();
    // One point has no direction or length to stroke.
    if (pts.size() < 2) return;
    // Midpoint smoothing: each kept point is the control of a quadratic between two midpoints.
    Path path;
    path.move_to(pts.front());
    bool kept = false;
    // Gathers the extent of the raw points for the paint direction, starting from the first point.
    // It is updated before the short-step test, so dropped points count as well.
    RectF bounds{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const PointF a = pts[i - 1], b = pts[i];
        bounds = RectF{std::fmin(bounds.left, b.x), std::fmin(bounds.top, b.y), std::fmax(bounds.right, b.x),
                       std::fmax(bounds.bottom, b.y)};
        const PointF step = b - a;
        // Steps under half a pixel add no curve piece. If every step is that short, kept stays
        // false and nothing is drawn.
        if (!(dot(step, step) >= 0.25f)) continue;
        const PointF mid = lerp(a, b, 0.5f);
        // The first midpoint is reached by a straight line, later ones by curves. Points (0, 0),
        // (10, 0), (10, 10) give a line to (5, 0), a curve around (10, 0) to (10, 5) and a final
        // line to (10, 10).
        if (!kept) {
            path.line_to(mid);
            kept = true;
        } else {
            path.quad_to(a, mid);
        }
    }
    if (!kept) return;
    // The curves end at a midpoint, so this line carries the stroke to the last point.
    path.line_to(pts.back());
    if (!s.gradient) {
        stroke_path(canvas, path, box_paint(s, bounds),
                    stroke_style(s.width, s.line_style, LineCap::Round, LineJoin::Round), m);
    } else {
        gradient_stroke_path(canvas, path, s.gradient, s.width, s.line_style, m);
    }
}

// Multiplies the pixels under the box by a light tint, so dark text stays readable. Rows clear of
// the corners are tinted whole; in corner rows the middle is tinted whole and the ends are mixed
// by coverage.
void draw_highlight(Canvas& canvas, const HighlightData& d, const AnnotationStyle& s, const Affine& m) {
    const auto region = tinted_region_bounds(canvas.width(), canvas.height(), d.box, m);
    if (!region) return;
    const IRect px = region->pixels;
    const std::array<std::uint8_t, 3> tint = marker_tint(s.color);
    // The radius and the spans come from the unclipped mapped box, so the corners stay in place
    // when the canvas edge cuts the region.
    const float r = clamp_corner_radius(region->mapped, d.radius);
    const BandSpans spans = corner_band_spans(px, region->mapped, r);
    for (int j = 0; j < px.height; ++j) {
        std::uint32_t* row = canvas.row(px.y + j) + px.x;
        if (r < 0.5f || (j >= spans.r0 && j < spans.r1)) {
            for (int i = 0; i < px.width; ++i) row[i] = multiply_rgb(row[i], tint);
            continue;
        }
        for (int i = spans.c0; i < spans.c1; ++i) row[i] = multiply_rgb(row[i], tint);
        for (int i = 0; i < px.width; ++i) {
            // Jumps over the columns already tinted above; tinting them again would darken them
            // twice. With c0 = 8, c1 = 92 and width 100 the loop visits 0..7 and 92..99. An empty
            // span leaves i unchanged, and the next line stops a jump that reached the end.
            if (i == spans.c0) i = std::max(spans.c1, i);
            if (i >= px.width) break;
            const float k =
                corner_coverage(float(px.x + i) + 0.5f, float(px.y + j) + 0.5f, region->mapped, r);
            if (!(k > 0)) continue;
            PremulPixel p = unpack_premul(row[i]);
            // Moves from the old value at k = 0 to the tinted one at k = 1. Alpha is not mixed,
            // and a tinted channel never rises, so colours stay within their alpha.
            const auto mix = [&](std::uint8_t c, std::uint8_t t) {
                const float v = float(c) + (float(c) * float(t) / 255.0f - float(c)) * k;
                return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
            };
            p.r = mix(p.r, tint[0]), p.g = mix(p.g, tint[1]), p.b = mix(p.b, tint[2]);
            row[i] = pack_premul(p);
        }
    }
}

void draw_blur(Canvas& canvas, const BlurData& d, const Affine& m) {
    const auto region = tinted_region_bounds(canvas.width(), canvas.height(), d.box, m);
    if (!region) return;
    const IRect px = region->pixels;
    const float r = clamp_corner_radius(region->mapped, d.radius);
    if (r < 0.5f) {
        box_blur(canvas, px.x, px.y, px.width, px.height, d.blur_size);
        return;
    }
    // The blur works on whole rectangles. For rounded corners the sharp pixels are saved first,
    // everything is blurred, and the inverted paste brings the sharp pixels back outside the
    // curve. The copy must come before the blur.
    const std::vector<std::uint32_t> sharp = copy_region_pixels(canvas, px);
    box_blur(canvas, px.x, px.y, px.width, px.height, d.blur_size);
    paste_rounded_blend(canvas, sharp, px, region->mapped, r, true);
}

void draw_number(Canvas& canvas, const NumberData& d, const AnnotationStyle& s, const Affine& m,
                 TextEngine& text) {
    // The order of painting matters: the tail first, then the circle over its start, then the
    // label on top. The stored radius is used as it is, so the badge must have been measured.
    const PointF c = d.center, q = d.tail_tip;
    const float r = d.radius;
    // The tail starts on the rim, not at the centre. Without a tail q equals c, base is the centre
    // and the length test below skips the arrow.
    const PointF base = point_toward(c, q, r);
    const PointF tail = q - base;
    if (dot(tail, tail) >= 1)
        draw_curved_arrow(canvas, base, base + tail * (1.0f / 3), base + tail * (2.0f / 3), q, s, m);
    Path circle;
    circle.add_circle(c, r);
    fill_path(canvas, circle, style_shader(s.color, s.gradient, {c.x - r, c.y}, {c.x + r, c.y}),
              FillRule::NonZero, m);
    const Rgba label = contrast_color(s.color);
    if (d.mark != BadgeMark::Num) {
        draw_mark_strokes(canvas, c, r, mark_polylines(d.mark), label, m);
        return;
    }
    // The digits use the same bold font that badge_radius measured with, so they fit the circle.
    // They are centred by measured size and then lowered by 0.08 of the font size, which is 1.6
    // pixels at size 20.
    const std::string digits = std::to_string(d.number);
    const TextStyle font{std::string(kBadgeFontFamily), d.font_size, true, false};
    const TextSize size = text.measure(digits, font);
    text.draw(canvas, c.x - size.width / 2, c.y - size.height / 2 + 0.08f * d.font_size, digits, font, label,
              m);
}

void draw_text_annotation(Canvas& canvas, const TextData& d, const AnnotationStyle& s, const Affine& m,
                          TextEngine& text) {
    // Text is painted in the plain style colour; a gradient in the style is not looked at.
    text.draw_wrapped(canvas, d.x, d.y, text_of(d.text),
                      TextStyle{std::string(text_of(d.font_family)), d.font_size, d.bold, d.italic}, s.color,
                      m, d.wrap_width);
}

// The rounded blend behind paste_rounded_blend and restore_spotlight: `source(x, y)` gives the word that
// replaces the canvas pixel (x, y) where the (possibly inverted) coverage is 1.
template <typename Source>
void blend_rounded(Canvas& canvas, IRect rect, RectF frect, float r, bool inverted, Source source) {
    // The rectangle must already be clipped to the canvas, because rows and columns are indexed
    // without checks. The spans divide it into parts of full coverage, handled in bulk, and corner
    // pixels that need a coverage of their own.
    const BandSpans spans = corner_band_spans(rect, frect, r);
    for (int j = 0; j < rect.height; ++j) {
        const int y = rect.y + j;
        std::uint32_t* row = canvas.row(y);
        const bool middle_row = j >= spans.r0 && j < spans.r1;
        if (middle_row) {
            // Full coverage inverted is 0, so an inverted paste leaves these rows and the middle
            // columns of the corner rows untouched.
            if (!inverted)
                for (int i = 0; i < rect.width; ++i) row[rect.x + i] = source(rect.x + i, y);
            continue;
        }
        if (!inverted)
            for (int i = spans.c0; i < spans.c1; ++i) row[rect.x + i] = source(rect.x + i, y);
        for (int i = 0; i < rect.width; ++i) {
            // Passes over the middle columns, which were copied above or, when inverted, stay as
            // they are.
            if (i == spans.c0) i = std::max(spans.c1, i);
            if (i >= rect.width) break;
            const int x = rect.x + i;
            float k = corner_coverage(float(x) + 0.5f, float(y) + 0.5f, frect, r);
            if (inverted) k = 1 - k;
            if (!(k > 0)) continue;
            const std::uint32_t saved = source(x, y);
            // Full coverage copies the word directly and needs no unpacking or rounding.
            if (k >= 1) {
                row[x] = saved;
                continue;
            }
            const PremulPixel a = unpack_premul(row[x]), b = unpack_premul(saved);
            // All four channels, alpha included, are mixed by the same share and rounded to the
            // nearest value.
            const auto mix = [k](std::uint8_t c, std::uint8_t s) {
                return static_cast<std::uint8_t>(
                    std::clamp(std::round(float(c) + (float(s) - float(c)) * k), 0.0f, 255.0f));
            };
            row[x] = pack_premul(PremulPixel{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)});
        }
    }
}

// ---- Box blur ---------------------------------------------------------------------------------------

// Integer division by the window size 2r + 1: by table while the table stays small, else by division.
class WindowDivider {
  public:
    // max_sum is the total of a window of pure white. The table is used up to radius 128, where
    // 257 * 255 = 65535, so it takes at most 65536 bytes. At radius 1 the window is 3 and a sum of
    // 400 gives 133.
    explicit WindowDivider(int radius) : d_(2 * std::uint64_t(radius) + 1) {
        const std::uint64_t max_sum = d_ * 255;
        if (max_sum < (1u << 16)) {
            table_.resize(max_sum + 1);
            for (std::uint64_t s = 0; s <= max_sum; ++s) table_[s] = static_cast<std::uint8_t>(s / d_);
        }
    }
    // A sum must not exceed 255 times the window size, or the table lookup would run past its end.
    // Windows that hold exactly 2r + 1 elements keep to that.
    template <typename Sum>
    std::uint32_t operator()(Sum sum) const {
        return table_.empty() ? static_cast<std::uint32_t>(std::uint64_t(sum) / d_)
                              : table_[std::size_t(sum)];
    }
    // Each quotient is at most 255, so the four bytes cannot run into each other. The byte order
    // is that of add_word.
    template <typename Sum>
    std::uint32_t pack(const Sum* s) const {
        return (*this)(s[0]) | (*this)(s[1]) << 8 | (*this)(s[2]) << 16 | (*this)(s[3]) << 24;
    }

  private:
    std::uint64_t d_;
    std::vector<std::uint8_t> table_;
};

inline std::uint32_t channel(std::uint32_t w, int k) { return (w >> (8 * k)) & 0xFFu; }

// `times` counts an element repeatedly in one step, for the edge elements that stand in for
// positions outside the line.
template <typename Sum>
inline void add_word(Sum* s, std::uint32_t w, Sum times = 1) {
    s[0] += Sum(w & 0xFFu) * times;
    s[1] += Sum((w >> 8) & 0xFFu) * times;
    s[2] += Sum((w >> 16) & 0xFFu) * times;
    s[3] += Sum(w >> 24) * times;
}

// Adds the entering word before taking the leaving one away, so no channel's sum ever goes below 0.
template <typename Sum>
inline void slide_word(Sum* s, std::uint32_t enter, std::uint32_t leave) {
    // Enter and leave may be the same clamped edge element, in which case the sums do not change.
    s[0] = s[0] + (enter & 0xFFu) - (leave & 0xFFu);
    s[1] = s[1] + ((enter >> 8) & 0xFFu) - ((leave >> 8) & 0xFFu);
    s[2] = s[2] + ((enter >> 16) & 0xFFu) - ((leave >> 16) & 0xFFu);
    s[3] = s[3] + (enter >> 24) - (leave >> 24);
}

// The running sums of the window centred on element 0 of a line of n elements `at(i)` apart: r + 1 copies
// of the first element, then elements 1 .. r with positions past the end repeating the last.
template <typename Sum, typename At>
void start_window(Sum* s, std::int64_t n, std::int64_t r, At at) {
    s[0] = s[1] = s[2] = s[3] = 0;
    // The weights always add up to 2r + 1. For 3 elements and r = 5 the first counts 6 times, the
    // next two once each and the last another 3 times: 11 in all.
    add_word(s, at(0), Sum(r + 1));
    const std::int64_t inner = std::min(r, n - 1);
    for (std::int64_t j = 1; j <= inner; ++j) add_word(s, at(j));
    if (r > inner) add_word(s, at(n - 1), Sum(r - inner));
}

// One horizontal pass over every row of a packed w x h block, src to dst. The loop is cut where the
// window's ends stop being clamped, so the middle stretch runs without bounds checks.
template <typename Sum>
void blur_rows(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int radius,
               const WindowDivider& div) {
    // src and dst must be different buffers: words behind the current one are read again when they
    // leave the window.
    const std::int64_t r = radius, n = w;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* in = src + std::size_t(y) * std::size_t(w);
        std::uint32_t* out = dst + std::size_t(y) * std::size_t(w);
        Sum s[4];
        start_window(s, n, r, [&](std::int64_t i) { return in[i]; });
        for (std::int64_t x = 0; x < n; ++x) {
            out[x] = div.pack(s);
            // Both ends are clamped at each step, so the edges repeat. With 100 elements and r =
            // 5, position 0 takes in element 6 and drops element 0; position 97 takes in element
            // 99 and drops element 92.
            slide_word(s, in[std::min(x + r + 1, n - 1)], in[std::max<std::int64_t>(x - r, 0)]);
        }
    }
}

// One vertical pass, every column at once so that rows are read in order.
template <typename Sum>
void blur_columns(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int radius,
                  const WindowDivider& div) {
    const std::int64_t r = radius, n = h;
    const std::size_t W = std::size_t(w);
    // Four running sums per column, kept from row to row.
    std::vector<Sum> sums(W * 4);
    for (std::size_t x = 0; x < W; ++x)
        start_window(&sums[x * 4], n, r, [&](std::int64_t i) { return src[std::size_t(i) * W + x]; });
    for (std::int64_t y = 0; y < n; ++y) {
        std::uint32_t* out = dst + std::size_t(y) * W;
        // The entering and leaving rows are the same for all columns, so they are clamped once per
        // row.
        const std::uint32_t* enter = src + std::size_t(std::min(y + r + 1, n - 1)) * W;
        const std::uint32_t* leave = src + std::size_t(std::max<std::int64_t>(y - r, 0)) * W;
        Sum* s = sums.data();
        for (std::size_t x = 0; x < W; ++x, s += 4) {
            out[x] = div.pack(s);
            slide_word(s, enter[x], leave[x]);
        }
    }
}

// Two rounds of rows then columns, which smooth more evenly than a single box. Each round goes
// from a to b and back, so the result ends up in a.
template <typename Sum>
void blur_block(std::vector<std::uint32_t>& a, int w, int h, int radius) {
    std::vector<std::uint32_t> b(a.size());
    const WindowDivider div(radius);
    for (int round = 0; round < 2; ++round) {
        blur_rows<Sum>(a.data(), b.data(), w, h, radius, div);
        blur_columns<Sum>(b.data(), a.data(), w, h, radius, div);
    }
}

// At least 1, so a size of 0 still blurs slightly.
int blur_radius(float size) { return std::max(round_to<int>(size), 1); }

}  // namespace

// ---- Public drawing ---------------------------------------------------------------------------------

void draw_annotation(Canvas& canvas, const Annotation& a, RectF clip, TextEngine& text) {
    // The clip is used for watermarks alone; the other kinds are drawn without it.
    if (a.kind() == AnnotationKind::Watermark) {
        render_watermark(canvas, *a.as<WatermarkData>(), a.style.color, {0, 0}, clip, text);
        return;
    }
    draw_annotation_transformed(canvas, a, Affine{}, text);
}

void draw_annotation_transformed(Canvas& canvas, const Annotation& a, const Affine& m, TextEngine& text) {
    // An empty canvas has no rows to draw into.
    if (canvas.empty()) return;
    const AnnotationStyle& s = a.style;
    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, RectData>) {
                draw_rect(canvas, d, s, m);
            } else if constexpr (std::is_same_v<T, ArrowData>) {
                draw_curved_arrow(canvas, d.start, d.control1, d.control2, d.tip, s, m);
            } else if constexpr (std::is_same_v<T, TextData>) {
                draw_text_annotation(canvas, d, s, m, text);
            } else if constexpr (std::is_same_v<T, HighlightData>) {
                draw_highlight(canvas, d, s, m);
            } else if constexpr (std::is_same_v<T, BlurData>) {
                draw_blur(canvas, d, m);
            } else if constexpr (std::is_same_v<T, GlowData>) {
                // The spotlight dims everything around it; its callers do that.
            } else if constexpr (std::is_same_v<T, NumberData>) {
                draw_number(canvas, d, s, m, text);
            } else if constexpr (std::is_same_v<T, LineData>) {
                draw_line(canvas, d, s, m);
            } else if constexpr (std::is_same_v<T, EllipseData>) {
                draw_ellipse(canvas, d, s, m);
            } else if constexpr (std::is_same_v<T, FreehandData>) {
                draw_freehand(canvas, d, s, m);
            } else {
                // A kind added to the variant without a branch above stops the build here.
                static_assert(std::is_same_v<T, WatermarkData>);
                // A watermark takes only the shift of the transform, not its scale, and is clipped
                // to the whole canvas.
                render_watermark(canvas, d, a.style.color, {float(m.tx), float(m.ty)},
                                 RectF{0, 0, float(canvas.width()), float(canvas.height())}, text);
            }
        },
        a.data);
}

// Draws the head as a filled triangle at p3 and the body as the part of the curve in front of it.
// The work is to find the parameter f at which the body meets the head, then to cut the curve
// there.
void draw_curved_arrow(Canvas& canvas, PointF p0, PointF c1, PointF c2, PointF p3,
                       const AnnotationStyle& style, const Affine& transform) {
    const auto samples = sample_cubic_bezier(p0, c1, c2, p3);
    float total = 0;
    // The length is taken along the 24 chords between the samples. Under half a pixel there is
    // nothing to draw.
    for (std::size_t i = 1; i < samples.size(); ++i) total += length(samples[i] - samples[i - 1]);
    if (!(total >= 0.5f)) return;

    // The head points along the curve's end direction, p3 - c2. When control points coincide with
    // the tip this is zero, so c1, the last sample before the tip and finally a fixed direction
    // are tried in turn; the division below then has a usable length.
    PointF d = p3 - c2;
    if (dot(d, d) <= 1e-6f) d = p3 - c1;
    if (!(length(d) >= 1e-6f)) d = p3 - samples[23];
    if (!(length(d) >= 1e-6f)) d = {1, 0};
    d = d * (1 / length(d));

    const float w = style.width;
    // Four stroke widths, at least 10, but no longer than the arrow: width 4 gives a head of 16,
    // and on an arrow 9 pixels long it is 9. The bounds in object_bounds rely on the same 4 and
    // 10.
    const float head = std::min(total, std::max(4 * w, 10.0f));
    const float half = 0.45f * head;
    // The middle of the head's back edge; n is the unit vector across the arrow.
    const PointF base = p3 - d * head;
    const PointF n{-d.y, d.x};
    const Paint paint = style_shader(style.color, style.gradient, p0, p3);

    // Tells whether a point lies in the head triangle. The allowed distance from the axis shrinks
    // evenly from half at the back edge to 0 at the tip: with head 16 and half 7.2, a point 8
    // along may be 3.6 off. The small margin keeps the tip itself inside despite rounding.
    const auto inside = [&](PointF q) {
        const PointF v = q - base;
        const float along = dot(v, d);
        if (!(along >= -0.001f && along <= head + 0.001f)) return false;
        return std::fabs(dot(v, n)) <= (1 - along / head) * half + 0.001f;
    };
    const auto curve = [&](float t) { return cubic_bezier_point(p0, c1, c2, p3, t); };

    // Where the body ends: the first parameter, walking back from the tip, at which the curve leaves the
    // head, refined by bisection; from the arc length when the whole curve lies inside the head.
    float f = 0;
    bool found = false;
    for (int k = 96; k >= 0; --k) {
        const float t = float(k) / 96;
        // Stops at the first point outside, counted from the tip, so a curve that bends back into
        // the head further along is still cut at the right place.
        if (!inside(curve(t))) break;
        f = t, found = true;
    }
    // f = 0 means that every step down to the start was inside the head, so there is no crossing
    // to refine.
    if (found && f > 0) {
        // lo is outside the head and hi inside. Six halvings narrow the gap of 1/96 to 1/6144, and
        // hi is taken so that the cut stays inside.
        float lo = std::max(f - 1.0f / 96, 0.0f), hi = f;
        for (int i = 0; i < 6; ++i) {
            const float mid = (lo + hi) / 2;
            (inside(curve(mid)) ? hi : lo) = mid;
        }
        f = hi;
    } else {
        f = 0;
        float run = 0;
        for (int i = kBezierSamples - 1; i >= 1; --i) {
            const float len = length(samples[std::size_t(i)] - samples[std::size_t(i - 1)]);
            // Walks back from the tip until one head length is used up. With head 10, 8 already
            // walked and a chord of 4 ending at sample 20, frac is 0.5 and f = 19.5 / 24 = 0.8125.
            // If rounding keeps the sum short of head, f stays 0.
            if (run + len >= head) {
                const float frac = len > 1e-6f ? (head - run) / len : 0.0f;
                f = std::clamp((float(i) - frac) / float(kBezierSamples - 1), 0.0f, 1.0f);
                break;
            }
            run += len;
        }
    }

    // The body is the curve from 0 to f (de Casteljau), pushed a little into the head so no gap shows.
    const PointF q1 = lerp(p0, c1, f), m = lerp(c1, c2, f), r2 = lerp(c2, p3, f);
    // The points p0, q1, q2 and q3 are the control points of the curve's part from 0 to f; q3 is
    // the point at f.
    const PointF q2 = lerp(q1, m, f), r1 = lerp(m, r2, f);
    const PointF q3 = lerp(q2, r1, f);
    // At f = 0 these points coincide and give no direction, so the head's own direction is used.
    PointF tangent = q3 - q2;
    tangent = length(tangent) >= 1e-6f ? tangent * (1 / length(tangent)) : d;
    // Half a stroke plus one pixel further on: 3 pixels at width 4.
    const PointF end = q3 + tangent * std::max(0.5f * w + 1, 1.0f);
    Path body;
    body.move_to(p0);
    body.cubic_to(q1, q2, end);
    Painter painter(canvas);
    painter.set_transform(transform);
    // The line style applies to the body alone; the head is always filled whole.
    painter.stroke(body, paint, stroke_style(w, style.line_style, LineCap::Butt, LineJoin::Miter));

    // Filled after the body is stroked, so the triangle covers the end pushed into it.
    Path tri;
    tri.move_to(p3);
    tri.line_to(base + n * half);
    tri.line_to(base - n * half);
    tri.close();
    painter.fill(tri, paint);
}

// ---- Pixel helpers ----------------------------------------------------------------------------------

std::optional<TintedRegion> tinted_region_bounds(int canvas_width, int canvas_height, const CornerBox& box,
                                                 const Affine& transform) {
    // Two opposite corners are mapped, which is enough for shifts and scales along the axes. The
    // min and max below make the result independent of the drag direction and of a mirrored
    // transform.
    const PointF a = transform.map({box.x0, box.y0}), b = transform.map({box.x1, box.y1});
    const RectF mapped{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // Rounds outwards, so partly covered pixels are included: 10.2 to 20.5 becomes 10 to 21. The
    // 64-bit type keeps the differences below from overflowing.
    const std::int64_t x0 = floor_px(mapped.left), y0 = floor_px(mapped.top);
    const std::int64_t x1 = ceil_px(mapped.right), y1 = ceil_px(mapped.bottom);
    if (!(x1 - x0 >= 1 && y1 - y0 >= 1)) return std::nullopt;
    const std::int64_t cx0 = std::clamp<std::int64_t>(x0, 0, canvas_width);
    const std::int64_t cy0 = std::clamp<std::int64_t>(y0, 0, canvas_height);
    const std::int64_t cx1 = std::clamp<std::int64_t>(x1, 0, canvas_width);
    const std::int64_t cy1 = std::clamp<std::int64_t>(y1, 0, canvas_height);
    if (cx1 <= cx0 || cy1 <= cy0) return std::nullopt;
    // The pixel rectangle is clipped to the canvas but mapped is not, because the rounded corners
    // have to be placed by the full box.
    return TintedRegion{IRect{int(cx0), int(cy0), int(cx1 - cx0), int(cy1 - cy0)}, mapped};
}

std::uint32_t multiply_rgb(std::uint32_t pixel, const std::array<std::uint8_t, 3>& tint) {
    // The quotients are cut off, not rounded: 200 with tint 180 gives 141. No channel can grow and
    // alpha stays, so the premultiplied colour remains valid.
    PremulPixel p = unpack_premul(pixel);
    p.r = static_cast<std::uint8_t>(p.r * unsigned{tint[0]} / 255);
    p.g = static_cast<std::uint8_t>(p.g * unsigned{tint[1]} / 255);
    p.b = static_cast<std::uint8_t>(p.b * unsigned{tint[2]} / 255);
    return pack_premul(p);
}

// Squeezes each channel into 105..255, so a marker colours what is under it without blackening it:
// 0 becomes 105, 128 becomes 180 and 255 stays. The colour's alpha is not used.
std::array<std::uint8_t, 3> marker_tint(Rgba c) {
    const auto t = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 150u / 255u + 105u); };
    return {t(c.r), t(c.g), t(c.b)};
}

// Clips first and blurs a packed copy, so pixels outside the clipped rectangle never mix in; its
// own edge pixels are repeated instead.
void box_blur(Canvas& canvas, int x, int y, int width, int height, float size) {
    const int radius = blur_radius(size);
    if (width < 1 || height < 1 || radius < 1 || canvas.empty()) return;
    const auto rect = clip_rect_to_canvas({x, y, width, height}, canvas.width(), canvas.height());
    if (!rect) return;
    std::vector<std::uint32_t> a = copy_region_pixels(canvas, *rect);
    // 32-bit sums hold any window up to a radius of 8 million pixels.
    if ((2 * std::uint64_t(radius) + 1) * 255 <= 0xFFFFFFFFu) {
        blur_block<std::uint32_t>(a, rect->width, rect->height, radius);
    } else {
        blur_block<std::uint64_t>(a, rect->width, rect->height, radius);
    }
    // The canvas is written only now, when both rounds are finished.
    for (int j = 0; j < rect->height; ++j)
        std::copy_n(a.data() + std::size_t(j) * std::size_t(rect->width), rect->width,
                    canvas.row(rect->y + j) + rect->x);
}

// The blur by its plain definition: each window is summed from scratch, at a cost that grows with
// the radius. Edges, order of passes and truncating division are the same as in box_blur, so a
// change to one of them has to be made in both to keep the results equal.
void box_blur_reference(Canvas& canvas, int x, int y, int width, int height, float size) {
    const int radius = blur_radius(size);
    if (width < 1 || height < 1 || canvas.empty()) return;
    const auto rect = clip_rect_to_canvas({x, y, width, height}, canvas.width(), canvas.height());
    if (!rect) return;
    const int w = rect->width, h = rect->height;
    std::vector<std::uint32_t> buf = copy_region_pixels(canvas, *rect), tmp(buf.size());
    const std::uint64_t d = 2 * std::uint64_t(radius) + 1;
    // Clamping the position repeats the edge pixel, as start_window and the sliding passes do.
    const auto at = [&](const std::vector<std::uint32_t>& v, int px, int py) {
        return v[std::size_t(std::clamp(py, 0, h - 1)) * std::size_t(w) +
                 std::size_t(std::clamp(px, 0, w - 1))];
    };
    const auto pass = [&](const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out,
                          bool horizontal) {
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                std::uint64_t sum[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const std::uint32_t v = horizontal ? at(in, px + k, py) : at(in, px, py + k);
                    for (int c = 0; c < 4; ++c) sum[c] += channel(v, c);
                }
                std::uint32_t word = 0;
                for (int c = 0; c < 4; ++c) word |= std::uint32_t(sum[c] / d) << (8 * c);
                out[std::size_t(py) * std::size_t(w) + std::size_t(px)] = word;
            }
        }
    };
    for (int round = 0; round < 2; ++round) {
        pass(buf, tmp, true);
        pass(tmp, buf, false);
    }
    for (int j = 0; j < h; ++j)
        std::copy_n(buf.data() + std::size_t(j) * std::size_t(w), w, canvas.row(rect->y + j) + rect->x);
}

float clamp_corner_radius(RectF rect, float radius) {
    // Expects a normalised rectangle. Reversed sides give a negative half, which the max below
    // turns into a radius of 0; a NaN radius also becomes 0.
    const float half = std::min(rect.width(), rect.height()) / 2;
    const float r = radius > 0 ? radius : 0.0f;
    return std::min(r, std::max(half, 0.0f));
}

// The share of the pixel with centre (px, py) that counts as inside the rounded rectangle. It
// assumes the point is within the rectangle's own bounds, since it returns 1 everywhere but in the
// four corner squares.
float corner_coverage(float px, float py, RectF rect, float r) {
    if (!(r >= 0.5f)) return 1;
    const bool left = px<rect.left + r, right = px> rect.right - r;
    const bool top = py<rect.top + r, bottom = py> rect.bottom - r;
    if (!((left || right) && (top || bottom))) return 1;
    const float cx = left ? rect.left + r : rect.right - r;
    const float cy = top ? rect.top + r : rect.bottom - r;
    // A ramp one pixel wide centred on the arc: for r = 10, distance 9.5 from the arc's centre
    // gives 1, distance 10 gives 0.5 and 10.5 gives 0.
    return std::clamp(r + 0.5f - std::hypot(px - cx, py - cy), 0.0f, 1.0f);
}

namespace {

// The half-open range of pixels, counted from origin, whose centres lie between a and b. From 10
// to 90 with origin 0 this is [10, 90), as pixel 10 has its centre at 10.5. Clamping happens in
// double, before the cast, so the value fits an int.
std::pair<int, int> axis_span(float a, float b, int origin, int len) {
    const auto clamp_len = [len](double v) { return int(std::clamp(v, 0.0, double(len))); };
    const int lo = clamp_len(std::ceil(double(a) - origin - 0.5));
    const int hi = clamp_len(std::floor(double(b) - origin - 0.5) + 1);
    // When the corners meet or the part is clipped away, hi would fall below lo; an empty range is
    // returned instead.
    return {lo, std::max(lo, hi)};
}

}  // namespace

// Rows r0..r1 and columns c0..c1, relative to the pixel rectangle, are those where corner_coverage
// is 1 whatever the other coordinate. The callers handle them in bulk, so the two functions have
// to agree on where a corner begins.
BandSpans corner_band_spans(IRect pixels, RectF rect, float r) {
    const auto [r0, r1] = axis_span(rect.top + r, rect.bottom - r, pixels.y, pixels.height);
    const auto [c0, c1] = axis_span(rect.left + r, rect.right - r, pixels.x, pixels.width);
    return BandSpans{r0, r1, c0, c1};
}

std::optional<IRect> clip_rect_to_canvas(IRect rect, int width, int height) {
    // The far edges are added in 64 bits, so a large position plus size cannot overflow. On a
    // canvas 10 wide, x = -5 with width 20 becomes 0..10; a rectangle wholly outside, or with no
    // positive size, gives none.
    const std::int64_t x0 = std::clamp<std::int64_t>(rect.x, 0, width);
    const std::int64_t y0 = std::clamp<std::int64_t>(rect.y, 0, height);
    const std::int64_t x1 = std::clamp<std::int64_t>(std::int64_t(rect.x) + rect.width, 0, width);
    const std::int64_t y1 = std::clamp<std::int64_t>(std::int64_t(rect.y) + rect.height, 0, height);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return IRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

std::vector<std::uint32_t> copy_region_pixels(const Canvas& canvas, IRect rect) {
    const auto clip = clip_rect_to_canvas(rect, canvas.width(), canvas.height());
    if (!clip) return {};
    // Rows are packed with no gap and have the clipped width, not the requested one; whoever
    // indexes the result has to use the clipped size.
    std::vector<std::uint32_t> out(std::size_t(clip->width) * std::size_t(clip->height));
    for (int j = 0; j < clip->height; ++j)
        std::copy_n(canvas.row(clip->y + j) + clip->x, clip->width,
                    out.data() + std::size_t(j) * std::size_t(clip->width));
    return out;
}

void paste_rounded_blend(Canvas& canvas, std::span<const std::uint32_t> saved, IRect rect, RectF frect,
                         float r, bool inverted) {
    const auto clip = clip_rect_to_canvas(rect, canvas.width(), canvas.height());
    // `saved` must come from copy_region_pixels with the same rectangle and canvas size, since the
    // same clip decides its layout. If it is too short, the canvas is left unchanged.
    if (!clip || saved.size() < std::size_t(clip->width) * std::size_t(clip->height)) return;
    const std::size_t w = std::size_t(clip->width);
    blend_rounded(canvas, *clip, frect, r, inverted, [&](int x, int y) {
        // Turns canvas coordinates back into a position in the packed copy.
        return saved[std::size_t(y - clip->y) * w + std::size_t(x - clip->x)];
    });
}

// The factor counts in 256ths and must not exceed 256, which leaves colours as they are; at 128 a
// channel of 200 becomes 100.
void dim_canvas_rgb(Canvas& canvas, std::uint32_t factor) {
    for (int y = 0; y < canvas.height(); ++y) {
        std::uint32_t* row = canvas.row(y);
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t v = row[x];
            // Red and blue are scaled in one multiplication. Up to factor 256 blue's product stays
            // below bit 16 and red's within 32 bits; the second mask removes the low bits of red
            // that the shift moved down. Alpha is kept.
            const std::uint32_t rb = ((v & 0x00FF00FFu) * factor >> 8) & 0x00FF00FFu;
            const std::uint32_t g = ((v & 0x0000FF00u) * factor >> 8) & 0x0000FF00u;
            row[x] = (v & 0xFF000000u) | rb | g;
        }
    }
}

// Copies pixels from `clean` back into `target` inside the box, within `limit`. The canvases must
// have the same size, as both are read at the same coordinates; otherwise nothing is done.
void restore_spotlight(Canvas& target, const Canvas& clean, const CornerBox& box, float radius, IRect limit) {
    if (target.empty() || clean.width() != target.width() || clean.height() != target.height()) return;
    const RectF b = normalized(box);
    const std::int64_t x0 = floor_px(b.left), y0 = floor_px(b.top), x1 = ceil_px(b.right),
                       y1 = ceil_px(b.bottom);
    constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Position and size are brought into the int range separately, because the difference of two
    // extreme edges would not fit an int.
    const IRect pixels{int(std::clamp(x0, lo, hi)), int(std::clamp(y0, lo, hi)),
                       int(std::clamp<std::int64_t>(x1 - x0, 0, hi)),
                       int(std::clamp<std::int64_t>(y1 - y0, 0, hi))};
    auto area = clip_rect_to_canvas(pixels, target.width(), target.height());
    if (!area) return;
    // Intersect with the limit (the selection, the dirty rectangle).
    const std::int64_t lx0 = std::max<std::int64_t>(area->x, limit.x),
                       ly0 = std::max<std::int64_t>(area->y, limit.y);
    const std::int64_t lx1 =
        std::min<std::int64_t>(std::int64_t(area->x) + area->width, std::int64_t(limit.x) + limit.width);
    const std::int64_t ly1 =
        std::min<std::int64_t>(std::int64_t(area->y) + area->height, std::int64_t(limit.y) + limit.height);
    if (lx1 <= lx0 || ly1 <= ly0) return;
    const IRect rect{int(lx0), int(ly0), int(lx1 - lx0), int(ly1 - ly0)};
    // Taken from the whole box and not from the clipped part, so redrawing a small area puts the
    // corners exactly where a full redraw does.
    const float r = clamp_corner_radius(b, radius);
    // Square corners need no coverage, so the rows are copied whole.
    if (r < 0.5f) {
        for (int j = 0; j < rect.height; ++j)
            std::copy_n(clean.row(rect.y + j) + rect.x, rect.width, target.row(rect.y + j) + rect.x);
        return;
    }
    blend_rounded(target, rect, b, r, false, [&](int x, int y) { return clean.row(y)[x]; });
}

IRect rect_to_pixels(RectF r) {
    // Rounds outwards and adds one more pixel on the right and bottom: 10.2 to 20.5 becomes x = 10
    // with width 12. NaN edges become 0 and 1, so an all-NaN rectangle gives the single pixel at
    // the origin. The result is not clipped to a canvas.
    const std::int64_t x0 = std::isnan(r.left) ? 0 : sat_cast<int>(std::floor(r.left));
    const std::int64_t y0 = std::isnan(r.top) ? 0 : sat_cast<int>(std::floor(r.top));
    const std::int64_t x1 = std::isnan(r.right) ? 1 : sat_cast<int>(std::ceil(double(r.right)) + 1);
    const std::int64_t y1 = std::isnan(r.bottom) ? 1 : sat_cast<int>(std::ceil(double(r.bottom)) + 1);
    return IRect{int(x0), int(y0), sat_cast<int>(double(x1 - x0)), sat_cast<int>(double(y1 - y0))};
}

}  // namespace velmora
