// gdi_capture_win.h: the screen grabs. capture_virtual_screen takes the whole virtual screen for a capture
// session (one GDI BitBlt, or per output when a display is in HDR mode); grab_screen_rect_gdi is the GDI
// grab of any screen rectangle that the other capture paths reuse. Both give opaque B, G, R, A pixels
// (CapturedImage), held in the grab's own DIB section.
#pragma once

#include <windows.h>

#include <cstdint>

#include "capture/assemble.h"
#include "capture/capture.h"
#include "common/result.h"

namespace velmora {

// The whole virtual screen; `x`, `y` of the result are SM_XVIRTUALSCREEN / SM_YVIRTUALSCREEN. Runs on the
// capture-session thread and touches no shared state. The error is the text for "Screen capture failed: {e}".
Result<CapturedImage> capture_virtual_screen();

// Readies the calling thread for a grab ahead of one: one pixel read from the screen. Under Wine a
// thread's first screen read also opens the thread's own display connection, which would otherwise be
// paid by the grab a request waits for.
void warm_screen_capture();

// The screen rectangle (x, y, width, height) by GDI; the result's `x`, `y` are the requested position.
// `capture_layered` adds CAPTUREBLT so layered windows (pins, the long-shot frame) are copied too.
// A width or height below 1 is "Region has zero size".
Result<CapturedImage> grab_screen_rect_gdi(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                           bool capture_layered);

// BitBlt to (0, 0, width, height) of `dst` from (src_x, src_y) of `src`.
bool bit_blt(HDC dst, int width, int height, HDC src, int src_x, int src_y, DWORD rop);

// SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN now.
VirtualScreen virtual_screen_metrics();

}  // namespace velmora
