// session_win.h: one overlay session on the calling thread: set-up of the window and its record, the
// fade-in, the modal message loop until the window is destroyed, teardown, and the outcome.
#pragma once

#include <windows.h>

#include "capture/capture.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_types.h"

namespace velmora {

struct OverlaySessionArgs {
    HINSTANCE instance = nullptr;
    HWND main_window = nullptr;  // target of the pin messages
};

// Shows the image full-screen at its virtual-screen position and runs the session until its window is
// destroyed. The image and the request stay the caller's. A session that cannot start (no window, an
// empty image, canvases or DIB that cannot be made) ends Cancelled; only a window that cannot be created
// shows a message box. The calling thread's message queue is left without a stray WM_QUIT.
OverlayOutcome run_overlay_session(const CapturedImage& image, const OverlayRequest& request,
                                   const OverlaySessionArgs& args);

}  // namespace velmora
