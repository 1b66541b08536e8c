// tray_win.h: the notification-area icon: adding it with bounded retries, adding it again after Explorer
// restarts or the machine resumes, balloons, removing it at exit, the popup menu of its right button and
// the tray's four commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace velmora {

struct AppState;

// The registered "TaskbarCreated" message (0 when registration failed, and then never matched).
UINT taskbar_created_msg();

// Adds the icon, or, when it is already there, brings its tooltip up to date; only an icon that is really
// missing schedules a retry.
void add_tray_icon(AppState& state);
void readd_tray_icon(AppState& state);
void show_balloon(HWND main_window, std::string_view title, std::string_view text);
void remove_tray_icon(HWND main_window);

// Opens the popup menu at the pointer, runs it to its end and then carries out the picked command. Called
// on the UI thread when the right button is released on the icon.
void show_tray_menu(AppState& state);

// The action of a TrayCommand id (from the tray menu, or WM_COMMAND on the main window); other ids do
// nothing. Exit waits a few seconds at most for output threads that are still writing a file, hands a
// staged update over when nothing else is open, then closes the main window.
void handle_tray_command(AppState& state, std::uint16_t command);

// How long Exit waits for the active writers (common/active_writers.h).
inline constexpr DWORD kExitWriterWaitMs = 5000;

}  // namespace velmora
