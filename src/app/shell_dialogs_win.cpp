// shell_dialogs_win.cpp: IFileSaveDialog / IFileOpenDialog, IShellItem and ShellExecuteW.
#include "app/shell_dialogs_win.h"

#include <shellapi.h>

#include <fmt/format.h>

#include <array>

#include "app/shell_open.h"
#include "common/utf.h"
#include "i18n/texts.h"

namespace velmora {
namespace {

// Releases a COM pointer on scope exit.
template <typename T>
struct ComRelease {
    // Holds one reference. It is filled through its address by the creating or result call, or
    // assigned from a function that hands its reference over.
    T* p = nullptr;
    ~ComRelease() {
        // Stays null when the call that should have filled it failed, so there is nothing to
        // release.
        if (p) p->Release();
    }
};

// Gives INVALID_FILE_ATTRIBUTES when the path cannot be queried. That value has every bit set, the
// directory bit too, so callers test for it before they look at FILE_ATTRIBUTE_DIRECTORY.
DWORD attributes_of(std::string_view path) {
    const std::wstring w = to_wide(path);
    return GetFileAttributesW(w.c_str());
}

}  // namespace

std::optional<HWND> find_hidden_window() {
    // Matches on the window class alone; the null title accepts any title.
    HWND w = FindWindowW(L"velmora.hidden", nullptr);
    if (!w) return std::nullopt;
    return w;
}

bool com_init_sta() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means the thread was already initialised this way, yet the call still counts and
    // needs its own CoUninitialize. A failure such as RPC_E_CHANGED_MODE adds no count, so callers
    // must not uninitialise then.
    return hr == S_OK || hr == S_FALSE;
}

bool hresult_succeeded(HRESULT hr) { return SUCCEEDED(hr); }

namespace {

// The options, title and the three image file types that the save and the watermark-image dialogs share.
void set_up_image_dialog(IFileDialog* dialog, FILEOPENDIALOGOPTIONS extra, AppText title_id) {
    FILEOPENDIALOGOPTIONS options = 0;
    // The flags are added to the dialog's own defaults. If those cannot be read nothing is set,
    // rather than replacing them. FOS_FORCEFILESYSTEM limits the choice to items that have the
    // file path shell_item_path asks for.
    if (SUCCEEDED(dialog->GetOptions(&options)))
        dialog->SetOptions(options | extra | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    const std::wstring title = to_wide(app_text(title_id));
    dialog->SetTitle(title.c_str());
    // The filter entries below only point into these strings, so the array has to live until
    // SetFileTypes returns.
    const std::array<std::wstring, 3> names = {to_wide(app_text(AppText::PngFileType)),
                                               to_wide(app_text(AppText::JpegFileType)),
                                               to_wide(app_text(AppText::WebpFileType))};
    // The order is tied to save_dialog_filter_index, which counts from 1: PNG 1, JPEG 2, WebP 3.
    const COMDLG_FILTERSPEC filters[3] = {
        {names[0].c_str(), L"*.png"}, {names[1].c_str(), L"*.jpg;*.jpeg"}, {names[2].c_str(), L"*.webp"}};
    dialog->SetFileTypes(3, filters);
}

}  // namespace

std::optional<std::string> save_file_dialog(HWND owner, const std::optional<std::string>& initial_folder,
                                            std::string_view file_name, std::string_view default_extension) {
    // False does not stop the dialog: the thread may already have COM in another mode. It only
    // decides whether to uninitialise at the end.
    const bool com = com_init_sta();
    std::optional<std::string> result;
    {
        // The inner scope makes the dialog and its result item release before CoUninitialize runs;
        // the result string lives outside it.
        ComRelease<IFileSaveDialog> dialog;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_ALL, IID_IFileSaveDialog,
                                       reinterpret_cast<void**>(&dialog.p)))) {
            set_up_image_dialog(dialog.p, FOS_OVERWRITEPROMPT, AppText::SaveScreenshotDialogTitle);
            // Follows the set-up call because the index refers to the file types registered there;
            // "webp" selects the third.
            dialog.p->SetFileTypeIndex(static_cast<UINT>(save_dialog_filter_index(default_extension)));
            const std::wstring ext = to_wide(default_extension);
            const std::wstring name = to_wide(file_name);
            dialog.p->SetDefaultExtension(ext.c_str());
            dialog.p->SetFileName(name.c_str());
            // Null when no folder was given or it cannot be used; the dialog then picks its own
            // start folder. The dialog keeps its own reference, so this one is released at once.
            if (IShellItem* folder = shell_item_from_path(initial_folder)) {
                dialog.p->SetFolder(folder);
                folder->Release();
            }
            // Cancelling also comes back as a failed HRESULT, so a cancel and an error both leave
            // the result empty.
            if (SUCCEEDED(dialog.p->Show(owner))) {
                ComRelease<IShellItem> item;
                if (SUCCEEDED(dialog.p->GetResult(&item.p))) result = shell_item_path(item.p);
            }
        }
    }
    if (com) CoUninitialize();
    return result;
}

