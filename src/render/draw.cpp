// draw.cpp: paths, dashing and the cairo-backed Painter.
#include "render/draw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

// Builds vector outlines, cuts them into dashes and rasterises them onto a canvas through cairo. A
// Path keeps verbs and points in two lists that its readers walk in step. dash_path flattens a
// Path to polylines and returns a new Path made of lines. A Painter holds a cairo context on one
// Canvas; its fills and strokes check drawable(), replay the path, set the source and then draw.
// Its destructor flushes the surface, so direct pixel access belongs after that. The free
// functions at the end wrap one Painter around one drawing call.
constexpr float kKappa = 0.5522848f;  // control distance of a quarter circle as one cubic, per radius

bool finite(PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

PointF lerp(PointF a, PointF b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

PointF cubic_point(PointF p0, PointF p1, PointF p2, PointF p3, float t) {
    const float u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
int cubic_extrema(double p0, double p1, double p2, double p3, double out[2]) {
    const double a = p1 - p0, b = p2 - p1, c = p3 - p2;
    // The derivative is qa t^2 + qb t + qc, with the common factor 3 dropped. For 0, 1, 1, 0 this
    // gives qa = 0, qb = -2, qc = 1, so the linear branch below finds t = 0.5.
    const double qa = a - 2 * b + c, qb = 2 * (b - a), qc = a;
    int n = 0;
    auto keep = [&](double t) {
        // Roots at 0 and 1 are left out because bounds() adds the end points itself.
        if (t > 0 && t < 1) out[n++] = t;
    };
    if (std::abs(qa) < 1e-12) {
        if (std::abs(qb) > 1e-12) keep(-qc / qb);
        return n;
    }
    const double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return 0;
    const double s = std::sqrt(disc);
    keep((-qb + s) / (2 * qa));
    keep((-qb - s) / (2 * qa));
    return n;
}

// An empty optional stands for no points yet; starting from a zero rectangle instead would drag
// every bound to the origin.
void grow(std::optional<RectF>& r, PointF p) {
    if (!r) {
        r = RectF{p.x, p.y, p.x, p.y};
        return;
    }
    r->left = std::min(r->left, p.x);
    r->top = std::min(r->top, p.y);
    r->right = std::max(r->right, p.x);
    r->bottom = std::max(r->bottom, p.y);
}

}  // namespace

// ---- Path -------------------------------------------------------------------------------------------

void Path::move_to(PointF p) {
    if (!verbs_.empty() && verbs_.back() == Verb::Move) {
        points_.back() = p;  // a move that draws nothing is forgotten
    } else {
        verbs_.push_back(Verb::Move);
        points_.push_back(p);
    }
    current_ = start_ = p;
    has_current_ = open_ = true;
}

// Guarantees that a drawing verb follows a Move in its own subpath. After close() the new subpath
// starts at the closed one's start; on a fresh path it starts at a default PointF. flatten_path
// depends on this: its cubic case reads the last point of the current polyline without checking
// for one.
void Path::ensure_current() {
    if (!open_) move_to(has_current_ ? current_ : PointF{});
}

void Path::line_to(PointF p) {
    ensure_current();
    verbs_.push_back(Verb::Line);
    points_.push_back(p);
    current_ = p;
}

void Path::quad_to(PointF control, PointF end) {
    ensure_current();
    const PointF p0 = current_;
    // An exact rewrite of the quadratic as a cubic: each inner point lies two thirds of the way
    // from its end to the control. Along one axis, 0, 3, 6 becomes 0, 2, 4, 6.
    cubic_to(p0 + (control - p0) * (2.0f / 3.0f), end + (control - end) * (2.0f / 3.0f), end);
}

void Path::cubic_to(PointF c1, PointF c2, PointF end) {
    ensure_current();
    verbs_.push_back(Verb::Cubic);
    points_.insert(points_.end(), {c1, c2, end});
    current_ = end;
}

void Path::close() {
    if (!open_) return;
    // Close stores no point, so code that walks the verbs must not advance its point index here.
    verbs_.push_back(Verb::Close);
    current_ = start_;
    open_ = false;
}

void Path::add_rect(RectF r) {
    move_to({r.left, r.top});
    line_to({r.right, r.top});
    line_to({r.right, r.bottom});
    line_to({r.left, r.bottom});
    close();
}

void Path::add_oval(RectF box) {
    const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const float rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
    const float kx = rx * kKappa, ky = ry * kKappa;
    // The outline starts at the middle of the right side and runs through the bottom, clockwise
    // with y pointing down. dash_path starts its pattern at this point, so moving it would shift
    // the dashes.
    move_to({box.right, cy});
    cubic_to({box.right, cy + ky}, {cx + kx, box.bottom}, {cx, box.bottom});
    cubic_to({cx - kx, box.bottom}, {box.left, cy + ky}, {box.left, cy});
    cubic_to({box.left, cy - ky}, {cx - kx, box.top}, {cx, box.top});
    cubic_to({cx + kx, box.top}, {box.right, cy - ky}, {box.right, cy});
    close();
}

void Path::add_circle(PointF c, float r) { add_oval({c.x - r, c.y - r, c.x + r, c.y + r}); }

bool Path::all_finite() const {
    return std::all_of(points_.begin(), points_.end(), [](PointF p) { return finite(p); });
}

std::optional<RectF> Path::bounds() const {
    std::optional<RectF> r;
    std::optional<PointF> pending_move;
    PointF cur{};
    size_t i = 0;
    for (Verb v : verbs_) {
        // A Move counts only once another verb follows it: move (0,0), line (10,0), move (99,99)
        // spans x 0 to 10. A path of nothing but a Move has no bounds.
        if (v != Verb::Move && pending_move) {
            grow(r, *pending_move);
            pending_move.reset();
        }
        switch (v) {
            case Verb::Move:
                cur = points_[i++];
                pending_move = cur;
                break;
            case Verb::Line:
                cur = points_[i++];
                grow(r, cur);
                break;
            case Verb::Cubic: {
                const PointF c1 = points_[i], c2 = points_[i + 1], end = points_[i + 2];
                i += 3;
                // Room for two extrema per axis; those for y are stored behind those for x.
                // Measuring the curve at these parameters gives a tight box: y values 0, 1, 1, 0
                // reach 0.75, where the control points would say 1.
                double ts[4];
                int n = cubic_extrema(cur.x, c1.x, c2.x, end.x, ts);
                n += cubic_extrema(cur.y, c1.y, c2.y, end.y, ts + n);
                for (int k = 0; k < n; ++k) grow(r, cubic_point(cur, c1, c2, end, static_cast<float>(ts[k])));
                grow(r, end);
                cur = end;
                break;
            }
            case Verb::Close:
                break;
        }
    }
    return r;
}

Path Path::transformed(const Affine& m) const {
    Path out = *this;
    // An affine map of a cubic is the cubic of its mapped points, so the verbs stay as they are.
    // The current and start points are mapped as well, so that segments added to the result
    // continue from the right place.
    for (PointF& p : out.points_) p = m.map(p);
    out.current_ = m.map(current_);
    out.start_ = m.map(start_);
    return out;
}

std::vector<Polyline> flatten_path(const Path& path, int steps, float tolerance) {
    std::vector<Polyline> out;
    Polyline cur;
    auto finish = [&](bool closed) {
        // A Move that nothing follows leaves one point and is dropped here.
        if (cur.points.size() >= 2) {
            cur.closed = closed;
            out.push_back(std::move(cur));
        }
        cur = Polyline{};
    };
    const auto pts = path.points();
    size_t i = 0;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
            case Path::Verb::Move:
                finish(false);
                cur.points.push_back(pts[i++]);
                break;
            case Path::Verb::Line:
                cur.points.push_back(pts[i++]);
                break;
            case Path::Verb::Cubic: {
                const PointF p0 = cur.points.back(), c1 = pts[i], c2 = pts[i + 1], p3 = pts[i + 2];
                i += 3;
                int n = steps;
                // A positive step count fixes the number of chords; otherwise it comes from the
                // tolerance. With m = 100 and a tolerance of 0.25, k is sqrt(300), about 17.3,
                // which gives 18 chords.
                if (n <= 0) {
                    // Wang's bound: this many chords stay within the tolerance of the curve.
                    const PointF d1 = p0 - c1 * 2 + c2, d2 = c1 - c2 * 2 + p3;
                    const float m = std::max(length(d1), length(d2));
                    const float k = std::sqrt(0.75f * m / std::max(tolerance, 1e-4f));
                    n = std::isfinite(k) ? std::clamp(static_cast<int>(std::ceil(k)), 1, 1000) : 1;
                }
                for (int s = 1; s < n; ++s)
                    cur.points.push_back(cubic_point(p0, c1, c2, p3, float(s) / float(n)));
                // The end point is copied rather than evaluated, so the next segment starts
                // exactly where this one ends.
                cur.points.push_back(p3);
                break;
            }
            case Path::Verb::Close:
                // Repeating the first point turns the closing edge into an ordinary segment, so
                // dashing and length sums include it.
                if (!cur.points.empty()) cur.points.push_back(cur.points.front());
                finish(true);
                break;
        }
    }
    finish(false);
    return out;
}

