// session_flags.h: the process-wide flags shared by the UI thread and the session threads.
#pragma once

#include <atomic>

namespace velmora {

// Set (one atomic exchange) when a capture or pin-edit session starts; a request while set is dropped.
std::atomic<bool>& capture_busy();
// Set on WM_QUERYENDSESSION: Windows is ending the session, so no staged update is applied at Exit.
std::atomic<bool>& shutdown_pending();

}  // namespace velmora
