// gradient.h: annotation gradients. `GradientLut` is a table of colours interpolated in OKLab through 8
// stops, gamut-mapped and dithered, shared from a process-wide cache of 16; the paints laid along an
// annotation; and the stroker that runs a gradient along the length of a path.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "common/rgba.h"
#include "config/config.h"
#include "render/canvas.h"
#include "render/draw.h"
#include "render/geometry.h"

namespace velmora {

// The 8 stop colours of an annotation gradient, first to last.
using GradientColors = std::array<Rgba, 8>;

struct GradientEntry {
    float t = 0;  // i / n
    Rgba color;
};

// n + 1 entries at t = i / n. Immutable once built; shared by every holder, valid after cache eviction.
struct GradientLut {
    std::vector<GradientEntry> entries;
};

// Annotation paints use 48 steps; strokes along a path use 112.
inline constexpr int kPaintLutSteps = 48;
inline constexpr int kStrokeLutSteps = 112;
inline constexpr std::size_t kGradientCacheSize = 16;

// The table for these colours and n (n below 1 counts as 1), from the cache or built now (under the
// cache's lock). The cache keeps the 16 most recently used tables.
std::shared_ptr<const GradientLut> gradient_lut(const GradientColors& colours, int n);

// Plain linear interpolation of the stored bytes; t is clamped to [0, 1]. An empty table gives opaque
// black.
Rgba sample_gradient_lut(const GradientLut& table, float t);

// The paint of an annotation laid from p0 to p1: with a gradient, a linear gradient through the 49
// entries of its 48-step table, padded beyond both ends (the last colour when p0 and p1 are closer than
// 2^-15); without one, or for non-finite points, the solid `color`.
Paint style_shader(Rgba color, const std::optional<GradientColors>& gradient, PointF p0, PointF p1);

// A two-stop linear gradient from p0 (the table's colour at t0) to p1 (at t1).
Paint gradient_piece_shader(const GradientLut& table, PointF p0, PointF p1, float t0, float t1);

// One straight piece of a gradient stroke with the path fractions at its ends.
struct GradientPiece {
    PointF from, to;
    float t0 = 0, t1 = 0;
};

// How a gradient stroke cuts a path: curves flattened into 20 steps each, then chords of at least 8 px
// of path length; none when the path is shorter than 0.5 px.
std::vector<GradientPiece> gradient_stroke_pieces(const Path& path);

// Strokes `path` with the gradient running along its length from the first colour to the last: round
// joins, round caps for solid and butt caps for dashed line styles (the path is cut into dashes first).
// Nothing without a gradient.
void gradient_stroke_path(Canvas& canvas, const Path& path, const std::optional<GradientColors>& gradient,
                          float width, LineStyle line_style, const Affine& transform);

}  // namespace velmora