// ---- Dashing ----------------------------------------------------------------------------------------

namespace {

// Dashes one polyline into `out`. The pattern starts afresh at the polyline's first point.
void dash_polyline(const Polyline& poly, const std::vector<float>& iv, float phase, Path& out) {
    // Finds the interval the phase falls in and what is left of it. With intervals 4, 2 and phase
    // 5, the 4 is used up, leaving 1 of the gap. Even indices are dashes and odd ones gaps, which
    // needs an even number of intervals for the wrap to 0 to keep alternating.
    size_t idx = 0;
    float rem = iv[0];
    while (phase >= rem) {  // terminates: phase < the pattern's positive sum
        phase -= rem;
        idx = (idx + 1) % iv.size();
        rem = iv[idx];
    }
    rem -= phase;
    bool on = idx % 2 == 0;
    const bool on_at_start = on;

    std::vector<std::vector<PointF>> dashes;
    if (on) dashes.push_back({poly.points.front()});
    bool toggled = false;
    for (size_t k = 1; k < poly.points.size(); ++k) {
        const PointF a = poly.points[k - 1], b = poly.points[k];
        const float len = length(b - a);
        // Skips repeated points, which would otherwise divide by a zero length below.
        if (!(len > 0)) continue;
        float pos = 0;
        // The comparison is strict, so a dash that ends exactly on a vertex is finished by the
        // next segment, and no new dash begins at the very end of a path. A zero interval toggles
        // twice at one spot; a zero-length dash then keeps two equal points and passes the size
        // test below.
        while (len - pos > rem) {
            pos += rem;
            const PointF p = lerp(a, b, pos / len);
            if (on) {
                dashes.back().push_back(p);
            } else {
                dashes.push_back({p});
            }
            on = !on;
            toggled = true;
            idx = (idx + 1) % iv.size();
            rem = iv[idx];
        }
        rem -= len - pos;
        if (on) dashes.back().push_back(b);
    }

    if (poly.closed && on && on_at_start) {
        if (!toggled) {
            // The whole outline is one dash: it stays a closed outline, joined at its start.
            const auto& d = dashes.front();
            out.move_to(d.front());
            for (size_t k = 1; k < d.size(); ++k) out.line_to(d[k]);
            out.close();
            return;
        }
        if (dashes.size() >= 2) {
            // The dash running through the start is one piece, not two butted ones.
            auto& last = dashes.back();
            // The first dash's first point is skipped because it equals the last dash's end. On an
            // outline 40 long with intervals 6, 4 and phase 3, the first dash covers 0 to 3 and
            // the last 37 to 40; joined they make one full dash of 6.
            last.insert(last.end(), dashes.front().begin() + 1, dashes.front().end());
            dashes.erase(dashes.begin());
        }
    }
    for (const auto& d : dashes) {
        if (d.size() < 2) continue;
        out.move_to(d.front());
        for (size_t k = 1; k < d.size(); ++k) out.line_to(d[k]);
    }
}

// Single zeros are accepted, but the sum must be positive, or the dashing loop would never move
// along the path. Use `sum` only when this returns true.
bool valid_intervals(std::span<const float> intervals, double& sum) {
    sum = 0;
    for (float v : intervals) {
        if (!std::isfinite(v) || v < 0) return false;
        sum += v;
    }
    return !intervals.empty() && sum > 0 && std::isfinite(sum);
}

}  // namespace

