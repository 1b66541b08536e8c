// results.h: how an overlay session ends in one of its results: copy, save as, quick save (with its
// toast), pin, the hand-back of an edited pin, long screenshot and the picked colour's text. Each result
// either leaves the overlay open (a failure shown, a cancelled dialog, a quick save waiting for its file
// or showing its toast) or closes it exactly once. Baking happens here; the workers, the dialog, the pin
// block and the message boxes are reached through the effects.
#pragma once

#include "overlay/overlay_effects.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_state.h"

namespace velmora {

// The result a key, a double-click or a toolbar command asked for.
void run_output(OverlayState& state, OverlayEffects& fx, OutputKind kind);

// Enter, double-click, Space in pin-edit mode: the copy, or in pin-edit mode the hand-back.
void confirm_selection(OverlayState& state, OverlayEffects& fx);
// Without a selection the overlay closes; with one the baked image goes to the clipboard worker and the
// overlay closes when its result arrives, or after 3 s without one.
void copy_selection(OverlayState& state, OverlayEffects& fx);
void save_selection_as(OverlayState& state, OverlayEffects& fx);
void quick_save_selection(OverlayState& state, OverlayEffects& fx);
void pin_selection(OverlayState& state, OverlayEffects& fx);
void request_long_screenshot(OverlayState& state, OverlayEffects& fx);
void copy_color_text(OverlayState& state, OverlayEffects& fx);

// WM_APP+0x31 and WM_APP+0x30: a worker left its result in its slot.
void on_copy_done(OverlayState& state, OverlayEffects& fx);
void on_quick_save_done(OverlayState& state, OverlayEffects& fx);
// Timer 8: the copy gave no answer in time.
void on_copy_timeout(OverlayState& state, OverlayEffects& fx);

// The toast ends: hidden, the saved file shown in Explorer when it was clicked, then the overlay closes.
void toast_clicked(OverlayState& state, OverlayEffects& fx, bool clicked);
// KillTimer 6, the text dropped, its rectangle repainted.
void hide_toast(OverlayState& state, OverlayEffects& fx);
// Where the toast for this text size goes (overlay pixels).
IRect toast_rect(const OverlayState& state, float text_width, float text_height);

// The session stops waiting for its workers (it closes, or a recapture starts over): a failure that had
// already arrived is still shown (after the window is gone when `closing`), later ones are shown by the
// workers themselves. A new generation starts, so nothing of the old one reaches the session afterwards.
void drop_pending_results(OverlayState& state, OverlayEffects& fx, bool closing);

}  // namespace velmora
