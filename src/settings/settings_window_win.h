// settings_window_win.h: the settings window on the screen: opening (one at a time), its nested loop that
// applies and saves every change, the window procedure that feeds settings_interaction.h, presenting
// frames, resizing for the UI scale, the dark title bar and the theme watcher.
#pragma once

#include <windows.h>

namespace velmora {

struct AppState;

inline constexpr wchar_t kSettingsWindowClass[] = L"velmora.settings";

// Opens the window, or brings the open one forward; returns when the window has closed.
void open_settings_window(AppState& app);

LRESULT CALLBACK settings_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void set_dark_title_bar(HWND window, bool on);

// Whether a WM_SETTINGCHANGE lParam names "ImmersiveColorSet". Any program may send the message with any
// pointer, so it is read only within committed, readable memory, at most 18 units.
bool setting_change_is_color_set(LPARAM lparam);

// How long the last opening took from the call to its first painted frame (also a timing line).
double last_settings_open_ms();

}  // namespace velmora
