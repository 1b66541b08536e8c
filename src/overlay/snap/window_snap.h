// window_snap.h: window and control snapping of the overlay while nothing is selected. The top-level
// window under the pointer is found synchronously from the platform's window list; the innermost UI
// element under it comes from the UI Automation worker through the capacity-one channel and the reply
// slot, and is never waited for. The shown rectangle slides over six 15 ms steps on a control-level change.
//
// Ownership: this file owns the snapping fields of `OverlayState` (hovered window, window, shown and
// previous rectangles, animation, control rectangles, requests, cool-down, the worker's channel end);
// frame.cpp draws them, pointer.cpp turns a click on the shown rectangle into the selection.
#pragma once

#include <optional>
#include <vector>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"
#include "overlay/snap/snap_platform.h"

namespace velmora {

// The window snapping would take: its handle and its frame in overlay pixels, clipped to the image.
struct SnapWindowHit {
    WindowHandle window = 0;
    IRect rect;
    bool operator==(const SnapWindowHit&) const = default;
};

// The first top-level window, topmost first, that contains the probe point (virtual-screen pixels) in its
// frame and can be snapped: not the overlay, visible, not minimised, not click-through, not cloaked, not
// the desktop ("Progman", "WorkerW"), with a frame (DWM's bounds, else the window rectangle) that is not
// empty and still holds the pointer once clipped to the image. `windows` is scratch space for the list.
std::optional<SnapWindowHit> find_snap_window(SnapPlatform& platform, WindowHandle overlay, IPoint probe,
                                              IPoint origin, int image_width, int image_height,
                                              std::vector<WindowHandle>& windows);

// The switch is on, not a pin edit, no selection and no press in progress.
bool window_snap_allowed(const OverlayState& state);
// Snapping at a pointer position in overlay pixels; `request_controls` is true for pointer moves and false
// at session set-up. Returns whether something was repainted.
bool update_window_snap(OverlayState& state, OverlayEffects& fx, int x, int y, bool request_controls,
                        OverlayTime now);
// Forgets all snapping state and repaints what was shown (with its size label).
void clear_window_snap(OverlayState& state, OverlayEffects& fx);
// Shows a new snapped rectangle, sliding to it when `animate` and an edge moves 6 px or more.
void set_snap_rect(OverlayState& state, OverlayEffects& fx, IRect rect, bool animate);
// Timer 5: one step of the slide.
void snap_animation_step(OverlayState& state, OverlayEffects& fx);
// A running slide jumps to its end (a press ends it).
void finish_snap_animation(OverlayState& state, OverlayEffects& fx);

// Starts the worker once per session (also when the first request needs it).
void ensure_uia_worker(OverlayState& state);
// x, y in virtual-screen pixels, the frame in overlay pixels; true when the request was sent.
bool request_control_snap(OverlayState& state, WindowHandle window, int x, int y, IRect frame,
                          OverlayTime now);
bool control_rerequest_allowed(const OverlayState& state);
// Timer 9: asks again after an empty reply, at most twice per window rectangle.
void rerequest_control_snap(OverlayState& state, OverlayEffects& fx, OverlayTime now);
// WM_APP+4: takes the reply out of the slot and accepts or drops it.
void take_control_snap_reply(OverlayState& state, OverlayEffects& fx, OverlayTime now);
// The wheel steps between the control rectangles and the window rectangle; false when it does not apply
// (the wheel goes on to its other uses).
bool wheel_step_snap(OverlayState& state, OverlayEffects& fx, int delta);

// The repaint a snapped rectangle needs to appear or go: itself grown by 2 px and its size label.
std::optional<IRect> snap_area(const OverlayState& state, std::optional<IRect> rect);

}  // namespace velmora
