// save_paths_win.cpp: shell_open_path.
#include "output/save_paths_win.h"

#include <windows.h>
#include <shellapi.h>

namespace velmora {

void shell_open_path(const std::filesystem::path& path) {
    (void)ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace velmora
