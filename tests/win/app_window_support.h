// app_window_support.h: small windows for the application-core tests: a window of a given class on the
// test thread, and one on a thread of its own with a running message loop (another "program" that holds
// a hotkey, or a window this thread does not own).
#pragma once

#include <windows.h>

#include <string>
#include <thread>

#include "common/latch.h"

namespace velmora::test {

inline HWND create_plain_window(const wchar_t* class_name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_name;
    RegisterClassW(&wc);  // a second registration of the same class fails harmlessly
    return CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
}

// A window living on its own thread until the object is destroyed. `on_created` runs on that thread
// right after the window exists (for example to register a hotkey for it).
class WindowOnThread {
  public:
    template <typename F>
    WindowOnThread(const wchar_t* class_name, F on_created) {
        Latch ready(1);
        thread_ = std::thread([&, class_name] {
            window_ = create_plain_window(class_name);
            thread_id_ = GetCurrentThreadId();
            on_created(window_);
            ready.count_down();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(window_);
        });
        ready.wait();
    }
    explicit WindowOnThread(const wchar_t* class_name) : WindowOnThread(class_name, [](HWND) {}) {}
    ~WindowOnThread() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    WindowOnThread(const WindowOnThread&) = delete;
    WindowOnThread& operator=(const WindowOnThread&) = delete;

    HWND window() const { return window_; }

  private:
    std::thread thread_;
    HWND window_ = nullptr;
    DWORD thread_id_ = 0;
};

}  // namespace velmora::test
