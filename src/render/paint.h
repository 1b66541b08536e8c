// paint.h: the small drawing operations shared by every painter (overlay frame and toolbar, settings
// window, long-screenshot bar, tray menu): rounded rectangles, lines, circles, handles, shadows, line-style
// samples, icon buttons, badge marks, and the text helpers built on the text engine.
//
// Integer rectangles are (x, y, width, height) pixels; points are canvas pixels. Unless said otherwise a
// stroke has butt caps and miter joins (limit 4), and every paint is anti-aliased source-over.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/rgba.h"
#include "config/config.h"
#include "render/canvas.h"
#include "render/draw.h"
#include "render/geometry.h"
#include "render/icon/icon_set.h"
#include "render/text.h"

namespace velmora {

// ---- Shapes -----------------------------------------------------------------------------------------

// The rounded rectangle laid on pixel centres (x + 0.5 ... x + width - 0.5), so a 1-px outline covers
// whole pixels. The radius is clamped to half the smaller side (NaN counts as that half); below 0.5 the
// path is a plain rectangle. None when the inset rectangle is empty.
std::optional<Path> build_rounded_rect_path(IRect rect, float radius);
// Fills the rounded rectangle (non-zero); with a border colour, also strokes the same path 1 px wide.
void fill_rounded_rect(Canvas& canvas, IRect rect, float radius, Rgba color, std::optional<Rgba> border = {});
// Strokes the rounded rectangle 2 px wide.
void stroke_rounded_rect(Canvas& canvas, IRect rect, float radius, Rgba color);
// The 1-px-wide rectangle (x, y, 1, height): the toolbar's group separators.
void fill_vertical_line(Canvas& canvas, int x, int y, int height, Rgba color);
void stroke_circle(Canvas& canvas, float cx, float cy, float r, Rgba color, float width);
void fill_rect_gradient(Canvas& canvas, IRect rect, PointF p0, PointF p1, std::vector<GradientStop> stops);
Path segment_path(PointF p0, PointF p1);

// ---- Decorations ------------------------------------------------------------------------------------

// The overlay's dashed guide: dashes of 5 x scale every 9 x scale from p0, the last one cut at p1, as
// sub-paths of one path; empty below 1 px of length or for a scale that is not positive.
Path dashed_guide_path(PointF p0, PointF p1, float scale);
// Strokes dashed_guide_path scale pixels wide in white at alpha 200.
void draw_dashed_line(Canvas& canvas, PointF p0, PointF p1, float scale);
// A selection handle: the integer square of side round(size) centred on `center`, corner radius
// 1.5 x line width, white with an opaque #1A73E8 outline of that width.
void draw_handle(Canvas& canvas, PointF center, float size, float line_width);
// Seven rounded layers grown by max(1, round(i x scale)) for i = 7 down to 1, in the colour's RGB with
// alphas 22 (outermost) up to 150 (innermost).
void draw_soft_shadow(Canvas& canvas, IRect rect, float radius, Rgba color, float scale);
// A horizontal sample of a line style across the rectangle, inset by max(1, round(5 x scale)) at both
// ends, 2 x scale wide; nothing when shorter than 2 px.
void draw_line_sample(Canvas& canvas, IRect rect, LineStyle style, Rgba color, float scale);
// draw_icon centred in the rectangle, its box the rectangle's smaller side.
void draw_icon_in_rect(Canvas& canvas, IconId id, IRect rect, Rgba color);

// The three colours of the theme an icon button uses (its icon, accent and active-background slots).
struct IconButtonColors {
    Rgba icon;
    Rgba accent;
    Rgba active;
};
// Active: a rounded background (radius 5 x scale) in the active colour and the icon in the accent
// colour; otherwise the icon alone in the icon colour.
void draw_icon_button(Canvas& canvas, IconId id, IRect rect, bool active, const IconButtonColors& colors,
                      float scale);

// A mark in units of the badge radius: each point (u, v) lands on (cx + u r, cy + v r).
using MarkPolyline = std::vector<PointF>;
// check: one polyline; cross: two segments; num: none.
std::span<const MarkPolyline> mark_polylines(BadgeMark mark);
// Strokes the polylines 0.3 x radius wide, round caps and joins, under the transform.
void draw_mark_strokes(Canvas& canvas, PointF center, float radius, std::span<const MarkPolyline> polylines,
                       Rgba color, const Affine& transform = {});

// ---- Text seam --------------------------------------------------------------------------------------

// The painters speak of fonts as FontRequest; it is the text engine's TextStyle, and the painters' view
// of the engine is TextPainter (render/text.h), which every TextEngine is.
using FontRequest = TextStyle;

// The Number tool's toolbar glyph: a filled circle with the check or cross mark, or the text "1" in
// "Microsoft YaHei UI" bold at 1.5 x radius, centred by its measured size and moved down by 0.08 x that
// size. Without a text painter the "1" is left out.
void draw_number_tool_glyph(Canvas& canvas, TextPainter* text, PointF center, float radius, BadgeMark mark,
                            Rgba fill, Rgba mark_color);
// One line centred in the rectangle by its measured size.
void draw_text_centered(TextPainter& text, Canvas& canvas, IRect rect, std::string_view s,
                        const FontRequest& font, Rgba color);
// The text itself when it fits; otherwise its longest prefix of whole characters that fits with "…"
// appended (just "…" when no character fits).
std::string ellipsize_end(TextPainter& text, std::string_view s, const FontRequest& font, float max_width);

struct HintRow {
    std::string key;
    std::string description;
};
struct HintRowMetrics {
    float key_width = 0;          // the widest key
    float description_width = 0;  // the widest description
    float row_height = 0;         // the tallest key or description
};
// Keys in "Consolas" bold at 16 x scale, descriptions in the UI font at 16 x scale.
HintRowMetrics measure_hint_rows(TextPainter& text, std::span<const HintRow> rows, float scale);

// ---- Small utilities --------------------------------------------------------------------------------

// The intersection of two rectangles relative to `area`'s origin; none when empty.
std::optional<IRect> intersect_rect_relative(IRect rect, IRect area);
// (radius cos angle, radius sin angle); the caller rotates and moves it.
PointF point_on_rotated_circle(float radius, float angle);

}  // namespace velmora
