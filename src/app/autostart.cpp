// autostart.cpp: the task's status decision, the schtasks argument lists and the toggle.
#include "app/autostart.h"

#include <fmt/format.h>

#include "common/debug_log.h"
#include "i18n/texts.h"
#include "update/release.h"

namespace velmora {

// Only OtherExe uses the two paths and only Error uses the status's own text id; the other kinds
// each map to one fixed text.
std::string autostart_status_text(const AutostartStatus& s) {
    using K = AutostartStatus::Kind;
    switch (s.kind) {
        case K::NotInstalled:
            return std::string(settings_text(SettingsText::AutostartOff));
        case K::Installed:
            return std::string(settings_text(SettingsText::AutostartOn));
        case K::Disabled:
            return std::string(settings_text(SettingsText::AutostartTaskDisabled));
        case K::OtherExe:
            return fill_placeholders(settings_text(SettingsText::AutostartPathStale),
                                     {{"actual", s.actual}, {"expected", s.expected}});
        case K::NoLogonTrigger:
            return std::string(settings_text(SettingsText::AutostartNoLogonTrigger));
        case K::Error:
            return std::string(settings_text(s.error));
    }
    // Reached only with a value outside the enumeration, since each enumerator has a case that
    // returns.
    return {};
}

std::string normalise_action_path(std::string_view path) {
    // Trimming comes first so that quotes behind outer spaces are found; spaces inside the quotes
    // stay. The length check keeps a lone quote from counting as both ends of a pair, and a pair
    // with nothing between gives an empty path.
    std::string_view p = trim_ascii(path);
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
    return std::string(p);
}

bool same_exe_path(std::string_view a, std::string_view b) { return equals_ignoring_ascii_case(a, b); }

// The order of the checks decides what is shown when several apply: a task with a stale path and
// no log-on trigger reports the trigger. Installed therefore also implies a known state other than
// disabled, a launch command and a log-on trigger.
AutostartStatus decide_autostart_status(const TaskFacts& f, std::string_view current_exe) {
    if (f.state == 0) return AutostartStatus::error_of(SettingsText::AutostartQueryFailed);
    if (f.state == 1) return {AutostartStatus::Kind::Disabled};
    if (!f.action_path) return AutostartStatus::error_of(SettingsText::AutostartNoLaunchCommand);
    if (!f.has_logon_trigger) return {AutostartStatus::Kind::NoLogonTrigger};
    if (same_exe_path(*f.action_path, current_exe)) return {AutostartStatus::Kind::Installed};
    return {AutostartStatus::Kind::OtherExe, std::string(current_exe), *f.action_path};
}

AutostartStatus autostart_error_status(std::uint32_t hresult, std::string_view error_text) {
    // These are the HRESULT forms of the Win32 errors 2 (file not found) and 3 (path not found).
    if (hresult == 0x80070002u || hresult == 0x80070003u) return {AutostartStatus::Kind::NotInstalled};
    debug_line("autostart {}", fmt::format("task query failed: {}", error_text));
    return AutostartStatus::error_of(SettingsText::AutostartQueryFailed);
}

// /F overwrites an existing task, which is how switching on repairs one. The quotes around the
// path are part of the argument, so a folder name with a space does not split the command;
// normalise_action_path strips them when the task is read back.
std::vector<std::string> schtasks_create_args(std::string_view exe_path, bool elevated) {
    return {"/Create", "/F",
            "/TN",     kAutostartTaskName,
            "/TR",     fmt::format("\"{}\"", exe_path),
            "/SC",     "ONLOGON",
            "/RL",     elevated ? "HIGHEST" : "LIMITED"};
}

std::vector<std::string> schtasks_delete_args() { return {"/Delete", "/F", "/TN", kAutostartTaskName}; }

AutostartStatus toggle_autostart(const AutostartStatus& current, AutostartSystem& system) {
    if (current.kind == AutostartStatus::Kind::Installed) {
        // A successful delete is still followed by a fresh read, so the caller gets what the Task
        // Scheduler reports.
        if (system.run_schtasks(schtasks_delete_args())) return system.query_task();
        // Removed by another tool in the meantime: off is what was asked for.
        AutostartStatus now = system.query_task();
        if (now.kind == AutostartStatus::Kind::NotInstalled) return now;
        return AutostartStatus::error_of(SettingsText::AutostartTaskChangeFailed);
    }
    const std::string exe = system.current_exe_path();
    if (exe.empty()) return AutostartStatus::error_of(SettingsText::AutostartNoProgramPath);
    // The Task Scheduler expands %VAR% in the command it runs, and a quote would end the quoted path: such
    // a path is never handed to it.
    if (exe.find_first_of("\"%") != std::string::npos) {
        debug_line("autostart refused a program path holding a quote or percent sign: {}", exe);
        return AutostartStatus::error_of(SettingsText::AutostartTaskChangeFailed);
    }
    // The new task takes its run level from the process that creates it.
    const bool elevated = system.process_elevated();
    debug_line("autostart creates the task with run level {}", elevated ? "HIGHEST" : "LIMITED");
    if (!system.run_schtasks(schtasks_create_args(exe, elevated)))
        return AutostartStatus::error_of(SettingsText::AutostartTaskChangeFailed);
    return system.query_task();
}

}  // namespace velmora
