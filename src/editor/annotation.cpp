// annotation.cpp: construction, bounds, moving, mapping, corner radii, badge size and hit-test
// primitives of annotations.
#include "editor/annotation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace velmora {

namespace {

// Creates annotations and does the plain geometry on them. new_annotation_at builds the record
// that a press starts, translate_annotation and map_annotation_rect change it in place, and
// object_bounds, the corner-radius functions and the hit-test primitives read it. Bounds, moving
// and mapping visit the variant, so each kind has its own branch. A text's laid-out size and a
// badge's radius are stored, not computed on demand, so measure_annotation has to run after their
// text, font or number changes. The arrow and badge-tail sizes used for bounds repeat those of
// annotation_render.cpp and have to change with them.
constexpr float kQuarterTurn = 0.7853982f;  // pi / 4: a new tiled watermark runs diagonally

// std::fmin and std::fmax return the other operand when one is NaN, so a NaN edge does not spread
// into the union.
RectF unite(RectF a, RectF b) {
    return RectF{std::fmin(a.left, b.left), std::fmin(a.top, b.top), std::fmax(a.right, b.right),
                 std::fmax(a.bottom, b.bottom)};
}

// Both corners go through Extent, so the result does not depend on which way the box was dragged.
RectF box_bounds(const CornerBox& b, float pad) {
    Extent e;
    e.add({b.x0, b.y0});
    e.add({b.x1, b.y1});
    return e.grown(pad);
}

// NaN and negative radii count as 0.
float clamp_radius(float radius, float max_radius) {
    const float r = radius > 0 ? radius : 0.0f;
    // The inner max keeps the upper limit from being negative, so the result is never below 0.
    return std::min(r, std::max(max_radius, 0.0f));
}

// A linear map of one axis. Positions go through operator(), which uses ratio; lengths are
// multiplied by scale. From 10..30 to 100..160 both are 3, and position 20 becomes 100 + 10 * 3 =
// 130.
struct AxisMap {
    float from_lo, to_lo, ratio, scale;
    float operator()(float v) const { return to_lo + (v - from_lo) * ratio; }
};

AxisMap axis_map(float from_lo, float from_hi, float to_lo, float to_hi) {
    const float extent = from_hi - from_lo;
    // The negated comparison also catches NaN. On a flat axis nothing can be divided by the
    // extent, so ratio 0 puts every position on to_lo while scale 1 leaves lengths as they were.
    const bool flat = !(std::fabs(extent) >= 1e-6f);
    return AxisMap{from_lo, to_lo, flat ? 0.0f : (to_hi - to_lo) / extent,
                   flat ? 1.0f : (to_hi - to_lo) / extent};
}

// The corners are mapped one by one and not reordered, so a target rectangle that is flipped
// simply swaps which corner is the smaller.
void map_box(CornerBox& b, const AxisMap& mx, const AxisMap& my) {
    b.x0 = mx(b.x0), b.x1 = mx(b.x1);
    b.y0 = my(b.y0), b.y1 = my(b.y1);
}

void move_box(CornerBox& b, float dx, float dy) {
    b.x0 += dx, b.x1 += dx;
    b.y0 += dy, b.y1 += dy;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace






// Written out field by field, with the shared strings going through same_text. A field added to
// TextData has to be added here too, or two texts that differ in it compare equal.
bool TextData::operator==(const TextData& o) const {
    return wrap_width == o.wrap_width && same_text(text, o.text) && same_text(font_family, o.font_family) &&
           x == o.x && y == o.y && width == o.width && height == o.height && font_size == o.font_size &&
           bold == o.bold && italic == o.italic;
}


// Starts with an allocated empty list, because view() and edit() dereference the pointer without a
// check.
FreehandPoints::FreehandPoints() : list_(std::make_shared<std::vector<PointF>>()) {}

FreehandPoints::FreehandPoints(std::vector<PointF> points)
    : list_(std::make_shared<std::vector<PointF>>(std::move(points))) {}

std::vector<PointF>& FreehandPoints::edit() {
    // Copies the list while another FreehandPoints still holds it, so the others keep the old
    // points. Fetch the reference again after copying the object: an old one would write into a
    // list that is now shared.
    if (list_.use_count() > 1) list_ = std::make_shared<std::vector<PointF>>(*list_);
    return *list_;
}

// ---- Construction -----------------------------------------------------------------------------------

ArrowData arrow_from_segment(PointF a, PointF b) {
    // With a equal to b, as at the start of a drag, all four points coincide and the arrow has no
    // length.
    const PointF d = b - a;
    return ArrowData{a, a + d * 0.33333334f, a + d * 0.6666667f, b};
}

// Gaps are not filled again: with badges 2, 7 and 4 on the capture the next one is 8.
BadgeContent next_badge_content(BadgeMark mark, std::span<const Annotation> objects) {
    if (mark == BadgeMark::Check) return {BadgeMark::Check, 1};
    if (mark == BadgeMark::Cross) return {BadgeMark::Cross, 2};
    std::uint32_t largest = 0;
    for (const Annotation& a : objects) {
        // Checks and crosses store 1 and 2 in the same field, so the test on the mark keeps them
        // out of the maximum.
        if (const auto* n = a.as<NumberData>(); n && n->mark == BadgeMark::Num)
            largest = std::max(largest, n->number);
    }
    // A badge numbered 4294967295 has no successor; the next one repeats it rather than wrapping to 0.
    return {BadgeMark::Num, largest == std::numeric_limits<std::uint32_t>::max() ? largest : largest + 1};
}

// Works in two passes: the first finds the last mark character, the second gathers digits and
// notes whether one follows that mark. "v12" becomes number 12, "12v" a check, and "3x4" number
// 34, since digits on both sides of the mark are collected.
std::optional<BadgeContent> badge_content_from_text(std::string_view text) {
    const std::u32string cps = decode_code_points(text);
    std::optional<BadgeMark> mark;
    std::size_t last_mark = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if (c == U'v' || c == U'V' || c == U'\u221A' || c == U'\u2713') {
            mark = BadgeMark::Check, last_mark = i;
        } else if (c == U'x' || c == U'X' || c == U'\u00D7' || c == U'\u2715') {
            mark = BadgeMark::Cross, last_mark = i;
        }
    }
    bool any_digit = false, digit_after_mark = false;
    std::uint32_t number = 0;
    int digits = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (!is_digit(cps[i])) continue;
        any_digit = true;
        if (mark && i > last_mark) digit_after_mark = true;
        // Leading zeros use up the four places: "12345" gives 1234 and "00057" gives 5.
        if (digits < 4) number = number * 10 + std::uint32_t(cps[i] - U'0'), ++digits;
    }
    // Numbers are tested before marks, so a digit behind the last mark character overrides it.
    // Text "0" is raised to 1.
    if (any_digit && (!mark || digit_after_mark)) return BadgeContent{BadgeMark::Num, std::max(number, 1u)};
    if (mark) return BadgeContent{*mark, *mark == BadgeMark::Check ? 1u : 2u};
    return std::nullopt;
}

