// overlay_geometry.cpp: rectangle, point and box operations of the overlay, and the size label.
#include "overlay/overlay_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/num.h"
#include "render/text.h"

namespace velmora {

namespace {

// Pure geometry for the overlay: every function works on its arguments alone, without shared state
// or a required call order. Integer rectangles are half-open (x + width is the first column
// outside) and float boxes are given by their edges; pixel_rect_of turns the second kind into the
// first by rounding outward. The point and box helpers compute drags, resizes and shifts, and the
// annotation helpers place handles on top of them. Placement of the size label and the choice of a
// monitor build on the same rectangle operations. An empty optional means there is no such
// rectangle, handle or monitor.
int floor_px(float v) { return sat_cast<int>(std::floor(v)); }
int ceil_px(float v) { return sat_cast<int>(std::ceil(v)); }

// Clamp that tolerates hi < lo by keeping lo (the layout rules always write max(lo, ...) for hi).
template <typename T>
T clamp_lo(T v, T lo, T hi) {
    // The lower bound is applied last, so it wins when the bounds cross: v = 5, lo = 10, hi = 3
    // gives 10. std::clamp would be undefined there.
    return std::max(lo, std::min(v, hi));
}

}  // namespace

// ---- Rectangles -------------------------------------------------------------------------------------

std::optional<IRect> union_rect(std::optional<IRect> a, std::optional<IRect> b) {
    // Only an absent rectangle is neutral. One of zero size still stretches the union to its
    // corner.
    if (!a) return b;
    if (!b) return a;
    const long long x0 = std::min(a->x, b->x);
    const long long y0 = std::min(a->y, b->y);
    const long long x1 = std::max<long long>(static_cast<long long>(a->x) + a->width,
                                             static_cast<long long>(b->x) + b->width);
    const long long y1 = std::max<long long>(static_cast<long long>(a->y) + a->height,
                                             static_cast<long long>(b->y) + b->height);
    return IRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                 static_cast<int>(y1 - y0)};
}

