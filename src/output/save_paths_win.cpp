// save_paths_win.cpp: shell_open_path.
#include "output/save_paths_win.h"

#include "app/shell_dialogs_win.h"
#include "common/staged_file.h"

namespace velmora {

// open_folder is given text, so display_path converts the path before the call.
void shell_open_path(const std::filesystem::path& path) { (void)open_folder(display_path(path)); }

}  // namespace velmora
