// app_win.cpp: run_app, the start-up sequence, main loop and shutdown of the process.
#include "app/app_win.h"
#include "settings/settings_state.h"

#include <fmt/format.h>

#include <memory>

#include "app/app_messages.h"
#include "app/capture_session_win.h"
#include "common/debug_log.h"
#include "app/hidden_window_win.h"
#include "app/hotkeys.h"
#include "app/hotkeys_win.h"
#include "app/key_names.h"
#include "common/shell_win.h"
#include "app/tray_win.h"
#include "common/window_slots.h"
#include "common/utf.h"
#include "config/config_load.h"
#include "config/config_save.h"
#include "i18n/system_language_win.h"
#include "i18n/texts.h"
#include "pin/border_hotkey.h"
#include "render/canvas.h"
#include "render/text.h"
#include "render/text_dwrite_win.h"
#include "update/staging_win.h"

namespace velmora {
namespace {

constexpr wchar_t kMutexName[] = L"Local\\velmora.single.instance";
constexpr wchar_t kHiddenClass[] = L"velmora.hidden";

void allow_through_filter(HWND window, UINT message, const char* name) {
    if (ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr)) return;
    const std::string error = last_error_text();
    if (debug_env_present()) write_log_line(fmt::format("UIPI 放行 {} 失败：{}", name, error));
}

// The one-time notice about screenshot and pin hotkeys that have no modifier.
void warn_unmodified_hotkeys(AppState& state) {
    Config& c = state.config;
    const HotkeyConfig& h = c.hotkey;
    const bool both_set = h.screenshot_key != 0 && h.pin_key != 0;
    const bool no_modifiers = h.screenshot_modifiers == 0 && h.pin_modifiers == 0;
    const bool both_mouse = is_mouse_button_key(h.screenshot_key) && is_mouse_button_key(h.pin_key);
    if (c.hotkey_warned || !both_set || !no_modifiers || both_mouse) return;
    // Saved before the box is shown, so a crash or kill while it is open cannot bring it back.
    c.hotkey_warned = true;
    (void)save_config(c);
    const std::string text = fill_placeholders(app_text(AppText::UnmodifiedHotkeysWarning),
                                               {{"shot", shortcut_text(h.screenshot_key, 0)},
                                                {"pin", shortcut_text(h.pin_key, 0)}});
    show_message_box(state.hwnd, text, MB_ICONINFORMATION);
}

}  // namespace

Result<HWND> find_hidden_window_raw() {
    HWND window = FindWindowW(kHiddenClass, nullptr);
    if (!window) return fail(last_error_text());
    return window;
}

Result<void> post_app_message(HWND window, UINT message) {
    if (!PostMessageW(window, message, 0, 0)) return fail(last_error_text());
    return ok();
}

Result<HICON> load_app_icon(HINSTANCE instance) {
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!icon) return fail(last_error_text());
    return icon;
}

uint32_t run_app() {
    // 1. Single instance. The handle is deliberately never closed: it is the guard.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (auto running = find_hidden_window_raw()) (void)post_app_message(*running, WM_APP_SECOND_INSTANCE);
        return 0;
    }

    // cairo's static build creates its mutexes lazily and without thread safety: touch it here, first.
    init_drawing();
    // The core measures and draws text through the installed engine; without it, text is only estimated.
    install_text_engine(&directwrite_text_engine());

    // 2.-3. Configuration, then a staged update in silent mode.
    Config config = load_config();
    if (config.update_mode == UpdateMode::Silent && update_apply_staged()) return 0;

    // 4. From here on every text comes in the resolved language.
    set_current_ui_language(resolve_ui_language(static_cast<uint8_t>(config.language), system_ui_language_id()));

    // 5.-7. Instance, icon, window class and the hidden main window.
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON icon = load_app_icon(instance).value_or(nullptr);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = hidden_window_proc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.lpszClassName = kHiddenClass;
    if (!RegisterClassW(&wc)) {
        const DWORD code = GetLastError();
        show_message_box(nullptr,
                         fill_placeholders(app_text(AppText::WindowClassRegisterFailed), {{"code", fmt::format("{}", code)}}),
                         MB_ICONERROR);
        return 1;
    }
    HWND window = CreateWindowExW(0, kHiddenClass, L"Velmora", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) {
        const std::string error = last_error_text();
        show_message_box(nullptr, fill_placeholders(app_text(AppText::WindowCreateFailed), {{"e", error}}),
                         MB_ICONERROR);
        return 1;
    }

    // 8. Let the shell's messages through the privilege isolation filter of an elevated process.
    if (const UINT created = taskbar_created_msg()) allow_through_filter(window, created, "TaskbarCreated");
    allow_through_filter(window, WM_TRAY, "WM_TRAY");

    // 9. The window's state.
    auto state = std::make_unique<AppState>();
    state->config = std::move(config);
    state->hwnd = window;
    state->hinstance = instance;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));

    // 10.-16. Tray icon, the one-time notice, hotkeys, raw input, slots and the update timer.
    add_tray_icon(*state);
    warn_unmodified_hotkeys(*state);
    register_global_hotkeys(*state);
    sync_raw_mouse_input(*state, RawMouseSync::Startup);
    main_window_slot().set(reinterpret_cast<WindowHandle>(window));
    set_pin_border_hotkey(state->config.hotkey.border_key, state->config.hotkey.border_modifiers);
    if (state->config.update_mode != UpdateMode::Off) SetTimer(window, TIMER_UPDATE_CHECK, kUpdateCheckDelayMs, nullptr);
    prepare_next_capture(*state);

    // 17. The main loop. An error result (-1) means a bad argument to GetMessageW, which cannot recur
    // with these arguments; stopping there would end the program, so the loop goes on.
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // Shutdown: the window is gone by now, so the tray removal names it only by its handle.
    remove_tray_icon(window);
    main_window_slot().set(std::nullopt);
    state.reset();  // nothing is saved at exit
    return 0;
}

void apply_config(AppState& state, const Config& next) {
    // Only what the settings window edits is taken from its copy: the overlay, the pins, save dialogs and
    // the updater may have changed other values while it was open.
    state.config = merge_settings_edits(state.config, next);
    (void)save_config(state.config);
    if (!IsWindow(state.hwnd)) return;  // Exit ran while the settings window was open
    register_global_hotkeys(state);
    sync_raw_mouse_input(state, RawMouseSync::ConfigChanged);
    add_tray_icon(state);
    set_pin_border_hotkey(state.config.hotkey.border_key, state.config.hotkey.border_modifiers);
}

void main_entry() { ExitProcess(run_app()); }

}  // namespace velmora
