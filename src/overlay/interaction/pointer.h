// pointer.h: what the left button does in the overlay after the toolbar and the pop-ups had their chance:
// the press is classified (press_target.h) and starts one gesture (snap press, pending press, object
// drag, arrow-control drag, drawing or selection drag); moves update it; the release ends it.
#pragma once

#include "overlay/overlay_effects.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_state.h"

namespace velmora {

void selection_press(OverlayState& state, OverlayEffects& fx, IPoint point, const ModifierState& mods);
// The gesture moves. Returns nothing: every change is repainted through the effects.
void gesture_move(OverlayState& state, OverlayEffects& fx, IPoint point, const ModifierState& mods);
void gesture_release(OverlayState& state, OverlayEffects& fx);

// Starts drawing with the armed tool at the point (the text tool's editor opens elsewhere).
void new_annotation_at(OverlayState& state, OverlayEffects& fx, PointF point);

// The double-click decisions on objects, arrow control points and the selection; true when taken.
bool double_click_decision(OverlayState& state, OverlayEffects& fx, IPoint point);

}  // namespace velmora
