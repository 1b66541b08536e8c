// replacer.h: the replacement script and the command lines that start it and schtasks. The script runs
// from a folder only the program's own rights can write, waits for the program to end and moves the new
// executable into place; the old one is kept until the new one is there, so a failure part-way still
// leaves a program that starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velmora {

inline constexpr char kReplacerScriptName[] = "velmora-update.cmd";

// The script's text (ASCII, line feeds). Arguments: %1 the program's process id, %2 the new executable,
// %3 the program's executable, %4 the system folder its tools (tasklist, find, timeout) are run from.
std::string_view replacement_script_text();

// One argument quoted for CommandLineToArgvW and the C runtime: quotes only when needed, backslashes
// before a quote doubled.
std::string quote_windows_argument(std::string_view arg);
// The program's path quoted, then each argument quoted.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// A path cmd can be given: cmd expands "%" even inside quotes and a quote would end the argument early,
// so a path holding either (or a control character) is refused.
Result<void> check_cmd_safe_path(std::string_view path);

// "<cmd>" /d /e:on /v:off /c ""<script>" <pid> "<new>" "<current>" "<system folder>"": cmd strips the outer
// pair of quotes and runs the rest as written. /d keeps AutoRun commands from the registry out, and the
// registry's defaults for extensions (the script needs them) and delayed expansion (which would eat a
// "!" in a path) are overridden.
Result<std::string> replacer_command_line(std::string_view cmd_exe, std::string_view script,
                                          std::uint32_t pid, std::string_view new_exe,
                                          std::string_view current_exe, std::string_view system_dir);

}  // namespace velmora