Result<Path> dash_path(const Path& path, std::span<const float> intervals, float phase) {
    double sum = 0;
    if (!valid_intervals(intervals, sum)) return fail("invalid dash intervals");
    if (!std::isfinite(phase)) return fail("invalid dash phase");
    std::vector<float> iv(intervals.begin(), intervals.end());
    // An odd list is repeated so that dashes and gaps alternate by index. The sum must double with
    // it: for a single interval of 5, phase 7 lies in the gap of the 10-long period, while
    // reducing it by 5 would give 2, inside the dash.
    if (iv.size() % 2 == 1) {
        iv.insert(iv.end(), intervals.begin(), intervals.end());
        sum *= 2;
    }
    // fmod keeps the sign, so phase -3 in a period of 10 becomes 7. Adding the sum to a tiny
    // negative value can round up to the sum itself; the last test turns that into 0, since
    // dash_polyline needs a phase below the sum.
    float ph = static_cast<float>(std::fmod(static_cast<double>(phase), sum));
    if (ph < 0) ph += static_cast<float>(sum);
    if (!(ph < sum)) ph = 0;

    const auto polys = flatten_path(path, 0);
    // A pattern far finer than the path would make millions of dashes: refuse it like a bad pattern.
    double total = 0;
    for (const auto& p : polys)
        for (size_t k = 1; k < p.points.size(); ++k) total += length(p.points[k] - p.points[k - 1]);
    // The estimate is periods times intervals per period: a length of 1000 with intervals 1, 1
    // gives 1000. A path with NaN or infinite points is refused here too, through its total
    // length.
    if (!std::isfinite(total) || total / sum * double(iv.size()) > 4e6)
        return fail("dash pattern too fine for the path");

    Path out;
    for (const auto& p : polys) dash_polyline(p, iv, ph, out);
    return out;
}