AnnotationStyle text_commit_style(const AnnotationStyle& current) {
    AnnotationStyle s = current;
    // The colour has to be taken out of the gradient before the reset below empties it.
    if (s.gradient) s.color = (*s.gradient)[0];
    s.gradient.reset();
    return s;
}

// The style is copied for every kind; each case then fills in the data. Line, arrow, badge tail
// and freehand stroke start with all their points at p, so they have no extent until the drag
// moves them.
std::optional<Annotation> new_annotation_at(AnnotationKind tool, PointF p, const NewAnnotationDefaults& d,
                                            std::span<const Annotation> objects, TextPainter& text) {
    Annotation a;
    a.style = d.style;
    switch (tool) {
        case AnnotationKind::Rect:
            a.data = RectData{box_at(p), 0, d.fill};
            return a;
        case AnnotationKind::Arrow:
            a.data = arrow_from_segment(p, p);
            return a;
        case AnnotationKind::Text:
            return std::nullopt;
        case AnnotationKind::Highlight:
            a.data = HighlightData{box_at(p), 0};
            return a;
        case AnnotationKind::Blur:
            a.data = BlurData{box_at(p), d.blur_size, 0};
            return a;
        case AnnotationKind::Glow:
            a.data = GlowData{box_at(p), 0};
            return a;
        case AnnotationKind::Number: {
            // The content is worked out once and used for both the stored number and the radius,
            // so the circle fits the label it will show.
            const BadgeContent c = next_badge_content(d.badge_mark, objects);
            a.data = NumberData{c.mark, c.number,     p,
                                p,      d.badge_size, badge_radius(d.badge_size, c.mark, c.number, text)};
            return a;
        }
        case AnnotationKind::Line:
            a.data = LineData{p, p};
            return a;
        case AnnotationKind::Ellipse:
            a.data = EllipseData{box_at(p), d.fill};
            return a;
        case AnnotationKind::Freehand:
            // A single point draws nothing yet; draw_freehand needs at least two.
            a.data = FreehandData{FreehandPoints({p})};
            return a;
        case AnnotationKind::Watermark: {
            WatermarkData w;
            if (d.watermark_is_image) {
                // An image watermark without a path gives no annotation at all, so the caller has
                // to handle an empty result for this tool too.
                if (!d.watermark_image_path) return std::nullopt;
                w.content = new_watermark_content(WatermarkImage{shared_text(*d.watermark_image_path)});
            } else {
                w.content = new_watermark_content(
                    WatermarkText{d.bold, d.italic, shared_text(""), shared_text(d.font_family)});
            }
            if (d.watermark_tiled) {
                // A tiled watermark fills the selection, or a 320 x 160 box at the capture's
                // origin without one, and ignores the pressed point.
                if (d.selection) {
                    const IRect& s = *d.selection;
                    // Each value becomes a float before the addition, so a large position plus
                    // size cannot overflow an int.
                    w.box = CornerBox{float(s.x), float(s.y), float(s.x) + float(s.width),
                                      float(s.y) + float(s.height)};
                } else {
                    w.box = CornerBox{0, 0, 320, 160};
                }
                w.angle = kQuarterTurn;
            } else {
                w.box = box_at(p);
                w.angle = 0;
            }
            w.tile_offset = {0, 0};
            w.opacity = d.watermark_opacity;
            w.scale = d.watermark_scale;
            w.spacing = d.watermark_spacing;
            w.tiled = d.watermark_tiled;
            a.data = std::move(w);
            return a;
        }
    }
    // Reached by a tool value outside the enumerators, such as kNoTool cast to the enum.
    return std::nullopt;
}

