// child_process_win.h: starting the system's own tools (schtasks, cmd) without a window. The program is
// named by its full path in the system folder (never found through the search path or the current
// folder), runs in the system folder, and its standard input, output and error are NUL, so no pipe can
// fill up or stay open and the caller never hangs on its output.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/result.h"

namespace velmora {

// GetSystemDirectoryW, e.g. "C:\Windows\system32"; none when it cannot be read.
std::optional<std::wstring> system_folder();

struct ChildRun {
    bool started = false;
    std::optional<DWORD> exit_code;  // set when the child ended within the wait
};

// Starts `tool` ("schtasks.exe") from the system folder with the given command line (whose first item is
// the program itself). With a wait, waits at most that long and reads the exit code; a child still
// running then is ended. Without one, the child is left running and its handles are closed.
Result<ChildRun> run_system_tool(std::wstring_view tool, const std::wstring& command_line,
                                 std::optional<DWORD> wait_ms);

}  // namespace velmora