// ---- Paint ------------------------------------------------------------------------------------------

Paint Paint::solid(Rgba color) {
    Paint p;
    p.color_ = color;
    return p;
}

Paint Paint::linear(PointF p0, PointF p1, std::vector<GradientStop> stops) {
    Paint p;
    p.kind_ = Kind::Linear;
    p.p0_ = p0;
    p.p1_ = p1;
    p.stops_ = std::move(stops);
    return p;
}

Paint Paint::radial(PointF center, float radius, std::vector<GradientStop> stops) {
    Paint p;
    p.kind_ = Kind::Radial;
    // Both points hold the centre, so the finiteness check in set_paint covers either kind of
    // gradient.
    p.p0_ = p.p1_ = center;
    p.radius_ = radius;
    p.stops_ = std::move(stops);
    return p;
}

// ---- Painter ----------------------------------------------------------------------------------------

namespace {

void set_source_rgba(cairo_t* cr, Rgba c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

cairo_matrix_t to_cairo(const Affine& m) {
    cairo_matrix_t cm;
    // cairo takes the coefficients column by column: x' = sx x + kx y + tx and y' = ky x + sy y +
    // ty. Exchanging ky and kx would turn rotations the other way.
    cairo_matrix_init(&cm, m.sx, m.ky, m.kx, m.sy, m.tx, m.ty);
    return cm;
}

// cairo puts a context into a lasting error state when given a singular matrix, so callers test
// here first. A scale of 0 on one axis, without skew, has determinant 0 and is refused.
bool invertible(const Affine& m) {
    const double d = m.determinant();
    return std::isfinite(m.tx) && std::isfinite(m.ty) && std::isfinite(d) && d != 0;
}

}  // namespace

// Keeps a pointer to the canvas, which must outlive the painter because the destructor flushes its
// surface. With an empty canvas or a failed context cr_ stays null, and the drawing and state
// calls do nothing.
Painter::Painter(Canvas& canvas) : canvas_(&canvas) {
    if (canvas.empty()) return;
    // Pixels may have been written directly since the last painter; cairo must not trust any cache.
    cairo_surface_mark_dirty(canvas.surface());
    cr_ = cairo_create(canvas.surface());
    // cairo_create returns a context object even on failure, so the error shows in its status and
    // the object still has to be destroyed.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr_);
        cr_ = nullptr;
        return;
    }
    // A row-band view: pixel-aligned, so the rows inside get exactly what an unclipped painter draws.
    if (canvas.clip_top() > 0 || canvas.clip_bottom() < canvas.height()) {
        // Set outside any save(), so no restore() can lift it; later clips can only narrow the
        // band further.
        cairo_rectangle(cr_, 0, canvas.clip_top(), canvas.width(), canvas.clip_bottom() - canvas.clip_top());
        cairo_clip(cr_);
    }
}

