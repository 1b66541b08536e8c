// snap_platform_win.cpp: the window list (EnumWindows), window attributes, DWM frame bounds and cloaking,
// the cursor, and the worker thread of control snapping.
#include "overlay/snap/snap_platform_win.h"

#include <dwmapi.h>
#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "common/debug_log.h"
#include "common/utf.h"
#include "overlay/snap/uia_worker_win.h"

namespace velmora {

namespace {

HWND hwnd_of(WindowHandle w) { return reinterpret_cast<HWND>(w); }

IRect rect_of(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

BOOL CALLBACK collect_window(HWND window, LPARAM out) {
    reinterpret_cast<std::vector<WindowHandle>*>(out)->push_back(reinterpret_cast<WindowHandle>(window));
    return TRUE;
}

}  // namespace

Result<void> dwm_window_attribute(HWND window, DWORD attribute, void* buffer, DWORD size) {
    const HRESULT hr = DwmGetWindowAttribute(window, attribute, buffer, size);
    if (FAILED(hr))
        return fail(fmt::format("DwmGetWindowAttribute({}) 失败：{:#x}", attribute, std::uint32_t(hr)));
    return ok();
}

void WindowSnapPlatform::top_level_windows(std::vector<WindowHandle>& out) {
    // EnumWindows takes its list before calling back, so windows that move in the Z order meanwhile
    // cannot make the walk go round in circles, as a GetWindow(GW_HWNDNEXT) chain can.
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&out));
}

std::optional<IRect> WindowSnapPlatform::window_rect(WindowHandle window) {
    RECT r{};
    if (!GetWindowRect(hwnd_of(window), &r)) return std::nullopt;
    return rect_of(r);
}

bool WindowSnapPlatform::visible(WindowHandle window) { return IsWindowVisible(hwnd_of(window)) != FALSE; }

bool WindowSnapPlatform::minimised(WindowHandle window) { return IsIconic(hwnd_of(window)) != FALSE; }

bool WindowSnapPlatform::click_through(WindowHandle window) {
    return (GetWindowLongPtrW(hwnd_of(window), GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0;
}

bool WindowSnapPlatform::cloaked(WindowHandle window) {
    DWORD value = 0;
    if (!dwm_window_attribute(hwnd_of(window), DWMWA_CLOAKED, &value, sizeof(value))) return false;
    return value != 0;
}

std::string WindowSnapPlatform::class_name(WindowHandle window) {
    wchar_t name[64] = {};
    const int n = GetClassNameW(hwnd_of(window), name, 64);
    if (n <= 0) return {};
    return from_wide(std::wstring_view(name, std::size_t(n)));
}

std::optional<IRect> WindowSnapPlatform::frame_bounds(WindowHandle window) {
    RECT r{};
    if (!dwm_window_attribute(hwnd_of(window), DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r)))
        return std::nullopt;
    return rect_of(r);
}

std::optional<IPoint> WindowSnapPlatform::cursor_pos() {
    POINT p{};
    if (!GetCursorPos(&p)) return std::nullopt;
    return IPoint{p.x, p.y};
}

bool WindowSnapPlatform::start_uia_worker(ControlSnapReceiver receiver,
                                          std::shared_ptr<ControlSnapReplySlot> slot) {
    try {
        std::thread worker(run_uia_worker, std::move(receiver), std::move(slot), overlay_);
        // Never joined: a worker may sit in a call into a hung application for as long as that takes. It
        // owns its channel end and a share of the slot, so it ends by itself once the session has dropped
        // the sending end, and no later session waits for it.
        worker.detach();
        return true;
    } catch (const std::system_error& e) {
        log_uia_debug(fmt::format("worker 线程创建失败：{}", e.what()));
        return false;
    }
}

}  // namespace velmora
