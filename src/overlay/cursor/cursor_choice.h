// cursor_choice.h: which cursor the overlay shows at a pointer position, and the hit tests it shares with
// the press handler: the topmost annotation under a point and the selected arrow's control points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_types.h"

namespace velmora {

CursorKind object_handle_cursor(std::uint8_t handle);
CursorKind selection_handle_cursor(std::uint8_t drag_kind);

// The cursor for the pointer at (x, y) in overlay pixels with these keys held (update_cursor without the
// SetCursor; the window layer answers WM_SETCURSOR with it).
CursorKind choose_cursor(const OverlayState& state, IPoint point, const ModifierState& mods);
// The same, set through the effects.
void update_cursor(const OverlayState& state, OverlayEffects& fx, IPoint point, const ModifierState& mods);

// The topmost annotation under the point.
std::optional<std::size_t> hit_test_objects(const OverlayState& state, PointF point);
// The control point (0 or 1) of the selected Arrow near the point.
std::optional<std::uint8_t> hit_test_arrow_control_points(const OverlayState& state, PointF point);

bool point_in_color_panel(const OverlayState& state, IPoint point);
bool point_in_line_style_menu(const OverlayState& state, IPoint point);

}  // namespace velmora
