// autostart_win.h: the auto-start task on the real system: schtasks from the system folder to create and
// delete it, the Task Scheduler's COM interface to read it. The settings window calls autostart_query
// and autostart_toggle on the UI thread; schtasks is waited for at most kSchtasksWaitMs.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/autostart.h"

namespace velmora {

inline constexpr unsigned long kSchtasksWaitMs = 20000;

// GetModuleFileNameW into 1024 units; empty when the path is that long or longer, or on failure.
std::string current_exe_path();
// schtasks.exe with the arguments; true only when it ran and ended with exit code 0 within the wait.
bool run_schtasks(const std::vector<std::string>& args);
AutostartStatus query_autostart_task();

AutostartSystem& windows_autostart_system();
inline AutostartStatus autostart_query() { return query_autostart_task(); }
inline AutostartStatus autostart_toggle(const AutostartStatus& current) {
    return toggle_autostart(current, windows_autostart_system());
}

// The same on a worker thread, so a slow Task Scheduler or schtasks never holds the settings window: the
// new status waits in autostart_take_result and `message` is posted to `notify`. One job at a time:
// false (nothing started) while one runs or when its thread cannot start.
bool autostart_query_async(HWND notify, UINT message);
bool autostart_toggle_async(const AutostartStatus& current, HWND notify, UINT message);
std::optional<AutostartStatus> autostart_take_result();

}  // namespace velmora
