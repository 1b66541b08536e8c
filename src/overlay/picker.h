// picker.h: the colour picker before a selection exists: the sample under the pointer, the info box beside
// it (a magnifier of the clean capture and the colour as text) and how that box is drawn.
#pragma once

#include <optional>
#include <string>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"

namespace velmora {

// 15 cells of side S(8) inside a border of S(3) on each side.
int magnifier_size(float scale);
// p + offset when the size and margin fit before `limit`; else p - offset - size when that keeps the margin;
// else clamped into [margin, limit - size - margin].
int place_beside_cursor(int p, int offset, int size, int limit, int margin);

struct PickerTexts {
    std::string value;  // the colour in the format
    std::string hint;   // "Shift: format  C: copy"
};
std::optional<PickerTexts> picker_texts(std::optional<Rgba> color, ColorTextFormat format);

// The info box beside the sample point, kept inside `bounds` (the monitor under the pointer, in overlay
// pixels); none without a colour. Measured text sizes are cached, so a pointer move costs no layout.
std::optional<IRect> layout_picker_info(IPoint sample, std::optional<Rgba> color, ColorTextFormat format,
                                        IRect bounds, float scale, TextPainter& text,
                                        OverlayTextCaches* caches = nullptr);
// The same for the session's current sample, format and the monitor under it.
std::optional<IRect> layout_picker_info(const OverlayState& state);

// The sample follows the pointer (or the picker is put away when it does not apply); the old and the new
// box are repainted when anything shown changed.
void update_picker_sample(OverlayState& state, OverlayEffects& fx, IPoint point);
// After the sample point or the format changed: a new colour and box, the old and the new box repainted.
void refresh_picker(OverlayState& state, OverlayEffects& fx);

// Draws the info box into the frame: magnifier cells from the clean capture, grid, centre outline, the
// colour square, value and hint texts.
void paint_picker_box(const OverlayState& state, Canvas& frame, TextPainter& text);

}  // namespace velmora
