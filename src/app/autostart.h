// autostart.h: starting the program at log-on through the scheduled task "velmora": the task's status as
// the settings window shows it, the schtasks argument lists and the switch's toggle. autostart_win.cpp
// runs schtasks and reads the task through the Task Scheduler; AutostartSystem stands between them so
// the decisions are tested without a task service (Wine's schtasks keeps no tasks).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/text_ids.h"

namespace velmora {

inline constexpr char kAutostartTaskName[] = "velmora";

struct AutostartStatus {
    enum class Kind : std::uint8_t { NotInstalled, Installed, Disabled, OtherExe, NoLogonTrigger, Error };
    Kind kind = Kind::NotInstalled;
    std::string expected;                                     // OtherExe: the running program's path
    std::string actual;                                       // OtherExe: the path the task runs
    SettingsText error = SettingsText::AutostartQueryFailed;  // Error: one of the texts 150 to 153

    static AutostartStatus error_of(SettingsText text) { return {Kind::Error, {}, {}, text}; }
    bool operator==(const AutostartStatus&) const = default;
};

// The status's text in the current language (OtherExe fills {actual} and {expected}).
std::string autostart_status_text(const AutostartStatus& status);

// What the Task Scheduler says about the task, as far as it could be read.
struct TaskFacts {
    std::int32_t state = 0;                  // TASK_STATE_*: 0 unknown, 1 disabled, 3 ready, 4 running
    std::optional<std::string> action_path;  // the first non-empty executable action, unquoted and trimmed
    bool has_logon_trigger = false;
};
// The decision once every property was read.
AutostartStatus decide_autostart_status(const TaskFacts& facts, std::string_view current_exe);
// An action path as the task stores it: trimmed, and one pair of enclosing double quotes removed.
std::string normalise_action_path(std::string_view path);
// Byte-for-byte after folding ASCII letters only; non-ASCII letters must match exactly.
bool same_exe_path(std::string_view a, std::string_view b);
// COM errors while reading the task: "file / path not found" mean no task, anything else an error
// (logged as "autostart task query failed: {text}").
AutostartStatus autostart_error_status(std::uint32_t hresult, std::string_view error_text);

std::vector<std::string> schtasks_create_args(std::string_view exe_path, bool elevated);
std::vector<std::string> schtasks_delete_args();

// The system the toggle works on.
class AutostartSystem {
  public:
    virtual ~AutostartSystem() = default;
    // The running executable's path, or empty when it is unknown.
    virtual std::string current_exe_path() = 0;
    virtual bool process_elevated() = 0;
    // true only when schtasks started and ended with exit code 0.
    virtual bool run_schtasks(const std::vector<std::string>& args) = 0;
    virtual AutostartStatus query_task() = 0;
};

// The settings switch: from Installed it deletes the task, from any other status it writes it anew
// (repairing a stale path, a missing trigger or a disabled task). Returns the new status.
AutostartStatus toggle_autostart(const AutostartStatus& current, AutostartSystem& system);

}  // namespace velmora
