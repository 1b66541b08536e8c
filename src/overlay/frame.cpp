// frame.cpp: the overlay frame: dirty-rectangle growth, the layers in drawing order, the row copies of
// presentation and dimming, and the frame statistics.
#include "overlay/frame.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "common/debug_log.h"
#include "common/num.h"
#include "editor/annotation_render.h"
#include "overlay/hint_panel_layer.h"
#include "overlay/overlay_geometry.h"
#include "overlay/picker.h"
#include "overlay/selection_state.h"
#include "overlay/textinput/text_editor.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/tip/tooltip.h"
#include "overlay/toolbar/toolbar_paint.h"
#include "render/draw.h"
#include "render/paint.h"
#include "render/watermark/watermark.h"

namespace velmora {

namespace {

constexpr Rgba kBlue{26, 115, 232, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kHandleShade{0, 0, 0, 120};

bool rect_empty(IRect r) { return r.width <= 0 || r.height <= 0; }

// Float bounds against the integer dirty rectangle, open on every side (touching is not overlapping).
bool bounds_overlap(RectF b, IRect d) {
    return b.left < float(d.x) + float(d.width) && b.right > float(d.x) &&
           b.top < float(d.y) + float(d.height) && b.bottom > float(d.y);
}

IRect united(IRect a, IRect b) { return *union_rect(a, b); }

std::optional<IRect> image_rect(const OverlayState& state) {
    if (state.image_width == 0 || state.image_height == 0) return std::nullopt;
    return IRect{0, 0, sat_cast<int>(double(state.image_width)), sat_cast<int>(double(state.image_height))};
}

}  // namespace

// ---- Snap label -----------------------------------------------------------------------------------

IRect snap_label_rect(const OverlayState& state, IRect snapped) {
    const int w = int(state.image_width), h = int(state.image_height);
    const std::optional<IRect> monitor = monitor_rect_of(state, snapped);
    IRect label = place_size_label(snapped, w, h, 0, state.ui_scale, monitor);
    const IRect m = monitor.value_or(IRect{0, 0, w, h});
    const int lo = m.y + 2;
    label.y = std::clamp(label.y, lo, std::max(lo, m.y + m.height - label.height - 2));
    return label;
}

namespace {

// The label shown this frame and the rectangle it measures: the selection's outside pin-edit mode, else
// a snapped window's when there is no selection.
struct SizeLabel {
    IRect label;
    IRect sized;
};
std::optional<SizeLabel> current_size_label(const OverlayState& state) {
    if (state.selection) {
        if (state.pin_edit) return std::nullopt;
        return SizeLabel{size_label_rect(state, *state.selection), *state.selection};
    }
    if (state.snap_rect) return SizeLabel{snap_label_rect(state, *state.snap_rect), *state.snap_rect};
    return std::nullopt;
}

// The decorations whose rectangle, grown by 2 px, joins the dirty rectangle when it touches it.
std::vector<IRect> decoration_rects(const OverlayState& state) {
    // The toolbar's bar is not among them: it is drawn clipped to the dirty rectangle.
    std::vector<IRect> out;
    if (state.font_list.open) out.push_back(state.font_list.rect);
    if (state.color_panel.open) out.push_back(state.color_panel.rect);
    if (state.line_style_menu.open) out.push_back(state.line_style_menu.rect);
    if (state.badge_mark_menu.open) out.push_back(state.badge_mark_menu.rect);
    if (state.tooltip) out.push_back(state.tooltip->rect);
    if (state.text_editor) out.push_back(editor_box(state, *state.text_editor));
    if (state.picker_box) out.push_back(*state.picker_box);
    if (state.hint_panel.rect) out.push_back(*state.hint_panel.rect);
    return out;
}

// Every annotation that takes part in the frame, in drawing order: the document's, then the one being
// drawn.
template <typename Fn>
void for_each_frame_object(const OverlayState& state, Fn&& fn) {
    for (std::size_t i = 0; i < state.document.objects.size(); ++i)
        fn(state.document.objects[i], std::optional(i));
    if (state.drawing) fn(*state.drawing, std::optional<std::size_t>{});
}

bool drawing_is_glow(const OverlayState& state) {
    return state.drawing && state.drawing->kind() == AnnotationKind::Glow;
}

// The selection shows only its spotlight boxes clean.
bool spotlit(const OverlayState& state) {
    return state.selection && (has_glow(state.document.objects) || drawing_is_glow(state));
}

// Objects to a fixed point: one that touches the rectangle is repainted whole.
template <typename ForEach>
void grow_over_objects(ForEach&& for_each, IRect& d) {
    for (bool changed = true; changed;) {
        changed = false;
        for_each([&](const Annotation& a, std::optional<std::size_t>) {
            if (!bounds_overlap(object_bounds(a), d)) return;
            const IRect grown = united(d, object_pixel_rect(a));
            if (grown != d) {
                d = grown;
                changed = true;
            }
        });
    }
}

// One pass of the growth rules; true when the rectangle grew.
bool grow_once(const OverlayState& state, IRect& d) {
    const IRect before = d;

    grow_over_objects([&](auto&& fn) { for_each_frame_object(state, fn); }, d);

    // The selected object's handles reach past its bounds.
    // The selected object's outline and handles reach past its bounds: a rectangle that touches only a
    // handle takes them all, or the part of the handle outside it would be erased.
    if (const auto decoration = selected_decoration_rect(state); decoration && rects_overlap(*decoration, d))
        d = united(d, *decoration);

    // Notices and decorations are taken with the 2 px their painting may use, so that everything drawn
    // lies inside the rectangle.
    std::vector<IRect> notices;
    if (state.press_again_hint) notices.push_back(state.press_again_hint->rect);
    if (state.toast) notices.push_back(state.toast->rect);
    for (IRect r : notices) {
        const IRect g = grow_rect(r, 2);
        if (rects_overlap(g, d)) d = united(d, g);
    }
    for (IRect r : decoration_rects(state)) {
        const IRect g = grow_rect(r, 2);
        if (rects_overlap(g, d)) d = united(d, g);
    }

    if (const auto label = current_size_label(state); label && rects_overlap(label->label, d)) {
        d = united(d, label->label);
    }
    return d != before;
}

// ---- Layer context ----------------------------------------------------------------------------------

struct Layer {
    OverlayState& state;
    IRect d;
    const FrameOptions& options;
    Canvas& frame;
    float s;
    TextEngine& text;
};

// ---- 1. Background ----------------------------------------------------------------------------------

void paint_background(Layer& c) {
    // After a recapture the frame canvas already is the dimmed capture; copying it again is skipped once.
    if (!c.state.frame_is_dimmed) copy_canvas_rect(c.frame, c.state.dimmed_canvas, c.d, c.options.pool);
    c.state.frame_is_dimmed = false;
}

// ---- 2. Capture: clean areas ------------------------------------------------------------------------

void copy_clean_scaled(Layer& c, IRect r, std::uint32_t factor) {
    copy_canvas_rect(c.frame, c.state.clean_canvas, r, c.options.pool);
    const auto clipped = intersect_rect(r, IRect{0, 0, c.frame.width(), c.frame.height()});
    if (!clipped) return;
    for (int y = clipped->y; y < clipped->y + clipped->height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(c.frame.row(y) + clipped->x);
        dim_rgb_span({row, std::size_t(clipped->width) * 4}, factor);
    }
}

void paint_capture(Layer& c) {
    const OverlayState& st = c.state;
    if (st.selection) {
        const auto inside = intersect_rect(*st.selection, c.d);
        if (!inside) return;
        const bool glow =
            has_glow(st.document.objects) || (st.drawing && st.drawing->kind() == AnnotationKind::Glow);
        if (!glow) {
            copy_canvas_rect(c.frame, st.clean_canvas, *inside, c.options.pool);
            return;
        }
        // With a spotlight only its boxes are clean; the rest of the selection stays dimmed.
        for_each_frame_object(st, [&](const Annotation& a, std::optional<std::size_t>) {
            if (const auto* g = a.as<GlowData>())
                restore_spotlight(c.frame, st.clean_canvas, g->box, g->radius, *inside);
        });
        return;
    }
    if (!st.snap_rect) return;
    const IRect window = st.window_rect.value_or(*st.snap_rect);
    if (const auto w = intersect_rect(window, c.d)) copy_clean_scaled(c, *w, kSnappedWindowFactor);
    if (*st.snap_rect != window) {
        if (const auto control = intersect_rect(*st.snap_rect, c.d)) {
            copy_canvas_rect(c.frame, st.clean_canvas, *control, c.options.pool);
        }
    }
}

// ---- 3. Annotations ---------------------------------------------------------------------------------

// The document object the text editor shows instead while it is being typed.
std::optional<std::size_t> hidden_object(const OverlayState& st) {
    if (st.text_editor && st.text_editor->target.existing) return st.text_editor->target.index;
    return std::nullopt;
}

// The document's objects [begin, end) that touch the rectangle, in order.
void paint_document_range(Layer& c, std::size_t begin, std::size_t end) {
    const OverlayState& st = c.state;
    const std::optional<std::size_t> editing = hidden_object(st);
    const RectF clip = to_rectf(c.d);
    for (std::size_t i = begin; i < std::min(end, st.document.objects.size()); ++i) {
        const Annotation& a = st.document.objects[i];
        if (i == editing || !bounds_overlap(object_bounds(a), c.d)) continue;
        draw_annotation(c.frame, a, clip, c.text);
    }
}

void paint_document_annotations(Layer& c) { paint_document_range(c, 0, c.state.document.objects.size()); }

// Kinds drawn by painters alone (no direct pixel work, no text), which row-band views can split.
bool painter_only(AnnotationKind k) {
    return k == AnnotationKind::Rect || k == AnnotationKind::Arrow || k == AnnotationKind::Line ||
           k == AnnotationKind::Ellipse || k == AnnotationKind::Freehand;
}

// The object being drawn, on top of the document's.
void paint_drawing(Layer& c) {
    const OverlayState& st = c.state;
    if (!st.drawing || !bounds_overlap(object_bounds(*st.drawing), c.d)) return;
    draw_annotation(c.frame, *st.drawing, to_rectf(c.d), c.text);
}

// The scene's rectangle copied into the frame with the object being drawn on top, in row bands over the
// pool when the drawing is large and drawn by painters alone: each band copies its rows and draws the
// object through a view limited to them, which gives exactly the pixels of the whole drawing there. A
// long stroke (a freehand line with a gradient is a thousand pieces) so takes a fraction of the time.
void paint_scene_and_drawing(Layer& c) {
    const OverlayState& st = c.state;
    FramePool* pool = c.options.pool;
    const Annotation* a =
        st.drawing && bounds_overlap(object_bounds(*st.drawing), c.d) ? &*st.drawing : nullptr;
    const unsigned threads =
        pool && a && painter_only(a->kind()) ? frame_pass_threads(c.d.width, c.d.height, pool->threads()) : 1;
    if (threads > 1) {
        // Twice as many bands as threads: a stroke is seldom spread evenly over its rows.
        const std::vector<IndexRange> bands = split_even(std::size_t(c.d.height), 2 * threads);
        std::vector<Canvas> views;
        for (const IndexRange& b : bands) {
            auto view = c.frame.row_band_view(c.d.y + int(b.begin), c.d.y + int(b.end));
            if (!view) break;
            views.push_back(std::move(*view));
        }
        if (views.size() == bands.size()) {
            std::vector<IndexRange> jobs;
            for (std::size_t i = 0; i < views.size(); ++i) jobs.push_back({i, i + 1});
            const RectF clip = to_rectf(c.d);
            const IRect drawn = object_pixel_rect(*a);
            pool->run(jobs, [&](IndexRange job) {
                const IndexRange b = bands[job.begin];
                const IRect rows{c.d.x, c.d.y + int(b.begin), c.d.width, int(b.end - b.begin)};
                copy_canvas_rect(c.frame, st.scene_canvas, rows, nullptr);
                if (rects_overlap(rows, drawn)) draw_annotation(views[job.begin], *a, clip, c.text);
            });
            return;
        }
    }
    copy_canvas_rect(c.frame, st.scene_canvas, c.d, pool);
    paint_drawing(c);
}

// ---- 4. Handles of the selected object --------------------------------------------------------------

Stroke plain_stroke(float width) {
    Stroke st;
    st.width = width;
    st.miter_limit = 4;
    return st;
}

void draw_disc(Canvas& canvas, PointF center, float radius, float outline) {
    Path p;
    p.add_circle(center, radius);
    Painter painter(canvas);
    painter.fill(p, Paint::solid(kWhite));
    painter.stroke(p, Paint::solid(kBlue), plain_stroke(outline));
}

void draw_closed_outline(Canvas& canvas, std::span<const PointF> corners, float s) {
    Path p;
    p.move_to(corners[0]);
    for (std::size_t i = 1; i < corners.size(); ++i) p.line_to(corners[i]);
    p.close();
    stroke_path(canvas, p, Paint::solid(kHandleShade), plain_stroke(s));
    for (std::size_t i = 0; i < corners.size(); ++i) {
        draw_dashed_line(canvas, corners[i], corners[(i + 1) % corners.size()], s);
    }
}

// The eight box handles in drawing order NW, N, NE, W, E, SW, S, SE.
std::array<PointF, 8> box_handles_nw_to_se(RectF b) {
    const float mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
    return {PointF{b.left, b.top}, PointF{mx, b.top},        PointF{b.right, b.top},
            PointF{b.left, my},    PointF{b.right, my},      PointF{b.left, b.bottom},
            PointF{mx, b.bottom},  PointF{b.right, b.bottom}};
}

void draw_rotate_handle(Canvas& canvas, PointF center, float angle, float s) {
    const float r = 6 * s;
    const auto at = [&](float deg) {
        const float t = deg * std::numbers::pi_v<float> / 180 + angle;
        return PointF{center.x + r * std::cos(t), center.y + r * std::sin(t)};
    };
    Path arc;
    for (int k = 0; k <= 14; ++k) {
        const PointF p = at(220.0f + 100.0f * float(k) / 14.0f);
        if (k == 0) {
            arc.move_to(p);
        } else {
            arc.line_to(p);
        }
    }
    Path heads;
    for (const auto& [deg, dir] : {std::pair{220.0f, -1.0f}, std::pair{320.0f, 1.0f}}) {
        const float t = deg * std::numbers::pi_v<float> / 180 + angle;
        const PointF end = at(deg);
        const PointF tangent{-std::sin(t) * dir, std::cos(t) * dir};
        const PointF radial{std::cos(t), std::sin(t)};
        const float len = 0.5f * r;
        const PointF tip = end + tangent * len;
        const PointF base = end - tangent * (0.4f * len);
        const float half = 0.28f * r;
        heads.move_to(tip);
        heads.line_to(base + radial * half);
        heads.line_to(base - radial * half);
        heads.close();
    }
    Stroke outline = plain_stroke(2.7f * s);
    outline.join = LineJoin::Round;
    Painter painter(canvas);
    painter.stroke(arc, Paint::solid(kWhite), outline);
    painter.stroke(heads, Paint::solid(kWhite), outline);
    painter.stroke(arc, Paint::solid(kBlue), plain_stroke(1.4f * s));
    painter.fill(heads, Paint::solid(kBlue));
}

void paint_object_handles(Layer& c) {
    const Annotation* a = selected_annotation(c.state);
    const auto decoration = selected_decoration_rect(c.state);
    if (!a || !decoration || !rects_overlap(*decoration, c.d)) return;
    const float s = c.s;
    const float size = 7 * s;
    Canvas& canvas = c.frame;
    if (const auto* line = a->as<LineData>()) {
        draw_handle(canvas, line->start, size, s);
        draw_handle(canvas, line->end, size, s);
        return;
    }
    if (const auto* arrow = a->as<ArrowData>()) {
        draw_handle(canvas, arrow->start, size, s);
        draw_handle(canvas, arrow->tip, size, s);
        draw_dashed_line(canvas, arrow->start, arrow->control1, s);
        draw_dashed_line(canvas, arrow->control2, arrow->tip, s);
        draw_disc(canvas, arrow->control1, 4.5f * s, 1.5f * s);
        draw_disc(canvas, arrow->control2, 4.5f * s, 1.5f * s);
        return;
    }
    if (const auto frame = watermark_frame(*a)) {
        const RectF b = frame->box;
        std::array<PointF, 4> corners = {PointF{b.left, b.top}, PointF{b.right, b.top},
                                         PointF{b.right, b.bottom}, PointF{b.left, b.bottom}};
        for (PointF& p : corners) p = rotate_point(p, frame->center, frame->angle);
        draw_closed_outline(canvas, corners, s);
        for (PointF p : box_handles_nw_to_se(b))
            draw_handle(canvas, rotate_point(p, frame->center, frame->angle), size, s);
        draw_rotate_handle(canvas, rotate_handle_point(*frame, s), frame->angle, s);
        return;
    }
    const IRect px = object_pixel_rect(*a);
    const float x0 = float(px.x) + 0.5f, y0 = float(px.y) + 0.5f;
    const float x1 = float(px.x) + float(px.width) - 0.5f, y1 = float(px.y) + float(px.height) - 0.5f;
    const std::array<PointF, 4> corners = {PointF{x0, y0}, PointF{x1, y0}, PointF{x1, y1}, PointF{x0, y1}};
    draw_closed_outline(canvas, corners, s);
    for (PointF p : box_handles_nw_to_se(to_rectf(px))) draw_handle(canvas, p, size, s);
    if (const auto radius = corner_radius_handle(*a, s)) draw_disc(canvas, *radius, 3.5f * s, s);
}

// ---- 5. Text editor ---------------------------------------------------------------------------------

// The editor draws its box, text, caret and composition from the text-input module, in place of the
// annotation it edits (which the annotation layer leaves out).
void paint_text_editor(Layer& c) { paint_text_editor_layer(c.state, c.frame, c.d); }

// ---- 6. Selection frame or snapped outline ----------------------------------------------------------

// Both are drawn clipped to the dirty rectangle: the frame is redrawn for every change inside the
// selection, and its anti-aliased edges outside the rectangle would otherwise be blended again each time.
void paint_selection_frame(Layer& c) {
    const OverlayState& st = c.state;
    const float s = c.s;
    if (st.selection) {
        const IRect sel = *st.selection;
        if (!rects_overlap(grow_rect(sel, scaled(st, 60)), c.d)) return;
        Painter painter(c.frame);
        painter.clip_rect(to_rectf(c.d));
        const float x = float(sel.x), y = float(sel.y), w = float(sel.width), h = float(sel.height);
        Path outer;
        outer.add_rect(
            {x + 0.5f, y + 0.5f, x + 0.5f + std::max(w - 1, 1.0f), y + 0.5f + std::max(h - 1, 1.0f)});
        painter.stroke(outer, Paint::solid(kBlue), plain_stroke(2 * s));
        Path inner;
        inner.add_rect({x + 1.5f * s, y + 1.5f * s, x + 1.5f * s + std::max(w - 3 * s, 1.0f),
                        y + 1.5f * s + std::max(h - 3 * s, 1.0f)});
        painter.stroke(inner, Paint::solid(Rgba{255, 255, 255, 160}), plain_stroke(s));
        const int side = scaled(st, 7);
        const int half = side / 2;
        const int mx = sel.x + sel.width / 2, my = sel.y + sel.height / 2;
        const int r = sel.x + sel.width, b = sel.y + sel.height;
        const std::array<IPoint, 8> points = {IPoint{sel.x, sel.y}, IPoint{mx, sel.y}, IPoint{r, sel.y},
                                              IPoint{sel.x, my},    IPoint{r, my},     IPoint{sel.x, b},
                                              IPoint{mx, b},        IPoint{r, b}};
        for (IPoint p : points) {
            painter.fill_rect(to_rectf(IRect{p.x - half, p.y - half, side, side}), Paint::solid(kWhite));
        }
        return;
    }
    if (!st.snap_rect || !rects_overlap(grow_rect(*st.snap_rect, 2), c.d)) return;
    const IRect r = *st.snap_rect;
    Painter painter(c.frame);
    painter.clip_rect(to_rectf(c.d));
    Path outline;
    outline.add_rect({float(r.x) + 0.5f, float(r.y) + 0.5f,
                      float(r.x) + 0.5f + std::max(float(r.width) - 1, 1.0f),
                      float(r.y) + 0.5f + std::max(float(r.height) - 1, 1.0f)});
    painter.stroke(outline, Paint::solid(kBlue), plain_stroke(2 * s));
}

// ---- 7-11. Toolbar and pop-ups ----------------------------------------------------------------------

// Each piece is drawn when its rectangle, grown by 2 px, meets the dirty rectangle.
bool piece_touches(const Layer& c, bool shown, IRect r) { return shown && rects_overlap(grow_rect(r, 2), c.d); }

// The bar is drawn clipped to the dirty rectangle (it does not grow it), so that a hover change repaints
// one button and not the whole bar: it is painted into a canvas over the part being repainted, whose
// pixels are the layers below, and copied back.
void paint_toolbar(Layer& c) {
    if (!c.state.toolbar) return;
    const auto area = intersect_rect(grow_rect(c.state.toolbar->bar, 2), c.d);
    if (!area) return;
    auto part = Canvas::create(area->width, area->height);
    if (!part) {
        paint_toolbar_bar(c.frame, c.state, c.text);
        return;
    }
    const std::size_t bytes = std::size_t(area->width) * 4;
    for (int y = 0; y < area->height; ++y)
        std::memcpy(part->row(y), c.frame.row(area->y + y) + area->x, bytes);
    paint_toolbar_bar(*part, c.state, c.text, IPoint{area->x, area->y});
    for (int y = 0; y < area->height; ++y)
        std::memcpy(c.frame.row(area->y + y) + area->x, part->row(y), bytes);
}
void paint_font_list(Layer& c) {
    if (piece_touches(c, c.state.font_list.open, c.state.font_list.rect))
        paint_font_list_popup(c.frame, c.state, c.text);
}
// The colour panel (colorpanel/color_panel.h).
void paint_color_panel(Layer& c) {
    if (piece_touches(c, c.state.color_panel.open, c.state.color_panel.rect)) paint_color_panel_into(c.state, c.frame);
}
void paint_line_style_menu(Layer& c) {
    if (piece_touches(c, c.state.line_style_menu.open, c.state.line_style_menu.rect))
        paint_line_style_menu_popup(c.frame, c.state);
}
void paint_badge_mark_menu(Layer& c) {
    if (piece_touches(c, c.state.badge_mark_menu.open, c.state.badge_mark_menu.rect))
        paint_badge_mark_menu_popup(c.frame, c.state, c.text);
}

// ---- 12. Size label ---------------------------------------------------------------------------------

void paint_size_label(Layer& c) {
    const auto label = current_size_label(c.state);
    if (!label || !rects_overlap(label->label, c.d)) return;
    draw_size_label(c.frame, label->label, label->sized, c.s, c.text);
}

// ---- 13. Tooltip ------------------------------------------------------------------------------------

void paint_tooltip(Layer& c) {
    const auto& tip = c.state.tooltip;
    if (tip && piece_touches(c, true, tip->rect)) velmora::paint_tooltip(c.frame, *tip, *c.state.theme, c.s, c.text);
}

// ---- 14-15. Notices ---------------------------------------------------------------------------------

std::uint8_t alpha_of(float a, float scale) {
    return std::uint8_t(std::clamp(round_to<int>(a * scale), 0, 255));
}

void paint_press_again_hint(Layer& c) {
    const auto& hint = c.state.press_again_hint;
    if (!hint || !rects_overlap(grow_rect(hint->rect, 2), c.d)) return;
    const double ms = std::chrono::duration<double, std::milli>(c.options.now - hint->shown).count();
    const float a = ms <= 1500 ? 1.0f : std::clamp(float(1 - (ms - 1500) / 500), 0.0f, 1.0f);
    fill_rounded_rect(c.frame, hint->rect, 8 * c.s, Rgba{255, 179, 0, alpha_of(a, 255)},
                      Rgba{120, 80, 0, alpha_of(a, 170)});
    draw_text_centered(c.text, c.frame, hint->rect, hint->text, c.text.ui_font(14 * c.s),
                       Rgba{40, 40, 40, alpha_of(a, 255)});
}

void paint_toast(Layer& c) {
    const auto& toast = c.state.toast;
    if (!toast || !rects_overlap(grow_rect(toast->rect, 2), c.d)) return;
    fill_rounded_rect(c.frame, toast->rect, 8 * c.s, Rgba{32, 32, 32, 238}, Rgba{26, 115, 232, 200});
    draw_text_centered(c.text, c.frame, toast->rect, toast->text, c.text.ui_font(14 * c.s), kWhite);
}

// ---- 16. Magnifier ----------------------------------------------------------------------------------

// The colour picker's info box (picker.h); its box takes part in the dirty rectangle.
void paint_picker(Layer& c) {
    if (c.state.picker_box && rects_overlap(grow_rect(*c.state.picker_box, 2), c.d))
        paint_picker_box(c.state, c.frame, c.text);
}

// ---- 17. Hint panel ---------------------------------------------------------------------------------

void paint_hint_panel(Layer& c) {
    const auto& rect = c.state.hint_panel.rect;
    if (!rect || !rects_overlap(grow_rect(*rect, 2), c.d)) return;
    const std::vector<HintRow> rows = shortcut_hint_rows(c.state);
    if (rows.empty()) return;
    draw_hint_panel(c.frame, *rect, c.text, rows, c.s);
}

// ---- The scene cache --------------------------------------------------------------------------------
//
// The scene is the background, the clean areas and the document's annotations: everything under the
// object being drawn, the handles and the chrome. It is kept whole in its own canvas together with what
// it was composed from; before a frame, the rectangles where those inputs changed are recomposed (grown
// over the objects they touch, like any dirty rectangle), and the frame then copies its rectangle of the
// scene instead of redrawing it. Finished annotations are so drawn once, not on every frame they touch.
// The inputs are compared by value, the objects one by one, so no edit of the document can be missed.

// How far past its pixel rectangle an object's paint may reach.
constexpr int kObjectPaintMargin = 4;

// Rectangles covering every pixel inside one of the two rectangles and not the other.
void add_difference(std::vector<IRect>& out, std::optional<IRect> a, std::optional<IRect> b) {
    if (a == b) return;
    if (!a || !b) {
        if (a) out.push_back(*a);
        if (b) out.push_back(*b);
        return;
    }
    const IRect u = united(*a, *b);
    const auto strip = [&](int x0, int y0, int x1, int y1) {
        if (x1 > x0 && y1 > y0) out.push_back(IRect{x0, y0, x1 - x0, y1 - y0});
    };
    strip(std::min(a->x, b->x), u.y, std::max(a->x, b->x), u.y + u.height);  // left edges
    const int ar = a->x + a->width, br = b->x + b->width;
    strip(std::min(ar, br), u.y, std::max(ar, br), u.y + u.height);         // right edges
    strip(u.x, std::min(a->y, b->y), u.x + u.width, std::max(a->y, b->y));  // top edges
    const int ab = a->y + a->height, bb = b->y + b->height;
    strip(u.x, std::min(ab, bb), u.x + u.width, std::max(ab, bb));  // bottom edges
}

std::optional<GlowData> drawn_glow(const OverlayState& st) {
    if (!st.drawing) return std::nullopt;
    if (const auto* g = st.drawing->as<GlowData>()) return *g;
    return std::nullopt;
}

bool scene_spotlit(bool selection, const std::vector<Annotation>& objects,
                   const std::optional<GlowData>& glow) {
    return selection && (glow || has_glow(objects));
}

// How far an object's paint may reach: its pixel rectangle and the margin.
IRect object_area(const Annotation& a) { return grow_rect(object_pixel_rect(a), kObjectPaintMargin); }

// What changed in the scene's inputs since it was composed.
struct StaleScene {
    std::vector<IRect> rects;
    // The one object that changed when nothing else did, keeping its area (a slider on a selected
    // watermark changes only its look).
    std::optional<std::size_t> changed_in_place;
};

// The rectangles of the scene whose inputs changed since it was composed.
StaleScene stale_scene_rects(const OverlayState& st) {
    std::vector<IRect> stale;
    // Clean areas: the selection, or without one the snapped window and control.
    add_difference(stale, st.scene_selection, st.selection);
    const std::optional<IRect> window = st.selection ? std::nullopt : st.window_rect;
    const std::optional<IRect> snap = st.selection ? std::nullopt : st.snap_rect;
    if (window != st.scene_window_rect || snap != st.scene_snap_rect) {
        for (const auto& r : {st.scene_window_rect, st.scene_snap_rect, window, snap})
            if (r) stale.push_back(*r);
    }
    const std::optional<GlowData> glow = drawn_glow(st);
    if (scene_spotlit(bool(st.scene_selection), st.scene_objects, st.scene_drawn_glow) !=
        scene_spotlit(bool(st.selection), st.document.objects, glow)) {
        if (st.scene_selection) stale.push_back(*st.scene_selection);
        if (st.selection) stale.push_back(*st.selection);
    }
    if (glow != st.scene_drawn_glow) {
        for (const auto& g : {st.scene_drawn_glow, glow}) {
            if (!g) continue;
            Annotation a;
            a.data = *g;
            stale.push_back(object_pixel_rect(a));
        }
    }
    const bool others_changed = !stale.empty();
    // Objects, by position in the list: an object that changed, came or went is stale where it was
    // and where it is; the margin takes in what anti-aliasing may add around its pixel rectangle.
    const auto& before = st.scene_objects;
    const auto& now = st.document.objects;
    const auto area = object_area;
    std::size_t changed = 0;
    std::size_t last_changed = 0;
    for (std::size_t i = 0; i < std::max(before.size(), now.size()); ++i) {
        const bool had = i < before.size(), has = i < now.size();
        if (had && has && before[i] == now[i]) continue;
        if (had) stale.push_back(area(before[i]));
        if (has) stale.push_back(area(now[i]));
        ++changed;
        last_changed = i;
    }
    const std::size_t object_rects = stale.size();
    // Watermarks look different in the fast preview of a drag.
    if (watermark_fast_preview() != st.scene_fast_preview) {
        for (const Annotation& a : now)
            if (a.kind() == AnnotationKind::Watermark) stale.push_back(area(a));
    }
    const std::optional<std::size_t> hidden = hidden_object(st);
    if (hidden != st.scene_hidden_object) {
        if (const auto h = st.scene_hidden_object; h && *h < before.size()) stale.push_back(area(before[*h]));
        if (hidden && *hidden < now.size()) stale.push_back(area(now[*hidden]));
    }
    StaleScene out;
    if (!others_changed && stale.size() == object_rects && changed == 1 && before.size() == now.size() &&
        area(before[last_changed]) == area(now[last_changed]))
        out.changed_in_place = last_changed;
    out.rects = std::move(stale);
    return out;
}

// The part of the rectangle where the capture layer puts clean pixels over the whole selection (no
// spotlight): the background need not be copied there first.
std::optional<IRect> clean_selection_part(const OverlayState& st, IRect d) {
    if (!st.selection || has_glow(st.document.objects) || drawing_is_glow(st)) return std::nullopt;
    return intersect_rect(*st.selection, d);
}

// Background and capture: everything of the scene under the document's objects.
void compose_scene_base(Layer& c) {
    if (const auto clean = clean_selection_part(c.state, c.d)) {
        // The background around the clean part: the strips above and below it, then left and right.
        const IRect d = c.d, in = *clean;
        const int right = d.x + d.width, bottom = d.y + d.height;
        const IRect strips[] = {{d.x, d.y, d.width, in.y - d.y},
                                {d.x, in.y + in.height, d.width, bottom - (in.y + in.height)},
                                {d.x, in.y, in.x - d.x, in.height},
                                {in.x + in.width, in.y, right - (in.x + in.width), in.height}};
        for (const IRect& r : strips)
            if (!rect_empty(r)) copy_canvas_rect(c.frame, c.state.dimmed_canvas, r, c.options.pool);
    } else {
        copy_canvas_rect(c.frame, c.state.dimmed_canvas, c.d, c.options.pool);
    }
    paint_capture(c);
}

void compose_scene_rect(Layer& c) {
    compose_scene_base(c);
    paint_document_annotations(c);
}

// The rows of `rect` of the scene into the underlay (a canvas of the rectangle's size), or back.
void copy_underlay_rows(Canvas& underlay, Canvas& scene, IRect rect, bool into_scene) {
    const std::size_t bytes = std::size_t(rect.width) * 4;
    for (int y = 0; y < rect.height; ++y) {
        std::uint32_t* at = scene.row(rect.y + y) + rect.x;
        if (into_scene) {
            std::memcpy(at, underlay.row(y), bytes);
        } else {
            std::memcpy(underlay.row(y), at, bytes);
        }
    }
}

// Blur and spotlights read or change the pixels around them, so their scene is not split at them.
bool reads_its_surroundings(const Annotation& a) {
    return a.kind() == AnnotationKind::Blur || a.kind() == AnnotationKind::Glow;
}

// Object i changed in place and nothing is drawn over its area: the scene there is what lies under
// the object, kept from the first such change, with the object drawn again on top; the first change
// composes the area as usual and keeps those pixels on the way. The same pixels as composing it
// afresh, without redrawing what lies under it. False when the change does not qualify.
bool recompose_in_place(OverlayState& st, const FrameOptions& options, std::size_t i) {
    const std::vector<Annotation>& now = st.document.objects;
    if (reads_its_surroundings(now[i]) || reads_its_surroundings(st.scene_objects[i]) || hidden_object(st))
        return false;
    const IRect image{0, 0, int(st.image_width), int(st.image_height)};
    const auto area = intersect_rect(object_area(now[i]), image);
    if (!area) return true;  // neither before nor now on the image
    for (std::size_t j = i + 1; j < now.size(); ++j)
        if (rects_overlap(object_area(now[j]), *area)) return false;

    if (st.scene_underlay_object == i && st.scene_underlay_rect == *area && !st.scene_underlay.empty()) {
        copy_underlay_rows(st.scene_underlay, st.scene_canvas, *area, true);
        Layer layer{st, *area, options, st.scene_canvas, st.ui_scale, *st.text};
        paint_document_range(layer, i, i + 1);
        return true;
    }
    auto underlay = Canvas::create(area->width, area->height);
    if (!underlay) return false;
    IRect grown = *area;
    grow_over_objects(
        [&](auto&& fn) {
            for (std::size_t k = 0; k < now.size(); ++k) fn(now[k], std::optional(k));
        },
        grown);
    Layer layer{st, *intersect_rect(grown, image), options, st.scene_canvas, st.ui_scale, *st.text};
    compose_scene_base(layer);
    paint_document_range(layer, 0, i);
    copy_underlay_rows(*underlay, st.scene_canvas, *area, false);
    paint_document_range(layer, i, now.size());
    st.scene_underlay = std::move(*underlay);
    st.scene_underlay_object = i;
    st.scene_underlay_rect = *area;
    return true;
}

void drop_scene_underlay(OverlayState& st) {
    st.scene_underlay_object.reset();
    st.scene_underlay = Canvas();
}

// Brings the scene up to date with the state; false when it cannot be kept (no memory for it).
bool update_scene(OverlayState& st, const FrameOptions& options) {
    const IRect image{0, 0, int(st.image_width), int(st.image_height)};
    // A recapture rebuilt the canvases; everything composed before is void.
    if (st.frame_is_dimmed) st.scene_valid = false;
    if (st.scene_canvas.width() != image.width || st.scene_canvas.height() != image.height) {
        st.scene_valid = false;
        st.scene_canvas = Canvas();
        auto canvas = Canvas::create(image.width, image.height);
        if (!canvas) return false;
        st.scene_canvas = std::move(*canvas);
    }
    std::vector<IRect> stale;
    std::optional<std::size_t> in_place;
    if (st.scene_valid) {
        StaleScene changes = stale_scene_rects(st);
        stale = std::move(changes.rects);
        in_place = changes.changed_in_place;
    } else {
        stale.push_back(image);
    }
    if (in_place && recompose_in_place(st, options, *in_place)) stale.clear();
    // What lies under an object is kept only while nothing but that object changes.
    if (!stale.empty()) drop_scene_underlay(st);
    // An object that changed in place is stale twice over the same pixels (where it was and where it
    // is): a rectangle inside one already composed is skipped.
    std::vector<IRect> composed;
    for (IRect r : stale) {
        grow_over_objects(
            [&](auto&& fn) {
                for (std::size_t i = 0; i < st.document.objects.size(); ++i)
                    fn(st.document.objects[i], std::optional(i));
            },
            r);
        const auto clipped = intersect_rect(r, image);
        if (!clipped) continue;
        if (std::any_of(composed.begin(), composed.end(),
                        [&](IRect done) { return union_rect(done, *clipped) == std::optional(done); }))
            continue;
        Layer layer{st, *clipped, options, st.scene_canvas, st.ui_scale, *st.text};
        compose_scene_rect(layer);
        composed.push_back(*clipped);
    }
    if (!stale.empty() || in_place || !st.scene_valid) {
        st.scene_objects = st.document.objects;
        st.scene_selection = st.selection;
        st.scene_window_rect = st.selection ? std::nullopt : st.window_rect;
        st.scene_snap_rect = st.selection ? std::nullopt : st.snap_rect;
        st.scene_hidden_object = hidden_object(st);
        st.scene_drawn_glow = drawn_glow(st);
        st.scene_fast_preview = watermark_fast_preview();
        st.scene_valid = true;
    }
    return true;
}

// The scene pays for itself once there are annotations to keep; before that a frame is two row copies.
bool scene_wanted(const OverlayState& st) {
    return st.scene_valid || !st.document.objects.empty() || st.drawing;
}

void compose_layers(Layer& c) {
    // Background, capture and the document's annotations: from the scene when it is kept.
    // The object being drawn goes on top of them.
    if (scene_wanted(c.state) && update_scene(c.state, c.options)) {
        paint_scene_and_drawing(c);
        c.state.frame_is_dimmed = false;
    } else {
        c.state.scene_valid = c.state.scene_valid && !c.state.frame_is_dimmed;
        paint_background(c);
        paint_capture(c);
        paint_document_annotations(c);
        paint_drawing(c);
    }
    // The selected object's handles.
    paint_object_handles(c);
    // Chrome.
    paint_text_editor(c);
    paint_selection_frame(c);
    paint_toolbar(c);
    paint_font_list(c);
    paint_color_panel(c);
    paint_line_style_menu(c);
    paint_badge_mark_menu(c);
    paint_size_label(c);
    paint_tooltip(c);
    paint_press_again_hint(c);
    paint_toast(c);
    // Magnifier, then the idle hint panel on top of everything.
    paint_picker(c);
    paint_hint_panel(c);
}

// Presents the rectangle when it goes out of scope, so every exit from composition shows the frame.
class PresentOnExit {
  public:
    PresentOnExit(FramePresenter* presenter, const Canvas& frame, IRect rect)
        : presenter_(presenter), frame_(frame), rect_(rect) {}
    ~PresentOnExit() {
        if (presenter_) presenter_->present(frame_, rect_);
    }
    PresentOnExit(const PresentOnExit&) = delete;
    PresentOnExit& operator=(const PresentOnExit&) = delete;

