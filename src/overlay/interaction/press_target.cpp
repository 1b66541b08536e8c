// press_target.cpp: the press classification, first match wins.
#include "overlay/interaction/press_target.h"

#include <array>
#include <cmath>

#include "overlay/cursor/cursor_choice.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"

namespace velmora {

namespace {

bool near(PointF a, PointF b, float t) { return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t; }

// Handle ids in the order they are tested: top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right.
constexpr std::array<std::uint8_t, 8> kBoxHandleOrder = {6, 1, 5, 4, 3, 8, 2, 7};

std::optional<std::uint8_t> box_handle_at(RectF box, PointF p, float t) {
    const std::array<PointF, 8> points = box_handle_points(box);
    for (std::uint8_t id : kBoxHandleOrder)
        if (near(points[id - 1], p, t)) return id;
    return std::nullopt;
}

std::optional<std::uint8_t> object_handle_at(const OverlayState& state, const Annotation& a, PointF p, float t) {
    if (const auto* l = a.as<LineData>()) {
        if (near(l->start, p, t)) return kHandleLineStart;
        if (near(l->end, p, t)) return kHandleLineEnd;
        return std::nullopt;
    }
    if (const auto* ar = a.as<ArrowData>()) {
        if (near(ar->start, p, t)) return kHandleArrowStart;
        if (near(ar->tip, p, t)) return kHandleArrowTip;
        return std::nullopt;
    }
    if (const auto frame = watermark_frame(a)) {
        if (near(rotate_handle_point(*frame, state.ui_scale), p, t)) return kHandleRotate;
        return box_handle_at(frame->box, unrotate_point(p, frame->center, frame->angle), t);
    }
    if (const auto corner = corner_radius_handle(a, state.ui_scale); corner && near(*corner, p, t))
        return kHandleCornerRadius;
    return box_handle_at(handle_box(a), p, t);
}

// Selection handle kinds in test order: top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right; positions at the corners and the edge midpoints.
std::optional<std::uint8_t> selection_handle_at(IRect sel, PointF p, float t) {
    const float x0 = static_cast<float>(sel.x), y0 = static_cast<float>(sel.y);
    const float x1 = x0 + static_cast<float>(sel.width), y1 = y0 + static_cast<float>(sel.height);
    const float mx = static_cast<float>(sel.x + sel.width / 2), my = static_cast<float>(sel.y + sel.height / 2);
    const std::array<std::pair<std::uint8_t, PointF>, 8> handles = {{
        {5, {x0, y0}}, {0, {mx, y0}}, {4, {x1, y0}}, {3, {x0, my}},
        {2, {x1, my}}, {7, {x0, y1}}, {1, {mx, y1}}, {6, {x1, y1}},
    }};
    for (const auto& [kind, point] : handles)
        if (near(point, p, t)) return kind;
    return std::nullopt;
}

}  // namespace

RectF handle_box(const Annotation& a) {
    if (const auto frame = watermark_frame(a)) return frame->box;
    return to_rectf(object_pixel_rect(a));
}

RectF resize_box(const Annotation& a) {
    if (const auto frame = watermark_frame(a)) return frame->box;
    // Box kinds are resized by their own box; the bounds add the stroke and anti-aliasing margin around it.
    if (const auto* r = a.as<RectData>()) return normalized(r->box);
    if (const auto* h = a.as<HighlightData>()) return normalized(h->box);
    if (const auto* b = a.as<BlurData>()) return normalized(b->box);
    if (const auto* g = a.as<GlowData>()) return normalized(g->box);
    if (const auto* e = a.as<EllipseData>()) return normalized(e->box);
    return object_bounds(a);
}

PressTarget hit_test_handles(const OverlayState& state, PointF p, bool ctrl, bool space) {
    const float t = static_cast<float>(scaled(state, 6));
    const Annotation* selected = selected_annotation(state);
    if (selected) {
        if (const auto h = object_handle_at(state, *selected, p, t))
            return {.kind = PressKind::ObjectHandle, .handle = *h, .index = *state.selected_object};
        if (const auto c = hit_test_arrow_control_points(state, p))
            return {.kind = PressKind::ArrowControl, .control = *c, .index = *state.selected_object};
    }
    if (!state.selection) return {};
    const IRect sel = *state.selection;
    if (!state.pin_edit) {
        if (const auto k = selection_handle_at(sel, p, t)) return {.kind = PressKind::SelectionHandle, .drag_kind = *k};
    }
    if (!rect_contains(sel, p)) return {};
    if (!state.pin_edit && space) return {.kind = PressKind::MoveSelection};

    // Ctrl grabs any annotation (a tool armed would otherwise start a new drawing on it); without Ctrl,
    // the band around the selected annotation's box does, so a thin or outlined box is easy to take.
    bool grab = false;
    const bool end_handles = selected && (selected->kind() == AnnotationKind::Arrow || selected->kind() == AnnotationKind::Line);
    if (!end_handles) {
        if (ctrl) {
            grab = true;
        } else if (selected) {
            // The band follows the stroke, which is centred on the geometric box.
            const RectF b = resize_box(*selected);
            const bool in_grown = p.x >= b.left - t && p.x <= b.right + t && p.y >= b.top - t && p.y <= b.bottom + t;
            const bool thin = b.width() <= 2 * t || b.height() <= 2 * t;
            const bool near_edge = std::fabs(p.x - b.left) <= t || std::fabs(p.x - b.right) <= t ||
                                   std::fabs(p.y - b.top) <= t || std::fabs(p.y - b.bottom) <= t;
            grab = in_grown && (thin || near_edge);
        }
    }
    const bool no_tool = state.tool == kNoTool && !state.pin_edit;
    if (const auto hit = hit_test_objects(state, p)) {
        if (no_tool || grab) return {.kind = PressKind::MoveObject, .index = *hit};
        return {.kind = PressKind::ObjectPress, .index = *hit};
    }
    return {.kind = no_tool ? PressKind::MoveSelection : PressKind::NewObject};
}

}  // namespace velmora
