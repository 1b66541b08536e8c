// session_win.h: one overlay session on the calling thread: set-up of the window and its record, the
// fade-in, the modal message loop until the window is destroyed, teardown, and the outcome.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "capture/capture.h"
#include "common/result.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_types.h"
#include "overlay/overlay_window_win.h"

namespace velmora {

struct OverlaySessionArgs {
    HINSTANCE instance = nullptr;
    HWND main_window = nullptr;  // target of the pin messages
};

// Readies the calling thread for an overlay session ahead of its request: its message queue, the window
// class and the font list, and the overlay's window, made hidden and placed on the virtual screen, which
// the thread's prepare_overlay takes: under Wine a thread's first window also opens the thread's own
// display connection, and making a window while the screen is read slows both. A thread that keeps the
// window must serve its messages while it waits for the request (MessageWait); without `keep_window`
// the window is made and destroyed at once.
void warm_overlay_thread(HINSTANCE instance, bool keep_window = true);

// A session being set up in two halves that may run at the same time: the window, made on the thread
// that will run the session (prepare_overlay), and the record with its DIB section, canvases and dimmed
// first frame, made from the image on any other thread (build_overlay_record). Nothing of it is on screen
// until the session shows it, so the screen can be grabbed while the window is made. Whatever a
// session does not take over is destroyed with it.
struct PreparedOverlay {
    PreparedOverlay() = default;
    // Two threads work on one in place: it is neither copied nor moved.
    PreparedOverlay(const PreparedOverlay&) = delete;
    PreparedOverlay& operator=(const PreparedOverlay&) = delete;
    ~PreparedOverlay();

    // Makes the record (with its pixel pool) when there is none yet. Cheap; call it before the two
    // halves start, since both use the record's pool.
    OverlayWindow& ensure_record(std::shared_ptr<FramePool> pool = {});

    HWND window = nullptr;
    std::string window_error;  // why there is no window
    std::unique_ptr<OverlayWindow> record;
    bool record_built = false;
    bool record_finished = false;  // finish_overlay_record has run
    std::string record_error;      // why the record could not be built
    std::optional<Canvas> dimmed_ahead;  // prepare_overlay_pixels' dimmed canvas, until the record takes it
    // read_overlay_surroundings' answers, in screen pixels, until the session uses them.
    std::optional<std::vector<IRect>> monitors_ahead;
    std::optional<IPoint> cursor_ahead;
};

// Registers the class and creates the hidden window, or takes the one warm_overlay_thread made on this
// thread; on failure the system's text is kept. Given the
// rectangle the session will show it on (the virtual screen), the hidden window is already placed and
// sized there, so showing it costs only the showing.
void prepare_overlay(PreparedOverlay& prepared, HINSTANCE instance, std::optional<IRect> place = {});

// The record's pixel memory for a width x height image, made ahead with every page touched: the DIB
// section and the dimmed canvas. The session's thread does it while the screen is grabbed, so the first
// frame's writes do not wait for fresh pages (a few milliseconds at 1920 x 1080 under Wine);
// build_overlay_record uses what has the image's size and makes the rest itself.
void prepare_overlay_pixels(PreparedOverlay& prepared, int width, int height);

// The record from the image, on any thread: the DIB section of the image's size and the canvases, with
// the dimmed first frame in the DIB (the session takes the image over: its pixels become the clean
// canvas; the dimming runs over the record's pool). Makes no window call. The error is also kept in
// `record_error`. `ui_scale` is the factor measured beforehand (a thread grabbing the screen meanwhile
// would make the probe wait on it); without it the factor is measured here.
Result<void> build_overlay_record(PreparedOverlay& prepared, CapturedImage image,
                                  const OverlayRequest& request, std::optional<float> ui_scale = {});

// The monitors and the pointer's place, which the record's set-up needs: read by the session's thread
// once the screen has been read (under Wine a probe waits for a screen read under way) while the grab's
// thread builds the record. Without them finish_overlay_record reads them itself.
void read_overlay_surroundings(PreparedOverlay& prepared);

// The rest of a built record's set-up, which needs no window either: monitors, pointer, key names and
// the hint panel composed into the first frame; the session runs it when nobody has. Does nothing for a
// record that is not built or already finished.
void finish_overlay_record(PreparedOverlay& prepared);

// Shows a prepared session full-screen at the image's virtual-screen position and runs it until its
// window is destroyed, on the thread that made the window. A session that cannot start (no window, a
// record that could not be built) ends Cancelled; only a window that cannot be created shows a message
// box. The calling thread's message queue is left without a stray WM_QUIT.
OverlayOutcome run_prepared_overlay_session(PreparedOverlay& prepared, const OverlaySessionArgs& args);

// The whole session on the calling thread: prepare_overlay, build_overlay_record, then
// run_prepared_overlay_session. The request stays the caller's.
OverlayOutcome run_overlay_session(CapturedImage image, const OverlayRequest& request,
                                   const OverlaySessionArgs& args);

}  // namespace velmora
