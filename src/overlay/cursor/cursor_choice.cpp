// cursor_choice.cpp: the cursor at a pointer position and the object and control-point hit tests.
#include "overlay/cursor/cursor_choice.h"

#include <cmath>
#include <numbers>

#include "common/num.h"
#include "overlay/interaction/press_target.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"

namespace velmora {

// Object handles count their edges and corners from 1, while selection_handle_cursor counts from
// 0: handle 5 here matches kind 4 there. The two numberings must not be mixed.
CursorKind object_handle_cursor(std::uint8_t handle) {
    switch (handle) {
    case 1:
    case 2: return CursorKind::SizeNS;
    case 3:
    case 4: return CursorKind::SizeWE;
    case 5:
    case 8: return CursorKind::SizeNESW;
    case 6:
    case 7: return CursorKind::SizeNWSE;
    case kHandleCornerRadius: return CursorKind::CornerRadius;
    case kHandleRotate: return CursorKind::Rotate;
    default: return CursorKind::SizeAll;  // body and the line and arrow ends
    }
}

CursorKind selection_handle_cursor(std::uint8_t kind) {
    switch (kind) {
    case 0:
    case 1: return CursorKind::SizeNS;
    case 2:
    case 3: return CursorKind::SizeWE;
    case 4:
    case 7: return CursorKind::SizeNESW;
    case 5:
    case 6: return CursorKind::SizeNWSE;
    default: return CursorKind::SizeAll;
    }
}

namespace {

// The rectangle counts only while its panel is open, so one left over from an earlier opening has
// no effect.
bool point_in_open(bool open, IRect rect, IPoint p) { return open && rect_contains(rect, p); }

}  // namespace

bool point_in_color_panel(const OverlayState& state, IPoint p) {
    return point_in_open(state.color_panel.open, state.color_panel.rect, p);
}

bool point_in_line_style_menu(const OverlayState& state, IPoint p) {
    return point_in_open(state.line_style_menu.open, state.line_style_menu.rect, p);
}

// The order of the tests is the priority. A drag or drawing in progress comes first, so its cursor
// stays while the pointer crosses a menu or the toolbar. Open panels come next, then the controls,
// the space key, and last the handles and objects beneath.
CursorKind choose_cursor(const OverlayState& state, IPoint point, const ModifierState& mods) {
    if (state.object_drag) return object_handle_cursor(state.object_drag->handle);
    if (state.arrow_control_drag) return CursorKind::SizeAll;
    if (state.selection_drag.kind != kSelectionDragNone) return selection_handle_cursor(state.selection_drag.kind);
    if (state.drawing) return CursorKind::Crosshair;
    if (point_in_open(state.font_list.open, state.font_list.rect, point) || point_in_color_panel(state, point) ||
        point_in_line_style_menu(state, point) ||
        point_in_open(state.badge_mark_menu.open, state.badge_mark_menu.rect, point))
        return CursorKind::Arrow;
    // A slider or colour panel drag keeps the arrow even after the pointer has left the control;
    // the toolbar needs the pointer inside its bar.
    if (state.slider_drag.slider != kSliderNone ||
        (state.color_panel.open && state.color_panel.drag != ColorPanelDrag::None) ||
        (state.toolbar && rect_contains(state.toolbar->bar, point)))
        return CursorKind::Arrow;
    // Tested after the panels and the toolbar, so the hand does not replace the arrow over them.
    if (mods.space) return CursorKind::Hand;
    const PressTarget target = hit_test_handles(state, {static_cast<float>(point.x), static_cast<float>(point.y)},
                                                mods.ctrl, mods.space);
    switch (target.kind) {
    case PressKind::ObjectHandle: return object_handle_cursor(target.handle);
    case PressKind::ArrowControl:
    case PressKind::MoveSelection:
    case PressKind::MoveObject: return CursorKind::SizeAll;
    case PressKind::SelectionHandle: return selection_handle_cursor(target.drag_kind);
    // A target without a case of its own shows the crosshair.
    default: return CursorKind::Crosshair;
    }
}

void update_cursor(const OverlayState& state, OverlayEffects& fx, IPoint point, const ModifierState& mods) {
    fx.set_cursor(choose_cursor(state, point, mods));
}

namespace {

// A filled ellipse is hit anywhere inside; the outline test then adds the tolerance t around the
// edge, for filled and unfilled ones alike.
bool ellipse_hit(const EllipseData& e, PointF p, float t) {
    const RectF b = normalized(e.box);
    const float rx = b.width() / 2, ry = b.height() / 2;
    // A box without width or height cannot be hit, which also keeps the divisions below away from
    // zero.
    if (rx < 0.000001f || ry < 0.000001f) return false;
    const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    if (e.filled) {
        // Dividing by the radii maps the ellipse to the unit circle. With radii 20 and 10, the
        // offset (10, 5) gives 0.25 + 0.25 = 0.5 and is inside; (18, 8) gives 0.81 + 0.64 = 1.45
        // and is outside.
        const float nx = (p.x - cx) / rx, ny = (p.y - cy) / ry;
        if (nx * nx + ny * ny <= 1) return true;
    }
    // No part of the outline leaves the box, so a point more than t beyond a side can skip the 64
    // distance tests.
    if (p.x < b.left - t || p.x > b.right + t || p.y < b.top - t || p.y > b.bottom + t) return false;
    // The outline is tested as 64 chords. At a radius of 1000 a chord strays from the curve by
    // about 1.2 at most. The last step, k = 64, returns to the starting point and closes the ring.
    constexpr int kSegments = 64;
    PointF prev{cx + rx, cy};
    for (int k = 1; k <= kSegments; ++k) {
        const float a = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / kSegments;
        const PointF next{cx + rx * std::cos(a), cy + ry * std::sin(a)};
        if (segment_distance(p, prev, next) <= t) return true;
        prev = next;
    }
    return false;
}

// Picks the test by the annotation's data type. Rectangles pass on their own filled flag; texts,
// highlights, blurs, glows and watermarks always pass true. A type without a branch cannot be hit.
bool annotation_hit(const Annotation& a, PointF p, float t) {
    if (const auto* r = a.as<RectData>()) return rect_hit_test(r->box, r->filled, p, t);
    if (const auto* ar = a.as<ArrowData>()) {
        // The curve is sampled into points and then measured as a polyline, as freehand strokes
        // are.
        const auto points = sample_cubic_bezier(ar->start, ar->control1, ar->control2, ar->tip);
        return polyline_distance(points, p) <= t;
    }
    if (const auto* tx = a.as<TextData>()) {
        // The minimum of 1 keeps a text without width or height from having an empty box, so it
        // can still be picked.
        const CornerBox box{tx->x, tx->y, tx->x + std::max(tx->width, 1.0f), tx->y + std::max(tx->height, 1.0f)};
        return rect_hit_test(box, true, p, t);
    }
    if (const auto* h = a.as<HighlightData>()) return rect_hit_test(h->box, true, p, t);
    if (const auto* b = a.as<BlurData>()) return rect_hit_test(b->box, true, p, t);
    if (const auto* g = a.as<GlowData>()) return rect_hit_test(g->box, true, p, t);
    if (const auto* n = a.as<NumberData>()) {
        if (length(p - n->center) <= t + n->radius) return true;
        // The circle has been tested already, so the tail is measured from a point one radius from
        // the centre, toward its tip.
        return segment_distance(p, point_toward(n->center, n->tail_tip, n->radius), n->tail_tip) <= t;
    }
    if (const auto* l = a.as<LineData>()) return segment_distance(p, l->start, l->end) <= t;
    if (const auto* e = a.as<EllipseData>()) return ellipse_hit(*e, p, t);
    if (const auto* f = a.as<FreehandData>()) return polyline_distance(f->points.view(), p) <= t;
    if (const auto* w = a.as<WatermarkData>()) {
        const RectF b = normalized(w->box);
        const PointF c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        // The box is stored unrotated, so the point is turned back about the centre instead of
        // turning the box. A tiled watermark uses angle 0 and is tested against the box as it
        // stands.
        return rect_hit_test(w->box, true, unrotate_point(p, c, w->tiled ? 0.0f : w->angle), t);
    }
    return false;
}

}  // namespace

std::optional<std::size_t> hit_test_objects(const OverlayState& state, PointF point) {
    const float base = static_cast<float>(scaled(state, 6));
    const auto& objects = state.document.objects;
    // Walks from the last object to the first, so where objects overlap the later one wins. The
    // decrement inside the condition ends the loop at 0 without wrapping the unsigned index, also
    // for an empty list.
    for (std::size_t i = objects.size(); i-- > 0;) {
        // Half the stroke lies on each side of the line, so it widens the reach: a base of 6 and a
        // width of 10 give 11.
        const float t = base + 0.5f * objects[i].style.width;
        if (annotation_hit(objects[i], point, t)) return i;
    }
    return std::nullopt;
}

// Gives no result unless the selected annotation is an arrow. Where both control points are in
// reach, the first wins.
std::optional<std::uint8_t> hit_test_arrow_control_points(const OverlayState& state, PointF p) {
    const Annotation* a = selected_annotation(state);
    const auto* arrow = a ? a->as<ArrowData>() : nullptr;
    if (!arrow) return std::nullopt;
    const float d = static_cast<float>(scaled(state, 6));
    // The reach is a square, not a circle: with d = 6 an offset of (5, 5) hits although its
    // distance is about 7.1.
    const auto near = [&](PointF c) { return std::fabs(c.x - p.x) <= d && std::fabs(c.y - p.y) <= d; };
    if (near(arrow->control1)) return std::uint8_t{0};
    if (near(arrow->control2)) return std::uint8_t{1};
    return std::nullopt;
}

}  // namespace velmora
