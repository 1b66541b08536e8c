// annotation_render.h: drawing one annotation into a canvas, the same way for the overlay's live frame
// and for a baked image: vector kinds through the painter with the style's paint, the marker, blur and
// rounded-corner effects directly on the canvas pixels, text through the text engine the caller passes,
// watermarks through render_watermark. The spotlight is not drawn here: its callers dim around it.
//
// Pixel effects map only the two corners of their box through the transform (they are used with
// translations) and touch only the part of the box inside the canvas. Pixel rectangles are IRect
// (x, y, width, height) clamped to the canvas.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "editor/annotation.h"
#include "render/canvas.h"
#include "render/draw.h"
#include "render/geometry.h"
#include "render/text.h"

namespace velmora {

// Watermarks through render_watermark with offset (0, 0) and `clip` (the overlay passes the dirty
// rectangle of its frame); every other kind through draw_annotation_transformed with the identity.
void draw_annotation(Canvas& canvas, const Annotation& a, RectF clip, TextEngine& text);
// Draws by kind under `transform`. Glow draws nothing; a watermark gets the transform's translation as
// its offset and the whole canvas as its clip.
void draw_annotation_transformed(Canvas& canvas, const Annotation& a, const Affine& transform,
                                 TextEngine& text);
// A cubic from start to tip with a triangular head at the tip; the body stops inside the head.
void draw_curved_arrow(Canvas& canvas, PointF start, PointF control1, PointF control2, PointF tip,
                       const AnnotationStyle& style, const Affine& transform);

// The box's corners mapped and rounded outward (floor the minimum, ceil the maximum), clamped to the
// canvas; none unless both extents are at least 1 before clamping and something is left after it.
struct TintedRegion {
    IRect pixels;
    RectF mapped;
};
std::optional<TintedRegion> tinted_region_bounds(int canvas_width, int canvas_height, const CornerBox& box,
                                                 const Affine& transform);
// R, G, B of a canvas word each become c x tint / 255 (integer); alpha unchanged.
std::uint32_t multiply_rgb(std::uint32_t pixel, const std::array<std::uint8_t, 3>& tint);
// The marker's tint of a colour: c x 150 / 255 + 105 per channel, 105 (black) to 255 (white).
std::array<std::uint8_t, 3> marker_tint(Rgba color);

// Two rounds of a horizontal then a vertical box filter of radius max(round(size), 1) over all four
// premultiplied channels, edge pixels repeating, on the part of the rectangle inside the canvas (pixels
// outside it are never read). Constant work per pixel whatever the radius.
void box_blur(Canvas& canvas, int x, int y, int width, int height, float size);
// The same filter summed sample by sample: the plain definition the fast one is tested against.
void box_blur_reference(Canvas& canvas, int x, int y, int width, int height, float size);

// clamp(radius, 0, half the smaller side); NaN counts as 0.
float clamp_corner_radius(RectF rect, float radius);
// The rounded rectangle's coverage of the point: 1 outside the four corner zones (and for r < 0.5),
// else clamp(r + 0.5 - distance to the corner's circle centre, 0, 1).
float corner_coverage(float px, float py, RectF rect, float r);
// Rows [r0, r1) and columns [c0, c1), relative to the pixel rectangle, whose pixel centres lie between the
// top and bottom (left and right) corner zones.
struct BandSpans {
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    bool operator==(const BandSpans&) const = default;
};
BandSpans corner_band_spans(IRect pixels, RectF rect, float r);
std::optional<IRect> clip_rect_to_canvas(IRect rect, int width, int height);
// The rows of the clipped rectangle, packed (empty when nothing is left).
std::vector<std::uint32_t> copy_region_pixels(const Canvas& canvas, IRect rect);
// Blends saved pixels (copy_region_pixels of the same rectangle) back through the rounded rectangle's
// coverage: inside it the saved pixels replace the canvas's, on its anti-aliased edge they mix; inverted,
// the mask is reversed (the saved pixels return outside the rounded corners).
void paste_rounded_blend(Canvas& canvas, std::span<const std::uint32_t> saved, IRect rect, RectF frect,
                         float r, bool inverted);
inline void paste_rounded(Canvas& canvas, std::span<const std::uint32_t> saved, IRect rect, RectF frect,
                          float r) {
    paste_rounded_blend(canvas, saved, rect, frect, r, false);
}

// ---- Spotlight ---------------------------------------------------------------------------------------
// The live frame and the bake show a spotlight the same way: everything dimmed, then the clean pixels of
// each spotlight box brought back, with anti-aliased rounded corners when it has a corner radius.

// R, G, B of every pixel become (c x 135) >> 8; alpha unchanged.
inline constexpr std::uint32_t kSpotlightDim = 135;
void dim_canvas_rgb(Canvas& canvas, std::uint32_t factor = kSpotlightDim);
// Brings back the pixels of `clean` (the same size and coordinates as `target`) inside one spotlight box:
// the box rounded outward to whole pixels, limited to `limit` and the canvas; with the corner radius
// clamp_corner_radius(box, radius) of 0.5 or more, through the rounded rectangle's coverage.
void restore_spotlight(Canvas& target, const Canvas& clean, const CornerBox& box, float radius, IRect limit);

// (floor left, floor top) to (ceil right + 1, ceil bottom + 1), saturating; NaN gives 0 for the left and
// top and 1 for the right and bottom edge.
IRect rect_to_pixels(RectF r);

}  // namespace velmora
