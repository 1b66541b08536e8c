// toolbar_commands.cpp: the toolbar's commands, presses, sliders, hover and tooltips.
#include "overlay/toolbar/toolbar_commands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/relay_slots.h"
#include "common/debug_log.h"
#include "common/num.h"
#include "editor/document.h"
#include "overlay/textinput/text_editor.h"
#include "overlay/objedit/object_edit.h"
#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"
#include "overlay/results.h"
#include "overlay/selection_state.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/dropdown_menu.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "overlay/toolbar/tip/tooltip.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "render/image_asset.h"
#include "render/watermark/watermark.h"

namespace velmora {

namespace {

// Carries out what the toolbar's buttons, menus, sliders and hover ask for, changing OverlayState
// and requesting repaints through OverlayEffects. A button press goes from toolbar_press to
// run_toolbar_command, which closes pop-ups, handles output, undo and text itself, and hands the
// rest to run_command before re-placing the bar. Edits of a selected object made here note its old
// area, open an edit, fetch the object again, change it and commit with a flag for whether
// anything changed. A slider drag holds that edit open from the press until end_slider_drag, so
// each begin needs its commit.
void repaint_bar(OverlayState& state, OverlayEffects& fx) {
    if (state.toolbar) fx.repaint(grow_rect(state.toolbar->bar, 2));
}

// Re-places the bar for the current state and repaints it.
void replace_and_repaint_bar(OverlayState& state, OverlayEffects& fx) {
    // The row is settled and the bar laid out before the repaint, because repaint_bar reads the
    // bar's rectangle from the state at that moment.
    refresh_toolbar_row(state, fx);
    relayout_toolbar(state, fx);
    repaint_bar(state, fx);
}

// Null when nothing is selected or the selection is of another kind. Callers that go on to edit
// ask again after document_begin_edit instead of keeping an earlier pointer.
WatermarkData* selected_watermark(OverlayState& state) {
    Annotation* a = selected_annotation(state);
    return a ? a->as<WatermarkData>() : nullptr;
}

std::optional<IRect> watermark_area(const OverlayState& state) { return selected_object_area(state); }

// The mark becomes the setting for later badges and the Number tool becomes active even when no
// badge is selected; a selected badge is then changed as one edit.
void set_badge_mark(OverlayState& state, OverlayEffects& fx, BadgeMark mark) {
    state.badge_mark = mark;
    relay_slots().pending_badge_mark.put(mark);
    state.tool = static_cast<std::uint8_t>(AnnotationKind::Number);
    Annotation* a = selected_annotation(state);
    const NumberData* badge = a ? a->as<NumberData>() : nullptr;
    // Leaving before document_begin_edit means that choosing the mark a badge already has opens no
    // edit.
    if (!badge || badge->mark == mark) return;
    const std::optional<IRect> before = selected_object_area(state);
    document_begin_edit(state.document);
    a = selected_annotation(state);
    // Worked out before the badge is written, so the object list passed in still holds this badge
    // with its old mark and number.
    const BadgeContent next = next_badge_content(mark, state.document.objects);
    auto* d = a->as<NumberData>();
    d->mark = next.mark;
    d->number = next.number;
    // The new mark or number can take a different amount of room, so the badge is measured again
    // before the commit and before its new area is repainted.
    measure_annotation(*a, *state.text);
    document_commit(state.document, true);
    repaint_object_change(state, fx, before);
}

void set_watermark_source(OverlayState& state, OverlayEffects& fx, bool image) {
    // Compared with the settings on show, not with the state's own flag, so choosing the source
    // already shown does nothing, not even ending a text edit.
    if (image == current_watermark_settings(state).image) return;
    commit_text_edit(state, fx);
    state.watermark_is_image = image;
    // The order of the tests matters: text never opens the dialog, and neither does an image
    // source with a path already stored. If the dialog yields nothing, choose_watermark_image puts
    // the flag back to text and the selection stays; otherwise the object is deselected.
    if (!image || state.watermark_image_path || choose_watermark_image(state, fx, false))
        select_object(state, fx, std::nullopt);
}

void set_watermark_tiling(OverlayState& state, OverlayEffects& fx, bool tiled) {
    if (tiled == current_watermark_settings(state).tiled) return;
    // Stored before the selection is looked at, so the switch also takes effect when there is no
    // watermark to edit.
    state.watermark_tiled = tiled;
    if (!selected_watermark(state)) return;
    const std::optional<IRect> before = watermark_area(state);
    document_begin_edit(state.document);
    WatermarkData* w = selected_watermark(state);
    bool changed = w->tiled != tiled;
    w->tiled = tiled;
    if (tiled) {
        // A tiled watermark is stretched over the selection: x = 100, y = 50, width 400 and height
        // 300 give the corners 100, 50, 500, 350. The 320 by 160 box serves only when there is no
        // selection. Turning tiling off leaves the box as it is.
        CornerBox box{0, 0, 320, 160};
        if (state.selection) {
            const IRect& s = *state.selection;
            box = {float(s.x), float(s.y), float(s.x + s.width), float(s.y + s.height)};
        }
        // A box that moves counts as a change too, so the commit flag covers both fields.
        if (w->box != box) w->box = box, changed = true;
    }
    document_commit(state.document, changed);
    if (const auto r = union_rect(before, watermark_area(state))) fx.repaint(grow_rect(*r, 12));
}

void run_command(OverlayState& state, OverlayEffects& fx, const ToolbarCommand& c) {
    const Annotation* selected = selected_annotation(state);
    switch (c.code) {
        case kCmdSelectTool:
            if (c.arg >= kAnnotationKindCount) return;
            state.tool = c.arg;
            // An image watermark cannot be placed without a file, so taking up the tool asks for
            // one. If none is chosen, the source falls back to text and the tool stays active.
            if (c.arg == static_cast<std::uint8_t>(AnnotationKind::Watermark) && state.watermark_is_image &&
                !state.watermark_image_path)
                choose_watermark_image(state, fx, false);
            if (state.color_slot >= 2) regenerate_gradient_palette(state);
            break;
        case kCmdClearTool:
            // While a pin is being edited the current tool is kept, so this command changes
            // nothing there.
            if (!state.pin_edit) state.tool = kNoTool;
            break;
        case kCmdSelectColorSlot:
            if (c.slot >= 2 && !gradient_applies(state.tool, selected)) return;
            // Every slot from 2 up means the gradient, so 7 becomes 2 while 1 stays 1. The minimum
            // is taken in 64 bits before narrowing; narrowing first could turn a large slot into 0
            // or 1.
            state.color_slot = static_cast<std::uint32_t>(std::min<std::uint64_t>(c.slot, 2));
            relay_slots().pending_color_index.put(state.color_slot);
            apply_style_to_selected(state, fx);
            break;
        case kCmdToggleFill:
            if (!fill_applies(state.tool, selected)) break;
            state.fill = !state.fill;
            apply_style_to_selected(state, fx);
            break;
        case kCmdSetLineStyle:
            // Checked before the cast so that no number above the last accepted style gets into
            // the state or the relay slot.
            if (c.arg > static_cast<std::uint8_t>(LineStyle::DashDot)) return;
            if (!line_style_applies(state.tool, selected, state.fill)) break;
            state.line_style = static_cast<LineStyle>(c.arg);
            relay_slots().pending_line_style.put(state.line_style);
            apply_style_to_selected(state, fx);
            break;
        case kCmdSetBadgeMark:
            if (c.arg > static_cast<std::uint8_t>(BadgeMark::Cross)) return;
            set_badge_mark(state, fx, static_cast<BadgeMark>(c.arg));
            break;
        case kCmdWatermarkSource:
            set_watermark_source(state, fx, c.arg != 0);
            break;
        case kCmdWatermarkTiling:
            set_watermark_tiling(state, fx, c.arg != 0);
            break;
        case kCmdPickWatermarkImage: {
            const WatermarkData* w = selected_watermark(state);
            // True only when the selected watermark already shows an image; its picture is then
            // replaced. For a text watermark, or with none selected, the file only becomes the one
            // used from now on.
            const bool image = w && w->content && std::holds_alternative<WatermarkImage>(*w->content);
            choose_watermark_image(state, fx, image);
            break;
        }
        default:
            break;
    }
}

// The row of a drop-down runs as the command of that row.
void run_menu_row(OverlayState& state, OverlayEffects& fx, DropdownMenu& menu, std::uint8_t code, IPoint p) {
    // The row is looked up while the menu is still open, and the menu is closed before the command
    // runs. Its index becomes the command's arg, so the rows must follow the order of LineStyle or
    // BadgeMark. A press inside the menu but on no row just closes it.
    const std::optional<std::uint8_t> row = menu_row_at(menu, p, state.ui_scale);
    close_menu(state, fx, menu);
    if (row) run_toolbar_command(state, fx, toolbar_command(code, *row));
}

// While one of these runs, update_toolbar_hover clears the hover instead of following the pointer.
bool any_drag(const OverlayState& state) {
    return state.selection_drag.kind != kSelectionDragNone || state.drawing || state.object_drag ||
           state.arrow_control_drag || state.slider_drag.slider != kSliderNone;
}

bool hover_code(std::uint8_t code) {
    // The ranges rest on the numeric order of the command codes: a code inserted below
    // kCmdLineStyleMenu, or between undo and quick save, gets a hover without being listed here.
    return code <= kCmdLineStyleMenu || code == kCmdBadgeMarkMenu ||
           (code >= kCmdUndo && code <= kCmdQuickSave) || code == kCmdOpacitySlider ||
           code == kCmdSpacingSlider;
}

std::optional<PointF> corner_handle(const OverlayState& state) {
    const Annotation* a = selected_annotation(state);
    return a ? corner_radius_handle(*a, state.ui_scale) : std::nullopt;
}

}  // namespace

// ---- Commands ---------------------------------------------------------------------------------------

void run_toolbar_command(OverlayState& state, OverlayEffects& fx, const ToolbarCommand& c) {
    close_color_panel(state, fx);
    // A menu's own button leaves that menu alone, so the toggle below still finds it open and can
    // close it. Closing it first would make a second press open it again.
    if (c.code != kCmdLineStyleMenu) close_menu(state, fx, state.line_style_menu);
    if (c.code != kCmdBadgeMarkMenu) close_menu(state, fx, state.badge_mark_menu);
    switch (c.code) {
        case kCmdLineStyleMenu:
            return toggle_line_style_menu(state, fx);
        case kCmdBadgeMarkMenu:
            return toggle_badge_mark_menu(state, fx);
        case kCmdUndo:
            document_undo(state, fx);
            return;
        case kCmdRedo:
            document_redo(state, fx);
            return;
        case kCmdPin:
            return run_output(state, fx, OutputKind::Pin);
        case kCmdLongShot:
            return run_output(state, fx, OutputKind::LongShot);
        case kCmdCopy:
            return run_output(state, fx, OutputKind::Copy);
        case kCmdSaveAs:
            return run_output(state, fx, OutputKind::SaveAs);
        case kCmdQuickSave:
            return run_output(state, fx, OutputKind::QuickSave);
        case kCmdFontList:
            return toggle_font_list(state, fx);
        case kCmdToggleBold:
        case kCmdToggleItalic:
        case kCmdFontSizeDown:
        case kCmdFontSizeUp: {
            close_font_list(state, fx);
            // Each button asks for a definite result based on the style on show, not for a flip: a
            // shown size of 24 becomes a request for 22 or 26. Limits are applied later, in
            // apply_font_change, so 11 - 2 = 9 ends as 10.
            const TextStyleShown shown = current_text_style(state);
            TextPropertyChange change;
            if (c.code == kCmdToggleBold) change = {TextPropertyChange::Kind::Bold, {}, !shown.bold};
            if (c.code == kCmdToggleItalic) change = {TextPropertyChange::Kind::Italic, {}, !shown.italic};
            if (c.code == kCmdFontSizeDown)
                change = {TextPropertyChange::Kind::Size, {}, false, shown.size - 2};
            if (c.code == kCmdFontSizeUp)
                change = {TextPropertyChange::Kind::Size, {}, false, shown.size + 2};
            return apply_text_property(state, fx, change);
        }
        case kCmdFontSizeValue:
            return close_font_list(state, fx);
        case kCmdOpacitySlider:
        case kCmdSpacingSlider:
            return;  // a press starts the slider drag instead
        default:
            break;
    }
    // run_command makes the same test, but returning here also skips re-placing and repainting the
    // bar for a press that has no effect.
    if (c.code == kCmdSelectColorSlot && c.slot >= 2 &&
        !gradient_applies(state.tool, selected_annotation(state)))
        return;
    run_command(state, fx, c);
    // relayout_toolbar also refreshes the picker's box, which applies only without a tool.
    replace_and_repaint_bar(state, fx);
}

// ---- Presses ----------------------------------------------------------------------------------------

bool toolbar_press(OverlayState& state, OverlayEffects& fx, IPoint p) {
    if (!state.toolbar || !rect_contains(state.toolbar->bar, p)) return false;
    const ToolbarCommand c = toolbar_hit_test(*state.toolbar, p);
    // A press in a gap of the bar still counts as taken, so the caller does not treat it as a
    // press on what lies beneath.
    if (c.code == kToolbarHitNone) return true;
    if (c.code == kCmdOpacitySlider || c.code == kCmdSpacingSlider) {
        close_color_panel(state, fx);
        close_menu(state, fx, state.line_style_menu);
        close_menu(state, fx, state.badge_mark_menu);
        const WatermarkSettingsShown shown = current_watermark_settings(state);
        // Both settings are copied from what is shown, though only one will move, so the state
        // starts from the selected watermark's values and end_slider_drag has both to compare
        // with.
        state.watermark_opacity = shown.opacity;
        state.watermark_spacing = shown.spacing;
        SliderDrag drag;
        drag.slider = c.code == kCmdOpacitySlider ? 0 : 1;
        drag.start_opacity = shown.opacity;
        drag.start_spacing = shown.spacing;
        drag.edits_object = selected_watermark(state) != nullptr;
        state.slider_drag = drag;
        // One edit is opened for the whole drag, and the fast preview goes on with it.
        // end_slider_drag undoes both according to the same edits_object flag, so that flag must
        // not change in between.
        if (drag.edits_object) {
            document_begin_edit(state.document);
            set_watermark_fast_preview(true);
        }
        // The press itself already sets the value under the pointer. The drag has to be stored
        // first, because update_slider_drag reads the slider from the state and does nothing
        // without one.
        update_slider_drag(state, fx, p.x);
        return true;
    }
    run_toolbar_command(state, fx, c);
    return true;
}

bool popup_press(OverlayState& state, OverlayEffects& fx, IPoint p) {
    if (color_panel_press(state, fx, p)) return true;
    // A press inside an open menu picks its row; anywhere else it closes the menu and goes on.
    const auto menu_press = [&](DropdownMenu& menu, std::uint8_t code) {
        if (!menu.open) return false;
        if (menu_contains(menu, p)) {
            run_menu_row(state, fx, menu, code, p);
            return true;
        }
        close_menu(state, fx, menu);
        return false;
    };
    // A press outside the first menu closes it and gives false, so the second is still looked at,
    // and then the font list.
    if (menu_press(state.line_style_menu, kCmdSetLineStyle) || menu_press(state.badge_mark_menu, kCmdSetBadgeMark))
        return true;
    if (state.font_list.open) {
        if (!rect_contains(state.font_list.rect, p)) {
            close_font_list(state, fx);
            return false;
        }
        // The hit test needs the list as it is on screen, so it runs before the list is closed. A
        // press inside the list that meets no row closes it without changing the font.
        const auto row = font_list_row_at(state.font_list, system_font_list(*state.text), p, state.ui_scale);
        close_font_list(state, fx);
        if (row) apply_text_property(state, fx, {TextPropertyChange::Kind::Family, std::string(row->family)});
        return true;
    }
    return false;
}

bool toolbar_double_click(OverlayState& state, OverlayEffects& fx, IPoint p) {
    if (!state.toolbar || !rect_contains(state.toolbar->bar, p)) return false;
    const ToolbarCommand c = toolbar_hit_test(*state.toolbar, p);
    // A double-click elsewhere in the bar is taken but does nothing more.
    if (c.code != kCmdSelectColorSlot) return true;
    // The gradient button makes a new palette; the two plain swatches open the colour panel beside
    // their button instead.
    if (c.slot >= 2) {
        state.color_slot = 2;
        relay_slots().pending_color_index.put(state.color_slot);
        regenerate_gradient_palette(state);
        repaint_bar(state, fx);
    }
    else if (const std::optional<IRect> button = toolbar_button_rect(*state.toolbar, c)) {
        close_font_list(state, fx);
        open_color_panel(state, fx, static_cast<std::uint32_t>(c.slot), *button);
    }
    return true;
}

// ---- Sliders ----------------------------------------------------------------------------------------

void update_slider_drag(OverlayState& state, OverlayEffects& fx, int x) {
    const std::uint8_t slider = state.slider_drag.slider;
    if (slider == kSliderNone || !state.toolbar) return;
    const std::optional<IRect> track = toolbar_button_rect(
        *state.toolbar, toolbar_command(slider == 0 ? kCmdOpacitySlider : kCmdSpacingSlider));
    if (!track) return;
    // Dividing by width - 1 lets the last pixel reach exactly 1, and the width test avoids a
    // division by zero. On a track 101 wide, 50 pixels in gives t = 0.5: an opacity of 0.525 or a
    // spacing of 2. Pointers beyond either end stay at the limits 0.05 to 1 and 1 to 3.
    const float t =
        track->width < 2 ? 0.0f : std::clamp(float(x - track->x) / float(track->width - 1), 0.0f, 1.0f);
    const float value = slider == 0 ? 0.05f + 0.95f * t : 1.0f + 2.0f * t;
    (slider == 0 ? state.watermark_opacity : state.watermark_spacing) = value;
    if (state.slider_drag.edits_object) {
        // Writes into the edit that toolbar_press opened, so nothing is begun or committed for
        // each move. The area is read before and after, since a new spacing may change what the
        // watermark covers.
        if (WatermarkData* w = selected_watermark(state)) {
            const std::optional<IRect> before = watermark_area(state);
            float& field = slider == 0 ? w->opacity : w->spacing;
            if (field != value) {
                field = value;
                if (const auto r = union_rect(before, watermark_area(state))) fx.repaint(grow_rect(*r, 4));
            }
        }
    }
    if (const auto r = slider_hit_rect(state, slider)) fx.repaint(grow_rect(*r, 2));
}

void end_slider_drag(OverlayState& state, OverlayEffects& fx) {
    const SliderDrag drag = state.slider_drag;
    if (drag.slider == kSliderNone) return;
    // Cleared before the rest, from a copy, so a second call finds no slider and cannot commit
    // twice.
    state.slider_drag = {};
    if (drag.edits_object) {
        const WatermarkSettingsShown now = current_watermark_settings(state);
        // Only the end values count: a drag that wanders off and comes back to its start commits
        // as unchanged.
        document_commit(state.document,
                        now.opacity != drag.start_opacity || now.spacing != drag.start_spacing);
        // Switched off before the repaint is requested, so the final picture is not drawn in
        // preview mode.
        set_watermark_fast_preview(false);
        if (const auto area = watermark_area(state)) fx.repaint(grow_rect(*area, 4));
    }
    if (const auto r = slider_hit_rect(state, drag.slider)) fx.repaint(grow_rect(*r, 2));
}

// ---- Hover and tooltips -----------------------------------------------------------------------------

void update_popup_hover(OverlayState& state, OverlayEffects& fx, IPoint p) {
    update_font_list_hover(state, fx, p);
    for (DropdownMenu* menu : {&state.line_style_menu, &state.badge_mark_menu}) {
        if (menu->open && set_menu_hover(*menu, p, state.ui_scale)) fx.repaint(grow_rect(menu->rect, 2));
    }
}

void repaint_hover_change(OverlayState& state, OverlayEffects& fx, std::optional<IRect> old_tooltip,
                          std::optional<IRect> old_hover) {
    // The new hover is read from the state here, so callers must store it first and pass in the
    // old rectangles they took beforehand.
    std::optional<IRect> r = grow_rect(old_hover, 1);
    r = union_rect(r, grow_rect(hovered_button_rect(state), 1));
    r = union_rect(r, grow_rect(old_tooltip, 2));
    if (r) fx.repaint(*r);
}

void update_toolbar_hover(OverlayState& state, OverlayEffects& fx, IPoint p) {
    if (any_drag(state)) {
        clear_toolbar_hover(state, fx);
        return;
    }
    std::uint8_t next = kHoverNone;
    ToolbarCommand command;
    if (state.toolbar && rect_contains(state.toolbar->bar, p)) {
        const ToolbarCommand hit = toolbar_hit_test(*state.toolbar, p);
        if (hit.code != kToolbarHitNone && hover_code(hit.code)) next = hit.code, command = hit;
    } else if (const auto h = corner_handle(state)) {
        const float t = static_cast<float>(scaled(state, 6));
        // The handle is tried only when the pointer is outside the bar. It reacts within a square
        // around its centre: with t = 6 and the handle at x = 200, from 194 to 206, edges
        // included.
        if (std::fabs(h->x - float(p.x)) <= t && std::fabs(h->y - float(p.y)) <= t) next = kHoverCornerRadius;
    }
    // Values from kHoverNone up carry no command, so only the item is compared for them. For
    // buttons the command must match too, since several buttons can share a code and differ in arg
    // or slot, as the tools do.
    const bool same = next == state.hovered_item &&
                      (next >= kHoverNone || toolbar_command_eq(command, state.hovered_command));
    if (same) return;
    // Both old rectangles have to be taken before the hovered item is overwritten, or the previous
    // highlight and tip would stay on screen.
    const std::optional<IRect> old_hover = hovered_button_rect(state);
    const std::optional<IRect> old_tip = take_tooltip(state, fx);
    state.hovered_item = next;
    state.hovered_command = command;
    if (next != kHoverNone) fx.set_timer(kTimerTooltip, kTooltipDelayMs);
    repaint_hover_change(state, fx, old_tip, old_hover);
}

void show_hovered_tooltip(OverlayState& state, OverlayEffects& fx) {
    // Stopped at once so the timer acts once for each hover, even when there turns out to be
    // nothing to show.
    fx.kill_timer(kTimerTooltip);
    if (state.hovered_item == kHoverNone) return;
    std::optional<std::string> text;
    std::optional<IRect> anchor;
    if (state.hovered_item == kHoverCornerRadius) {
        if (const auto h = corner_handle(state)) {
            const int half = scaled(state, 6);
            // The same reach as the hover test, as a box: a handle at 200.4 with half = 6 starts
            // at 194 and is 12 wide.
            anchor = IRect{round_to<int>(h->x) - half, round_to<int>(h->y) - half, 2 * half, 2 * half};
            text = corner_radius_tooltip_text();
        }
    } else if (const auto button = hovered_button_rect(state)) {
        const IRect bar = state.toolbar->bar;
        // The button's width with the bar's full height: the tip is centred on its button but
        // placed clear of the whole bar, not over the row below.
        anchor = IRect{button->x, bar.y, button->width, bar.height};
        text = tooltip_text(state, state.hovered_command);
    }
    if (!text || !anchor) return;
    const IRect bounds = popup_bounds(state, *anchor);
    const std::optional<IRect> old = state.tooltip ? std::optional(state.tooltip->rect) : std::nullopt;
    state.tooltip = Tooltip{*text, layout_tooltip(*anchor, *text, bounds, state.ui_scale, *state.text)};
    // The new rectangle is present in any case, so the union always has a value to dereference; an
    // old tip, if any, is cleared in the same repaint.
    fx.repaint(*union_rect(grow_rect(old, 2), grow_rect(state.tooltip->rect, 2)));
}

// ---- Row and watermark image ------------------------------------------------------------------------

void refresh_toolbar_row(OverlayState& state, OverlayEffects& fx) {
    if (!state.selection) return;
    const PropertyRowKind kind = property_row_kind(state);
    // The usual way out: with the same kind of row, open pop-ups and the tooltip stay untouched.
    if (state.toolbar && state.toolbar->row_kind == static_cast<std::uint8_t>(kind)) return;
    // Read before the new layout is stored and the pop-ups are closed, as afterwards the area they
    // covered could no longer be found.
    const std::optional<IRect> old = popup_rects_union(state);
    store_toolbar_layout(state, place_toolbar_for_selection(state, *state.selection));
    state.font_list.open = false;
    state.font_list.hovered_row.reset();
    state.color_panel.open = false;
    state.color_panel.drag = ColorPanelDrag::None;
    const std::optional<IRect> old_tip = take_tooltip(state, fx);
    std::optional<IRect> r = union_rect(old, popup_rects_union(state));
    r = union_rect(r, grow_rect(old_tip, 2));
    if (r) fx.repaint(grow_rect(*r, 2));
}

bool choose_watermark_image(OverlayState& state, OverlayEffects& fx, bool apply_to_selected) {
    std::optional<std::string> path = fx.choose_watermark_image_file();
    // The file is outside input: it must decode within the image limits, or it is not taken.
    if (path && !load_image(std::filesystem::u8path(*path))) {
        debug_line("水印图片无法读取：{}", *path);
        path.reset();
    }
    if (!path) {
        // A cancelled dialog and an unreadable file end the same way. An image chosen earlier
        // stays in use; with none, the source goes back to text so that it never asks for a
        // missing picture.
        if (!state.watermark_image_path) state.watermark_is_image = false;
        return false;
    }
    state.watermark_image_path = *path;
    state.watermark_is_image = true;
    if (!apply_to_selected || !selected_watermark(state)) return true;
    const std::optional<IRect> before = watermark_area(state);
    document_begin_edit(state.document);
    WatermarkData* w = selected_watermark(state);
    const auto* image = w->content ? std::get_if<WatermarkImage>(w->content.get()) : nullptr;
    // Choosing the picture the watermark already has still has to close the edit opened above,
    // marked as unchanged.
    if (image && text_of(image->path) == *path) {
        document_commit(state.document, false);
        return true;
    }
    w->content = new_watermark_content(WatermarkImage{shared_text(*path)});
    document_commit(state.document, true);
    if (const auto r = union_rect(before, watermark_area(state))) fx.repaint(grow_rect(*r, 12));
    return true;
}

// ---- Text properties --------------------------------------------------------------------------------

namespace {

// Applies the change to one set of font fields; true when something changed.
bool apply_font_change(const TextPropertyChange& c, SharedText& family, float& size, bool& bold,
                       bool& italic) {
    using K = TextPropertyChange::Kind;
    switch (c.kind) {
        case K::Family:
            if (text_of(family) == c.family) return false;
            family = shared_text(c.family);
            return true;
        case K::Bold:
            if (bold == c.flag) return false;
            bold = c.flag;
            return true;
        case K::Italic:
            if (italic == c.flag) return false;
            italic = c.flag;
            return true;
        case K::Size: {
            // Limited before comparing, so a request for 98 when the size is already 96 comes out
            // as no change and the callers skip their updates.
            const float next = std::clamp(c.size, 10.0f, 96.0f);
            if (std::fabs(next - size) < 0.01f) return false;
            size = next;
            return true;
        }
    }
    return false;
}

void copy_to_defaults(OverlayState& state, const TextPropertyChange& c) {
    // The result is ignored on purpose of the call: the defaults may already hold the value even
    // though the text being edited did not.
    apply_font_change(c, state.default_font, state.text_size, state.bold, state.italic);
}

}  // namespace

void apply_text_property(OverlayState& state, OverlayEffects& fx, const TextPropertyChange& change) {
    if (state.text_editor && state.text_editor->watermark && change.kind == TextPropertyChange::Kind::Size) {
        // The watermark's size is its box or scale: the step goes there, the editor follows it.
        const float size = state.text_editor->font_size;
        // Only the direction of the request is used: going from 24 to 26 is one step up, whatever
        // the distance.
        if (std::fabs(change.size - size) >= 0.01f) wheel_in_text_editor(state, fx, 1, change.size > size);
        return;
    }
    if (state.text_editor) {
        TextEditor& e = *state.text_editor;
        // Also reached for a watermark's editor when the change is not to its size. The change
        // goes to the editor's own fields and the defaults; no document edit is opened here.
        if (apply_font_change(change, e.font_family, e.font_size, e.bold, e.italic)) {
            copy_to_defaults(state, change);
            editor_relayout(state, fx);
            repaint_bar(state, fx);
        }
        return;
    }
    Annotation* a = selected_annotation(state);
    if (a && a->kind() == AnnotationKind::Text) {
        const std::optional<IRect> before = selected_object_area(state);
        document_begin_edit(state.document);
        a = selected_annotation(state);
        auto* t = a->as<TextData>();
        // The edit is already open at this point, so even a change without effect must be
        // committed, as unchanged.
        if (!apply_font_change(change, t->font_family, t->font_size, t->bold, t->italic)) {
            document_commit(state.document, false);
            return;
        }
        measure_annotation(*a, *state.text);
        document_commit(state.document, true);
        // Later texts start with the style last given to a selected one.
        copy_to_defaults(state, change);
        if (const auto r = union_rect(before, selected_object_area(state))) fx.repaint(grow_rect(*r, 6));
        repaint_bar(state, fx);
        return;
    }
    // With no editor open and no text selected, only the defaults change, so the bar is all that
    // needs repainting.
    float size = state.text_size;
    if (apply_font_change(change, state.default_font, size, state.bold, state.italic)) {
        state.text_size = size;
        repaint_bar(state, fx);
    }
}

}  // namespace velmora