Painter::~Painter() {
    if (!cr_) return;
    cairo_destroy(cr_);
    cairo_surface_flush(canvas_->surface());
}

bool Painter::drawable() const { return cr_ && !degenerate_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

void Painter::save() {
    if (!cr_) return;
    // The degenerate flag is not part of cairo's state, so it has its own stack, pushed and popped
    // together with cairo's.
    cairo_save(cr_);
    saved_degenerate_.push_back(degenerate_);
}

void Painter::restore() {
    if (!cr_ || saved_degenerate_.empty()) return;  // an unmatched restore would poison the context
    cairo_restore(cr_);
    degenerate_ = saved_degenerate_.back();
    saved_degenerate_.pop_back();
}

void Painter::set_transform(const Affine& m) {
    if (!cr_) return;
    if (!invertible(m)) {
        // cairo keeps its previous matrix, but drawable() now blocks drawing until a usable
        // transform is set or restore() brings back an earlier state. Without the flag, shapes
        // would appear under the old transform.
        degenerate_ = true;
        return;
    }
    const cairo_matrix_t cm = to_cairo(m);
    // Replaces the current matrix instead of multiplying onto it.
    cairo_set_matrix(cr_, &cm);
    degenerate_ = false;
}

bool Painter::set_path(const Path& path) {
    // One non-finite point rejects the whole path before cairo sees it. cr_ is not tested here:
    // callers must have passed drawable() first.
    if (path.empty() || !path.all_finite()) return false;
    cairo_new_path(cr_);
    const auto pts = path.points();
    size_t i = 0;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
            case Path::Verb::Move:
                cairo_move_to(cr_, pts[i].x, pts[i].y);
                ++i;
                break;
            case Path::Verb::Line:
                cairo_line_to(cr_, pts[i].x, pts[i].y);
                ++i;
                break;
            case Path::Verb::Cubic:
                cairo_curve_to(cr_, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                               pts[i + 2].y);
                i += 3;
                break;
            case Path::Verb::Close:
                cairo_close_path(cr_);
                break;
        }
    }
    return true;
}