std::optional<IRect> intersect_rect(IRect a, IRect b) {
    const int x0 = std::max(a.x, b.x);
    const int y0 = std::max(a.y, b.y);
    const long long x1 = std::min(static_cast<long long>(a.x) + a.width, static_cast<long long>(b.x) + b.width);
    const long long y1 =
        std::min(static_cast<long long>(a.y) + a.height, static_cast<long long>(b.y) + b.height);
    // Rectangles that merely touch do not intersect: spans 0..10 and 10..20 give x0 = x1 = 10,
    // hence none. A returned rectangle therefore has positive width and height.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return IRect{x0, y0, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

bool rects_overlap(IRect a, IRect b) { return intersect_rect(a, b).has_value(); }

// The size changes by 2 * d so that the centre stays put. A negative d shrinks, and nothing here
// stops the size from going below zero.
IRect grow_rect(IRect r, int d) { return {r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d}; }

std::optional<IRect> grow_rect(std::optional<IRect> r, int d) {
    if (!r) return std::nullopt;
    return grow_rect(*r, d);
}

// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to just one. The sums are 64-bit because x + width may exceed int.
bool rect_contains(IRect r, IPoint p) {
    return p.x >= r.x && p.y >= r.y && static_cast<long long>(p.x) < static_cast<long long>(r.x) + r.width &&
           static_cast<long long>(p.y) < static_cast<long long>(r.y) + r.height;
}

bool rect_contains(IRect r, PointF p) {
    return p.x >= static_cast<float>(r.x) && p.y >= static_cast<float>(r.y) &&
           p.x < static_cast<float>(r.x) + static_cast<float>(r.width) &&
           p.y < static_cast<float>(r.y) + static_cast<float>(r.height);
}

// ---- Points -----------------------------------------------------------------------------------------

PointF rotate_point(PointF p, PointF center, float angle) {
    // With y pointing down, a positive angle turns clockwise on screen: at a quarter turn the
    // offset (1, 0) becomes (0, 1).
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = p.x - center.x, dy = p.y - center.y;
    return {dx * c - dy * s + center.x, dx * s + dy * c + center.y};
}

PointF unrotate_point(PointF p, PointF center, float angle) { return rotate_point(p, center, -angle); }

PointF clamp_point_to_rect(PointF p, IRect rect) {
    // An empty rectangle has no last pixel, and std::clamp needs ordered bounds, so its corner is
    // the answer.
    if (rect.width <= 0 || rect.height <= 0) return {static_cast<float>(rect.x), static_cast<float>(rect.y)};
    const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    // The limit is the last pixel, not the edge: x = 10 with width 100 allows 10 to 109.
    const float x1 = x0 + static_cast<float>(rect.width - 1), y1 = y0 + static_cast<float>(rect.height - 1);
    return {std::clamp(p.x, x0, x1), std::clamp(p.y, y0, y1)};
}

PointF square_constrain(PointF start, PointF end) {
    const float dx = end.x - start.x, dy = end.y - start.y;
    // The longer side sets the square and copysign keeps the drag's quadrant: from (0, 0) to (30,
    // -10) gives (30, -30).
    const float side = std::max(std::fabs(dx), std::fabs(dy));
    return {start.x + std::copysign(side, dx), start.y + std::copysign(side, dy)};
}

PointF snap_45(PointF start, PointF end) {
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    // An axis wins once it is at least twice the other: (30, 10) from the origin becomes (30, 0).
    // Otherwise both take the mean length, so (30, 20) becomes (25, 25).
    if (ax >= 2 * ay) return {end.x, start.y};
    if (ay >= 2 * ax) return {start.x, end.y};
    const float d = (ax + ay) / 2;
    return {start.x + std::copysign(d, dx), start.y + std::copysign(d, dy)};
}

// ---- Boxes ------------------------------------------------------------------------------------------

namespace {

// The bounds may arrive in either order, which shift_box_within relies on for a box larger than
// its rectangle.
float clamp_between(float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

}  // namespace

PointF shift_box_within(RectF box, IRect rect, float dx, float dy) {
    const float rx0 = static_cast<float>(rect.x), ry0 = static_cast<float>(rect.y);
    const float rx1 = rx0 + static_cast<float>(rect.width), ry1 = ry0 + static_cast<float>(rect.height);
    // A box spanning 20..60 in 0..100 may move by -20 to 40. One spanning 0..120 gets the range
    // -20 to 0, so it slides but keeps covering the rectangle. A box that starts outside is pulled
    // in even when dx is 0.
    return {clamp_between(dx, rx0 - box.left, rx1 - box.right), clamp_between(dy, ry0 - box.top, ry1 - box.bottom)};
}

RectF shift_rect_inside(RectF box, IRect bounds) {
    const float bx0 = static_cast<float>(bounds.x), by0 = static_cast<float>(bounds.y);
    const float bx1 = bx0 + static_cast<float>(bounds.width), by1 = by0 + static_cast<float>(bounds.height);
    float dx = 0, dy = 0;
    // One edge per axis is corrected and the size is kept, so a box too large for the bounds still
    // sticks out on the other side: -5..120 in 0..100 becomes 0..125.
    if (box.left < bx0) dx = bx0 - box.left;
    else if (box.right > bx1) dx = bx1 - box.right;
    if (box.top < by0) dy = by0 - box.top;
    else if (box.bottom > by1) dy = by1 - box.bottom;
    return {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

PointF rect_scale_factors(RectF source, RectF target) {
    const float sw = source.width(), sh = source.height();
    // A source side of nearly zero gets factor 1, which avoids the division and leaves that axis
    // unscaled.
    return {std::fabs(sw) < 1e-6f ? 1.0f : target.width() / sw, std::fabs(sh) < 1e-6f ? 1.0f : target.height() / sh};
}

std::optional<RectF> wheel_scale_rect(RectF box, bool grow) {
    // The two factors are not inverses: 100 grows to 110 and shrinks back to 99.
    const float k = grow ? 1.1f : 0.9f;
    const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const float hw = std::fabs(box.width()) * k / 2, hh = std::fabs(box.height()) * k / 2;
    // The limit applies to the result in both directions, so a side of 10 cannot grow to 11
    // either.
    if (2 * hw < 12 || 2 * hh < 12) return std::nullopt;
    return RectF{cx - hw, cy - hh, cx + hw, cy + hh};
}

RectF resize_box_by_handle(RectF box, std::uint8_t handle, float px, float py) {
    RectF r = box;
    // Handles 1 to 4 are the top, bottom, right and left edges, 5 to 8 the NE, NW, SE and SW
    // corners. Any other value returns the box unchanged.
    switch (handle) {
    case 1: r.top = py; break;
    case 2: r.bottom = py; break;
    case 3: r.right = px; break;
    case 4: r.left = px; break;
    case 5: r.top = py; r.right = px; break;
    case 6: r.left = px; r.top = py; break;
    case 7: r.right = px; r.bottom = py; break;
    case 8: r.left = px; r.bottom = py; break;
    default: return box;
    }
    // The dragged edge stops 4 short of the opposite one instead of crossing it: with 10..50 and
    // the left handle pulled to 60, left becomes 46.
    if (r.right - r.left < 4) {
        if (handle == 4 || handle == 6 || handle == 8) r.left = r.right - 4;
        else r.right = r.left + 4;
    }
    if (r.bottom - r.top < 4) {
        if (handle == 1 || handle == 5 || handle == 6) r.top = r.bottom - 4;
        else r.bottom = r.top + 4;
    }
    return r;
}

RectF resize_box_keep_aspect(RectF box, std::uint8_t handle, float px, float py) {
    RectF r = resize_box_by_handle(box, handle, px, py);
    const float ow = box.width(), oh = box.height();
    // Edge handles resize freely, and a box without a usable width or height has no ratio to keep.
    // The negated comparisons also catch NaN.
    if (handle < 5 || handle > 8 || !(ow >= 0.001f) || !(oh >= 0.001f)) return r;
    // The larger ratio wins: a 100 x 50 box dragged to 150 x 60 gets k = 1.5 and becomes 150 x 75.
    // The corner opposite the handle stays fixed below.
    const float k = std::max(std::fabs(r.width() / ow), std::fabs(r.height() / oh));
    const float w = ow * k, h = oh * k;
    switch (handle) {
    case 5: r = {box.left, box.bottom - h, box.left + w, box.bottom}; break;     // NE
    case 6: r = {box.right - w, box.bottom - h, box.right, box.bottom}; break;   // NW
    case 7: r = {box.left, box.top, box.left + w, box.top + h}; break;           // SE
    case 8: r = {box.right - w, box.top, box.right, box.top + h}; break;         // SW
    default: break;
    }
    return r;
}

int clamp_hint_x(int x, int margin, int surface_width, int box_width) {
    // When the box is too wide for the surface, the left margin is kept and the right side
    // overflows.
    return clamp_lo(x, margin, std::max(margin, surface_width - margin - box_width));
}

// ---- Objects ----------------------------------------------------------------------------------------

IRect pixel_rect_of(RectF b) {
    const int x = floor_px(b.left), y = floor_px(b.top);
    // The extra 1 includes the pixel in which the far edge lies: 10.2..20.5 gives x = 10 and width
    // 12.
    return {x, y, ceil_px(b.right) + 1 - x, ceil_px(b.bottom) + 1 - y};
}

IRect object_pixel_rect(const Annotation& a) { return pixel_rect_of(object_bounds(a)); }

std::optional<WatermarkFrame> watermark_frame(const Annotation& a) {
    const auto* w = a.as<WatermarkData>();
    if (!w) return std::nullopt;
    WatermarkFrame f;
    f.box = normalized(w->box);
    f.center = {(f.box.left + f.box.right) / 2, (f.box.top + f.box.bottom) / 2};
    // A tiled watermark keeps an upright frame, whatever its own angle is.
    f.angle = w->tiled ? 0.0f : w->angle;
    return f;
}

PointF rotate_handle_point(const WatermarkFrame& frame, float scale) {
    // The point is set above the upright box and then turned with it, so at a quarter turn it lies
    // to the right of the centre.
    return rotate_point({frame.center.x, frame.box.top - 14 * scale}, frame.center, frame.angle);
}

std::optional<IRect> rotate_handle_bounds(const Annotation& a, float scale) {
    const auto f = watermark_frame(a);
    if (!f) return std::nullopt;
    const PointF p = rotate_handle_point(*f, scale);
    const int x = floor_px(p.x - 9 * scale), y = floor_px(p.y - 9 * scale);
    return IRect{x, y, ceil_px(p.x + 9 * scale) - x, ceil_px(p.y + 9 * scale) - y};
}

std::optional<PointF> corner_radius_handle(const Annotation& a, float scale) {
    float r = 0;
    if (const auto* d = a.as<RectData>()) r = d->radius;
    else if (const auto* h = a.as<HighlightData>()) r = h->radius;
    else if (const auto* b = a.as<BlurData>()) r = b->radius;
    else if (const auto* g = a.as<GlowData>()) r = g->radius;
    else return std::nullopt;
    const IRect px = object_pixel_rect(a);
    const float w = static_cast<float>(px.width), h = static_cast<float>(px.height);
    // The inset from the top right corner grows with the radius: r = 20 at scale 1 gives 19.86.
    // The 0.45 caps keep the handle in that corner's quarter of a small object; at 20 x 20 the
    // inset is 9.
    const float f = std::min({0.293f * r + 14 * scale, 0.45f * w, 0.45f * h});
    return PointF{static_cast<float>(px.x) + w - f, static_cast<float>(px.y) + f};
}

bool shift_watermark_tiles(Annotation& a, float dx, float dy) {
    auto* w = a.as<WatermarkData>();
    // False leaves the annotation untouched, which tells the caller that there is no pattern to
    // move.
    if (!w || !w->tiled) return false;
    w->tile_offset.x += dx;
    w->tile_offset.y += dy;
    return true;
}

std::array<PointF, 8> box_handle_points(RectF b) {
    const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    // Entry i belongs to handle i + 1 of resize_box_by_handle, so the two orders must change
    // together.
    return {PointF{cx, b.top},       PointF{cx, b.bottom},    PointF{b.right, cy},
            PointF{b.left, cy},      PointF{b.right, b.top},  PointF{b.left, b.top},
            PointF{b.right, b.bottom}, PointF{b.left, b.bottom}};
}

// ---- Size label -------------------------------------------------------------------------------------

std::string size_label_text(int w, int h) { return fmt::format("{} \u00d7 {}", w, h); }

bool size_label_below(IRect rect, int surface_h, int toolbar_h, int label_h, int gap) {
    // Without room above, the label goes below at once. Otherwise it does so only if the toolbar
    // misses the space below and label and toolbar together do not fit above.
    if (rect.y <= label_h + gap) return true;
    const bool toolbar_misses_below = rect.y + rect.height + toolbar_h + gap + 4 > surface_h;
    const bool nothing_fits_above = rect.y - (label_h + toolbar_h + 2 * gap) < 2;
    return toolbar_misses_below && nothing_fits_above;
}

IRect place_size_label(IRect rect, int surface_w, int surface_h, int toolbar_h, float scale,
                       std::optional<IRect> monitor) {
    const IRect m = monitor.value_or(IRect{0, 0, surface_w, surface_h});
    const std::string text = size_label_text(rect.width, rect.height);
    // Code points are counted, not bytes, because the multiplication sign takes two bytes in UTF-8
    // and would widen the label.
    const int n = static_cast<int>(decode_code_points(text).size());
    const int label_w = std::min(n * scaled_px(10, scale) + 2 * scaled_px(6, scale) + 4, std::max(surface_w, 0));
    const int label_h = scaled_px(28, scale);
    const int gap = scaled_px(8, scale);
    const bool below = size_label_below(rect, surface_h, toolbar_h, label_h, gap);
    int y = below ? rect.y + rect.height + gap : rect.y - gap - label_h;
    // Clamping follows the choice of side, so a label without room on either side ends up over the
    // rectangle. On a monitor too small for it, the top and left limits win.
    y = clamp_lo(y, m.y + 2, std::max(m.y + 2, std::max(m.y + 3, m.y + m.height - 2) - label_h));
    const int x = clamp_lo(rect.x, m.x + 4, std::max(m.x + 4, std::max(m.x + 5, m.x + m.width - 4) - label_w));
    return {x, y, label_w, label_h};
}

std::optional<IRect> nearest_monitor(std::span<const IRect> monitors, IRect rect) {
    std::optional<IRect> best;
    long long best_area = 0;
    for (const IRect& m : monitors) {
        if (const auto i = intersect_rect(m, rect)) {
            const long long area = static_cast<long long>(i->width) * i->height;
            // The strict comparison lets the earlier monitor win a tie.
            if (area > best_area) best_area = area, best = m;
        }
    }
    if (best) return best;
    long long best_dist = std::numeric_limits<long long>::max();
    for (const IRect& m : monitors) {
        const auto gap = [](long long a0, long long a1, long long b0, long long b1) {
            return a1 <= b0 ? b0 - a1 : (b1 <= a0 ? a0 - b1 : 0);
        };
        // A gap is 0 where the spans overlap, and an empty rectangle counts as one pixel. For a
        // monitor 0..1920 and a rectangle at x = 2000, dx is 80. Squared distances suffice for
        // comparing.
        const long long dx = gap(m.x, static_cast<long long>(m.x) + m.width, rect.x,
                                 static_cast<long long>(rect.x) + std::max(rect.width, 1));
        const long long dy = gap(m.y, static_cast<long long>(m.y) + m.height, rect.y,
                                 static_cast<long long>(rect.y) + std::max(rect.height, 1));
        const long long d = dx * dx + dy * dy;
        if (d < best_dist) best_dist = d, best = m;
    }
    return best;
}

std::optional<IRect> monitor_at(std::span<const IRect> monitors, IPoint p) {
    // The first match in list order wins; a point in a gap between monitors gives none.
    for (const IRect& m : monitors)
        if (rect_contains(m, p)) return m;
    return std::nullopt;
}

}  // namespace velmora
