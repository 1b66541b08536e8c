// drawn_cursors.h: the four cursors the overlay draws itself at the UI scale (crosshair, hand, corner
// radius, rotation), as pixel images the window layer turns into cursor handles (CreateIconIndirect) and
// caches per size.
#pragma once

#include <cstdint>
#include <vector>

#include "overlay/overlay_types.h"

namespace velmora {

// u x u pixels, rows top-down, 4 bytes per pixel in the order B, G, R, A exactly as the cursor's 32-bit
// DIB takes them: straight alpha, untouched pixels all zero. (Not a Canvas: a canvas is premultiplied,
// and the rotation symbol's edge pixels are white at partial alpha.)
struct DrawnCursor {
    int size = 0;
    std::vector<std::uint8_t> bgra;
    IPoint hot_spot;
};

// u = max(1, round(32 x scale)).
int drawn_cursor_size(float scale);

// For CursorKind Crosshair, Hand, CornerRadius and Rotate; an empty image (size 0) for any other kind.
DrawnCursor draw_cursor(CursorKind kind, float scale);

}  // namespace velmora
