// edit_area_capture_win.cpp: the pin-edit grab by GDI without CAPTUREBLT; the parts of the area on
// displays in HDR mode are then replaced by their tone-mapped Desktop Duplication frames.
#include "capture/edit_area_capture_win.h"

#include "capture/gdi_capture_win.h"
#include "capture/hdr/duplication_win.h"

namespace velmora {

Result<CapturedImage> capture_edit_area(std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height) {
    if (width <= 0 || height <= 0) return fail("Region has zero size");
    Result<CapturedImage> area = grab_screen_rect_gdi(x, y, width, height, false);
    if (area) cover_hdr_outputs(*area, hdr_monitor_list());
    return area;
}

}  // namespace velmora