  private:
    FramePresenter* presenter_;
    const Canvas& frame_;
    IRect rect_;
};

std::optional<IRect> render_and_present(OverlayState& state, IRect rect, const FrameOptions& options,
                                        FramePresenter* presenter) {
    const bool timing = timing_enabled();
    const auto started = std::chrono::steady_clock::now();
    const std::optional<IRect> d = frame_dirty_rect(state, rect);
    if (d && !state.frame_canvas.empty()) {
        PresentOnExit present(presenter, state.frame_canvas, *d);
        Layer layer{state, *d, options, state.frame_canvas, state.ui_scale, *state.text};
        compose_layers(layer);
        state.frame_spotlit = spotlit(state);
    }
    if (timing) {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
        record_frame_time(std::uint64_t(std::max<std::int64_t>(ns.count(), 0)));
    }
    return state.frame_canvas.empty() ? std::nullopt : d;
}

// ---- Frame statistics -------------------------------------------------------------------------------

std::atomic<std::uint64_t> g_frames{0};
std::atomic<std::uint64_t> g_total_ns{0};
std::atomic<std::uint64_t> g_max_ns{0};

// Calls row_fn(y) for every row of the rectangle, split over the pool when the rectangle is large.
template <typename RowFn>
void for_rows(IRect r, FramePool* pool, RowFn&& row_fn) {
    const unsigned threads = pool ? frame_pass_threads(r.width, r.height, pool->threads()) : 1;
    const std::vector<IndexRange> chunks = split_even(std::size_t(r.height), threads);
    const auto body = [&](IndexRange range) {
        for (std::size_t i = range.begin; i < range.end; ++i) row_fn(r.y + int(i));
    };
    if (pool && chunks.size() > 1) {
        pool->run(chunks, body);
    } else {
        for (const IndexRange& range : chunks) body(range);
    }
}

std::optional<IRect> dib_rect(const Canvas& frame, std::span<std::uint8_t> dib, IRect rect) {
    if (frame.empty()) return std::nullopt;
    if (dib.size() < std::size_t(frame.width()) * std::size_t(frame.height()) * 4) return std::nullopt;
    return intersect_rect(rect, IRect{0, 0, frame.width(), frame.height()});
}

}  // namespace

// ---- Public entry points ------------------------------------------------------------------------------

std::optional<IRect> frame_dirty_rect(const OverlayState& state, IRect rect) {
    const auto image = image_rect(state);
    if (!image || rect_empty(rect)) return std::nullopt;
    IRect d = rect;
    // The first spotlight dims the rest of the selection at once, and the last one's going brightens it.
    if (state.selection && spotlit(state) != state.frame_spotlit) d = united(d, *state.selection);
    // The rules feed each other (a decoration can touch another object), so they run until nothing grows.
    while (grow_once(state, d)) {
    }
    return intersect_rect(d, *image);
}

std::optional<IRect> render_frame(OverlayState& state, IRect rect, const FrameOptions& options) {
    return render_and_present(state, rect, options, nullptr);
}

void repaint_rect(OverlayState& state, IRect rect, FramePresenter& presenter, const FrameOptions& options) {
    render_and_present(state, rect, options, &presenter);
}

void repaint_all(OverlayState& state, FramePresenter& presenter, const FrameOptions& options) {
    repaint_rect(state, IRect{0, 0, int(state.image_width), int(state.image_height)}, presenter, options);
}

void copy_canvas_rect(Canvas& target, const Canvas& source, IRect rect, FramePool* pool) {
    if (target.empty() || source.empty() || target.width() != source.width() ||
        target.height() != source.height()) {
        return;
    }
    const auto r = intersect_rect(rect, IRect{0, 0, target.width(), target.height()});
    if (!r) return;
    const std::size_t bytes = std::size_t(r->width) * 4;
    for_rows(*r, pool, [&](int y) { std::memcpy(target.row(y) + r->x, source.row(y) + r->x, bytes); });
}

void copy_rows_to_dib(const Canvas& frame, std::span<std::uint8_t> dib, IRect rect, FramePool* pool) {
    static_assert(std::endian::native == std::endian::little, "canvas words are B, G, R, A in memory");
    const auto r = dib_rect(frame, dib, rect);
    if (!r) return;
    const std::size_t stride = std::size_t(frame.width()) * 4;
    const std::size_t bytes = std::size_t(r->width) * 4;
    for_rows(*r, pool, [&](int y) {
        std::memcpy(dib.data() + std::size_t(y) * stride + std::size_t(r->x) * 4, frame.row(y) + r->x, bytes);
    });
}

void copy_rows_to_dib_reference(const Canvas& frame, std::span<std::uint8_t> dib, IRect rect) {
    const auto r = dib_rect(frame, dib, rect);
    if (!r) return;
    for (int y = r->y; y < r->y + r->height; ++y) {
        for (int x = r->x; x < r->x + r->width; ++x) {
            const PremulPixel p = frame.pixel(x, y);
            std::uint8_t* out =
                dib.data() + (std::size_t(y) * std::size_t(frame.width()) + std::size_t(x)) * 4;
            out[0] = p.b;
            out[1] = p.g;
            out[2] = p.r;
            out[3] = p.a;
        }
    }
}

void dim_pixels(std::span<std::uint8_t> pixels, unsigned parallelism) {
    // The chunks count pixels, not bytes.
    const std::vector<IndexRange> chunks = pixel_pass_chunks(pixels.size(), parallelism);
    run_chunks(chunks, [&](IndexRange c) {
        dim_rgb_span(pixels.subspan(4 * c.begin, 4 * (c.end - c.begin)), kDimFactor);
    });
}

void dim_pixels(std::span<std::uint8_t> pixels) { dim_pixels(pixels, parallelism_or_four()); }

bool dim_canvas_into(const Canvas& clean, Canvas& dimmed, Canvas& frame, FramePool* pool) {
    const auto same_size = [&](const Canvas& c) {
        return !c.empty() && c.width() == clean.width() && c.height() == clean.height();
    };
    if (!same_size(clean) || !same_size(dimmed) || !same_size(frame)) return false;
    const std::size_t bytes = std::size_t(clean.width()) * 4;
    // The second write copies the row just dimmed, still in the cache, instead of reading the clean
    // row from memory again.
    for_rows(IRect{0, 0, clean.width(), clean.height()}, pool, [&](int y) {
        const auto* from = reinterpret_cast<const std::uint8_t*>(clean.row(y));
        auto* dimmed_row = reinterpret_cast<std::uint8_t*>(dimmed.row(y));
        dim_rgb_copy({from, bytes}, {dimmed_row, bytes}, kDimFactor);
        if (frame.data() != dimmed.data()) std::memcpy(frame.row(y), dimmed_row, bytes);
    });
    return true;
}

void dim_pixels_reference(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        for (std::size_t k = 0; k < 3; ++k) {
            const int channel = k == 0 ? kByteR : k == 1 ? kByteG : kByteB;
            pixels[i + std::size_t(channel)] =
                std::uint8_t(pixels[i + std::size_t(channel)] * kDimFactor / 256);
        }
    }
}

void draw_size_label(Canvas& canvas, IRect label, IRect sized, float scale, TextPainter& text) {
    TextStyle font = text.ui_font(16 * scale);
    font.bold = true;
    const std::string s = size_label_text(sized.width, sized.height);
    const TextSize size = text.measure(s, font);
    const float x = float(label.x + scaled_px(6, scale));
    const float y = float(label.y) + (float(label.height) - size.height) / 2;
    text.draw(canvas, x, y, s, font, kWhite, {});
}

void record_frame_time(std::uint64_t nanoseconds) {
    const std::uint64_t frames = g_frames.fetch_add(1) + 1;
    const std::uint64_t total = g_total_ns.fetch_add(nanoseconds) + nanoseconds;
    std::uint64_t seen = g_max_ns.load();
    while (nanoseconds > seen && !g_max_ns.compare_exchange_weak(seen, nanoseconds)) {
    }
    const std::uint64_t max = std::max(seen, nanoseconds);
    if (frames % 30 == 0) {
        timing_line("重绘 {} 帧：平均 {:.1f}ms，最大 {:.1f}ms", frames, double(total) / double(frames) / 1e6,
                    double(max) / 1e6);
    }
}

FrameStats take_frame_stats() { return {g_frames.exchange(0), g_total_ns.exchange(0), g_max_ns.exchange(0)}; }

}  // namespace velmora
