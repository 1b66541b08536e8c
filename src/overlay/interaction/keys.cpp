// keys.cpp: key-down and key-up order, the cancel chain, nudging, tool selection and the wheel.
#include "overlay/interaction/keys.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/relay_slots.h"
#include "i18n/texts.h"
#include "overlay/cursor/cursor_choice.h"
#include "overlay/objedit/object_edit.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_handlers.h"
#include "overlay/palette.h"
#include "overlay/picker.h"
#include "overlay/results.h"
#include "overlay/selection_state.h"
#include "overlay/snap/window_snap.h"
#include "overlay/textinput/text_editor.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/dropdown_menu.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "overlay/toolbar/toolbar_commands.h"
#include "overlay/toolbar/toolbar_layout.h"

namespace velmora {

namespace {

void request(OverlayState& state, OverlayEffects& fx, OutputKind kind) { run_output(state, fx, kind); }

// A configured code of 0 means no key is set and matches nothing.
bool is_key(std::uint32_t configured, std::uint32_t pressed) { return configured != 0 && configured == pressed; }

void dismiss_press_again_hint(OverlayState& state, OverlayEffects& fx) {
    if (!state.press_again_hint) return;
    fx.kill_timer(kTimerPressAgain);
    // The rectangle is copied out before the reset because the repaint still needs it, grown by 2
    // on each side.
    const IRect r = state.press_again_hint->rect;
    state.press_again_hint.reset();
    fx.repaint(grow_rect(r, 2));
}

// Builds the hint's text for the key that was pressed, sizes a box around it, places that box near
// the selection and starts the hint's timer. A hint already showing is removed first, so its old
// area is repainted too.
void show_press_again_hint(OverlayState& state, OverlayEffects& fx, std::uint32_t code, OverlayTime now) {
    dismiss_press_again_hint(state, fx);
    const std::string key =
        code == kCancelEsc ? std::string("Esc") : std::string(overlay_text(OverlayText::RightClickKeyName));
    const std::string text = fill_placeholders(
        overlay_text(state.pin_edit ? OverlayText::PressAgainToLeaveEdit : OverlayText::PressAgainToExit),
        {{"key", key}});
    const float s = state.ui_scale;
    const TextSize size = state.text->measure(text, state.text->ui_font(14 * s));
    // Padding is 14 at each side and 8 above and below, scaled. At scale 1 a text of 150 × 18
    // gives a box of 178 × 34; rounding up keeps the text from being cut.
    const int n = static_cast<int>(std::ceil(size.width + 28 * s));
    const int q = static_cast<int>(std::ceil(size.height + 16 * s));
    const int v = scaled(state, 8), m = scaled(state, 4);
    const int W = static_cast<int>(state.image_width), H = static_cast<int>(state.image_height);
    // Without a selection, a strip of height 0 along the image's top edge stands in. It is too low
    // to hold the hint and has no room above, so the hint ends up `v` below the top edge, at the
    // right.
    const IRect sel = state.selection.value_or(IRect{0, 0, W, 0});
    int x = 0, y = 0;
    // The hint goes inside the top-right corner only if it takes at most half of the height left
    // between the gaps. With n = 200, q = 40 and v = 8, a selection of 300 × 100 holds it (84 / 2
    // = 42), while one of 300 × 90 does not (74 / 2 = 37).
    if (sel.width >= n + v && std::max(0, sel.height - 2 * v) / 2 >= q) {
        x = sel.x + sel.width - n - v;
        y = sel.y + v;
    } else {
        // Otherwise it sits above the selection, right-aligned, and moves below when the top
        // margin would be crossed. With q = 40, v = 8 and m = 4, a selection starting at y = 50
        // gives 2, so the hint goes below.
        x = sel.x + sel.width - n;
        y = sel.y - v - q;
        if (y < m) y = sel.y + v + sel.height;
    }
    x = clamp_hint_x(x, m, W, n);
    // A tall selection can leave no room below either; the clamp then pulls the hint back into the
    // image. The inner max keeps the upper bound from dropping under the lower one, which
    // std::clamp requires, when the image is lower than the hint.
    y = std::clamp(y, m, std::max(m, H - m - q));
    state.press_again_hint = PressAgainHint{text, IRect{x, y, n, q}, now, false};
    fx.set_timer(kTimerPressAgain, kPressAgainFirstMs);
    fx.repaint(grow_rect(state.press_again_hint->rect, 2));
}

// Relies on the four arrow codes being consecutive, 0x25 to 0x28.
bool is_arrow_key(std::uint32_t vk) { return vk >= kVkLeft && vk <= kVkDown; }

}  // namespace

// ---- Configured keys and tools ----------------------------------------------------------------------

std::uint32_t tool_for_key(const OverlayState& state, std::uint32_t key) {
    const ToolKeys& k = state.tool_keys;
    using K = AnnotationKind;
    // The sequence is the precedence: when two tools are set to the same key, the earlier entry
    // wins.
    const std::pair<std::uint32_t, std::uint32_t> order[] = {
        {k.move_key, kNoTool},
        {k.rect, std::uint32_t(K::Rect)},
        {k.arrow, std::uint32_t(K::Arrow)},
        {k.text, std::uint32_t(K::Text)},
        {k.blur, std::uint32_t(K::Blur)},
        {k.highlight, std::uint32_t(K::Highlight)},
        {k.glow, std::uint32_t(K::Glow)},
        {k.number, std::uint32_t(K::Number)},
        {k.line, std::uint32_t(K::Line)},
        {k.ellipse, std::uint32_t(K::Ellipse)},
        {k.freehand, std::uint32_t(K::Freehand)},
        {k.watermark, std::uint32_t(K::Watermark)},
    };
    for (const auto& [configured, tool] : order)
        if (configured == key) return tool;
    // Distinct from kNoTool, which is a real answer here: the move tool.
    return kToolNone;
}

void select_tool_command(OverlayState& state, OverlayEffects& fx, std::uint8_t tool) {
    if (tool == kNoTool) return run_toolbar_command(state, fx, toolbar_command(kCmdClearTool));
    // Values outside the annotation kinds are dropped without a command.
    if (tool < kAnnotationKindCount) run_toolbar_command(state, fx, toolbar_command(kCmdSelectTool, tool));
}

// The first match returns, so an output or selection key hides a tool key with the same code. In
// pin-edit mode those four are skipped, and the same code can select its tool.
void dispatch_overlay_key(OverlayState& state, OverlayEffects& fx, std::uint32_t key) {
    if (!state.pin_edit) {
        if (is_key(state.pin_key, key)) return request(state, fx, OutputKind::Pin);
        if (is_key(state.longshot_key, key)) return request(state, fx, OutputKind::LongShot);
        if (is_key(state.fullscreen_key, key)) return select_fullscreen(state, fx);
        if (is_key(state.last_area_key, key)) return select_last_area(state, fx);
    }
    const std::uint32_t tool = tool_for_key(state, key);
    if (tool != kToolNone) select_tool_command(state, fx, static_cast<std::uint8_t>(tool));
}

// ---- Cancel chain -----------------------------------------------------------------------------------

void forget_cancel_press(OverlayState& state, OverlayEffects& fx) {
    // Called for other keys and for the wheel, so that the two presses of a confirmation must
    // follow each other with nothing in between.
    state.last_cancel_press.reset();
    dismiss_press_again_hint(state, fx);
}

// Each press undoes one thing and returns: an open panel, menu or list closes first, then a text
// edit is committed, and only with none of these open does the press count towards leaving. With
// the font list open over a text edit, the first press closes the list and the second commits the
// text.
void handle_cancel_key(OverlayState& state, OverlayEffects& fx, std::uint32_t code, OverlayTime now) {
    if (state.quick_save_in_flight) return;
    if (state.color_panel.open) return close_color_panel(state, fx);
    if (state.line_style_menu.open) return close_menu(state, fx, state.line_style_menu);
    if (state.badge_mark_menu.open) return close_menu(state, fx, state.badge_mark_menu);
    if (state.font_list.open) return close_font_list(state, fx);
    if (state.text_editor) return commit_text_edit(state, fx);
    // With confirmation switched off, or with no objects to lose, one press is enough.
    if (!state.confirm_cancel || state.document.objects.empty()) return discard_and_close(state, fx);
    // Both presses must come from the same source within 2 seconds, the limit included. Esc at 0 s
    // and again at 1.5 s closes; a second Esc at 2.5 s, or a right-click after Esc, falls through
    // and becomes a new first press.
    if (state.last_cancel_press && state.last_cancel_press->code == code &&
        now - state.last_cancel_press->time <= std::chrono::seconds(2)) {
        dismiss_press_again_hint(state, fx);
        state.last_cancel_press.reset();
        return discard_and_close(state, fx);
    }
    state.last_cancel_press = CancelPress{code, now};
    show_press_again_hint(state, fx, code, now);
}

// ---- Save hotkeys -----------------------------------------------------------------------------------

bool hotkey_matches(std::uint32_t key, std::uint32_t modifiers, std::uint32_t pressed, bool ctrl, bool shift, bool alt,
                    bool win) {
    if (key == 0 || key != pressed) return false;
    // Bits 1, 2, 4 and 8 stand for Alt, Ctrl, Shift and Win, and each must agree both ways. A
    // hotkey with modifiers 6 needs Ctrl+Shift and does not fire when Alt is held as well.
    return ((modifiers & 1) != 0) == alt && ((modifiers & 2) != 0) == ctrl && ((modifiers & 4) != 0) == shift &&
           ((modifiers & 8) != 0) == win;
}

// True means the key is used up and the caller must do nothing more with it.
bool match_save_hotkeys(OverlayState& state, OverlayEffects& fx, std::uint32_t key, const ModifierState& mods,
                        bool alt) {
    // While a toast is showing, every key that gets here is swallowed; only Enter, Alt and Esc act
    // on it. This is why an Esc then never reaches the cancel chain.
    if (state.toast) {
        if (key == kVkReturn || key == kVkMenu || key == kVkEscape) toast_clicked(state, fx, false);
        return true;
    }
    if (state.pin_edit) return false;
    const auto matches = [&](const Hotkey& h) {
        return hotkey_matches(h.key, h.modifiers, key, mods.ctrl, mods.shift, alt, mods.win);
    };
    // Tested before save-as, so quick save wins when both have the same combination.
    if (matches(state.quick_save_hotkey)) {
        request(state, fx, OutputKind::QuickSave);
        return true;
    }
    if (matches(state.save_hotkey)) {
        request(state, fx, OutputKind::SaveAs);
        return true;
    }
    return false;
}

// ---- Nudge ------------------------------------------------------------------------------------------

void nudge(OverlayState& state, OverlayEffects& fx, int dx, int dy, bool repeat) {
    if (picker_info_visible(state)) {
        const int W = static_cast<int>(state.image_width), H = static_cast<int>(state.image_height);
        const IPoint old = state.sample_point;
        // Only the sign of dx and dy counts, so Shift+arrow moves the sample by one pixel too. At
        // x = 0 a left arrow gives -1, is clamped to 0 and ends as no change.
        const IPoint next{std::clamp(old.x + (dx > 0) - (dx < 0), 0, std::max(0, W - 1)),
                          std::clamp(old.y + (dy > 0) - (dy < 0), 0, std::max(0, H - 1))};
        if (next == old) return;
        state.sample_point = next;
        refresh_picker(state, fx);
        return;
    }
    // A drag in progress keeps its object and the selection to itself; the arrows do nothing until
    // it ends.
    if (gesture_in_progress(state)) return;
    if (selected_annotation(state)) {
        const std::size_t index = *state.selected_object;
        // A repeat joins the previous step only if the same object is still selected and the undo
        // stack is as deep as that step left it. If the last nudge left 5 entries and another edit
        // makes it 6, the next repeat opens a new step. A fresh press has `repeat` false and
        // starts one as well.
        const bool extend = repeat && state.nudge_run && state.nudge_run->first == index &&
                            state.nudge_run->second == state.document.undo.size() && !state.document.undo.empty();
        if (nudge_selected_object(state, fx, dx, dy, extend))
            state.nudge_run = std::pair{index, state.document.undo.size()};
        return;
    }
    if (state.pin_edit || !state.selection) return;
    const IRect sel = *state.selection;
    const int W = static_cast<int>(state.image_width), H = static_cast<int>(state.image_height);
    IRect next = sel;
    // The selection keeps its size and stops at the image's edge. The inner max keeps the clamp's
    // bounds in order if the selection is as large as the image or larger.
    next.x = std::clamp(sel.x + dx, 0, std::max(0, W - sel.width));
    next.y = std::clamp(sel.y + dy, 0, std::max(0, H - sel.height));
    if (next == sel) return;
    // The document moves by the distance really covered, not by dx and dy, so annotations keep
    // their place within the selection. With W = 1920, a width of 800 and x = 1118, a step of 5
    // ends at 1120 and shifts everything by 2.
    translate_document_with_history(state.document, next.x - sel.x, next.y - sel.y);
    set_selection(state, fx, next);
}

// ---- Keys -------------------------------------------------------------------------------------------

void handle_key_down(OverlayState& state, OverlayEffects& fx, const KeyDownEvent& e) {
    // Shift+arrow or Ctrl+Shift+Z is not a tap of Shift: its release must not cycle the picker format.
    if (e.vk == kVkShift) state.shift_tap = state.shift_tap || !e.repeat;
    else state.shift_tap = false;
    // While text is edited every key belongs to the editor.
    if (state.text_editor) {
        if (e.vk != kVkEscape) forget_cancel_press(state, fx);
        return editor_key_down(state, fx, e);
    }
    const std::uint32_t vk = e.vk;
    // Esc is spared here because its second press still has to find the first one recorded.
    if (vk != kVkEscape) forget_cancel_press(state, fx);

    // System keys end in this branch whatever happens, so the fixed keys, undo, arrows and tool
    // keys below are not reached with them.
    if (e.system) {
        if (match_save_hotkeys(state, fx, vk, e.mods, e.alt_bit)) return;
        // With Alt up this still matters for F10, which Windows reports as a system key. The
        // dispatcher tests these same four keys before its tool keys, so no tool can be selected
        // from here.
        if (!state.pin_edit && !e.mods.alt &&
            (is_key(state.pin_key, vk) || is_key(state.longshot_key, vk) || is_key(state.fullscreen_key, vk) ||
             is_key(state.last_area_key, vk)))
            dispatch_overlay_key(state, fx, vk);
        return;
    }

    // The picker's keys belong to its info box, shown only before anything is selected: with a selection
    // (and perhaps annotations) a plain C must not end the session.
    if (vk == 'C' && !e.mods.ctrl && picker_info_visible(state)) return request(state, fx, OutputKind::ColorText);
    // Runs ahead of the fixed keys, so a save hotkey set to Enter or Ctrl+C takes precedence over
    // confirm or copy, and an open toast gets Esc first.
    if (match_save_hotkeys(state, fx, vk, e.mods, false)) return;

    if (vk == kVkReturn) return request(state, fx, OutputKind::Confirm);
    if (vk == kVkEscape) {
        // A held Esc repeats its key-down; only a fresh press may confirm the discard.
        if (!e.repeat) handle_cancel_key(state, fx, kCancelEsc, e.time);
        return;
    }
    if (vk == 'C' && e.mods.ctrl) return request(state, fx, OutputKind::Copy);
    if (vk == kVkSpace) {
        if (state.pin_edit) return request(state, fx, OutputKind::Confirm);
        // Holding Space is a state the cursor depends on; handle_key_up clears it.
        state.last_mods.space = true;
        return refresh_cursor(state, fx);
    }
    if (!state.pin_edit) {
        if (is_key(state.pin_key, vk) || is_key(state.longshot_key, vk) || is_key(state.fullscreen_key, vk) ||
            is_key(state.last_area_key, vk)) {
            // Only the output and selection keys; a tool key equal to one of them is not reached.
            if (is_key(state.pin_key, vk)) return request(state, fx, OutputKind::Pin);
            if (is_key(state.longshot_key, vk)) return request(state, fx, OutputKind::LongShot);
            if (is_key(state.fullscreen_key, vk)) return select_fullscreen(state, fx);
            return select_last_area(state, fx);
        }
    }
    // If nothing was deleted, the key goes on and may still be a tool key.
    if ((vk == kVkBack || vk == kVkDelete) && delete_selected_object(state, fx)) return;
    if (e.mods.ctrl && vk == 'Y') {
        document_redo(state, fx);
        return;
    }
    // Undo and redo need Ctrl and come before the tool keys, so a tool can be set to Z or Y and be
    // reached by the plain key.
    if (e.mods.ctrl && vk == 'Z') {
        if (e.mods.shift) document_redo(state, fx);
        else document_undo(state, fx);
        return;
    }
    if (is_arrow_key(vk)) {
        // Shift makes a step of 5: Shift+Left gives dx = -5, dy = 0.
        const int d = e.mods.shift ? 5 : 1;
        const int dx = vk == kVkLeft ? -d : (vk == kVkRight ? d : 0);
        const int dy = vk == kVkUp ? -d : (vk == kVkDown ? d : 0);
        return nudge(state, fx, dx, dy, e.repeat);
    }
    // Last in the order, so a tool gets only what nothing above took; a plain C, for example, once
    // the picker's box is hidden.
    const std::uint32_t tool = tool_for_key(state, vk);
    if (tool != kToolNone) select_tool_command(state, fx, static_cast<std::uint8_t>(tool));
}

void handle_key_up(OverlayState& state, OverlayEffects& fx, const KeyUpEvent& e) {
    if (e.vk == kVkSpace) {
        state.last_mods.space = false;
        return refresh_cursor(state, fx);
    }
    // Windows normally delivers Print Screen to a window only as a key-up, so its configured
    // action runs here instead of on key-down.
    if (e.vk == kVkSnapshot) return dispatch_overlay_key(state, fx, kVkSnapshot);
    if (e.vk == kVkShift) {
        // Read and cleared at once, so one press of Shift yields at most one format change. The
        // flag survives until here only if no other key went down meanwhile.
        const bool tap = state.shift_tap;
        state.shift_tap = false;
        if (!tap || !picker_info_visible(state)) return;
        // Steps through three formats and wraps: 0, 1, 2, then 0 again.
        state.picker_format = static_cast<ColorTextFormat>((static_cast<int>(state.picker_format) + 1) % 3);
        relay_slots().pending_picker_format.put(state.picker_format);
        refresh_picker(state, fx);
    }
}

// ---- Wheel ------------------------------------------------------------------------------------------

void handle_wheel(OverlayState& state, OverlayEffects& fx, const WheelEvent& e) {
    // From screen to overlay coordinates: screen x 2000 with an origin of 1920 gives 80.
    const IPoint p{e.screen_point.x - state.origin.x, e.screen_point.y - state.origin.y};
    forget_cancel_press(state, fx);
    const bool up = e.delta >= 1;
    // Over an open pop-up the wheel belongs to it.
    if (scroll_font_list(state, fx, p, up)) return;
    if (point_in_color_panel(state, p) || point_in_line_style_menu(state, p)) return;
    // Gets the raw delta, not just the direction; true means the snap took the wheel.
    if (wheel_step_snap(state, fx, e.delta)) return;
    if (state.text_editor) return wheel_in_text_editor(state, fx, e.mods.ctrl ? 3 : 1, up);
    const int step = (e.mods.ctrl ? 3 : 1) * (up ? 1 : -1);
    const PointF pf{static_cast<float>(p.x), static_cast<float>(p.y)};
    // The object under the pointer gets the wheel, selected or not. Failing that, a selected
    // watermark gets it wherever the pointer is.
    std::optional<std::size_t> target = hit_test_objects(state, pf);
    if (!target) {
        const Annotation* sel = selected_annotation(state);
        if (sel && sel->kind() == AnnotationKind::Watermark) target = state.selected_object;
    }
    if (target) {
        wheel_on_object(state, fx, *target, step);
        return;
    }
    const float f = static_cast<float>(step);
    using K = AnnotationKind;
    // With no object to act on, the wheel changes the size held for the current tool. Tools not
    // listed, such as move, highlight and glow, ignore it.
    switch (state.tool) {
    case std::uint8_t(K::Rect):
    case std::uint8_t(K::Arrow):
    case std::uint8_t(K::Line):
    case std::uint8_t(K::Ellipse):
    // Steps stop at the limits: 31 with Ctrl and wheel up would be 34 and becomes 32.
    case std::uint8_t(K::Freehand): state.stroke_width = std::clamp(state.stroke_width + f, 1.0f, 32.0f); break;
    case std::uint8_t(K::Text): state.text_size = std::clamp(state.text_size + f, 10.0f, 96.0f); break;
    case std::uint8_t(K::Blur): state.blur_size = std::clamp(state.blur_size + f, 4.0f, 64.0f); break;
    case std::uint8_t(K::Number): state.badge_size = std::clamp(state.badge_size + f, 10.0f, 96.0f); break;
    case std::uint8_t(K::Watermark): {
        // The watermark scales by a factor, so a step up and a step down cancel out apart from
        // rounding and clamping: 1.0 goes to 1.05 and back to 1.0.
        const float k = e.mods.ctrl ? 1.15f : 1.05f;
        state.watermark_scale = std::clamp(up ? state.watermark_scale * k : state.watermark_scale / k, 0.1f, 2.5f);
        break;
    }
    default: break;
    }
}

}  // namespace velmora
