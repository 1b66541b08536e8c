// The notification-area icon with the system's shell: adding, adding again without a retry, removing;
// and the tray's Exit, which waits for output threads that are still writing.
// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs the types of windows.h
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/active_writers.h"
#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/tray_win.h"
#include "app_window_support.h"

namespace velmora {
namespace {

bool icon_present(HWND window) {
    // Only an existing icon can be modified.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool retry_timer_running(HWND window) {
    // KillTimer succeeds only for a timer that exists; the test's own check removes it, so ask once.
    return KillTimer(window, TIMER_TRAY_RETRY) != FALSE;
}

class TrayIcon : public ::testing::Test {
  protected:
    void SetUp() override {
        state_.hwnd = test::create_plain_window(L"velmora.test.tray");
        state_.hinstance = GetModuleHandleW(nullptr);
        state_.config.update_mode = UpdateMode::Off;
    }
    void TearDown() override {
        remove_tray_icon(state_.hwnd);
        DestroyWindow(state_.hwnd);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    AppState state_;
};

TEST_F(TrayIcon, AddingAnExistingIconNeedsNoRetry) {
    add_tray_icon(state_);
    if (state_.tray_retries != 0) GTEST_SKIP() << "no notification area in this session";
    EXPECT_TRUE(icon_present(state_.hwnd));
    EXPECT_FALSE(retry_timer_running(state_.hwnd));

    // The settings window applies its configuration, a resume adds the icon again: the shell refuses a
    // second NIM_ADD, and that must not count as a missing icon.
    state_.tray_retries = 3;  // as after earlier failures: success resets the count
    add_tray_icon(state_);
    EXPECT_EQ(int(state_.tray_retries), 0);
    EXPECT_FALSE(retry_timer_running(state_.hwnd));
    readd_tray_icon(state_);
    EXPECT_EQ(int(state_.tray_retries), 0);
    EXPECT_FALSE(retry_timer_running(state_.hwnd));
    EXPECT_TRUE(icon_present(state_.hwnd));

    remove_tray_icon(state_.hwnd);
    EXPECT_FALSE(icon_present(state_.hwnd));
    add_tray_icon(state_);
    EXPECT_TRUE(icon_present(state_.hwnd));
    EXPECT_EQ(int(state_.tray_retries), 0);
}

TEST_F(TrayIcon, ExitWaitsForActiveWritersThenClosesTheMainWindow) {
    ActiveWriter writer;
    std::atomic<bool> released{false};
    std::thread worker([w = std::move(writer), &released]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        w.release();
    });
    handle_tray_command(state_, CMD_EXIT);
    EXPECT_TRUE(released.load()) << "Exit returned while a file was being written";
    EXPECT_EQ(active_writer_count(), 0u);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, state_.hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    worker.join();
}

TEST_F(TrayIcon, ExitStillClosesWhenAWriterNeverEnds) {
    ActiveWriter stuck;
    handle_tray_command(state_, CMD_EXIT);  // returns after the bounded wait
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, state_.hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(TrayIcon, UnknownCommandsDoNothing) {
    handle_tray_command(state_, 40005);
    handle_tray_command(state_, 0);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, state_.hwnd, 0, 0, PM_REMOVE));
}

}  // namespace
}  // namespace velmora
