// capture_session_win.h: the screenshot request on the UI thread and the capture-session thread's body
// with the real screen grab, overlay, message boxes and end message (the rules are in capture_session.h).
#pragma once

#include "app/capture_session.h"

namespace velmora {

struct AppState;

// Called on the UI thread by hotkey 101, the screenshot mouse button and the tray's Screenshot command.
// A request while a session runs is dropped without notice.
void start_capture(AppState& state);

// Starts the next session's thread and its grab thread ahead of the request, each warmed up for its
// work, so a request waits for neither; nothing for what is already waiting. On the UI thread, at
// start-up and after every session.
void prepare_next_capture(AppState& state);

// Body of the capture-session thread.
void run_capture_session_thread(CaptureJob job);

}  // namespace velmora
