// tray_win.h: the notification-area icon: adding it with bounded retries, adding it again after Explorer
// restarts or the machine resumes, balloons, removing it at exit, and the tray's four commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace velmora {

struct AppState;

// The registered "TaskbarCreated" message (0 when registration failed, and then never matched).
UINT taskbar_created_msg();

void add_tray_icon(AppState& state);
void readd_tray_icon(AppState& state);
void show_balloon(HWND main_window, std::string_view title, std::string_view text);
void remove_tray_icon(HWND main_window);

// The action of a TrayCommand id (from the tray menu, or WM_COMMAND on the main window); other ids do
// nothing. Exit closes the main window, after handing a staged update over when nothing else is open.
void handle_tray_command(AppState& state, std::uint16_t command);

}  // namespace velmora
