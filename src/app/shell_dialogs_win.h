// shell_dialogs_win.h: COM file dialogs, shell items, and opening folders, web pages and Explorer. Each
// helper initialises COM for itself; none shows a message, callers decide.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velmora {

// The hidden main window, as the owner of boxes shown from worker threads.
std::optional<HWND> find_hidden_window();

// CoInitializeEx as a single-threaded apartment; true when the caller must CoUninitialize.
bool com_init_sta();

// The save-as dialog; none when cancelled or failed. The chosen path is UTF-8.
std::optional<std::string> save_file_dialog(HWND owner, const std::optional<std::string>& initial_folder,
                                            std::string_view file_name, std::string_view default_extension);

// The file-open dialog for a watermark image (PNG, JPEG, WebP; existing files only); none when
// cancelled or failed. The chosen path is UTF-8.
std::optional<std::string> watermark_image_dialog(HWND owner);

// A file-open dialog for callers to configure (watermark image, folder choice). The caller releases it.
Result<IFileOpenDialog*> create_file_open_dialog();

// A shell item for an existing folder path (the caller releases it), or none.
IShellItem* shell_item_from_path(const std::optional<std::string>& path);
// The file-system path of a shell item, or none.
std::optional<std::string> shell_item_path(IShellItem* item);

// Opens a folder that exists in Explorer; false when it is not an existing folder or the shell refused.
bool open_folder(std::string_view folder);
// Opens an https address in the default browser; false for anything else.
bool open_web_page(std::string_view url);
// Starts Explorer with `path` selected; false for a path that is not an existing file.
bool show_in_explorer(std::string_view path);

bool hresult_succeeded(HRESULT hr);

}  // namespace velmora
