// edit_area_capture_win.h: the grab of the screen around a pin that is being edited. Pins are layered
// windows and the GDI grab leaves out layered windows; on a display in HDR mode the area comes from
// Desktop Duplication, which shows every window.
#pragma once

#include <cstdint>

#include "capture/capture.h"
#include "common/result.h"

namespace velmora {

// The area (x, y, width, height) of the screen; "Region has zero size" for an empty one. On the UI thread.
Result<CapturedImage> capture_edit_area(std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height);

}  // namespace velmora
