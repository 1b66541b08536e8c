// save_paths_win.h: the one Windows-only save-path service: showing the save folder in the shell.
#pragma once

#include <filesystem>

namespace velmora {

// The settings window's "Open folder". The folder comes from the configuration file, so only a folder
// that exists is opened, through the shell's checked open_folder: a file or a program named there is
// never run. The result is ignored.
void shell_open_path(const std::filesystem::path& path);

}  // namespace velmora
