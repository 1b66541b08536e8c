// session_win.h: one overlay session on the calling thread: set-up of the window and its record, the
// fade-in, the modal message loop until the window is destroyed, teardown, and the outcome.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "capture/capture.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_types.h"
#include "overlay/overlay_window_win.h"

namespace velmora {

struct OverlaySessionArgs {
    HINSTANCE instance = nullptr;
    HWND main_window = nullptr;  // target of the pin messages
};

// What a session needs before it has an image: the hidden window, the record with its presentation DIB
// and its started pixel helpers. Made on the thread that will run the session, while the screen is being
// grabbed on another one: nothing of it is on screen yet, so nothing of it can be in the grab. What the
// session does not take over is destroyed with it.
struct PreparedOverlay {
    PreparedOverlay() = default;
    PreparedOverlay(PreparedOverlay&& other) noexcept;
    PreparedOverlay& operator=(PreparedOverlay&& other) noexcept;
    ~PreparedOverlay();

    HWND window = nullptr;
    std::string window_error;  // why there is no window
    std::unique_ptr<OverlayWindow> record;
};

// Registers the class, creates the window and makes a DIB of width × height (none for a size of 0; a
// DIB that cannot be made is made again, or its failure met, by the session).
PreparedOverlay prepare_overlay(HINSTANCE instance, int width, int height);

// Shows the image full-screen at its virtual-screen position and runs the session until its window is
// destroyed. The session takes the image over (its pixels become the clean canvas); the request stays
// the caller's. With `prepared`, its window and record are used (and a DIB of another size replaced);
// without, they are made here. A session that cannot start (no window, an empty image, canvases or DIB
// that cannot be made) ends Cancelled; only a window that cannot be created shows a message box. The
// calling thread's message queue is left without a stray WM_QUIT.
OverlayOutcome run_overlay_session(CapturedImage image, const OverlayRequest& request,
                                   const OverlaySessionArgs& args, PreparedOverlay* prepared = nullptr);

}  // namespace velmora
