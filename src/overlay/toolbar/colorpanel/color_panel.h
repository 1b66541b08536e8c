// color_panel.h: the colour panel as far as the toolbar reaches it: where it would open for a swatch
// button, and closing it. The panel itself (its hue bar, square and presets) is not built yet, so the
// toolbar never opens it.
#pragma once

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"

namespace velmora {

// The panel's rectangle for a swatch button: S(208) wide, centred on the button, above the bar or below
// it when there is no room above, kept S(4) inside `bounds` (the button's monitor).
IRect color_panel_rect(IRect button, IRect bar, IRect bounds, float scale);

// Closes an open panel (ending its drag and hover) and repaints what it covered.
void close_color_panel(OverlayState& state, OverlayEffects& fx);

}  // namespace velmora
