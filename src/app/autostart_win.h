// autostart_win.h: the auto-start task on the real system: schtasks from the system folder to create and
// delete it, the Task Scheduler's COM interface to read it. The settings window calls autostart_query
// and autostart_toggle on the UI thread; schtasks is waited for at most kSchtasksWaitMs.
#pragma once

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

}  // namespace velmora
