// overlay_geometry.h: the pure geometry the overlay's interaction builds on: rectangle arithmetic, point
// rotation, clamping and shifting boxes into the selection, resizing a box by a handle, the 45-degree and
// square constraints, the frame and handles of a selected object, and the size-label placement. Pixel
// rectangles are (x, y, w, h) in overlay pixels; object geometry is float.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "editor/annotation.h"
#include "overlay/overlay_types.h"
#include "render/geometry.h"

namespace velmora {

// ---- Rectangles -------------------------------------------------------------------------------------

// The present one when the other is absent.
std::optional<IRect> union_rect(std::optional<IRect> a, std::optional<IRect> b);
// The non-empty intersection (right and bottom edges exclusive).
std::optional<IRect> intersect_rect(IRect a, IRect b);
bool rects_overlap(IRect a, IRect b);
IRect grow_rect(IRect r, int d);
std::optional<IRect> grow_rect(std::optional<IRect> r, int d);
// x <= px < x + w and y <= py < y + h.
bool rect_contains(IRect r, IPoint p);
bool rect_contains(IRect r, PointF p);

// ---- Points -----------------------------------------------------------------------------------------

PointF rotate_point(PointF p, PointF center, float angle);
PointF unrotate_point(PointF p, PointF center, float angle);
// x into [x, x + w - 1], y into [y, y + h - 1]; an empty rectangle gives its origin.
PointF clamp_point_to_rect(PointF p, IRect rect);
// The end moved so that both extents equal the larger of |dx| and |dy|, signs kept.
PointF square_constrain(PointF start, PointF end);
// Horizontal when |dx| >= 2|dy|, vertical when |dy| >= 2|dx|, else diagonal at (|dx| + |dy|) / 2.
PointF snap_45(PointF start, PointF end);

// ---- Boxes ------------------------------------------------------------------------------------------

// The delta (dx, dy) clamped per axis so that `box` (left, top, right, bottom) stays inside `rect`:
// [rect.x - left, rect.x + rect.w - right] on x, likewise on y; a box larger than the rectangle takes
// the range between the two bounds in either order.
PointF shift_box_within(RectF box, IRect rect, float dx, float dy);
// The box moved the least amount that brings its left/top edge inside the bounds, else its right/bottom
// edge; unchanged when inside.
RectF shift_rect_inside(RectF box, IRect bounds);
// Per-axis target extent / source extent; 1 on an axis whose source extent is below 1e-6.
PointF rect_scale_factors(RectF source, RectF target);
// Scaled about its centre by 1.1 (grow) or 0.9; none when the new width or height is below 12.
std::optional<RectF> wheel_scale_rect(RectF box, bool grow);
// The dragged edges follow the pointer; the box keeps at least 4 px per axis on the side of its fixed
// edges and is not normalised. `box` is (left, top, right, bottom) as the drag began.
RectF resize_box_by_handle(RectF box, std::uint8_t handle, float px, float py);
// The same; corner handles (5-8) then keep the box's aspect, anchored at the opposite corner.
RectF resize_box_keep_aspect(RectF box, std::uint8_t handle, float px, float py);
// clamp(x, margin, max(margin, surface width - margin - box width)).
int clamp_hint_x(int x, int margin, int surface_width, int box_width);

// ---- Objects ----------------------------------------------------------------------------------------

// From the bounds: x = floor(left), y = floor(top), w = ceil(right) + 1 - x, h = ceil(bottom) + 1 - y.
IRect object_pixel_rect(const Annotation& a);
// The same for float bounds.
IRect pixel_rect_of(RectF bounds);

struct WatermarkFrame {
    RectF box;  // normalised
    PointF center;
    float angle = 0;  // 0 for a tiled watermark
};
std::optional<WatermarkFrame> watermark_frame(const Annotation& a);
PointF rotate_handle_point(const WatermarkFrame& frame, float scale);
std::optional<IRect> rotate_handle_bounds(const Annotation& a, float scale);
// Rect, Highlight, Blur, Glow: (x + w - f, y + f) with f = min(0.293 r + 14 s, 0.45 w, 0.45 h).
std::optional<PointF> corner_radius_handle(const Annotation& a, float scale);
// A tiled watermark's pattern moves; false for anything else.
bool shift_watermark_tiles(Annotation& a, float dx, float dy);
// The eight handle points of a box in handle-id order 1..8 (index 0 is handle 1, the top edge).
std::array<PointF, 8> box_handle_points(RectF box);

// ---- Size label -------------------------------------------------------------------------------------

// "{w} × {h}".
std::string size_label_text(int w, int h);
// The label rectangle for a sized rectangle on a W x H surface with a toolbar of height t, inside the
// monitor (the whole surface without one).
IRect place_size_label(IRect rect, int surface_w, int surface_h, int toolbar_h, float scale,
                       std::optional<IRect> monitor);
bool size_label_below(IRect rect, int surface_h, int toolbar_h, int label_h, int gap);

// The monitor (rcMonitor, overlay pixels) nearest to a rectangle: the one it overlaps most, else the
// closest by distance; none for an empty list.
std::optional<IRect> nearest_monitor(std::span<const IRect> monitors, IRect rect);
// The monitor containing the point; none when no monitor does.
std::optional<IRect> monitor_at(std::span<const IRect> monitors, IPoint p);

}  // namespace velmora
