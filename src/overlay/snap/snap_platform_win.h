// snap_platform_win.h: snapping's questions answered with Win32 and DWM calls for one overlay window, and
// the start of its UI Automation worker thread.
#pragma once

#include <windows.h>

#include "common/result.h"
#include "overlay/snap/snap_platform.h"

namespace velmora {

// DwmGetWindowAttribute with the HRESULT turned into a result (its text names the code).
Result<void> dwm_window_attribute(HWND window, DWORD attribute, void* buffer, DWORD size);

class WindowSnapPlatform final : public SnapPlatform {
  public:
    explicit WindowSnapPlatform(HWND overlay) : overlay_(overlay) {}

    void top_level_windows(std::vector<WindowHandle>& out) override;
    std::optional<IRect> window_rect(WindowHandle window) override;
    bool visible(WindowHandle window) override;
    bool minimised(WindowHandle window) override;
    bool click_through(WindowHandle window) override;
    bool cloaked(WindowHandle window) override;
    std::string class_name(WindowHandle window) override;
    std::optional<IRect> frame_bounds(WindowHandle window) override;
    std::optional<IPoint> cursor_pos() override;
    bool start_uia_worker(ControlSnapReceiver receiver, std::shared_ptr<ControlSnapReplySlot> slot) override;

  private:
    HWND overlay_;
};

}  // namespace velmora
