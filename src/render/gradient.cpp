// gradient.cpp: the OKLab gradient table, its LRU cache, and gradient paints and strokes.
#include "render/gradient.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>

#include "common/num.h"
#include "render/color.h"
#include "render/stroke_style.h"

namespace velmora {

namespace {

// The 4 x 4 Bayer matrix read row by row: half of the entries step up, half step down.
constexpr int kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Converts the eight stops to OKLab once, then finds the two stops around every t, mixes them,
// maps the result back and dithers it. n must be at least 1, which gradient_lut ensures.
std::shared_ptr<const GradientLut> build_lut(const GradientColors& colours, int n) {
    auto lut = std::make_shared<GradientLut>();
    lut->entries.reserve(std::size_t(n) + 1);
    Oklab lab[8];
    for (int k = 0; k < 8; ++k) lab[k] = srgb_to_oklab(colours[k]);
    auto pos = [](int k) { return float(k) / 7.0f; };

    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / float(n);
        Rgba c;
        if (t <= pos(0)) {
            c = colours[0];
        } else if (t > pos(7)) {
            c = colours[7];
        } else {
            // Finds the first stop at or beyond t. For t = 0.5 that is r = 4 (4/7 = 0.571), so l =
            // 3 (0.429) and f = 0.5.
            int r = 1;
            while (r < 7 && !(t <= pos(r))) ++r;
            const int l = r - 1;
            const float f = std::clamp((t - pos(l)) / std::max(pos(r) - pos(l), 1e-6f), 0.0f, 1.0f);
            const float al = colours[l].a / 255.0f, ar = colours[r].a / 255.0f;
            // Weighting by alpha keeps a transparent stop from pulling the hue towards its own colour.
            const float wr = ar * f, wl = al * (1 - f);
            // When both stops are almost transparent the weights sum to nearly zero; keeping the
            // left stop's colour avoids dividing by that sum. Alpha is still interpolated below.
            Oklab m = lab[l];
            if (wr + wl >= 1e-4f) {
                m = Oklab{(lab[r].L * wr + lab[l].L * wl) / (wr + wl),
                          (lab[r].a * wr + lab[l].a * wl) / (wr + wl),
                          (lab[r].b * wr + lab[l].b * wl) / (wr + wl)};
            }
            c = oklab_to_srgb_mapped(m);
            c.a = clamp_byte(round_to<int>(255.0f * (al + (ar - al) * f)));
        }
        // The dither moves red, green and blue together and leaves alpha alone. It also applies to
        // the end colours: entry 0 has matrix value 0, so it is the first stop less one per
        // channel, floored at 0.
        const int step = kBayer[i % 16] >= 8 ? 1 : -1;
        c.r = clamp_byte(c.r + step);
        c.g = clamp_byte(c.g + step);
        c.b = clamp_byte(c.b + step);
        lut->entries.push_back(GradientEntry{t, c});
    }
    return lut;
}

struct CacheEntry {
    GradientColors colours;
    int n;
    std::shared_ptr<const GradientLut> table;
};

// Least recently used first.
std::mutex g_cache_mutex;
// Guarded by g_cache_mutex. Both the colours and n must match for a hit, since the same stops are
// tabled at 48 and at 112 steps.
std::list<CacheEntry> g_cache;

}  // namespace

std::shared_ptr<const GradientLut> gradient_lut(const GradientColors& colours, int n) {
    n = std::max(n, 1);  // n = 0 would divide by zero when placing the entries
    std::lock_guard lock(g_cache_mutex);
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
        if (it->n == n && it->colours == colours) {
            g_cache.splice(g_cache.end(), g_cache, it);
            return g_cache.back().table;
        }
    }
    auto table = build_lut(colours, n);
    g_cache.push_back(CacheEntry{colours, n, table});
    if (g_cache.size() > kGradientCacheSize) g_cache.pop_front();
    return table;
}

