// object_edit.h: editing the annotations of a session: dragging a handle of the selected object (move,
// resize, arrow and line ends, corner radius, watermark rotation), bending an arrow by its control
// points, colour and size changes, nudging, deleting, and undo and redo. Each gesture or command is one
// document edit, so one undo step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"

namespace velmora {

void begin_handle_drag(OverlayState& state, OverlayEffects& fx, std::size_t index, std::uint8_t handle,
                       PointF press);
// The annotation rebuilt from the copy taken at the press for the pointer at `p`.
void update_object_drag(OverlayState& state, OverlayEffects& fx, PointF p, bool shift);
void end_object_drag(OverlayState& state, OverlayEffects& fx);

void begin_arrow_control_drag(OverlayState& state, std::uint8_t control);
void update_arrow_control_drag(OverlayState& state, OverlayEffects& fx, PointF p);
void end_arrow_control_drag(OverlayState& state);

// False (and nothing happens) during a gesture or with nothing selected.
bool delete_selected_object(OverlayState& state, OverlayEffects& fx);

// Ignored while a gesture, a slider drag or a colour-panel drag runs: the document is in the middle of
// an edit then, and swapping its lists under it would corrupt both the gesture and the history.
// Otherwise nothing happens on an empty stack; a swap deselects, re-places the toolbar and repaints all.
bool document_undo(OverlayState& state, OverlayEffects& fx);
bool document_redo(OverlayState& state, OverlayEffects& fx);

// The selected annotation (not Blur or Glow) takes the colour's R, G, B, its alpha kept; no edit framing.
void apply_object_color(OverlayState& state, OverlayEffects& fx, Rgba color);

// Moves the selected annotation by (dx, dy) inside the selection (a tiled watermark moves its pattern);
// one undo step, or, with `extend_last_step`, part of the undo step taken before it (its snapshot is
// kept, none is added). False when nothing moved.
bool nudge_selected_object(OverlayState& state, OverlayEffects& fx, int dx, int dy, bool extend_last_step = false);

// A badge showing a check becomes a cross and the other way round, one undo step.
bool toggle_badge_mark(OverlayState& state, OverlayEffects& fx, std::size_t index);
// The selected arrow made straight again, one undo step when it was bent.
bool straighten_selected_arrow(OverlayState& state, OverlayEffects& fx);

// The wheel's size change of one annotation (`step` +-1, +-3 with Ctrl), one undo step.
bool wheel_on_object(OverlayState& state, OverlayEffects& fx, std::size_t index, int step);

}  // namespace velmora