// ---- Geometry ---------------------------------------------------------------------------------------


PointF point_toward(PointF center, PointF target, float distance) {
    const PointF d = target - center;
    const float len = length(d);
    // Keeps the division below away from zero; the negated form returns center for a NaN length as
    // well. The distance is not limited to the length: from (0, 0) towards (10, 0), 4 gives (4, 0)
    // and 15 gives (15, 0).
    if (!(len >= 0.001f)) return center;
    return center + d * (distance / len);
}


RectF object_bounds(const Annotation& a) {
    const float w = a.style.width;
    // Half the stroke plus one pixel. A width of 4 gives pad 3 and headpad 8, which covers the
    // head's half width of 0.45 * 16 = 7.2 in draw_curved_arrow. The 4 * w and the minimum of 10
    // have to match the head length there.
    const float pad = 0.5f * w + 1;
    const float headpad = 0.5f * std::max(4 * w, 10.0f);
    const float arrow_pad = std::max(pad, headpad);
    return std::visit(
        [&](const auto& d) -> RectF {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, RectData> || std::is_same_v<T, EllipseData>) {
                return box_bounds(d.box, pad);
            } else if constexpr (std::is_same_v<T, LineData>) {
                Extent e;
                e.add(d.start);
                e.add(d.end);
                return e.grown(pad);
            } else if constexpr (std::is_same_v<T, HighlightData> || std::is_same_v<T, BlurData> ||
                                 std::is_same_v<T, GlowData>) {
                // These kinds have no stroke; the one pixel covers the rounding out to whole
                // pixels when they are drawn.
                return box_bounds(d.box, 1);
            } else if constexpr (std::is_same_v<T, ArrowData>) {
                Extent e;
                // A cubic Bezier stays within the hull of its four points, so the curve need not
                // be sampled.
                for (PointF p : {d.start, d.control1, d.control2, d.tip}) e.add(p);
                return e.grown(arrow_pad);
            } else if constexpr (std::is_same_v<T, TextData>) {
                // The margin grows with the font: size 24 gives 8.2 pixels on each side. The
                // stored width and height are used, so the text must have been measured.
                const float f = 0.3f * d.font_size + 1;
                return RectF{d.x - f, d.y - f, d.x + d.width + f, d.y + d.height + f};
            } else if constexpr (std::is_same_v<T, NumberData>) {
                const float r = d.radius;
                RectF out{d.center.x - r - pad, d.center.y - r - pad, d.center.x + r + pad,
                          d.center.y + r + pad};
                // The same tail start and one-pixel threshold as in draw_number; if they differed,
                // a painted tail could fall outside the bounds.
                const PointF base = point_toward(d.center, d.tail_tip, r);
                const PointF tail = d.tail_tip - base;
                if (dot(tail, tail) >= 1) {
                    Extent e;
                    e.add(base);
                    e.add(d.tail_tip);
                    out = unite(out, e.grown(arrow_pad));
                }
                return out;
            } else if constexpr (std::is_same_v<T, FreehandData>) {
                Extent e;
                for (PointF p : d.points.view()) e.add(p);
                return e.grown(pad);
            } else {
                // A kind added to the variant without a branch above stops the build here.
                static_assert(std::is_same_v<T, WatermarkData>);
                return watermark_bounds(d);
            }
        },
        a.data);
}