Rgba sample_gradient_lut(const GradientLut& table, float t) {
    const auto& e = table.entries;
    const std::size_t count = e.size();
    if (count == 0) return Rgba{0, 0, 0, 255};
    if (count == 1) return e[0].color;
    // Clamping leaves NaN as NaN, and converting that to an index would be undefined, so it is
    // read as 0.
    const float tc = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const float x = tc * float(count - 1);
    // The cap keeps i + 1 in range at t = 1: with 113 entries x is 112, i becomes 111 and f = 1
    // picks the last entry.
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(x)), count - 2);
    const float f = x - float(i);
    const Rgba a = e[i].color, b = e[i + 1].color;
    auto mix = [f](std::uint8_t p, std::uint8_t q) {
        return clamp_byte(round_to<int>(p + (float(q) - float(p)) * f));
    };
    return Rgba{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

Paint style_shader(Rgba color, const std::optional<GradientColors>& gradient, PointF p0, PointF p1) {
    const bool finite =
        std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) && std::isfinite(p1.y);
    if (!gradient || !finite) return Paint::solid(color);
    const auto table = gradient_lut(*gradient, kPaintLutSteps);
    if (length(p1 - p0) < 1.0f / 32768.0f) return Paint::solid(table->entries.back().color);
    std::vector<GradientStop> stops;
    stops.reserve(table->entries.size());
    for (const GradientEntry& e : table->entries)
        stops.push_back(GradientStop{std::isfinite(e.t) ? std::clamp(e.t, 0.0f, 1.0f) : 0.0f, e.color});
    return Paint::linear(p0, p1, std::move(stops));
}

// Neighbouring pieces share a fraction at their common end, so they get the same colour there.
// Padding gives a round cap that reaches past an end the colour of that end.
Paint gradient_piece_shader(const GradientLut& table, PointF p0, PointF p1, float t0, float t1) {
    return Paint::linear(
        p0, p1,
        {GradientStop{0, sample_gradient_lut(table, t0)}, GradientStop{1, sample_gradient_lut(table, t1)}});
}

// Measures the whole path first, then walks it again to turn running lengths into fractions of the
// total. The running length carries on across sub-paths, so the gradient spans them all once.
std::vector<GradientPiece> gradient_stroke_pieces(const Path& path) {
    const auto polys = flatten_path(path, 20);
    double total = 0;
    for (const auto& p : polys)
        for (std::size_t k = 1; k < p.points.size(); ++k) total += length(p.points[k] - p.points[k - 1]);
    std::vector<GradientPiece> out;
    // Written negated so that a NaN total is rejected as well.
    if (!(total >= 0.5) || !std::isfinite(total)) return out;
    const float T = static_cast<float>(total);

    double u = 0;
    for (const auto& poly : polys) {
        PointF q = poly.points.front(), cur = q;
        double h = u;
        for (std::size_t k = 1; k < poly.points.size(); ++k) {
            const PointF p = poly.points[k];
            const float step = length(p - cur);
            // cur stays put, so tiny steps are not lost: the next point is measured from the same
            // place.
            if (step < 1e-4f) continue;
            u += step;
            cur = p;
            // Chords of 3 px are joined until 9 px, the first sum to reach 8, and become one
            // straight piece; a single 50 px chord stays whole.
            if (u - h >= 8) {
                out.push_back(GradientPiece{q, cur, float(h) / T, float(u) / T});
                q = cur;
                h = u;
            }
        }
        if (u - h > 1e-4) out.push_back(GradientPiece{q, cur, float(h) / T, float(u) / T});
    }
    return out;
}

