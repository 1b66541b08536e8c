// uia_worker_win.h: the UI Automation worker of control snapping, on a thread of its own (multithreaded
// apartment): it answers the overlay's requests from the element tree of the hovered window.
#pragma once

#include <windows.h>

#include <memory>

#include "overlay/snap/snap_channel.h"

namespace velmora {

// The thread body: set-up (a failure ends it after a debug line, which closes the channel for the
// overlay), then one reply per request, each followed by WM_APP+4 to the overlay window, until the
// channel closes.
void run_uia_worker(ControlSnapReceiver receiver, std::shared_ptr<ControlSnapReplySlot> slot, HWND overlay);

}  // namespace velmora
