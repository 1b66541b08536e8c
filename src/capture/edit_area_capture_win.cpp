// edit_area_capture_win.cpp: the pin-edit grab by GDI without CAPTUREBLT. Displays in HDR mode are still
// grabbed by GDI here; the Desktop Duplication path comes with the HDR capture.
#include "capture/edit_area_capture_win.h"

#include "capture/gdi_capture_win.h"

namespace velmora {

Result<CapturedImage> capture_edit_area(std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height) {
    if (width <= 0 || height <= 0) return fail("Region has zero size");
    return grab_screen_rect_gdi(x, y, width, height, false);
}

}  // namespace velmora
