// tray_win.h: the notification-area icon: adding it with bounded retries, adding it again after Explorer
// restarts or the machine resumes, balloons, and removing it at exit.
#pragma once

#include <windows.h>

#include <string_view>

namespace velmora {

struct AppState;

// The registered "TaskbarCreated" message (0 when registration failed, and then never matched).
UINT taskbar_created_msg();

void add_tray_icon(AppState& state);
void readd_tray_icon(AppState& state);
void show_balloon(HWND main_window, std::string_view title, std::string_view text);
void remove_tray_icon(HWND main_window);

}  // namespace velmora