// Sizes and radii do not depend on position, so no new measurement is needed after a move.
void translate_annotation(Annotation& a, float dx, float dy) {
    const PointF delta{dx, dy};
    std::visit(
        [&](auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, RectData> || std::is_same_v<T, HighlightData> ||
                          std::is_same_v<T, BlurData> || std::is_same_v<T, GlowData> ||
                          std::is_same_v<T, EllipseData> || std::is_same_v<T, WatermarkData>) {
                move_box(d.box, dx, dy);  // a watermark's tile offset stays: the grid moves with the box
            } else if constexpr (std::is_same_v<T, LineData>) {
                d.start = d.start + delta, d.end = d.end + delta;
            } else if constexpr (std::is_same_v<T, ArrowData>) {
                d.start = d.start + delta, d.control1 = d.control1 + delta;
                d.control2 = d.control2 + delta, d.tip = d.tip + delta;
            } else if constexpr (std::is_same_v<T, TextData>) {
                d.x += dx, d.y += dy;
            } else if constexpr (std::is_same_v<T, NumberData>) {
                d.center = d.center + delta, d.tail_tip = d.tail_tip + delta;
            } else {
                static_assert(std::is_same_v<T, FreehandData>);
                // edit() runs once, before the loop, and separates the list from any copy that
                // shares it; those copies keep the unmoved points.
                for (PointF& p : d.points.edit()) p = p + delta;
            }
        },
        a.data);
}

// Positions are mapped and lengths scaled. The width and height of a text are scaled estimates
// that measure_annotation replaces, and a badge keeps its old radius until then.
void map_annotation_rect(Annotation& a, RectF from, RectF to) {
    const AxisMap mx = axis_map(from.left, from.right, to.left, to.right);
    const AxisMap my = axis_map(from.top, from.bottom, to.top, to.bottom);
    const auto map = [&](PointF p) { return PointF{mx(p.x), my(p.y)}; };
    std::visit(
        [&](auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, ArrowData>) {
                d.start = map(d.start), d.control1 = map(d.control1);
                d.control2 = map(d.control2), d.tip = map(d.tip);
            } else if constexpr (std::is_same_v<T, TextData>) {
                const PointF p = map({d.x, d.y});
                d.x = p.x, d.y = p.y;
                // The font follows the vertical scale alone: 24 doubled is 48, while a factor of
                // 10 stops at 160. A flipped rectangle has a negative scale and ends at the
                // minimum of 8.
                d.font_size = std::clamp(d.font_size * my.scale, 8.0f, 160.0f);
                // Resizing a text box that did not wrap makes it wrap at its new width.
                d.wrap_width = std::max(d.wrap_width.value_or(d.width) * mx.scale, 1.0f);
                d.width = std::max(d.width * mx.scale, 1.0f);
                d.height = std::max(d.height * my.scale, 1.0f);
            } else if constexpr (std::is_same_v<T, NumberData>) {
                d.center = map(d.center), d.tail_tip = map(d.tail_tip);
                d.font_size = std::clamp(d.font_size * my.scale, 8.0f, 160.0f);
            } else if constexpr (std::is_same_v<T, FreehandData>) {
                for (PointF& p : d.points.edit()) p = map(p);
            } else if constexpr (std::is_same_v<T, WatermarkData>) {
                map_box(d.box, mx, my);
                // The offset is a length, so it takes scale: on a flat axis it stays as it was
                // instead of becoming 0.
                d.tile_offset = PointF{d.tile_offset.x * mx.scale, d.tile_offset.y * my.scale};
            } else if constexpr (std::is_same_v<T, LineData>) {
                d.start = map(d.start), d.end = map(d.end);
            } else {
                // Rectangle, marker, blur, spotlight and ellipse. A stored corner radius is left
                // alone because it is clamped when read.
                map_box(d.box, mx, my);
            }
        },
        a.data);
}

