// snap_platform.h: what snapping asks of the system, behind one interface: the top-level windows in Z
// order with the attributes that decide whether one can be snapped, the pointer, and the start of the UI
// Automation worker. The window layer answers with Win32 calls (snap_platform_win); tests answer from
// recorded window lists.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/window_slots.h"
#include "overlay/overlay_types.h"
#include "overlay/snap/snap_channel.h"
#include "render/geometry.h"

namespace velmora {

// Rectangles and points are virtual-screen pixels. Each query is asked only when the ones before it did
// not already rule the window out, so the cheap ones come first.
class SnapPlatform {
  public:
    virtual ~SnapPlatform() = default;

    // A snapshot of the top-level windows, topmost first. A snapshot, so a Z order that changes while it
    // is examined cannot make the examination loop.
    virtual void top_level_windows(std::vector<WindowHandle>& out) = 0;
    // GetWindowRect; none when it failed.
    virtual std::optional<IRect> window_rect(WindowHandle window) = 0;
    virtual bool visible(WindowHandle window) = 0;
    virtual bool minimised(WindowHandle window) = 0;
    // WS_EX_TRANSPARENT: clicks go through it.
    virtual bool click_through(WindowHandle window) = 0;
    // DWM cloaking (another virtual desktop, a suspended app); a failing query counts as not cloaked.
    virtual bool cloaked(WindowHandle window) = 0;
    // The class name, up to 64 UTF-16 units, as UTF-8.
    virtual std::string class_name(WindowHandle window) = 0;
    // DWM's extended frame bounds (the visible frame, without the invisible resize borders); none when the
    // query fails, as it does without a compositor.
    virtual std::optional<IRect> frame_bounds(WindowHandle window) = 0;

    // GetCursorPos; none when it failed.
    virtual std::optional<IPoint> cursor_pos() = 0;

    // Starts the UI Automation worker on a thread of its own with the receiving end and the reply slot;
    // it posts the control-snap reply message to the overlay window. False when no thread could be made.
    virtual bool start_uia_worker(ControlSnapReceiver receiver,
                                  std::shared_ptr<ControlSnapReplySlot> slot) = 0;
};

// No windows, no pointer, no worker: what a record has until the window layer gives it its own.
SnapPlatform& no_snap_platform();

}  // namespace velmora
