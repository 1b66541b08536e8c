// save_paths_win.h: the one Windows-only save-path service: opening a folder or file in the shell.
#pragma once

#include <filesystem>

namespace velmora {

// ShellExecuteW "open" with SW_SHOWNORMAL (the settings window's "Open folder"); the result is ignored.
void shell_open_path(const std::filesystem::path& path);

}  // namespace velmora
