// cursor_handles_win.h: the cursor handles behind the overlay's cursor kinds: the system's resize, move
// and arrow cursors, and the four drawn cursors turned into handles and cached per pixel size.
#pragma once

#include <windows.h>

#include "overlay/overlay_types.h"

namespace velmora {

// The cursor for a kind at the overlay's UI scale. System cursors are loaded on every call (they are
// shared and never freed). A drawn cursor is built once per size and kept, process-wide, until a cursor
// of another size replaces it; sessions at the same scale reuse it. When a drawn cursor cannot be made
// the nearest system cursor stands in (IDC_CROSS, IDC_HAND, or IDC_ARROW for the two symbols).
HCURSOR overlay_cursor(CursorKind kind, float scale);

// The SetCursor of the overlay.
void set_overlay_cursor(CursorKind kind, float scale);

}  // namespace velmora
