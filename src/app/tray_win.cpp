// tray_win.cpp: Shell_NotifyIconW on uID 1 of the hidden main window, the tray menu's set-up and the
// tray commands.
#include "app/tray_win.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "common/active_writers.h"
#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/capture_session_win.h"
#include "common/debug_log.h"
#include "app/main_window_routing.h"
#include "app/main_window_services_win.h"
#include "app/popmenu/popup_menu.h"
#include "app/popmenu/popup_menu_win.h"
#include "app/session_flags.h"
#include "app/system_probes_win.h"
#include "app/theme.h"
#include "common/utf.h"
#include "i18n/texts.h"
#include "render/text.h"
#include "update/staging_win.h"

namespace velmora {
namespace {

constexpr UINT kTrayIconId = 1;
constexpr int kMaxTrayRetries = 36;

std::atomic<bool> g_permission_balloon_shown{false};

// Copies at most n - 1 UTF-16 units and terminates; the field sizes are the shell's.
template <size_t N>
void copy_truncated(wchar_t (&dst)[N], std::string_view text, size_t max_units) {
    const std::wstring w = to_wide(text);
    const size_t n = std::min({w.size(), max_units, N - 1});
    std::copy_n(w.data(), n, dst);
    dst[n] = L'\0';
}

NOTIFYICONDATAW base_icon_data(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = window;
    data.uID = kTrayIconId;
    return data;
}

}  // namespace

UINT taskbar_created_msg() {
    static const UINT id = RegisterWindowMessageW(L"TaskbarCreated");
    return id;
}

void add_tray_icon(AppState& state) {
    NOTIFYICONDATAW data = base_icon_data(state.hwnd);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY;
    data.hIcon = load_app_icon(state.hinstance).value_or(nullptr);
    copy_truncated(data.szTip, app_text(AppText::TrayTooltip), 127);

    bool present = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    const DWORD add_error = present ? 0 : GetLastError();
    // The shell refuses NIM_ADD for an icon that is already there (apply_config and a resume add it again).
    // A NIM_MODIFY that succeeds proves it is, and brings its tooltip to the current language.
    if (!present) present = Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    if (present) {
        state.tray_retries = 0;
        KillTimer(state.hwnd, TIMER_TRAY_RETRY);
        if (!process_elevated() && !g_permission_balloon_shown.exchange(true)) {
            show_balloon(state.hwnd, app_text(AppText::StandardPermissionsTitle),
                         app_text(AppText::StandardPermissionsNotice));
        }
        return;
    }
    if (debug_env_present())
        write_log_line(fmt::format("托盘 NIM_ADD 失败，错误码 WIN32_ERROR({})", add_error));
    if (state.tray_retries < kMaxTrayRetries) {
        ++state.tray_retries;
        SetTimer(state.hwnd, TIMER_TRAY_RETRY, kTrayRetryMs, nullptr);
    } else {
        KillTimer(state.hwnd, TIMER_TRAY_RETRY);
    }
}

void readd_tray_icon(AppState& state) {
    state.tray_retries = 0;
    add_tray_icon(state);
}

void show_balloon(HWND main_window, std::string_view title, std::string_view text) {
    NOTIFYICONDATAW data = base_icon_data(main_window);
    data.uFlags = NIF_INFO;
    copy_truncated(data.szInfoTitle, title, 63);
    copy_truncated(data.szInfo, text, 255);
    data.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void remove_tray_icon(HWND main_window) {
    NOTIFYICONDATAW data = base_icon_data(main_window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void show_tray_menu(AppState& state) {
    const ThemePalette& palette = theme_palette(theme_is_dark(state.config.theme));
    // A window the system cannot tell the DPI of gives 0; it is drawn at 100 % rather than not at all.
    const UINT dpi = GetDpiForWindow(state.hwnd);
    const float scale = static_cast<float>(dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI) / 96.0f;
    PopupMenuState menu = make_popup_menu_state(tray_menu_items(), palette, scale, text_engine());
    POINT cursor{};
    GetCursorPos(&cursor);
    if (const std::optional<std::uint16_t> picked = run_popup_menu(state.hwnd, std::move(menu), cursor)) {
        handle_tray_command(state, *picked);
    }
}

void handle_tray_command(AppState& state, std::uint16_t command) {
    debug_line("托盘命令 {}", command);
    switch (command) {
        case CMD_SCREENSHOT:
            start_capture(state);
            break;
        case CMD_PIN_CLIPBOARD:
            // Not blocked by a running session: the pin comes from the clipboard, not from the screen.
            seam::pin_from_clipboard(state.hinstance, state.config.pin_position, state.config.pin_border);
            break;
        case CMD_SETTINGS:
            seam::open_settings_window(state);
            break;
        case CMD_EXIT:
            // ExitProcess would cut an output thread off in the middle of a file.
            if (!wait_for_active_writers(std::chrono::milliseconds(kExitWriterWaitMs))) {
                debug_line("退出：仍有 {} 个输出线程在写文件", active_writer_count());
            }
            if (exit_applies_staged_update(capture_busy().load(std::memory_order_acquire),
                                           state.settings_open != 0, state.editing_pin.has_value(),
                                           state.config.update_mode)) {
                (void)update_apply_staged();  // whatever it decides, the program closes now
            }
            (void)post_app_message(state.hwnd, WM_CLOSE);
            break;
        default:
            break;
    }
}

}  // namespace velmora
