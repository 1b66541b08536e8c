// toolbar_commands.h: what the toolbar does: every button's command, the rows of the drop-downs and the
// font list, the property-row sliders, the watermark image choice, the hover with its tooltip, and
// re-placing the bar when the property row changes. The window procedure's handlers call the entry
// points below in their fixed order; everything acts through the effects.
#pragma once

#include <cstdint>
#include <string>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"

namespace velmora {

void run_toolbar_command(OverlayState& state, OverlayEffects& fx, const ToolbarCommand& command);

// A left press inside the bar: the command of the button under it, or the start of a slider drag;
// nothing between buttons. False when the press is outside the bar.
bool toolbar_press(OverlayState& state, OverlayEffects& fx, IPoint p);
// A left press while a pop-up is open: a row of a menu or of the font list runs; a press outside a
// pop-up closes it. True when the press was taken.
bool popup_press(OverlayState& state, OverlayEffects& fx, IPoint p);
// A double-click on a colour button; true inside the bar.
bool toolbar_double_click(OverlayState& state, OverlayEffects& fx, IPoint p);

// The slider drag: the value follows the pointer's x; the release commits it as one undo step.
void update_slider_drag(OverlayState& state, OverlayEffects& fx, int x);
void end_slider_drag(OverlayState& state, OverlayEffects& fx);

// Hover of the menus and the font list (repainted when it changes).
void update_popup_hover(OverlayState& state, OverlayEffects& fx, IPoint p);
// The hovered toolbar button or corner-radius handle; a change repaints the old and new hover and arms
// (or kills) the tooltip timer. Cleared while any drag runs.
void update_toolbar_hover(OverlayState& state, OverlayEffects& fx, IPoint p);
// Timer 2: the tooltip of the hovered item.
void show_hovered_tooltip(OverlayState& state, OverlayEffects& fx);
// The old hover (grown by 1), the new hover (grown by 1) and the old tooltip (grown by 2).
void repaint_hover_change(OverlayState& state, OverlayEffects& fx, std::optional<IRect> old_tooltip,
                          std::optional<IRect> old_hover);

// Called when the tool, the selected object or a watermark switch changed: a new property-row kind
// re-places the bar, closes the font list and the colour panel and drops the tooltip.
void refresh_toolbar_row(OverlayState& state, OverlayEffects& fx);

// The file dialog for a watermark image; the file must load within the image limits. True when an
// image was chosen; with `apply_to_selected` a selected watermark takes it.
bool choose_watermark_image(OverlayState& state, OverlayEffects& fx, bool apply_to_selected);

// One font change from the text row or the font list: to the open editor, else the selected text
// (one undo step), else the defaults for new text. Sizes stay within 10..96.
struct TextPropertyChange {
    enum class Kind : std::uint8_t { Family, Bold, Italic, Size } kind = Kind::Size;
    std::string family;
    bool flag = false;
    float size = 24;
};
void apply_text_property(OverlayState& state, OverlayEffects& fx, const TextPropertyChange& change);

}  // namespace velmora
