// tooltip.h: the toolbar's tooltips: the text of each command (its label and, when it has one, its key),
// the box placed under (or above) its anchor inside the anchor's monitor, and its painting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/key_names.h"
#include "app/theme.h"
#include "overlay/overlay_state.h"
#include "render/canvas.h"
#include "render/text.h"

namespace velmora {

// A key with its modifiers as the shortcut text ("Ctrl+S"); none for key 0.
std::optional<std::string> hotkey_label_opt(std::uint32_t key, std::uint32_t modifiers,
                                            const KeyCharMap& map);

// The label, or "{label} · {key}" when the command has a key that is set; none for commands without a
// tooltip (menu rows, the text row's buttons, the watermark chips).
std::optional<std::string> tooltip_text(const OverlayState& state, const ToolbarCommand& command);
// The corner-radius handle's text.
std::string corner_radius_tooltip_text();

// The box for a text under the anchor, or above it when it does not fit below, kept S(4) inside
// `bounds` (the anchor's monitor; the surface without one).
IRect layout_tooltip(IRect anchor, std::string_view text, IRect bounds, float scale, TextPainter& painter);
void paint_tooltip(Canvas& canvas, const Tooltip& tooltip, const ThemePalette& palette, float scale,
                   TextPainter& painter);

}  // namespace velmora