std::optional<std::string> watermark_image_dialog(HWND owner) {
    const bool com = com_init_sta();
    std::optional<std::string> result;
    if (auto created = create_file_open_dialog()) {
        ComRelease<IFileOpenDialog> dialog;
        // Takes over the reference that create_file_open_dialog hands to its caller.
        dialog.p = *created;
        set_up_image_dialog(dialog.p, FOS_FILEMUSTEXIST, AppText::PickWatermarkImage);
        if (SUCCEEDED(dialog.p->Show(owner))) {
            ComRelease<IShellItem> item;
            if (SUCCEEDED(dialog.p->GetResult(&item.p))) result = shell_item_path(item.p);
        }
    }
    if (com) CoUninitialize();
    return result;
}

// Does not initialise COM itself: the calling thread must have done so, as watermark_image_dialog
// does first.
Result<IFileOpenDialog*> create_file_open_dialog() {
    IFileOpenDialog* dialog = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog,
                                        reinterpret_cast<void**>(&dialog));
    // The cast prints the code as unsigned hex, such as 0x80040154, instead of a negative number.
    if (FAILED(hr)) return fail(fmt::format("CoCreateInstance(FileOpenDialog) failed: {:#x}", static_cast<uint32_t>(hr)));
    return dialog;
}

IShellItem* shell_item_from_path(const std::optional<std::string>& path) {
    if (!path) return nullptr;
    // A remembered folder that no longer exists leaves the dialog at its own default, without an error.
    const DWORD attrs = attributes_of(*path);
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
    const std::wstring w = to_wide(*path);
    IShellItem* item = nullptr;
    if (FAILED(SHCreateItemFromParsingName(w.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item))))
        return nullptr;
    return item;
}

std::optional<std::string> shell_item_path(IShellItem* item) {
    if (!item) return std::nullopt;
    wchar_t* name = nullptr;
    // An item without a file-system path fails here.
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) return std::nullopt;
    const std::wstring_view v(name);
    // wchar_t is 16 bits wide on Windows, so the cast reads the same UTF-16 units.
    std::optional<std::string> out =
        utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(v.data()), v.size()));
    // The view above points into this buffer, so it is freed only after the conversion, with the
    // COM allocator that GetDisplayName used.
    CoTaskMemFree(name);
    return out;
}

bool open_folder(std::string_view folder) {
    const DWORD attrs = attributes_of(folder);
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const std::wstring w = to_wide(folder);
    // "explore" opens the folder itself; "open" on a folder could run a desktop.ini handler.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"explore", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

bool open_web_page(std::string_view url) {
    // Checked first because the "open" verb would just as well start a program or open a local
    // document.
    if (!is_web_address(url)) return false;
    const std::wstring w = to_wide(url);
    // ShellExecuteW signals success with a value above 32; smaller ones are error codes, such as 2
    // for a file not found.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

bool show_in_explorer(std::string_view path) {
    const DWORD attrs = attributes_of(path);
    // Folders are refused as well; open_folder handles those.
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const auto params = explorer_select_parameters(path);
    if (!params) return false;
    const std::wstring w = to_wide(*params);
    // True says that Explorer was started, not that it found and selected the file.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"explorer.exe", w.c_str(), nullptr, SW_SHOWNORMAL)) > 32;
}

}  // namespace velmora