std::optional<float> max_corner_radius(const Annotation& a) {
    const CornerBox* box = nullptr;
    // The variant holds one kind, so at most one of these matches. An ellipse has a box too but no
    // corners, and gives none.
    if (const auto* r = a.as<RectData>()) box = &r->box;
    if (const auto* h = a.as<HighlightData>()) box = &h->box;
    if (const auto* b = a.as<BlurData>()) box = &b->box;
    if (const auto* g = a.as<GlowData>()) box = &g->box;
    if (!box) return std::nullopt;
    return std::min(std::fabs(box->x1 - box->x0), std::fabs(box->y1 - box->y0)) / 2;
}

// The stored value survives shrinking: a radius of 12 reads as 10 in a 40 x 20 box and as 12 again
// once the box is 40 x 40.
std::optional<float> corner_radius(const Annotation& a) {
    const auto max = max_corner_radius(a);
    if (!max) return std::nullopt;
    float stored = 0;
    if (const auto* r = a.as<RectData>()) stored = r->radius;
    if (const auto* h = a.as<HighlightData>()) stored = h->radius;
    if (const auto* b = a.as<BlurData>()) stored = b->radius;
    if (const auto* g = a.as<GlowData>()) stored = g->radius;
    return clamp_radius(stored, *max);
}

// For size 20 a mark gives max(16, 7 + 6) = 16. A number 30 pixels wide gives max(16, 7 + 15) =
// 22: the circle starts to grow once the label is wider than 0.9 of the size.
float badge_radius(float size, BadgeMark mark, std::uint32_t number, TextPainter& text) {
    float label = 0.6f * size;
    if (mark == BadgeMark::Num)
        label =
            text.measure(std::to_string(number), TextStyle{std::string(kBadgeFontFamily), size, true, false})
                .width;
    return std::max(0.8f * size, 0.35f * size + 0.5f * label);
}

// Call it after changing the text, font, wrap width, badge mark or number. Bounds and drawing read
// the stored results and do not measure again.
void measure_annotation(Annotation& a, TextEngine& text) {
    if (auto* t = a.as<TextData>()) {
        const TextSize size = text.measure_wrapped(
            text_of(t->text),
            TextStyle{std::string(text_of(t->font_family)), t->font_size, t->bold, t->italic}, t->wrap_width);
        t->width = size.width;
        t->height = size.height;
    } else if (auto* n = a.as<NumberData>()) {
        n->radius = badge_radius(n->font_size, n->mark, n->number, text);
    }
}

// ---- Hit-test primitives ----------------------------------------------------------------------------

float segment_distance(PointF p, PointF a, PointF b) {
    const PointF d = b - a;
    const float dd = dot(d, d);
    float t = 0;
    if (dd > 1e-6f) t = std::clamp(dot(p - a, d) / dd, 0.0f, 1.0f);
    return length(a + d * t - p);
}

float polyline_distance(std::span<const PointF> points, PointF p) {
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float d = segment_distance(p, points[i - 1], points[i]);
        if (d < best) best = d;  // false for NaN
    }
    return best;
}

bool rect_hit_test(const CornerBox& box, bool filled, PointF p, float tolerance) {
    const RectF r = normalized(box);
    // The inside test comes first, but a filled box also falls through to the outline, so a point
    // just outside it still hits within the tolerance. Corners are tested as square whatever the
    // radius.
    if (filled && r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom) return true;
    const PointF outline[] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    return polyline_distance(outline, p) <= tolerance;
}

PointF cubic_bezier_point(PointF p0, PointF p1, PointF p2, PointF p3, float t) {
    // The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const float u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The samples are evenly spaced in t, not in distance along the curve. The division by 24 makes
// the last t exactly 1, so the polyline ends on p3.
std::array<PointF, kBezierSamples> sample_cubic_bezier(PointF p0, PointF p1, PointF p2, PointF p3) {
    std::array<PointF, kBezierSamples> out;
    for (int i = 0; i < kBezierSamples; ++i)
        out[std::size_t(i)] = cubic_bezier_point(p0, p1, p2, p3, float(i) / float(kBezierSamples - 1));
    return out;
}

}  // namespace velmora
