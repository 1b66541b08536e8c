// longshot_session_win.h: the long-screenshot session on the capture-session thread: its four windows
// (frame, bar, preview, tooltip), hotkeys, tick timer and message loop, and the output at its end. The
// rules live in longshot_bar.h and the engine; this file owns the windows and their DIBs.
#pragma once

#include "app/capture_session.h"
#include "overlay/overlay_types.h"

namespace velmora {

// Runs until the bar is gone; shows its own failures. The caller clears the busy flag and posts the end
// message afterwards.
void run_longshot_session(const OverlayOutcome& region, const CaptureJob& job);

}  // namespace velmora