bool Painter::set_paint(const Paint& paint) {
    if (paint.kind() == Paint::Kind::Solid) {
        set_source_rgba(cr_, paint.color());
        return true;
    }
    const PointF p0 = paint.p0(), p1 = paint.p1();
    // False tells the caller to draw nothing, so the source left by an earlier call is never used
    // in its place.
    if (!finite(p0) || !finite(p1) || !std::isfinite(paint.radius())) return false;
    const auto stops = paint.stops();
    if (stops.empty()) return false;
    cairo_pattern_t* pat = nullptr;
    if (paint.kind() == Paint::Kind::Linear) {
        // cairo would paint a degenerate gradient its own way; the program's rule is the last colour.
        if (length(p1 - p0) < 1.0f / 32768.0f) {
            set_source_rgba(cr_, stops.back().color);
            return true;
        }
        pat = cairo_pattern_create_linear(p0.x, p0.y, p1.x, p1.y);
    } else {
        // A zero or negative radius follows the same rule as a linear gradient without length: the
        // last stop's colour fills everything.
        if (!(paint.radius() > 0)) {
            set_source_rgba(cr_, stops.back().color);
            return true;
        }
        pat = cairo_pattern_create_radial(p0.x, p0.y, 0, p0.x, p0.y, paint.radius());
    }
    for (const GradientStop& s : stops) {
        // An offset of 1.5 counts as 1, and NaN or infinity as 0.
        const double t = std::isfinite(s.offset) ? std::clamp(double(s.offset), 0.0, 1.0) : 0.0;
        const Rgba c = s.color;
        cairo_pattern_add_color_stop_rgba(pat, t, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    }
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_set_source(cr_, pat);
    // The context holds its own reference to the pattern, so this releases only the local one.
    cairo_pattern_destroy(pat);
    return true;
}

void Painter::clip_rect(RectF r) {
    Path p;
    p.add_rect(r);
    clip_path(p, FillRule::NonZero);
}

void Painter::clip_path(const Path& path, FillRule rule) {
    if (!drawable()) return;
    if (!set_path(path)) {
        // An unusable clip shape leaves nothing visible, not everything.
        cairo_new_path(cr_);
        cairo_rectangle(cr_, 0, 0, 0, 0);
    }
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Intersects with the clip already in force; only a restore() to an earlier save() widens it
    // again.
    cairo_clip(cr_);
}

void Painter::fill(const Path& path, const Paint& paint, FillRule rule) {
    // The path is replayed for every call because cairo_fill consumes it, and the same holds for
    // cairo_stroke and cairo_clip.
    if (!drawable() || !set_path(path) || !set_paint(paint)) return;
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
}

void Painter::fill_rect(RectF r, const Paint& paint) {
    Path p;
    p.add_rect(r);
    fill(p, paint);
}

void Painter::stroke(const Path& path, const Paint& paint, const Stroke& s) {
    if (!drawable() || !std::isfinite(s.width) || !(s.width > 0) || !std::isfinite(s.miter_limit)) return;
    double sum = 0;
    // A bad pattern cancels the stroke instead of drawing it solid. Passed on, negative or
    // all-zero dashes would put the context into an error state that drawable() then reports for
    // every later call.
    if (!s.dashes.empty() && (!valid_intervals(s.dashes, sum) || !std::isfinite(s.dash_phase))) return;
    if (!set_path(path) || !set_paint(paint)) return;
    // cairo applies the current matrix when it strokes, so a width of 2 under a scale of 3 comes
    // out 6 pixels wide.
    cairo_set_line_width(cr_, s.width);
    cairo_set_miter_limit(cr_, std::max(1.0f, s.miter_limit));
    cairo_set_line_cap(cr_, s.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
    if (s.dashes.empty()) {
        // Dash settings stay in the context, so a solid stroke has to clear those of an earlier
        // dashed one.
        cairo_set_dash(cr_, nullptr, 0, 0);
    } else {
        std::vector<double> d(s.dashes.begin(), s.dashes.end());
        cairo_set_dash(cr_, d.data(), static_cast<int>(d.size()), s.dash_phase);
    }
    cairo_stroke(cr_);
}

void Painter::draw_canvas(const Canvas& source, const Affine& placement, float opacity, ImageFilter filter) {
    if (!drawable() || source.empty() || &source == canvas_ || !invertible(placement)) return;
    if (!std::isfinite(opacity) || !(opacity > 0)) return;
    // Calls cairo directly because the degenerate flag cannot change before the matching restore
    // below, which undoes the transform, source and clip.
    cairo_save(cr_);
    const cairo_matrix_t cm = to_cairo(placement);
    // Multiplies onto the current matrix: source pixels go through `placement` first, then through
    // the painter's transform.
    cairo_transform(cr_, &cm);
    // The source's pixels may have been written through its rows, so cairo must drop what it has
    // cached.
    cairo_surface_mark_dirty(source.surface());
    cairo_set_source_surface(cr_, source.surface(), 0, 0);
    // Filter and extend belong to the pattern that the previous call made, so they can only be set
    // after it. The context owns that pattern, so it is not destroyed here.
    cairo_pattern_t* pat = cairo_get_source(cr_);
    cairo_pattern_set_filter(pat,
                             filter == ImageFilter::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // Edge pixels repeat outward for the filter, and the clip to the source rectangle gives the image an
    // anti-aliased edge: a scaled image keeps full colour up to its border instead of fading half a pixel.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0, 0, source.width(), source.height());
    cairo_clip(cr_);
    // Opacity above 1 is capped here; zero, negative and non-finite values have already returned.
    cairo_paint_with_alpha(cr_, std::min(opacity, 1.0f));
    cairo_restore(cr_);
}

void fill_path(Canvas& canvas, const Path& path, const Paint& paint, FillRule rule, const Affine& transform) {
    // The painter lives for this one call, so the surface is flushed on return. A transform that
    // cannot be inverted draws nothing.
    Painter p(canvas);
    p.set_transform(transform);
    p.fill(path, paint, rule);
}

void stroke_path(Canvas& canvas, const Path& path, const Paint& paint, const Stroke& stroke,
                 const Affine& transform) {
    Painter p(canvas);
    p.set_transform(transform);
    p.stroke(path, paint, stroke);
}

void draw_canvas(Canvas& target, const Canvas& source, const Affine& placement, float opacity,
                 ImageFilter filter) {
    Painter p(target);
    // No transform is set on the painter, so `placement` alone maps source pixels to target
    // pixels.
    p.draw_canvas(source, placement, opacity, filter);
}

}  // namespace velmora
