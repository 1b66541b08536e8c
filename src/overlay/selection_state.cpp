// selection_state.cpp: selection, object selection, decorations and hint panel of the overlay record.
#include "overlay/selection_state.h"

#include <algorithm>
#include <cmath>

#include "app/key_names.h"
#include "common/num.h"
#include "i18n/texts.h"
#include "overlay/cursor/cursor_choice.h"
#include "overlay/hint_panel_layer.h"
#include "overlay/last_area.h"
#include "overlay/overlay_geometry.h"
#include "overlay/toolbar/toolbar_commands.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "overlay/snap/window_snap.h"

namespace velmora {

// ---- Objects ----------------------------------------------------------------------------------------

const Annotation* selected_annotation(const OverlayState& state) {
    // The index can outlast the object it named when the list gets shorter, so it is checked
    // against the size here. Callers test the pointer, not the index.
    if (!state.selected_object || *state.selected_object >= state.document.objects.size()) return nullptr;
    return &state.document.objects[*state.selected_object];
}

// The pointer leads into document.objects and is invalid once that vector grows or loses elements.
Annotation* selected_annotation(OverlayState& state) {
    if (!state.selected_object || *state.selected_object >= state.document.objects.size()) return nullptr;
    return &state.document.objects[*state.selected_object];
}

std::optional<IRect> drawing_rect(const OverlayState& state) {
    if (!state.drawing) return std::nullopt;
    return object_pixel_rect(*state.drawing);
}

bool has_glow(const std::vector<Annotation>& objects) {
    return std::any_of(objects.begin(), objects.end(),
                       [](const Annotation& a) { return a.kind() == AnnotationKind::Glow; });
}

// The area a change to the selected object can touch: its pixels and its rotate handle.
// repaint_object_change uses it for the state after the change.
std::optional<IRect> selected_object_area(const OverlayState& state) {
    const Annotation* a = selected_annotation(state);
    if (!a) return std::nullopt;
    return union_rect(object_pixel_rect(*a), rotate_handle_bounds(*a, state.ui_scale));
}

// Larger than selected_object_area: the object's rectangle gets a scaled margin of 12 for what is
// drawn around it, while the handle's bounds are taken as they are.
std::optional<IRect> selected_decoration_rect(const OverlayState& state) {
    const Annotation* a = selected_annotation(state);
    if (!a) return std::nullopt;
    return union_rect(grow_rect(object_pixel_rect(*a), scaled(state, 12)), rotate_handle_bounds(*a, state.ui_scale));
}

// `previous` has to be taken before the object is changed, as the new area is read from the state
// here. With neither area there is nothing to repaint.
void repaint_object_change(OverlayState& state, OverlayEffects& fx, std::optional<IRect> previous) {
    if (const auto r = union_rect(previous, selected_object_area(state))) fx.repaint(grow_rect(*r, 10));
}

void select_object(OverlayState& state, OverlayEffects& fx, std::optional<std::size_t> index) {
    if (state.selected_object == index) return;
    const bool was_selected = state.selected_object.has_value();
    // Set before the toolbar calls, which work from the state and would otherwise still see the
    // former object.
    state.selected_object = index;
    refresh_toolbar_row(state, fx);
    relayout_toolbar(state, fx);
    if (state.selection && (was_selected || index))
        fx.repaint(grow_rect(*state.selection, scaled(state, 60)));
}

// Shifts the history along with the live objects, since an undo after the shift would otherwise
// bring objects back at their old place.
void translate_document_with_history(Document& doc, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    // Freehand points are shared between the objects and the snapshots; each shared list is moved once
    // and the moved list shared again, so the history does not grow by a copy per snapshot.
    struct MovedPoints {
        // Holding `before` keeps the old point list alive for the whole run, so its storage cannot
        // be freed and reused by another list, which would give a false match.
        FreehandPoints before;
        FreehandPoints after;
    };
    std::vector<MovedPoints> moved;
    const auto move = [&](Annotation& a) {
        auto* f = a.as<FreehandData>();
        if (!f) {
            translate_annotation(a, fx, fy);
            return;
        }
        // A stroke found in the objects and in three snapshots is translated once; the other three
        // times it only takes over the moved list.
        for (const MovedPoints& m : moved) {
            if (m.before.shares_storage_with(f->points)) {
                f->points = m.after;
                return;
            }
        }
        // Taken before the translation, while the object still refers to the old list that other
        // snapshots are compared with.
        FreehandPoints before = f->points;
        translate_annotation(a, fx, fy);
        moved.push_back({std::move(before), f->points});
    };
    for (Annotation& a : doc.objects) move(a);
    for (DocumentSnapshot& s : doc.undo)
        for (Annotation& a : s) move(a);
    for (DocumentSnapshot& s : doc.redo)
        for (Annotation& a : s) move(a);
    // A snapshot still pending is part of the history too and has to move with it.
    if (doc.pending)
        for (Annotation& a : *doc.pending) move(a);
}

// ---- Toolbar and pop-ups ----------------------------------------------------------------------------

namespace {

std::optional<ToolbarLayout> place_toolbar_for(const OverlayState& state, IRect selection) {
    return place_toolbar_for_selection(state, selection);
}

}  // namespace

std::optional<IRect> hovered_button_rect(const OverlayState& state) {
    // The corner radius item can be hovered but counts as no button here, so it yields no
    // rectangle.
    if (!state.toolbar || state.hovered_item == kHoverNone || state.hovered_item == kHoverCornerRadius)
        return std::nullopt;
    return toolbar_button_rect(*state.toolbar, state.hovered_command);
}

// Includes the toolbar's bar besides the open pop-ups. None when the toolbar is absent and nothing
// is open.
std::optional<IRect> popup_rects_union(const OverlayState& state) {
    std::optional<IRect> r;
    if (state.font_list.open) r = union_rect(r, state.font_list.rect);
    if (state.color_panel.open) r = union_rect(r, state.color_panel.rect);
    if (state.line_style_menu.open) r = union_rect(r, state.line_style_menu.rect);
    if (state.badge_mark_menu.open) r = union_rect(r, state.badge_mark_menu.rect);
    if (state.toolbar) r = union_rect(r, state.toolbar->bar);
    return r;
}

// Ends hover and tooltip but repaints nothing: the caller gets the tooltip's old rectangle and
// must add it to its own repaint.
std::optional<IRect> take_tooltip(OverlayState& state, OverlayEffects& fx) {
    // A hovered item may have a tooltip timer running before any tooltip is visible, so either one
    // is reason enough to stop it.
    if (state.hovered_item != kHoverNone || state.tooltip) fx.kill_timer(kTimerTooltip);
    state.hovered_item = kHoverNone;
    std::optional<IRect> r;
    if (state.tooltip) r = state.tooltip->rect;
    state.tooltip.reset();
    return r;
}

bool clear_toolbar_hover(OverlayState& state, OverlayEffects& fx) {
    // Read before take_tooltip, which sets hovered_item to kHoverNone and would make this
    // rectangle come out empty.
    const std::optional<IRect> old_hover = hovered_button_rect(state);
    const bool had_tooltip = state.tooltip.has_value();
    const std::optional<IRect> old_tip = take_tooltip(state, fx);
    if (had_tooltip || old_hover) repaint_hover_change(state, fx, old_tip, old_hover);
    // Tells whether a tooltip was visible; a hover that ended without one returns false although
    // it was repainted.
    return had_tooltip;
}

// Changes flags only. A caller that wants the pop-ups erased must take popup_rects_union first,
// because closed ones no longer count in it.
void close_popups(OverlayState& state) {
    state.font_list.open = false;
    state.font_list.hovered_row.reset();
    state.color_panel.open = false;
    state.color_panel.drag = ColorPanelDrag::None;
    state.color_panel.hovered_preset.reset();
    state.line_style_menu.open = false;
    state.line_style_menu.hovered_row.reset();
    state.badge_mark_menu.open = false;
    state.badge_mark_menu.hovered_row.reset();
}

// The bar height is kept when the layout goes away, so that toolbar_height_for_label can still use
// it during a selection drag.
void store_toolbar_layout(OverlayState& state, std::optional<ToolbarLayout> layout) {
    if (layout) state.remembered_bar_height = layout->bar.height;
    state.toolbar = std::move(layout);
}

void repaint_toolbar_and_popups(OverlayState& state, OverlayEffects& fx) {
    if (const auto r = popup_rects_union(state)) fx.repaint(grow_rect(*r, 2));
}

// Brings picker box, hint panel and toolbar in line with the state after something they depend on
// changed. Without a selection only the first two are handled.
void relayout_toolbar(OverlayState& state, OverlayEffects& fx) {
    // The picker box follows whether the picker applies.
    if (!picker_active(state) && (state.picked_color || state.picker_box)) {
        // Copied before the reset, as it is the only record of where the box was drawn.
        const std::optional<IRect> old_box = state.picker_box;
        state.picked_color.reset();
        state.picker_box.reset();
        if (old_box) fx.repaint(*old_box);
    }
    update_hint_panel(state, fx);
    if (!state.selection) return;
    std::optional<ToolbarLayout> next = place_toolbar_for(state, *state.selection);
    const std::optional<IRect> old_bar = state.toolbar ? std::optional(state.toolbar->bar) : std::nullopt;
    const std::optional<IRect> new_bar = next ? std::optional(next->bar) : std::nullopt;
    store_toolbar_layout(state, std::move(next));
    // The new layout is stored even when the bar has not moved; only the tooltip's removal and the
    // repaint are skipped.
    if (old_bar == new_bar) return;
    const std::optional<IRect> old_tip = take_tooltip(state, fx);
    auto r = union_rect(grow_rect(old_bar, 2), grow_rect(new_bar, 2));
    r = union_rect(r, grow_rect(old_tip, 2));
    // The label's place depends on the bar height, so it is computed after the new layout was
    // stored.
    r = union_rect(r, size_label_rect(state, *state.selection));
    if (r) fx.repaint(*r);
}

// ---- Selection --------------------------------------------------------------------------------------

void set_selection(OverlayState& state, OverlayEffects& fx, std::optional<IRect> selection) {
    if (state.selection == selection) return;
    const std::optional<IRect> old = state.selection;
    // The old label is measured with the toolbar it was shown with.
    const std::optional<IRect> old_label = old ? std::optional(size_label_rect(state, *old)) : std::nullopt;
    state.selection = selection;
    const std::optional<IRect> old_tip = take_tooltip(state, fx);
    // Taken before the pop-ups close and the toolbar is replaced; afterwards their old places are
    // lost.
    const std::optional<IRect> old_popups = popup_rects_union(state);
    close_popups(state);
    // Without a selection the toolbar goes away, but its height stays remembered.
    store_toolbar_layout(state, selection ? place_toolbar_for(state, *selection) : std::nullopt);
    const int s60 = scaled(state, 60);
    std::optional<IRect> r = union_rect(grow_rect(old, s60), grow_rect(selection, s60));
    r = union_rect(r, old_label);
    if (selection) r = union_rect(r, size_label_rect(state, *selection));
    r = union_rect(r, grow_rect(old_popups, 2));
    // The pop-ups are closed by now, so this adds just the new bar.
    r = union_rect(r, grow_rect(popup_rects_union(state), 2));
    r = union_rect(r, grow_rect(old_tip, 2));
    if (r) fx.repaint(*r);
    // The panel is allowed only without a selection, so it is updated once the new value is in
    // place.
    update_hint_panel(state, fx);
}

void apply_selection_rect(OverlayState& state, OverlayEffects& fx, IRect rect) {
    // The snap result is taken: the highlight it showed, with the size labels of the window and of a
    // snapped control, is repainted after the selection is set.
    const std::optional<IRect> old_snap =
        union_rect(snap_area(state, state.snap_rect), snap_area(state, state.window_rect));
    // Every trace of the snap is cleared, the running animation and the list of controls included,
    // so no later step works with a highlight that is no longer shown.
    state.snap_rect.reset();
    state.window_rect.reset();
    state.previous_window_rect.reset();
    state.hovered_window.reset();
    state.snap_press.reset();
    state.snap_animation = {};
    state.control_rects.clear();
    state.control_index = 0;
    // Runs while the former selection is still set, so the decorations around it are repainted
    // there; set_selection then handles the change of rectangle.
    select_object(state, fx, std::nullopt);
    state.selection_adjusts = true;
    state.press_in_selection = true;
    set_selection(state, fx, rect);
    if (old_snap) fx.repaint(*old_snap);
    // Last, so that the cursor is chosen from the finished state.
    refresh_cursor(state, fx);
}

void select_last_area(OverlayState& state, OverlayEffects& fx) {
    // An existing selection is never replaced by this command, and pin-edit mode does not offer
    // it.
    if (state.selection || state.pin_edit) return;
    const std::optional<IRect> area = read_last_area();
    if (!area) return;
    // The remembered area is matched against the image placed at the overlay's origin, unlike the
    // monitors in select_fullscreen, which are matched against an image at 0, 0. An area without
    // overlap selects nothing.
    const IRect image{state.origin.x, state.origin.y, static_cast<int>(state.image_width),
                      static_cast<int>(state.image_height)};
    if (const auto r = intersect_rect_relative(*area, image)) apply_selection_rect(state, fx, *r);
}

void select_fullscreen(OverlayState& state, OverlayEffects& fx) {
    // The pointer decides which monitor is meant, so nothing happens until its position is known.
    if (state.selection || state.pin_edit || !state.pointer) return;
    const std::optional<IRect> monitor = monitor_at(state.monitors, *state.pointer);
    if (!monitor) return;
    const IRect image{0, 0, static_cast<int>(state.image_width), static_cast<int>(state.image_height)};
    // Clipped to the captured image, since a selection must lie within its pixels.
    if (const auto r = intersect_rect(*monitor, image)) apply_selection_rect(state, fx, *r);
}

void refresh_cursor(OverlayState& state, OverlayEffects& fx) {
    // Uses the last known pointer and modifiers, so the cursor can change without a mouse move.
    if (state.pointer) update_cursor(state, fx, *state.pointer, state.last_mods);
}

// ---- Size label and hint panel ----------------------------------------------------------------------

int toolbar_height_for_label(const OverlayState& state) {
    if (state.toolbar) return state.toolbar->bar.height;
    // During a drag the toolbar can be absent; the remembered height keeps the label where it will
    // be once the bar returns.
    if (state.selection_drag.kind != kSelectionDragNone) return state.remembered_bar_height;
    return 0;
}

std::optional<IRect> monitor_rect_of(const OverlayState& state, IRect rect) {
    if (state.pin_edit) return std::nullopt;
    auto m = nearest_monitor(state.monitors, rect);
    // A monitor of width or height 0 is raised to 1, so the label placement gets no empty
    // rectangle.
    if (m) m->width = std::max(m->width, 1), m->height = std::max(m->height, 1);
    return m;
}

IRect size_label_rect(const OverlayState& state, IRect selection) {
    // Depends on the current toolbar through its height: to erase an old label, call this before a
    // new layout is stored.
    return place_size_label(selection, static_cast<int>(state.image_width), static_cast<int>(state.image_height),
                            toolbar_height_for_label(state), state.ui_scale, monitor_rect_of(state, selection));
}

std::vector<HintRow> shortcut_hint_rows(const OverlayState& state) {
    std::vector<HintRow> rows;
    const auto key_text = [&](std::uint32_t key, std::uint32_t mods) {
        return shortcut_text(key, mods, state.key_char_map);
    };
    // A key of 0 means the shortcut is not set, and its row is left out.
    if (state.fullscreen_key != 0)
        rows.push_back({key_text(state.fullscreen_key, 0), std::string(overlay_text(OverlayText::HintFullscreen))});
    if (state.last_area_key != 0)
        rows.push_back({key_text(state.last_area_key, 0), std::string(overlay_text(OverlayText::HintLastArea))});
    if (state.control_snap)
        rows.push_back({std::string(overlay_text(OverlayText::HintWheelKey)),
                        std::string(overlay_text(OverlayText::HintSnapLevel))});
    if (state.recapture_key != 0)
        rows.push_back({key_text(state.recapture_key, state.recapture_modifiers),
                        std::string(overlay_text(OverlayText::HintRecapture))});
    // Added without a condition, so the list has at least this one row.
    rows.push_back({"Esc", std::string(overlay_text(OverlayText::HintExit))});
    return rows;
}

// The panel belongs to the untouched overlay: a selection, a drag, a text editor or a first object
// each hide it.
bool hint_panel_allowed(const OverlayState& state) {
    return state.key_hints && !state.pin_edit && !state.selection &&
           state.selection_drag.kind == kSelectionDragNone && !state.text_editor && state.document.objects.empty();
}

std::optional<IRect> hint_panel_rect(OverlayState& state) {
    if (!hint_panel_allowed(state)) return std::nullopt;
    const float s = state.ui_scale;
    // Texts are measured once. Later changes to the rows or the scale have no effect on the size
    // until `measured` is cleared.
    if (!state.hint_panel.measured) {
        const std::vector<HintRow> rows = shortcut_hint_rows(state);
        if (rows.empty()) return std::nullopt;
        const HintRowMetrics m = hint_panel_metrics(*state.text, rows, s);
        const float n = static_cast<float>(rows.size());
        // With scale 1, a key width of 60 and a description width of 140 this is 16 + 60 + 24 +
        // 140 = 240, plus 2 = 242. Four rows of height 20 give 3 * 8 + 80 + 24 = 128, plus 2 = 130
        // for the height below.
        state.hint_panel.width = round_to<int>(std::ceil(16 * s + m.key_width + 2 * 12 * s + m.description_width)) + 2;
        state.hint_panel.height = round_to<int>(std::ceil((n - 1) * 8 * s + n * m.row_height + 2 * 12 * s)) + 2;
        state.hint_panel.measured = true;
    }
    const int margin = scaled(state, 12);
    const int h = state.hint_panel.height;
    // Bottom left corner: an image 1080 high, a panel of 130 and a margin of 12 put y at 938. On
    // an image too low for the panel, y stays at the margin.
    const IRect r{margin, std::max(margin, static_cast<int>(state.image_height) - h - margin), state.hint_panel.width,
                  h};
    // The panel gives way while the pointer is inside its place; the next update after the pointer
    // has left brings it back.
    if (state.pointer && rect_contains(r, *state.pointer)) return std::nullopt;
    return r;
}

void update_hint_panel(OverlayState& state, OverlayEffects& fx) {
    const std::optional<IRect> next = hint_panel_rect(state);
    // Cheap to call on each change: an unchanged rectangle ends here without a repaint.
    if (next == state.hint_panel.rect) return;
    const std::optional<IRect> old = state.hint_panel.rect;
    state.hint_panel.rect = next;
    if (const auto r = union_rect(old, next)) fx.repaint(*r);
}

// ---- Picker pieces ----------------------------------------------------------------------------------

bool picker_active(const OverlayState& state) {
    return state.color_picker && state.tool == kNoTool && !drag_in_progress(state) && !state.text_editor &&
           !state.pin_edit;
}

// Stricter than picker_active: the picker may stay active with a selection, but its info box is
// shown only without a selection and without a selected object.
bool picker_info_visible(const OverlayState& state) {
    return picker_active(state) && !state.selection && !state.selected_object;
}

std::optional<Rgba> sample_clean_pixel(const OverlayState& state, int x, int y) {
    if (x < 0 || y < 0 || x >= state.clean_canvas.width() || y >= state.clean_canvas.height()) return std::nullopt;
    const PremulPixel p = state.clean_canvas.pixel(x, y);
    // In a premultiplied pixel no channel can exceed alpha, so one that does is no valid colour
    // and gives no sample.
    if (p.r > p.a || p.g > p.a || p.b > p.a) return std::nullopt;
    // At full alpha the stored channels are already the straight ones, so no rounding is involved.
    if (p.a == 255) return Rgba{p.r, p.g, p.b, p.a};
    // Handled apart because the division below would be by zero.
    if (p.a == 0) return Rgba{0, 0, 0, 0};
    const float k = static_cast<float>(p.a) / 255.0f;
    const auto demul = [k](std::uint8_t c) {
        // Divides the alpha out and rounds to nearest: a channel of 20 at alpha 51 gives k = 0.2
        // and 100.5, cut to 100. A channel equal to alpha gives 255.5, which the min caps at 255.
        return static_cast<std::uint8_t>(std::min(255.0f, static_cast<float>(c) / k + 0.5f));
    };
    return Rgba{demul(p.r), demul(p.g), demul(p.b), p.a};
}

}  // namespace velmora
