// dropdown_menu.h: the line-style and badge-mark drop-downs of the toolbar: their placement next to
// their button inside the button's monitor, row hit tests and hover, and opening and closing them.
#pragma once

#include <cstdint>
#include <optional>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"

namespace velmora {

inline constexpr int kMenuRows = 3;
inline constexpr float kLineStyleMenuWidth = 96;
inline constexpr float kBadgeMarkMenuWidth = 72;

// An open menu (no row hovered) centred on the anchor, above it, or below it when there is no room
// above; kept S(4) inside `bounds` (the anchor's monitor, else the surface).
DropdownMenu toolbar_menu_layout(IRect anchor, float width_factor, IRect bounds, float scale);
bool menu_contains(const DropdownMenu& menu, IPoint p);
// Points on the top padding belong to row 0.
std::optional<std::uint8_t> menu_row_at(const DropdownMenu& menu, IPoint p, float scale);
// Stores the row under the point; true when the hover changed.
bool set_menu_hover(DropdownMenu& menu, IPoint p, float scale);
IRect menu_row_rect(const DropdownMenu& menu, int row, float scale);

// The monitor of an anchor rectangle (the whole surface without one): pop-ups stay on the screen their
// button is on, since the capture surface of uneven monitors holds areas no monitor shows.
IRect popup_bounds(const OverlayState& state, IRect anchor);

// Closes the menu, repainting it and the bar; nothing when closed.
void close_menu(OverlayState& state, OverlayEffects& fx, DropdownMenu& menu);
// Opening the line-style menu closes the colour panel and the font list; the badge-mark menu also
// closes the line-style menu. Without its button there is nothing to open.
void toggle_line_style_menu(OverlayState& state, OverlayEffects& fx);
void toggle_badge_mark_menu(OverlayState& state, OverlayEffects& fx);

}  // namespace velmora