namespace {

// Dashes are cut first, so gaps take no share of the gradient: of two 10 px dashes the second
// starts at fraction 0.5. If dash_path rejects the intervals, the undashed path is cut.
std::vector<GradientPiece> stroke_pieces(const Path& path, const std::vector<float>& dashes) {
    if (!dashes.empty()) {
        if (auto dashed = dash_path(path, dashes, 0)) return gradient_stroke_pieces(*dashed);
    }
    return gradient_stroke_pieces(path);
}

// The pieces of the last stroke drawn on a row-band view: the bands of one stroke, drawn on several
// threads at once, cut the path once between them instead of once each.
struct BandPieces {
    std::mutex mutex;
    std::vector<Path::Verb> verbs;
    std::vector<PointF> points;
    std::vector<float> dashes;
    std::shared_ptr<const std::vector<GradientPiece>> pieces;
};
BandPieces g_band_pieces;

// Remembers one stroke, matched by the contents of path and dashes. The lock is kept while
// cutting, so other bands of the same stroke wait and then reuse the result.
std::shared_ptr<const std::vector<GradientPiece>> band_pieces(const Path& path,
                                                              const std::vector<float>& dashes) {
    std::lock_guard lock(g_band_pieces.mutex);
    BandPieces& c = g_band_pieces;
    if (!c.pieces || !std::ranges::equal(c.verbs, path.verbs()) ||
        !std::ranges::equal(c.points, path.points()) || c.dashes != dashes) {
        c.verbs.assign(path.verbs().begin(), path.verbs().end());
        c.points.assign(path.points().begin(), path.points().end());
        c.dashes = dashes;
        // A new vector replaces the old one instead of changing it, because other threads may
        // still be reading pieces they got earlier.
        c.pieces = std::make_shared<const std::vector<GradientPiece>>(stroke_pieces(path, dashes));
    }
    return c.pieces;
}

}  // namespace

void gradient_stroke_path(Canvas& canvas, const Path& path, const std::optional<GradientColors>& gradient,
                          float width, LineStyle line_style, const Affine& transform) {
    if (!gradient) return;
    const std::vector<float> dashes = dash_intervals(line_style, width);
    const bool banded = canvas.clip_top() > 0 || canvas.clip_bottom() < canvas.height();
    std::shared_ptr<const std::vector<GradientPiece>> shared;
    std::vector<GradientPiece> own;
    if (banded) {
        shared = band_pieces(path, dashes);
    } else {
        own = stroke_pieces(path, dashes);
    }
    const std::vector<GradientPiece>& pieces = shared ? *shared : own;
    if (pieces.empty()) return;

    const auto table = gradient_lut(*gradient, kStrokeLutSteps);
    Stroke s;
    s.width = width;
    s.miter_limit = 4;
    s.join = LineJoin::Round;
    // Pieces are stroked one by one, so round caps close the joints at bends; on dashes they would
    // reach into the gaps.
    s.cap = dashes.empty() ? LineCap::Round : LineCap::Butt;
    Painter painter(canvas);
    painter.set_transform(transform);
    // On a row-band view a piece whose stroke cannot reach the band's rows draws nothing there; skipping
    // it saves its paint and path set-up (a long stroke is split over bands on several threads). Only
    // for transforms that keep the y axis, so the test stays exact; a 2 px margin covers anti-aliasing.
    const bool keeps_y = transform.ky == 0 && transform.kx == 0 && transform.sy == 1;
    // For width 6 the reach is 5: a level piece at y = 100 covers rows 95 to 105 and is skipped
    // for a band starting at row 110.
    const double reach = std::fabs(double(width)) / 2 + 2;
    for (const GradientPiece& piece : pieces) {
        if (banded && keeps_y) {
            const double y0 = std::min(piece.from.y, piece.to.y) + transform.ty - reach;
            const double y1 = std::max(piece.from.y, piece.to.y) + transform.ty + reach;
            if (y1 < canvas.clip_top() || y0 > canvas.clip_bottom()) continue;
        }
        Path seg;
        seg.move_to(piece.from);
        seg.line_to(piece.to);
        painter.stroke(seg, gradient_piece_shader(*table, piece.from, piece.to, piece.t0, piece.t1), s);
    }
}

}  // namespace velmora
