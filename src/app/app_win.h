// app_win.h: the life of the process on the UI thread (start-up, main loop, shutdown), the state of the
// hidden main window and the small Win32 helpers the rest of the program uses to reach that window.
#pragma once

#include <windows.h>

#include <optional>

#include "app/capture_session.h"
#include "common/result.h"
#include "config/config.h"

namespace velmora {

// The hidden main window's state: one per process, stored in the window's GWLP_USERDATA and touched only
// on the UI thread. run_app owns it and frees it after the main loop has ended.
struct AppState {
    std::optional<HWND> editing_pin;  // the pin hidden while its edit session runs
    Config config;                    // the running configuration, the only one that is saved
    HWND hwnd = nullptr;              // the hidden main window
    HINSTANCE hinstance = nullptr;    // GetModuleHandleW(NULL), null when that failed
    uint8_t settings_open = 0;
    uint8_t tray_retries = 0;           // tray-icon add retries scheduled since the last reset
    bool raw_mouse_registered = false;  // raw mouse input currently targets this window
    SessionThread session_thread;       // the capture or pin-edit session's thread, one at a time
    std::shared_ptr<StandbyThread> next_grabber;  // the next capture's grab thread, started ahead
    std::shared_ptr<FramePool> next_pool;         // and its overlay pixel pool
};

// Entry of the program: runs run_app and ends the process with its code.
[[noreturn]] void main_entry();
uint32_t run_app();

Result<HWND> find_hidden_window_raw();
Result<void> post_app_message(HWND window, UINT message);
Result<HICON> load_app_icon(HINSTANCE instance);

// Takes a configuration edited in the settings window into the running state.
void apply_config(AppState& state, const Config& next);

// The state stored in a window's user data, or null.
template <typename T>
T* window_user_data(HWND window) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace velmora
