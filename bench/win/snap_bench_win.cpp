// snap_bench_win.cpp: the window-snapping decision against the real window list: 200 visible top-level
// windows of this process laid out away from the probe point above one large window, and the walk that
// a pointer move makes (EnumWindows, then the queries of each window until the winner). Prints the
// median and the slowest of many walks. Run it under Wine (scripts/bench-win); on Windows the DWM queries
// take part as well.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "overlay/snap/snap_platform_win.h"
#include "overlay/snap/window_snap.h"

namespace {

using Clock = std::chrono::steady_clock;

LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

HWND make_window(int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"velmora.bench.snap", L"bench",
                                WS_POPUP, x, y, w, h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd)
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    return hwnd;
}

}  // namespace

int main() {
    using namespace velmora;
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"velmora.bench.snap";
    RegisterClassW(&wc);
    std::vector<HWND> windows;
    const HWND target = make_window(100, 100, 800, 600);
    windows.push_back(target);
    for (int i = 0; i < 200; ++i)
        windows.push_back(make_window(1000 + (i % 20) * 40, 100 + (i / 20) * 40, 30, 30));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

    WindowSnapPlatform platform(nullptr);
    std::vector<WindowHandle> scratch;
    std::vector<double> us;
    for (int i = 0; i < 500; ++i) {
        const auto t0 = Clock::now();
        const auto hit = find_snap_window(platform, 0, {400, 300}, {0, 0}, 1920, 1080, scratch);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (!hit || hit->window != reinterpret_cast<WindowHandle>(target)) {
            std::printf("snap: the large window was not found\n");
            return 1;
        }
    }
    std::sort(us.begin(), us.end());
    std::printf("snap: window walk over %zu top-level windows: median %.1f us, slowest %.1f us\n",
                scratch.size(), us[us.size() / 2], us.back());
    for (HWND w : windows) DestroyWindow(w);
    return 0;
}
