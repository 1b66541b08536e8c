// pointer.cpp: left-button gestures of the overlay: classification, moves, releases and double-clicks.
#include "overlay/interaction/pointer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/document.h"
#include "overlay/textinput/text_editor.h"
#include "overlay/cursor/cursor_choice.h"
#include "overlay/interaction/press_target.h"
#include "overlay/last_area.h"
#include "overlay/objedit/object_edit.h"
#include "overlay/overlay_geometry.h"
#include "overlay/results.h"
#include "overlay/palette.h"
#include "overlay/selection_state.h"
#include "overlay/snap/window_snap.h"
#include "render/image_asset.h"

namespace velmora {

namespace {

// Turns a left press into one gesture held in OverlayState and feeds it until the release.
// selection_press asks hit_test_handles for the target and records the matching gesture;
// gesture_move first promotes a snap or pending press that has travelled far enough, then updates
// the first active gesture it finds; gesture_release ends it. A new annotation lives in
// state.drawing, outside the document's object list: new_annotation_at opens the document edit for
// it, and finish_drawing either pushes it into the document or drops it.
PointF to_f(IPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// Each axis is tested on its own and the limit itself still counts as a click: with d = 2 an
// offset of (2, 2) has not moved, while (3, 0) has.
bool moved_beyond(IPoint from, IPoint to, int d) { return std::abs(to.x - from.x) > d || std::abs(to.y - from.y) > d; }

// Clearing selection_adjusts is what makes update_selection_drag stretch a rectangle from the
// press point. The drag kind only has to differ from kSelectionDragNone here, because it is not
// looked at until the selection is being adjusted.
void start_new_selection(OverlayState& state, OverlayEffects& fx, IPoint at) {
    select_object(state, fx, std::nullopt);
    state.selection_adjusts = false;
    state.selection_drag = {IRect{at.x, at.y, 1, 1}, at, kSelectionDragMove};
    set_selection(state, fx, IRect{at.x, at.y, 1, 1});
}

std::optional<IRect> drawing_bounds(const OverlayState& state) {
    if (!state.drawing) return std::nullopt;
    return object_pixel_rect(*state.drawing);
}

// The start point a Shift constraint is taken from.
PointF drawing_start(const Annotation& a) {
    // x0, y0 is the pressed corner and is not sorted against x1, y1, so it stays put even when the
    // pointer goes left of it or above it.
    if (const auto* d = a.as<RectData>()) return {d->box.x0, d->box.y0};
    if (const auto* d = a.as<HighlightData>()) return {d->box.x0, d->box.y0};
    if (const auto* d = a.as<BlurData>()) return {d->box.x0, d->box.y0};
    if (const auto* d = a.as<GlowData>()) return {d->box.x0, d->box.y0};
    if (const auto* d = a.as<EllipseData>()) return {d->box.x0, d->box.y0};
    if (const auto* d = a.as<WatermarkData>()) return {d->box.x0, d->box.y0};
    if (const auto* d = a.as<ArrowData>()) return d->start;
    if (const auto* d = a.as<LineData>()) return d->start;
    if (const auto* d = a.as<NumberData>()) return d->center;
    // Freehand ends up here, which is harmless because update_drawing does not use the start point
    // for it.
    return {};
}

// The box of the kinds drawn by dragging a corner (not the watermark, which keeps its own rules).
CornerBox* drawn_box(Annotation& a) {
    if (auto* r = a.as<RectData>()) return &r->box;
    if (auto* h = a.as<HighlightData>()) return &h->box;
    if (auto* b = a.as<BlurData>()) return &b->box;
    if (auto* g = a.as<GlowData>()) return &g->box;
    if (auto* e = a.as<EllipseData>()) return &e->box;
    return nullptr;
}

// Gives width divided by height, or nothing for a text watermark, an image that did not load or
// one without height. Without a ratio update_drawing lets the box follow the pointer freely.
std::optional<float> image_aspect(const WatermarkData& w) {
    const auto* image = w.content ? std::get_if<WatermarkImage>(w.content.get()) : nullptr;
    if (!image) return std::nullopt;
    const SharedImageAsset asset = load_image(std::filesystem::path(std::string(text_of(image->path))));
    if (!asset || asset->canvas.height() <= 0) return std::nullopt;
    return static_cast<float>(asset->canvas.width()) / static_cast<float>(asset->canvas.height());
}

// Moves the free end of the annotation being drawn to the pointer, held inside the selection.
// Needs state.drawing to be set, as gesture_move checks before calling.
void update_drawing(OverlayState& state, OverlayEffects& fx, PointF p, bool shift) {
    Annotation& a = *state.drawing;
    // Taken before the annotation changes, so that the final repaint also covers the pixels it is
    // about to leave.
    const std::optional<IRect> old_rect = drawing_bounds(state);
    const PointF start = drawing_start(a);
    PointF q = state.selection ? clamp_point_to_rect(p, *state.selection) : p;
    if (shift) {
        const AnnotationKind k = a.kind();
        if (k == AnnotationKind::Rect || k == AnnotationKind::Ellipse) q = square_constrain(start, q);
        else if (k == AnnotationKind::Arrow || k == AnnotationKind::Number || k == AnnotationKind::Line)
            q = snap_45(start, q);
        // The constrained point may lie outside the selection again, so it is clamped a second
        // time. Close to an edge, staying inside wins over the exact square or angle.
        if (state.selection) q = clamp_point_to_rect(q, *state.selection);
    }
    if (CornerBox* box = drawn_box(a)) {
        box->x1 = q.x, box->y1 = q.y;
    } else if (auto* arrow = a.as<ArrowData>()) {
        *arrow = arrow_from_segment(start, q);
    } else if (auto* line = a.as<LineData>()) {
        line->end = q;
    } else if (auto* badge = a.as<NumberData>()) {
        badge->tail_tip = q;
    } else if (auto* f = a.as<FreehandData>()) {
        // Reads the last point without a check, so a freehand drawing must hold at least one point
        // from its creation on.
        const PointF last = f->points.view().back();
        const PointF step = q - last;
        // Points closer than 2 pixels to the last kept one are skipped: a step of (1, 1) gives 2
        // and is dropped, (2, 0) gives 4 and is kept. Slow movement is not lost, since the
        // distance is measured from the last kept point.
        if (dot(step, step) < 4) return;
        f->points.edit().push_back(q);
        // Only the new segment is repainted, so the repainted area does not grow with the stroke.
        // The padding covers half the stroke plus 3 pixels: a width of 4 gives 5.
        const float pad = a.style.width / 2 + 1 + 2;
        const float x0 = std::min(last.x, q.x) - pad, y0 = std::min(last.y, q.y) - pad;
        const float x1 = std::max(last.x, q.x) + pad, y1 = std::max(last.y, q.y) + pad;
        // The near corner is rounded down and the far corner up, so partly covered pixels are
        // included.
        const int ix = static_cast<int>(std::floor(x0)), iy = static_cast<int>(std::floor(y0));
        fx.repaint({ix, iy, static_cast<int>(std::ceil(x1)) - ix, static_cast<int>(std::ceil(y1)) - iy});
        return;
    } else if (auto* d = a.as<WatermarkData>()) {
        // A tiled watermark has no box to drag out, so the pointer's movement is ignored.
        if (d->tiled) return;
        PointF end = q;
        const float dx = q.x - d->box.x0, dy = q.y - d->box.y0;
        if (const auto aspect = image_aspect(*d);
            aspect && *aspect > 0.001f && std::fabs(dx) >= 0.001f && std::fabs(dy) >= 0.001f) {
            // Takes the largest box of the image's aspect that fits in the dragged one, and
            // copysign keeps the drag direction. With aspect 2, dx = 100 and dy = -30, w is
            // min(100, 60) = 60, so the corner lands 60 right of and 30 above the start.
            const float w = std::min(std::fabs(dx), std::fabs(dy) * *aspect);
            end = {d->box.x0 + std::copysign(w, dx), d->box.y0 + std::copysign(w / *aspect, dy)};
        }
        d->box.x1 = end.x, d->box.y1 = end.y;
    }
    if (const auto r = union_rect(old_rect, drawing_bounds(state))) fx.repaint(grow_rect(*r, 2));
}

float path_length(const std::vector<PointF>& points) {
    float total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += length(points[i] - points[i - 1]);
    return total;
}

// Decides whether a released drawing was just a click. Boxes and segments are dropped only when
// both extents are under 2 pixels, so a 50 by 1 rectangle is kept.
bool drawing_too_small(const Annotation& a) {
    const auto tiny_box = [](const CornerBox& b) { return std::fabs(b.x1 - b.x0) < 2 && std::fabs(b.y1 - b.y0) < 2; };
    const auto tiny_segment = [](PointF s, PointF e) { return std::fabs(e.x - s.x) < 2 && std::fabs(e.y - s.y) < 2; };
    if (const auto* d = a.as<RectData>()) return tiny_box(d->box);
    if (const auto* d = a.as<HighlightData>()) return tiny_box(d->box);
    if (const auto* d = a.as<BlurData>()) return tiny_box(d->box);
    if (const auto* d = a.as<GlowData>()) return tiny_box(d->box);
    if (const auto* d = a.as<LineData>()) return tiny_segment(d->start, d->end);
    if (const auto* d = a.as<ArrowData>()) return tiny_segment(d->start, d->tip);
    // An ellipse is dropped when either side is under 2 pixels, unlike the boxes above, so a 50 by
    // 1 ellipse does not survive.
    if (const auto* d = a.as<EllipseData>())
        return std::fabs(d->box.x1 - d->box.x0) < 2 || std::fabs(d->box.y1 - d->box.y0) < 2;
    // The length is measured along the path, so a loop that comes back to its start is still kept.
    if (const auto* d = a.as<FreehandData>()) return d->points.view().size() < 2 || path_length(d->points.view()) < 2;
    return false;  // Text, Number and Watermark are always kept
}

// A text watermark without text draws nothing, yet it would catch presses and make Esc ask to discard
// the annotations: it is kept only while its editor gives it a text.
bool empty_text_watermark(const Annotation& a) {
    const auto* w = a.as<WatermarkData>();
    if (!w) return false;
    if (!w->content) return true;
    const auto* t = std::get_if<WatermarkText>(w->content.get());
    // An image watermark gives a null pointer here and so does not count as empty.
    return t && text_of(t->text).empty();
}

// A click with the watermark tool gives a box of a default size, inside the selection.
void default_watermark_box(const OverlayState& state, WatermarkData& w) {
    // More than 2 pixels in either direction counts as a real drag and the box is left alone.
    // Otherwise the press point becomes the centre of the default box.
    if (w.tiled || std::fabs(w.box.x1 - w.box.x0) > 2 || std::fabs(w.box.y1 - w.box.y0) > 2) return;
    const PointF c{w.box.x0, w.box.y0};
    float bw = 120, bh = 60;
    if (state.selection) {
        // A 400 by 300 selection gives a box of 100 by 36: a quarter of the width, at least 40,
        // and 12 percent of the height, held between 24 and 120.
        bw = std::max(0.25f * static_cast<float>(state.selection->width), 40.0f);
        bh = std::clamp(0.12f * static_cast<float>(state.selection->height), 24.0f, 120.0f);
    }
    RectF box{c.x - bw / 2, c.y - bh / 2, c.x + bw / 2, c.y + bh / 2};
    // A box that sticks out of the selection is moved back in, so a click near an edge gives a box
    // that is no longer centred on the pointer.
    if (state.selection) box = shift_rect_inside(box, *state.selection);
    w.box = CornerBox{box.left, box.top, box.right, box.bottom};
}

// Ends the drawing in one of three ways: too small and dropped, an empty text watermark handed to
// its editor, or pushed and selected. The edit opened by new_annotation_at is closed here in the
// first and last case.
void finish_drawing(OverlayState& state, OverlayEffects& fx) {
    Annotation a = std::move(*state.drawing);
    state.drawing.reset();
    if (auto* w = a.as<WatermarkData>()) default_watermark_box(state, *w);
    // Measured after the default box is applied and before the annotation is moved into the
    // document, since a is not usable after that.
    const IRect bounds = object_pixel_rect(a);
    if (drawing_too_small(a)) {
        // Closing the edit as unchanged keeps an accidental click out of the undo history.
        document_commit(state.document, false);
    } else if (empty_text_watermark(a)) {
        // The watermark waits for its text: the document edit stays open while its editor is, so the
        // watermark with its text is one undo step, and one that never gets a text leaves none.
        document_push(state.document, std::move(a));
        const std::size_t index = state.document.objects.size() - 1;
        select_object(state, fx, index);
        open_watermark_editor(state, fx, index, true);
        std::optional<IRect> r = grow_rect(bounds, 8);
        if (state.toolbar) r = union_rect(r, state.toolbar->bar);
        fx.repaint(*r);
        return;
    } else {
        document_push(state.document, std::move(a));
        // The pushed annotation is the last in the list, so its index is the size minus one, read
        // after the push.
        select_object(state, fx, state.document.objects.size() - 1);
        if (state.color_slot >= 2) regenerate_gradient_palette(state);
        document_commit(state.document, true);
    }
    std::optional<IRect> r = bounds;
    if (state.toolbar) r = union_rect(r, state.toolbar->bar);
    fx.repaint(grow_rect(*r, 2));
}

// Recomputes the rectangle from the anchor saved at the press instead of from the current one, so
// many small moves do not add up errors and a flipped edge can flip back.
void update_selection_drag(OverlayState& state, OverlayEffects& fx, IPoint point) {
    const int W = static_cast<int>(state.image_width), H = static_cast<int>(state.image_height);
    // The inner max keeps the upper limit from falling below zero for an empty image, because
    // std::clamp needs ordered limits.
    const int px = std::clamp(point.x, 0, std::max(0, W - 1));
    const int py = std::clamp(point.y, 0, std::max(0, H - 1));
    const SelectionDrag& d = state.selection_drag;
    const IRect a = d.anchor;
    IRect r = a;
    if (!state.selection_adjusts) {
        // The anchor's corner stays fixed and the pointer may go to any side of it: from (100,
        // 100) to (80, 130) gives x 80, y 100, width 20 and height 30.
        r = {std::min(a.x, px), std::min(a.y, py), std::abs(px - a.x), std::abs(py - a.y)};
        set_selection(state, fx, r);
        return;
    }
    const int right = a.x + a.width, bottom = a.y + a.height;
    switch (d.kind) {
    case kSelectionDragMove: {
        // The grab offset is kept, so the rectangle does not jump to the pointer. In an image 1920
        // wide, a selection 400 wide can go no further right than x = 1519.
        r.x = std::clamp(px + a.x - d.press.x, 0, std::max(0, W - 1 - a.width));
        r.y = std::clamp(py + a.y - d.press.y, 0, std::max(0, H - 1 - a.height));
        // The annotations have already followed the earlier moves, so they get only the difference
        // to the current rectangle. With the anchor at x 100, the current one at 110 and the new
        // one at 115, they shift by 5, not 15.
        const IRect current = state.selection.value_or(a);
        translate_document_with_history(state.document, r.x - current.x, r.y - current.y);
        break;
    }
    // The top edge may be dragged through the bottom one. With y 100 and height 50, a pointer at
    // 170 gives y 150 and height 20.
    case 0: r.y = std::min(py, bottom), r.height = std::abs(py - bottom); break;
    // The bottom edge, the right edge and the bottom-right corner (kinds 1, 2 and 6) stop at a
    // size of 1 instead of flipping.
    case 1: r.height = std::max(1, py - a.y); break;
    case 2: r.width = std::max(1, px - a.x); break;
    case 3: r.x = std::min(px, right), r.width = std::abs(right - px); break;
    case 4:
        r.x = std::min(a.x, px), r.width = std::abs(px - a.x);
        r.y = std::min(py, bottom), r.height = std::abs(py - bottom);
        break;
    case 5:
        r.x = std::min(px, right), r.width = std::abs(right - px);
        r.y = std::min(py, bottom), r.height = std::abs(py - bottom);
        break;
    case 6: r.width = std::max(px, a.x + 1) - a.x, r.height = std::max(py, a.y + 1) - a.y; break;
    // The bottom-left corner can cross both the right and the top edge of the anchor, and min with
    // abs keeps the size from going negative.
    case 7:
        r.x = std::min(px, right), r.width = std::abs(right - px);
        r.y = std::min(a.y, py), r.height = std::abs(py - a.y);
        break;
    default: return;
    }
    set_selection(state, fx, r);
}

}  // namespace

void new_annotation_at(OverlayState& state, OverlayEffects& fx, PointF point) {
    // Values from the count up are not annotation kinds and must be turned away before the cast.
    if (state.tool >= kAnnotationKindCount) return;
    const auto kind = static_cast<AnnotationKind>(state.tool);
    // Text does not go through state.drawing: its editor opens at the point, and no document edit
    // is begun by this function.
    if (kind == AnnotationKind::Text) return open_text_editor(state, fx, point);
    NewAnnotationDefaults d;
    d.style = current_style(state);
    d.fill = state.fill;
    d.blur_size = state.blur_size;
    d.badge_size = state.badge_size;
    d.badge_mark = state.badge_mark;
    d.bold = state.bold;
    d.italic = state.italic;
    d.font_family = std::string(text_of(state.default_font));
    d.watermark_is_image = state.watermark_is_image;
    d.watermark_image_path = state.watermark_image_path;
    d.watermark_tiled = state.watermark_tiled;
    d.watermark_opacity = state.watermark_opacity;
    d.watermark_scale = state.watermark_scale;
    d.watermark_spacing = state.watermark_spacing;
    d.selection = state.selection;
    std::optional<Annotation> a = velmora::new_annotation_at(kind, point, d, state.document.objects, *state.text);
    if (!a) return;
    // The edit is opened only once an annotation exists, so the early return above leaves no edit
    // open.
    document_begin_edit(state.document);
    state.drawing = std::move(a);
    fx.repaint(grow_rect(object_pixel_rect(*state.drawing), 2));
}

void selection_press(OverlayState& state, OverlayEffects& fx, IPoint point, const ModifierState& mods) {
    // Cleared on each press and set again only for a press that moves the selection or starts a
    // new object. double_click_decision reads it to tell whether the selection itself was pressed.
    state.press_in_selection = false;
    const PointF p = to_f(point);
    const PressTarget target = hit_test_handles(state, p, mods.ctrl, mods.space);
    switch (target.kind) {
    case PressKind::ObjectHandle: begin_handle_drag(state, fx, target.index, target.handle, p); break;
    case PressKind::ArrowControl: begin_arrow_control_drag(state, target.control); break;
    case PressKind::MoveSelection: state.press_in_selection = true; [[fallthrough]];
    case PressKind::SelectionHandle:
        // Reading the selection without a check relies on hit_test_handles, which gives these two
        // kinds only when there is one. The rectangle is saved as the anchor the whole drag is
        // computed from.
        state.selection_drag = {*state.selection, point,
                                target.kind == PressKind::MoveSelection ? kSelectionDragMove : target.drag_kind};
        state.selection_adjusts = true;
        relayout_toolbar(state, fx);
        break;
    case PressKind::MoveObject: begin_handle_drag(state, fx, target.index, kHandleMove, p); break;
    case PressKind::ObjectPress:
        if (state.tool == static_cast<std::uint8_t>(AnnotationKind::Text)) {
            select_object(state, fx, std::nullopt);
            new_annotation_at(state, fx, p);
        } else {
            // Whether this press selects the object or draws over it is still open: a move of more
            // than 2 pixels starts a new annotation, a release before that selects the one
            // underneath.
            state.pending_press = PendingPress{target.index, point};
        }
        break;
    case PressKind::NewObject:
        state.press_in_selection = true;
        select_object(state, fx, std::nullopt);
        new_annotation_at(state, fx, p);
        break;
    case PressKind::Outside:
        // While a pin is being edited, a press outside neither drops nor replaces the selection.
        if (state.pin_edit) break;
        finish_snap_animation(state, fx);
        if (state.snap_rect && rect_contains(*state.snap_rect, point)) {
            // A release takes the whole snapped rectangle, while a move of more than 2 pixels
            // starts a free selection instead.
            state.snap_press = SnapPress{*state.snap_rect, point};
            break;
        }
        start_new_selection(state, fx, point);
        break;
    }
}

void gesture_move(OverlayState& state, OverlayEffects& fx, IPoint point, const ModifierState& mods) {
    if (state.snap_press && moved_beyond(state.snap_press->press, point, 2)) {
        const IPoint at = state.snap_press->press;
        state.snap_press.reset();
        clear_window_snap(state, fx);
        // The selection starts at the original press, not at the present pointer, and the same
        // event goes on to stretch it below, so the few pixels of the threshold are not lost.
        start_new_selection(state, fx, at);
    }
    if (state.pending_press && moved_beyond(state.pending_press->press, point, 2)) {
        const IPoint at = state.pending_press->press;
        state.pending_press.reset();
        select_object(state, fx, std::nullopt);
        // After a press at (50, 50) and a move to (53, 50), the annotation starts at (50, 50) and
        // update_drawing takes its end to 53 in this same call.
        new_annotation_at(state, fx, to_f(at));
    }
    const PointF p = to_f(point);
    // The chain updates at most one gesture per event. The selection drag comes last.
    if (state.object_drag) update_object_drag(state, fx, p, mods.shift);
    else if (state.arrow_control_drag) update_arrow_control_drag(state, fx, p);
    else if (state.drawing) update_drawing(state, fx, p, mods.shift);
    else if (state.selection_drag.kind != kSelectionDragNone) update_selection_drag(state, fx, point);
}

void gesture_release(OverlayState& state, OverlayEffects& fx) {
    if (state.snap_press) {
        const IRect rect = state.snap_press->rect;
        state.snap_press.reset();
        store_last_area(state.origin, rect);
        apply_selection_rect(state, fx, rect);
        return;
    }
    if (state.pending_press) {
        const std::size_t index = state.pending_press->index;
        state.pending_press.reset();
        // The index was stored at the press, so it is checked against the present list before use.
        if (index < state.document.objects.size()) select_object(state, fx, index);
        return;
    }
    if (state.object_drag) return end_object_drag(state, fx);
    if (state.arrow_control_drag) return end_arrow_control_drag(state);
    if (state.drawing) return finish_drawing(state, fx);
    if (state.selection_drag.kind != kSelectionDragNone) {
        // Cleared before the selection and the toolbar are updated, so that both see the drag as
        // finished.
        state.selection_drag.kind = kSelectionDragNone;
        std::optional<IRect> sel = state.selection;
        // A plain click leaves the 1 by 1 rectangle from start_new_selection, which is dropped
        // here, so clicking outside clears the selection.
        if (sel && (sel->width < 2 || sel->height < 2)) sel.reset();
        if (sel) {
            state.selection_adjusts = true;
            store_last_area(state.origin, *sel);
        }
        set_selection(state, fx, sel);
        // The toolbar was held back during the drag: it is placed now even when the rectangle is unchanged.
        relayout_toolbar(state, fx);
    }
}

// Tries the object under the pointer first, then the selected arrow's control points, then the
// selection as a whole. False leaves the double-click to the caller.
bool double_click_decision(OverlayState& state, OverlayEffects& fx, IPoint point) {
    const PointF p = to_f(point);
    if (const auto hit = hit_test_objects(state, p)) {
        const Annotation& a = state.document.objects[*hit];
        switch (a.kind()) {
        case AnnotationKind::Watermark:
            select_object(state, fx, *hit);
            // An image watermark has no text to edit, so it is only selected, yet the double-click
            // still counts as taken.
            if (const auto& c = a.as<WatermarkData>()->content; !c || std::holds_alternative<WatermarkText>(*c))
                open_watermark_editor(state, fx, *hit, false);
            return true;
        case AnnotationKind::Number:
            if (a.as<NumberData>()->mark != BadgeMark::Num) toggle_badge_mark(state, fx, *hit);
            else open_badge_editor(state, fx, *hit);
            return true;
        case AnnotationKind::Text: open_text_editor_on(state, fx, *hit); return true;
        // Other kinds go on to the tests below, so a double-click on a rectangle can still confirm
        // the selection.
        default: break;
        }
    }
    if (hit_test_arrow_control_points(state, p)) {
        straighten_selected_arrow(state, fx);
        return true;
    }
    if (state.selection && rect_contains(*state.selection, point) && state.press_in_selection) {
        // With a tool armed, the presses of the double-click may have started a drawing. It is
        // dropped and its edit closed as unchanged before the output runs.
        if (state.drawing) {
            const std::optional<IRect> r = drawing_bounds(state);
            state.drawing.reset();
            document_commit(state.document, false);
            if (r) fx.repaint(grow_rect(*r, 2));
        }
        run_output(state, fx, state.double_click_pins ? OutputKind::Pin : OutputKind::Confirm);
        return true;
    }
    return false;
}

}  // namespace velmora
