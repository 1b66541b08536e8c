// object_edit.cpp: handle drags, arrow bending, deletion, undo and redo, colour, nudge and wheel edits.
#include "overlay/objedit/object_edit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/document.h"
#include "overlay/interaction/press_target.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "render/watermark/watermark.h"

namespace velmora {

namespace {

// Changes annotations that are already in the document. A drag opens a document edit at the press,
// rewrites the live object on each move and closes the edit at the end, with a flag telling
// whether anything changed. Object drags rebuild the annotation from the clone kept in ObjectDrag,
// while arrow-control drags write straight into the live arrow. Nudges, wheel steps and deletion
// open and close their edit within one call. An index stored for a drag is checked against the
// object list before it is used, since the list may have changed.
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kRotationStep = 0.2617994f;  // 15 degrees

float reduce_angle(float a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    return a;
}

// Returns a pointer into the annotation itself, or null for kinds that have no corner radius, so
// it must not outlive the annotation.
float* stored_radius(Annotation& a) {
    if (auto* d = a.as<RectData>()) return &d->radius;
    if (auto* d = a.as<HighlightData>()) return &d->radius;
    if (auto* d = a.as<BlurData>()) return &d->radius;
    if (auto* d = a.as<GlowData>()) return &d->radius;
    return nullptr;
}

IRect bounds_rect(const Annotation& a) { return object_pixel_rect(a); }

// The end of an arrow moved to `target`; the control points follow by the similarity about the fixed end
// (or by the same offset when the arrow had no length).
void move_arrow_end(ArrowData& arrow, const ArrowData& original, bool start, PointF target) {
    const PointF fixed = start ? original.tip : original.start;
    const PointF old_end = start ? original.start : original.tip;
    (start ? arrow.start : arrow.tip) = target;
    const PointF v_old = old_end - fixed;
    const float len2 = dot(v_old, v_old);
    // With no length there is no direction to turn from, and the divisions below would be by
    // almost zero.
    if (len2 < 1e-6f) {
        const PointF d = target - old_end;
        arrow.control1 = original.control1 + d;
        arrow.control2 = original.control2 + d;
        return;
    }
    const PointF v_new = target - fixed;
    // c and s are the cosine and sine of the turn, already multiplied by the change in length.
    // From (10, 0) to (0, 20), len2 is 100, c is 0 and s is 200 / 100 = 2: a quarter turn at
    // double size.
    const float c = dot(v_old, v_new) / len2;
    const float s = (v_old.x * v_new.y - v_old.y * v_new.x) / len2;
    arrow.control1 = rotate_point_cs(original.control1, fixed, c, s);
    arrow.control2 = rotate_point_cs(original.control2, fixed, c, s);
}

// The clamp comes after the 45-degree snap, so at the selection's edge the end stays inside even
// if the angle is then no longer exact.
PointF end_target(const OverlayState& state, PointF other, PointF p, bool shift) {
    PointF target = shift ? snap_45(other, p) : p;
    if (state.selection) target = clamp_point_to_rect(target, *state.selection);
    return target;
}

// A gesture's edit that lost its object (it cannot happen while undo waits for gestures to end, but an
// index is never trusted): the edit ends unchanged.
bool object_index_valid(const OverlayState& state, std::size_t index) { return index < state.document.objects.size(); }

}  // namespace

// ---- Handle drags -----------------------------------------------------------------------------------

void begin_handle_drag(OverlayState& state, OverlayEffects& fx, std::size_t index, std::uint8_t handle, PointF press) {
    if (!object_index_valid(state, index)) return;
    // Cloned before anything changes. This copy is the base for each move and the measure of
    // whether the drag changed anything.
    Annotation copy = clone_annotation(state.document.objects[index]);
    select_object(state, fx, index);
    document_begin_edit(state.document);
    bool fast = false;
    if (const auto* w = copy.as<WatermarkData>()) {
        // The fast preview covers rotating, moving a tiled watermark and resizing an untiled one.
        // The flag is kept in ObjectDrag so that the drag which turned the preview on also turns
        // it off.
        fast = handle == kHandleRotate || (handle == kHandleMove && w->tiled) ||
               (handle >= 1 && handle <= 8 && !w->tiled);
    }
    if (fast) set_watermark_fast_preview(true);
    const RectF bounds = object_bounds(copy);
    state.object_drag = ObjectDrag{std::move(copy), index, bounds, press, false, handle, fast};
}

// Applies the whole travel since the press to a fresh clone of the original, then replaces the
// live object with it. Rounding therefore does not build up, and bringing the pointer back to the
// press restores the original.
void update_object_drag(OverlayState& state, OverlayEffects& fx, PointF p, bool shift) {
    ObjectDrag& drag = *state.object_drag;
    if (!object_index_valid(state, drag.index)) {
        // When the object is gone, the drag still has to undo what its start did: the preview is
        // switched off and the edit closed before the drag is forgotten.
        if (drag.fast_preview) set_watermark_fast_preview(false);
        document_commit(state.document, false);
        state.object_drag.reset();
        return;
    }
    Annotation& live = state.document.objects[drag.index];
    const IRect old_rect = bounds_rect(live);
    Annotation rebuilt = clone_annotation(drag.original);
    float dx = p.x - drag.press.x, dy = p.y - drag.press.y;
    bool wide_repaint = false;

    switch (drag.handle) {
    case kHandleMove: {
        if (shift) {
            // Shift keeps the axis with the larger travel: (-30, 10) becomes (-30, 0). On a tie
            // the horizontal one stays.
            if (std::fabs(dx) < std::fabs(dy)) dx = 0;
            else dy = 0;
        }
        // When this succeeds the tile pattern has taken the movement, so the box is not moved and
        // the limit to the selection does not apply.
        if (shift_watermark_tiles(rebuilt, dx, dy)) {
            wide_repaint = true;
            break;
        }
        // The limit is applied to the offset rather than to the box, so the annotation stops at
        // the selection's edge without changing its size.
        const PointF d = state.selection ? shift_box_within(drag.bounds, *state.selection, dx, dy) : PointF{dx, dy};
        const RectF to{drag.bounds.left + d.x, drag.bounds.top + d.y, drag.bounds.right + d.x, drag.bounds.bottom + d.y};
        map_annotation_rect(rebuilt, drag.bounds, to);
        break;
    }
    case kHandleArrowStart:
    case kHandleArrowTip: {
        auto* arrow = rebuilt.as<ArrowData>();
        const auto* original = drag.original.as<ArrowData>();
        if (!arrow || !original) break;
        const bool start = drag.handle == kHandleArrowStart;
        // The opposite end of the original arrow is the centre for the Shift snap and stays where
        // it is.
        move_arrow_end(*arrow, *original, start, end_target(state, start ? original->tip : original->start, p, shift));
        break;
    }
    case kHandleLineStart:
    case kHandleLineEnd: {
        auto* line = rebuilt.as<LineData>();
        if (!line) break;
        if (drag.handle == kHandleLineStart) line->start = end_target(state, line->end, p, shift);
        else line->end = end_target(state, line->start, p, shift);
        break;
    }
    case kHandleCornerRadius: {
        float* radius = stored_radius(rebuilt);
        // The radius now on screen is needed too: a change under 0.01 keeps it, so tiny pointer
        // movements do not alter the object.
        const float* current = stored_radius(live);
        if (!radius || !current) break;
        const float max_radius = max_corner_radius(rebuilt).value_or(0);
        // Moving left or down enlarges the radius by the average of both distances: 10 left and 6
        // down adds 8. The result stays between zero and the largest radius the shape allows.
        const float next =
            std::clamp(*radius + ((drag.press.x - p.x) + (p.y - drag.press.y)) / 2, 0.0f, std::max(max_radius, 0.0f));
        *radius = std::fabs(next - *current) >= 0.01f ? next : *current;
        break;
    }
    case kHandleRotate: {
        auto* w = rebuilt.as<WatermarkData>();
        const auto frame = watermark_frame(drag.original);
        if (!w || !frame) break;
        const PointF c = frame->center;
        // Adds the angle the pointer has travelled around the centre since the press, so grabbing
        // the handle slightly off its middle does not make the watermark jump.
        float angle = w->angle + std::atan2(p.y - c.y, p.x - c.x) - std::atan2(drag.press.y - c.y, drag.press.x - c.x);
        // Reduced again after rounding, because the last step is a full turn: 355 degrees rounds
        // to 360 and becomes 0, while 350 rounds to 345.
        if (shift) angle = reduce_angle(std::round(reduce_angle(angle) / kRotationStep) * kRotationStep);
        w->angle = angle;
        wide_repaint = true;
        break;
    }
    default: {
        if (drag.handle < 1 || drag.handle > 8) break;
        // The handle was pressed where it is drawn, which for a thick stroke lies outside the box: the
        // dragged edges travel with the pointer instead of jumping to it.
        const RectF box = resize_box(drag.original);
        PointF q = p, q0 = drag.press;
        if (const auto frame = watermark_frame(drag.original)) {
            // The box is stored unrotated, so both the pointer and the press are turned back into
            // its frame before their difference is used.
            q = unrotate_point(p, frame->center, frame->angle);
            q0 = unrotate_point(drag.press, frame->center, frame->angle);
        }
        // Handle ids start at 1 and the array at 0; the range check above keeps the index valid.
        const PointF edge = box_handle_points(box)[drag.handle - 1];
        // Edges land on whole pixels. With an edge at 100, a press at 104 and the pointer at 110,
        // the edge goes to 106 rather than to 110.
        const float px = std::round(edge.x + (q.x - q0.x)), py = std::round(edge.y + (q.y - q0.y));
        const RectF next = shift ? resize_box_keep_aspect(box, drag.handle, px, py)
                                 : resize_box_by_handle(box, drag.handle, px, py);
        map_annotation_rect(rebuilt, box, next);
        break;
    }
    }

    // Compared with the original and not with the last step, so a drag that ends where it began
    // adds no undo step.
    drag.changed = !(rebuilt == drag.original);
    live = std::move(rebuilt);
    const IRect new_rect = bounds_rect(live);
    if (wide_repaint && state.selection) fx.repaint(grow_rect(*state.selection, scaled(state, 60)));
    else fx.repaint(grow_rect(*union_rect(old_rect, new_rect), 10));
}

// The drag is moved out and cleared first, so the state no longer shows a gesture while the edit
// is being closed.
void end_object_drag(OverlayState& state, OverlayEffects& fx) {
    const ObjectDrag drag = std::move(*state.object_drag);
    state.object_drag.reset();
    if (drag.fast_preview) {
        set_watermark_fast_preview(false);
        // Repainted after the preview is switched off, so that the area is drawn once more without
        // it.
        if (state.selection) fx.repaint(grow_rect(*state.selection, scaled(state, 60)));
    }
    document_commit(state.document, drag.changed);
    if (drag.changed && state.toolbar) fx.repaint(grow_rect(state.toolbar->bar, 2));
}

// ---- Arrow control points ---------------------------------------------------------------------------

void begin_arrow_control_drag(OverlayState& state, std::uint8_t control) {
    const Annotation* a = selected_annotation(state);
    const auto* arrow = a ? a->as<ArrowData>() : nullptr;
    if (!arrow) return;
    document_begin_edit(state.document);
    // The control point's position at the press is kept, so that the end of the drag can tell
    // whether it moved.
    state.arrow_control_drag =
        ArrowControlDrag{control, control == 0 ? arrow->control1 : arrow->control2, *state.selected_object};
}

void update_arrow_control_drag(OverlayState& state, OverlayEffects& fx, PointF p) {
    const ArrowControlDrag& drag = *state.arrow_control_drag;
    if (!object_index_valid(state, drag.index)) {
        document_commit(state.document, false);
        state.arrow_control_drag.reset();
        return;
    }
    Annotation& a = state.document.objects[drag.index];
    auto* arrow = a.as<ArrowData>();
    if (!arrow) return;
    const IRect old_rect = bounds_rect(a);
    // Only the dragged control point is held inside the selection; the ends and the other control
    // point are not touched.
    const PointF q = state.selection ? clamp_point_to_rect(p, *state.selection) : p;
    (drag.control == 0 ? arrow->control1 : arrow->control2) = q;
    fx.repaint(*union_rect(old_rect, bounds_rect(a)));
}

void end_arrow_control_drag(OverlayState& state) {
    // Copied because the reset on the next line destroys the stored drag.
    const ArrowControlDrag drag = *state.arrow_control_drag;
    state.arrow_control_drag.reset();
    bool moved = false;
    // If the arrow is gone, moved stays false and the edit is closed as unchanged.
    if (object_index_valid(state, drag.index)) {
        if (const auto* arrow = state.document.objects[drag.index].as<ArrowData>())
            moved = (drag.control == 0 ? arrow->control1 : arrow->control2) != drag.start;
    }
    document_commit(state.document, moved);
}

// ---- Delete, undo, redo -----------------------------------------------------------------------------

bool delete_selected_object(OverlayState& state, OverlayEffects& fx) {
    // Refused during these gestures because they hold an object index or an open edit, and a
    // removal would shift the indices behind it.
    if (state.object_drag || state.arrow_control_drag || state.drawing || state.pending_press) return false;
    if (!selected_annotation(state)) return false;
    const std::size_t index = *state.selected_object;
    // Measured while the object still exists and is selected; after the removal there would be
    // nothing left to measure.
    const std::optional<IRect> area = selected_object_area(state);
    document_begin_edit(state.document);
    const Annotation removed = document_remove(state.document, index);
    document_commit(state.document, true);
    // The index would otherwise point at whichever object moved into the removed one's place.
    state.selected_object.reset();
    relayout_toolbar(state, fx);
    const int s60 = scaled(state, 60);
    // When the last glow goes, the whole selection is repainted instead of just the object's
    // surroundings.
    if (removed.kind() == AnnotationKind::Glow && !has_glow(state.document.objects) && state.selection) {
        fx.repaint(grow_rect(*state.selection, s60));
    } else {
        std::optional<IRect> r = grow_rect(area, s60);
        if (state.toolbar) r = union_rect(r, state.toolbar->bar);
        if (r) fx.repaint(*r);
    }
    return true;
}

namespace {

bool swap_history(OverlayState& state, OverlayEffects& fx, bool undo) {
    // A drag in progress holds an index into the list and an open edit, so history must wait until
    // it ends.
    if (drag_in_progress(state)) return false;
    if (!(undo ? velmora::document_undo(state.document) : velmora::document_redo(state.document))) return false;
    // The restored list may have other objects at the same index, so the selection is not carried
    // over.
    state.selected_object.reset();
    relayout_toolbar(state, fx);
    // A history step can change any object, so the whole image is repainted instead of working out
    // the difference.
    fx.repaint({0, 0, static_cast<int>(state.image_width), static_cast<int>(state.image_height)});
    return true;
}

}  // namespace

bool document_undo(OverlayState& state, OverlayEffects& fx) { return swap_history(state, fx, true); }
bool document_redo(OverlayState& state, OverlayEffects& fx) { return swap_history(state, fx, false); }

// ---- Colour, nudge, badge, arrow --------------------------------------------------------------------

void apply_object_color(OverlayState& state, OverlayEffects& fx, Rgba color) {
    Annotation* a = selected_annotation(state);
    if (!a || a->kind() == AnnotationKind::Blur || a->kind() == AnnotationKind::Glow) return;
    const Rgba old = a->style.color;
    if (old.r == color.r && old.g == color.g && old.b == color.b) return;
    const std::optional<IRect> area = selected_object_area(state);
    // Only red, green and blue are taken over and the alpha stays: blue with alpha 255 applied to
    // a colour with alpha 128 gives blue with 128.
    a->style.color = Rgba{color.r, color.g, color.b, old.a};
    repaint_object_change(state, fx, area);
}

// Moves the selected object by whole pixels, within the selection. With extend_last_step false for
// the first key press and true for the repeats, the entire run is undone in one step.
bool nudge_selected_object(OverlayState& state, OverlayEffects& fx, int dx, int dy, bool extend_last_step) {
    Annotation* a = selected_annotation(state);
    if (!a || !state.selection) return false;
    const std::optional<IRect> area = selected_object_area(state);
    document_begin_edit(state.document);
    // Fetched again once the edit is open, so that no pointer from before document_begin_edit is
    // used.
    a = selected_annotation(state);
    if (!shift_watermark_tiles(*a, static_cast<float>(dx), static_cast<float>(dy))) {
        const PointF d =
            shift_box_within(object_bounds(*a), *state.selection, static_cast<float>(dx), static_cast<float>(dy));
        // An object already at the selection's edge cannot go further. The edit is then closed as
        // unchanged and false tells the caller that nothing moved.
        if (std::fabs(d.x) <= 0.01f && std::fabs(d.y) <= 0.01f) {
            document_commit(state.document, false);
            return false;
        }
        translate_annotation(*a, d.x, d.y);
    }
    // Unchanged: the snapshot of this move is dropped and the earlier step's stays the one to undo.
    document_commit(state.document, !extend_last_step);
    repaint_object_change(state, fx, area);
    return true;
}

bool toggle_badge_mark(OverlayState& state, OverlayEffects& fx, std::size_t index) {
    if (!object_index_valid(state, index)) return false;
    const auto* n = state.document.objects[index].as<NumberData>();
    if (!n || n->mark == BadgeMark::Num) return false;
    select_object(state, fx, index);
    document_begin_edit(state.document);
    Annotation& a = state.document.objects[index];
    const IRect old_rect = bounds_rect(a);
    auto* badge = a.as<NumberData>();
    badge->mark = badge->mark == BadgeMark::Check ? BadgeMark::Cross : BadgeMark::Check;
    // The number goes along with the mark: 1 for a check and 2 for a cross.
    badge->number = badge->mark == BadgeMark::Check ? 1 : 2;
    measure_annotation(a, *state.text);
    document_commit(state.document, true);
    fx.repaint(grow_rect(*union_rect(old_rect, bounds_rect(a)), 10));
    relayout_toolbar(state, fx);
    return true;
}

bool straighten_selected_arrow(OverlayState& state, OverlayEffects& fx) {
    // An arrow-control drag still running has its own edit open. It is ended first, so that the
    // edit below does not begin inside it.
    if (state.arrow_control_drag) end_arrow_control_drag(state);
    Annotation* a = selected_annotation(state);
    auto* arrow = a ? a->as<ArrowData>() : nullptr;
    if (!arrow) return false;
    const ArrowData straight = arrow_from_segment(arrow->start, arrow->tip);
    // An arrow that is already straight gets no edit, and so no empty undo step.
    if (straight == *arrow) return false;
    const IRect old_rect = bounds_rect(*a);
    document_begin_edit(state.document);
    a = selected_annotation(state);
    *a->as<ArrowData>() = straight;
    document_commit(state.document, true);
    fx.repaint(grow_rect(*union_rect(old_rect, bounds_rect(*a)), 10));
    return true;
}

// ---- Wheel ------------------------------------------------------------------------------------------

bool wheel_on_object(OverlayState& state, OverlayEffects& fx, std::size_t index, int step) {
    if (!object_index_valid(state, index)) return false;
    document_begin_edit(state.document);
    Annotation& a = state.document.objects[index];
    const IRect old_rect = bounds_rect(a);
    const float fstep = static_cast<float>(step);
    // The new value is also stored as the default, so the next annotation drawn starts with it. At
    // a limit nothing changes: a font size of 95 with a step of 5 becomes 96, and the next step
    // returns false.
    const auto change = [&](float& value, float lo, float hi, float& default_value) {
        const float next = std::clamp(value + fstep, lo, hi);
        if (std::fabs(next - value) < 0.01f) return false;
        value = next;
        default_value = next;
        return true;
    };
    bool changed = false;
    bool watermark = false;
    if (auto* t = a.as<TextData>()) {
        changed = change(t->font_size, 10, 96, state.text_size);
    } else if (auto* b = a.as<BlurData>()) {
        changed = change(b->blur_size, 4, 64, state.blur_size);
    } else if (auto* n = a.as<NumberData>()) {
        changed = change(n->font_size, 10, 96, state.badge_size);
    } else if (auto* w = a.as<WatermarkData>()) {
        watermark = true;
        if (w->tiled) {
            // Scaling multiplies on the way up and divides on the way down, so one step up and one
            // down cancel out: 1.0 goes to 1.05 and back. Steps larger than 1 use 15 percent
            // instead of 5.
            const float k = std::fabs(fstep) > 1.5f ? 1.15f : 1.05f;
            const float next = std::clamp(step > 0 ? w->scale * k : w->scale / k, 0.1f, 2.5f);
            if (std::fabs(next - w->scale) >= 1e-4f) {
                w->scale = next;
                state.watermark_scale = next;
                changed = true;
            }
        } else if (auto box = wheel_scale_rect(normalized(w->box), step > 0)) {
            // The scaled box is shifted back inside the selection, so its centre can move when it
            // grows near an edge.
            if (state.selection) box = shift_rect_inside(*box, *state.selection);
            w->box = CornerBox{box->left, box->top, box->right, box->bottom};
            changed = true;
        }
    } else if (a.kind() != AnnotationKind::Highlight && a.kind() != AnnotationKind::Glow) {
        changed = change(a.style.width, 1, 32, state.stroke_width);
    }
    if (!changed) {
        document_commit(state.document, false);
        return false;
    }
    // Measured again after the change, before the new bounds are read for the repaint.
    measure_annotation(a, *state.text);
    document_commit(state.document, true);
    if (watermark) {
        set_watermark_fast_preview(true);
        // The timer is there to end the fast preview after the last wheel step. If it cannot be
        // set, the preview is switched off at once, so that it does not stay on.
        if (!fx.set_timer(kTimerWatermarkPreview, 250)) set_watermark_fast_preview(false);
    }
    fx.repaint(grow_rect(*union_rect(old_rect, bounds_rect(state.document.objects[index])), 4));
    if (state.toolbar) fx.repaint(grow_rect(state.toolbar->bar, 2));
    return true;
}

}  // namespace velmora
