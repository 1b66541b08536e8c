// overlay_handlers.cpp: event dispatch in the fixed order of the overlay, timers, fade-in, recapture.
#include "overlay/overlay_handlers.h"

#include <chrono>
#include <cmath>

#include "common/num.h"
#include "editor/document.h"
#include "overlay/cursor/cursor_choice.h"
#include "overlay/interaction/keys.h"
#include "overlay/interaction/pointer.h"
#include "overlay/objedit/object_edit.h"
#include "overlay/overlay_geometry.h"
#include "overlay/picker.h"
#include "overlay/results.h"
#include "overlay/selection_state.h"
#include "overlay/snap/window_snap.h"
#include "overlay/textinput/text_editor.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/toolbar_commands.h"
#include "render/watermark/watermark.h"

namespace velmora {

namespace {

IRect whole_image(const OverlayState& state) {
    return {0, 0, static_cast<int>(state.image_width), static_cast<int>(state.image_height)};
}

// The flag is set before any call goes out, so a close that is reached again during the clean-up
// returns at once and end_session runs one time per session. Callers settle discard beforehand,
// because outcome_of reads it here.
void end_once(OverlayState& state, OverlayEffects& fx) {
    if (state.session_ended) return;
    state.session_ended = true;
    drop_pending_results(state, fx, true);
    fx.end_session(outcome_of(state));
}

// While a toast is up it takes the left and right buttons, but the middle and X buttons still
// pass. A left press is offered to the toolbar, then to the pop-ups, and reaches the selection
// when both decline by returning false.
void on_mouse_down(OverlayState& state, OverlayEffects& fx, const MouseDownEvent& e) {
    if (state.toast) {
        if (e.button == MouseButton::Left) return toast_clicked(state, fx, rect_contains(state.toast->rect, e.point));
        if (e.button == MouseButton::Right) return;
    }
    switch (e.button) {
    case MouseButton::Middle:
    case MouseButton::X1:
    case MouseButton::X2: {
        forget_cancel_press(state, fx);
        if (state.text_editor) return;
        // These are the Windows virtual-key codes of the mouse buttons (4 middle, 5 X1, 6 X2), so
        // a shortcut on such a button runs through the same dispatch as a keyboard key.
        const std::uint32_t code = e.button == MouseButton::Middle ? 4 : (e.button == MouseButton::X1 ? 5 : 6);
        return dispatch_overlay_key(state, fx, code);
    }
    // The right button acts on its release, in on_mouse_up, where it enters the cancel path.
    case MouseButton::Right: return;
    case MouseButton::Left: break;
    }
    forget_cancel_press(state, fx);
    state.shift_tap = false;
    clear_toolbar_hover(state, fx);
    if (toolbar_press(state, fx, e.point)) return;
    if (popup_press(state, fx, e.point)) return;
    // This comes after the toolbar and the pop-ups have declined, so a press they take does not
    // commit the text from here. It comes before selection_press, so that call starts with the
    // commit already made.
    commit_text_edit(state, fx);
    selection_press(state, fx, e.point, e.mods);
}

// A left release goes to one owner: the colour panel if it takes it, else a running slider drag,
// else the gesture. The early returns keep a slider release from also finishing a gesture, and the
// cursor is chosen again only after a gesture release.
void on_mouse_up(OverlayState& state, OverlayEffects& fx, const MouseUpEvent& e) {
    if (state.toast && (e.button == MouseButton::Left || e.button == MouseButton::Right)) return;
    if (e.button == MouseButton::Right) return handle_cancel_key(state, fx, kCancelRightClick, e.time);
    if (e.button != MouseButton::Left) return;
    if (color_panel_release(state, fx)) return;
    if (state.slider_drag.slider != kSliderNone) return end_slider_drag(state, fx);
    gesture_release(state, fx);
    update_cursor(state, fx, e.point, e.mods);
}

// The colour panel sees the move first, then a running slider drag. Only gesture_move is withheld
// when either of them takes it; snapping, hover, cursor and picker updates run on each move that
// no toast blocks.
void on_mouse_move(OverlayState& state, OverlayEffects& fx, const MouseMoveEvent& e) {
    if (state.toast) return;
    const bool panel_takes = color_panel_move(state, fx, e.point);
    const bool slider_takes = state.slider_drag.slider != kSliderNone;
    if (slider_takes) update_slider_drag(state, fx, e.point.x);
    if (!panel_takes && !slider_takes) gesture_move(state, fx, e.point, e.mods);
    update_window_snap(state, fx, e.point.x, e.point.y, true, e.time);
    update_popup_hover(state, fx, e.point);
    update_cursor(state, fx, e.point, e.mods);
    update_toolbar_hover(state, fx, e.point);
    update_picker_sample(state, fx, e.point);
    // Stored this late on purpose of order: the calls above get the new point as an argument while
    // the record still holds the previous one. update_hint_panel gets no point, so it has to run
    // after this line.
    state.pointer = e.point;
    update_hint_panel(state, fx);
}

void on_double_click(OverlayState& state, OverlayEffects& fx, const DoubleClickEvent& e) {
    if (state.toast) return;
    forget_cancel_press(state, fx);
    if (toolbar_double_click(state, fx, e.point)) return;
    double_click_decision(state, fx, e.point);
}

// The hint lives for two seconds from hint.shown. The first tick inside that time only marks it as
// fading and sets the timer to the short tick, later ones repaint it, and the first tick at or
// past two seconds removes it. With ticks at 1.5 s, 1.9 s and 2.0 s these three cases follow one
// another.
void on_press_again_timer(OverlayState& state, OverlayEffects& fx, OverlayTime now) {
    if (!state.press_again_hint) {
        fx.kill_timer(kTimerPressAgain);
        return;
    }
    PressAgainHint& hint = *state.press_again_hint;
    if (now - hint.shown < std::chrono::seconds(2)) {
        if (!hint.fading) {
            hint.fading = true;
            fx.set_timer(kTimerPressAgain, kPressAgainTickMs);
        } else {
            fx.repaint(grow_rect(hint.rect, 2));
        }
        return;
    }
    fx.kill_timer(kTimerPressAgain);
    // hint refers into the optional that is reset next, so the rectangle must be copied out first
    // for the final repaint.
    const IRect r = hint.rect;
    state.press_again_hint.reset();
    state.last_cancel_press.reset();
    fx.repaint(grow_rect(r, 2));
}

void on_fade_timer(OverlayState& state, OverlayEffects& fx) {
    if (state.fade_step >= kFadeInSteps) return;
    const std::uint32_t k = ++state.fade_step;
    if (k >= kFadeInSteps) {
        // finish_fade_in returns at once when the step count is already full. Without this step
        // back the timer would keep running and the window would never get alpha 255.
        state.fade_step = kFadeInSteps - 1;  // finish_fade_in does the last step
        return finish_fade_in(state, fx);
    }
    // f is the share of the fade still to go, and squaring it makes the window brighten quickly at
    // first and slowly at the end. Halfway through, f is 0.5 and alpha is (1 - 0.25) * 255 =
    // 191.25, rounded to 191.
    const double f = 1.0 - static_cast<double>(k) / kFadeInSteps;
    const int alpha = std::clamp(round_to<int>((1.0 - f * f) * 255.0), 0, 255);
    fx.set_window_alpha(static_cast<std::uint8_t>(alpha));
}

void on_timer(OverlayState& state, OverlayEffects& fx, const TimerEvent& e) {
    switch (e.id) {
    case kTimerTooltip: return show_hovered_tooltip(state, fx);
    case kTimerPressAgain: return on_press_again_timer(state, fx, e.time);
    case kTimerFadeIn: return on_fade_timer(state, fx);
    case kTimerSnapAnimation: return snap_animation_step(state, fx);
    // A toast that times out takes the same path as a left press outside its rectangle.
    case kTimerToast: return toast_clicked(state, fx, false);
    case kTimerWatermarkPreview:
        // This timer works as a single shot: the first tick kills it, switches the fast preview
        // off and repaints the selection with a scaled margin, so that it is drawn again without
        // the preview mode.
        fx.kill_timer(kTimerWatermarkPreview);
        set_watermark_fast_preview(false);
        if (state.selection) fx.repaint(grow_rect(*state.selection, scaled(state, 60)));
        return;
    case kTimerCopyTimeout: return on_copy_timeout(state, fx);
    case kTimerControlSnap: return rerequest_control_snap(state, fx, e.time);
    default: return;
    }
}

// The session starts over on the frame that was on screen.
void on_recapture(OverlayState& state, OverlayEffects& fx) {
    // A pin edit gets its selection, tool and pasted image from build_overlay_state. The resets
    // below would wipe them, so a recapture is ignored there.
    if (state.pin_edit) return;
    if (state.text_editor) {
        state.text_editor.reset();
        fx.set_ime_enabled(false);
    }
    state.font_list.open = false;
    state.color_panel.open = false;
    state.color_panel.drag = ColorPanelDrag::None;
    state.object_color_edit.reset();
    state.hovered_item = kHoverNone;
    state.tooltip.reset();
    state.press_again_hint.reset();
    state.last_cancel_press.reset();
    state.toast.reset();
    // A copy or quick save of the old round must not end the new one.
    drop_pending_results(state, fx, false);
    state.last_saved_path.reset();
    // These timers serve state that is cleared in this function, and a late tick would act on the
    // new round. The fade-in timer is not in the list, so a fade still under way runs to its end.
    for (std::uint32_t id : {kTimerTooltip, kTimerPressAgain, kTimerToast, kTimerSnapAnimation, kTimerControlSnap,
                             kTimerWatermarkPreview})
        fx.kill_timer(id);
    set_watermark_fast_preview(false);

    state.document = Document{};
    state.tool = kNoTool;
    state.drawing.reset();
    state.pending_press.reset();
    state.selected_object.reset();
    state.arrow_control_drag.reset();
    state.object_drag.reset();
    state.slider_drag = {};
    state.press_in_selection = false;
    state.selection_drag.kind = kSelectionDragNone;
    state.selection.reset();

    state.control_rects.clear();
    state.control_index = 0;
    state.hovered_window.reset();
    state.snap_rect.reset();
    state.window_rect.reset();
    state.previous_window_rect.reset();
    state.snap_press.reset();
    state.snap_animation = {};
    state.rerequest_count = 0;
    state.toolbar.reset();
    state.hint_panel = {};
    state.selection_adjusts = true;
    state.long_shot_request = {};
    state.discard = false;

    // The new clean image is exactly what was on screen, dimming and decorations included.
    if (!state.frame_canvas.empty()) {
        // The clean copy must be taken before the frame canvas is overwritten with dimmed pixels
        // below; in the other order the new clean image would come out dimmed.
        if (auto clean = state.frame_canvas.clone()) state.clean_canvas = std::move(*clean);
        if (auto dimmed = state.frame_canvas.clone()) {
            dim_canvas_pixels(*dimmed);
            // Copied into the frame canvas in place: it may be the window's own pixels.
            state.frame_canvas.copy_pixels_from(*dimmed);
            state.dimmed_canvas = std::move(*dimmed);
        }
    }
    state.frame_is_dimmed = true;
    fx.repaint(whole_image(state));
    update_hint_panel(state, fx);
    refresh_cursor(state, fx);
}

// The requires test is resolved at compile time for each event type. An event without mods changes
// nothing, so last_mods keeps the value from the latest event that carried them.
template <typename E>
void note_mods(OverlayState& state, const E& e) {
    if constexpr (requires { e.mods; }) state.last_mods = e.mods;
}

}  // namespace

// Discard wins over a requested long shot. Negative extents become 0 before the cast, since -5
// would otherwise turn into 4294967291.
OverlayOutcome outcome_of(const OverlayState& state) {
    if (state.discard) return {OutcomeCode::Cancelled};
    if (state.long_shot_request.requested) {
        const IRect& r = state.long_shot_request.rect;
        return {OutcomeCode::LongShot, r.x, r.y, static_cast<std::uint32_t>(std::max(r.width, 0)),
                static_cast<std::uint32_t>(std::max(r.height, 0))};
    }
    return {OutcomeCode::Done};
}

// The guard stands before the write to discard, so a late call cannot change an outcome already
// reported: after discard_and_close, outcome_of keeps returning Cancelled.
void close_as_done(OverlayState& state, OverlayEffects& fx) {
    if (state.session_ended) return;
    state.discard = false;
    end_once(state, fx);
}

void discard_and_close(OverlayState& state, OverlayEffects& fx) {
    if (state.session_ended) return;
    state.discard = true;
    end_once(state, fx);
}

// The step count is reset first, because finish_fade_in does nothing on a full count. If the timer
// is refused, finishing here is what keeps the window from staying at alpha 0.
void start_fade_in(OverlayState& state, OverlayEffects& fx) {
    state.fade_step = 0;
    fx.set_window_alpha(0);
    if (!fx.set_timer(kTimerFadeIn, kFadeInTickMs)) finish_fade_in(state, fx);
}

void finish_fade_in(OverlayState& state, OverlayEffects& fx) {
    if (state.fade_step >= kFadeInSteps) return;
    // Filling the count before the effects makes a second call return early, and on_fade_timer
    // ignores a tick that arrives after the timer was killed.
    state.fade_step = kFadeInSteps;
    fx.kill_timer(kTimerFadeIn);
    fx.set_window_alpha(255);
    fx.repaint(whole_image(state));
    fx.post(OverlayPost::Activate);
}

void handle_event(OverlayState& state, const OverlayEvent& event, OverlayEffects& fx) {
    // The modifiers are recorded in a pass of their own, so whichever handler runs next already
    // finds last_mods up to date.
    std::visit([&](const auto& e) { note_mods(state, e); }, event);
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, KeyDownEvent>) handle_key_down(state, fx, e);
            else if constexpr (std::is_same_v<E, KeyUpEvent>) handle_key_up(state, fx, e);
            else if constexpr (std::is_same_v<E, MouseDownEvent>) on_mouse_down(state, fx, e);
            else if constexpr (std::is_same_v<E, MouseUpEvent>) on_mouse_up(state, fx, e);
            else if constexpr (std::is_same_v<E, MouseMoveEvent>) on_mouse_move(state, fx, e);
            else if constexpr (std::is_same_v<E, DoubleClickEvent>) on_double_click(state, fx, e);
            else if constexpr (std::is_same_v<E, WheelEvent>) {
                if (!state.toast) handle_wheel(state, fx, e);
            } else if constexpr (std::is_same_v<E, TimerEvent>) on_timer(state, fx, e);
            else if constexpr (std::is_same_v<E, RecaptureEvent>) on_recapture(state, fx);
            else if constexpr (std::is_same_v<E, WorkerResultEvent>) {
                if (e.kind == WorkerResultKind::CopyDone) on_copy_done(state, fx);
                else if (e.kind == WorkerResultKind::QuickSaveDone) on_quick_save_done(state, fx);
                else take_control_snap_reply(state, fx, e.time);
            }
            else if constexpr (std::is_same_v<E, ImeTextEvent>) editor_text_event(state, fx, e);
        },
        event);
}

}  // namespace velmora
