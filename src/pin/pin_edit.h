// pin_edit.h: what the overlay is handed when a pin is edited, without Win32: the pin source inside the
// captured edit area, and the room the overlay toolbar needs below the image.
#pragma once

#include <optional>

#include "config/config.h"
#include "output/rgba_image.h"
#include "overlay/overlay_state.h"
#include "pin/pin_geometry.h"
#include "render/text.h"

namespace velmora {

// The size of the overlay toolbar's bar for a w x h selection in pin-edit mode at `scale`, with the
// configuration's hidden items and the text row counted; (0, 0) when no bar results (everything hidden),
// so the edit area is then the image with its margin. A tiled watermark's row, when the watermark tool
// is shown and that row is wider, widens it (its slider labels are measured with `text`).
PinSize pin_edit_toolbar_extent(const Config& config, PinSize content, float scale, TextPainter& text);

// The pin source for the overlay: the content image at `image` inside the area, shown at its own size
// (it becomes the fixed selection).
PinEditSource make_pin_edit_source(StraightRgbaImage content, PinPoint image, WindowHandle pin);

}  // namespace velmora
