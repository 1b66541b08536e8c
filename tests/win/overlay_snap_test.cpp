// Window snapping's platform under Wine: real top-level windows found in Z order through EnumWindows,
// hidden, minimised and click-through ones passed over, the window rectangle standing in for DWM's frame
// bounds, and the UI Automation worker, which finds no UI Automation here and ends at once, closing its
// channel so the overlay's requests fail without waiting.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "overlay/snap/snap_platform_win.h"
#include "overlay/snap/uia_client_win.h"
#include "overlay/snap/window_snap.h"

namespace velmora {
namespace {

LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

struct TestWindow {
    HWND hwnd = nullptr;
    TestWindow(IRect r, DWORD ex_style = 0, bool show = true) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = plain_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"velmora.test.snap";
        RegisterClassW(&wc);
        hwnd =
            CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | ex_style, wc.lpszClassName, L"snap",
                            WS_POPUP, r.x, r.y, r.width, r.height, nullptr, nullptr, wc.hInstance, nullptr);
        if (show)
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
    ~TestWindow() {
        if (hwnd) DestroyWindow(hwnd);
    }
    WindowHandle handle() const { return reinterpret_cast<WindowHandle>(hwnd); }
};

std::optional<SnapWindowHit> snap_at(WindowSnapPlatform& p, IPoint probe, WindowHandle overlay = 0) {
    std::vector<WindowHandle> scratch;
    return find_snap_window(p, overlay, probe, {0, 0}, 1920, 1080, scratch);
}

TEST(OverlaySnapPlatform, FindsTheTopmostRealWindowAndPassesOverOthers) {
    TestWindow below({200, 200, 400, 300});
    TestWindow above({250, 250, 100, 80});
    ASSERT_TRUE(below.hwnd && above.hwnd);
    WindowSnapPlatform platform(nullptr);
    // No compositor under Wine: the window rectangle is the frame.
    EXPECT_FALSE(platform.frame_bounds(above.handle()));
    EXPECT_EQ(snap_at(platform, {260, 260}), (SnapWindowHit{above.handle(), IRect{250, 250, 100, 80}}));
    EXPECT_EQ(snap_at(platform, {500, 400}), (SnapWindowHit{below.handle(), IRect{200, 200, 400, 300}}));
    // The overlay's own window is never snapped.
    EXPECT_EQ(snap_at(platform, {260, 260}, above.handle())->window, below.handle());
    // Hidden, minimised and click-through windows are passed over.
    ShowWindow(above.hwnd, SW_HIDE);
    EXPECT_EQ(snap_at(platform, {260, 260})->window, below.handle());
    TestWindow through({250, 250, 100, 80}, WS_EX_TRANSPARENT | WS_EX_LAYERED);
    EXPECT_TRUE(platform.click_through(through.handle()));
    EXPECT_EQ(snap_at(platform, {260, 260})->window, below.handle());
    ShowWindow(above.hwnd, SW_SHOWNOACTIVATE);
    ShowWindow(above.hwnd, SW_MINIMIZE);
    EXPECT_TRUE(platform.minimised(above.handle()));
    EXPECT_EQ(snap_at(platform, {260, 260})->window, below.handle());
    EXPECT_EQ(platform.class_name(below.handle()), "velmora.test.snap");
    EXPECT_FALSE(platform.cloaked(below.handle()));
}

bool ui_automation_registered() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IUnknown* automation = nullptr;
    const HRESULT hr = CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                        uia::IID_IUIAutomation, reinterpret_cast<void**>(&automation));
    if (automation) automation->Release();
    return SUCCEEDED(hr);
}

TEST(OverlaySnapPlatform, WorkerWithoutUiAutomationEndsAndClosesItsChannel) {
    if (ui_automation_registered()) GTEST_SKIP() << "UI Automation is registered here (Windows itself)";
    WindowSnapPlatform platform(nullptr);
    ControlSnapChannel channel = make_control_snap_channel();
    auto slot = std::make_shared<ControlSnapReplySlot>();
    ASSERT_TRUE(platform.start_uia_worker(std::move(channel.receiver), slot));
    // UI Automation is not registered under Wine: the worker ends after its set-up fails, and the
    // overlay's sends fail from then on instead of waiting for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ControlSnapSender::Sent sent = ControlSnapSender::Sent::Queued;
    while (std::chrono::steady_clock::now() < deadline) {
        sent = channel.sender.send(ControlSnapRequest{{0, 0, 10, 10}, 1, 1, 5, 5});
        if (sent == ControlSnapSender::Sent::Closed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(sent, ControlSnapSender::Sent::Closed);
    EXPECT_FALSE(slot->take());
}

}  // namespace
}  // namespace velmora
