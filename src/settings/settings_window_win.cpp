// settings_window_win.cpp: the settings window's Win32 side. Every rule lives in the portable state and
// handlers; this file decodes messages, presents frames and carries out the effects.
//
// The task scheduler is asked off the UI thread (the query at opening and the toggle, whose schtasks run may
// take seconds), so the window never waits for it; results come back through a slot and a posted message.
#include "settings/settings_window_win.h"

#include <dwmapi.h>
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/autostart_win.h"
#include "app/shell_dialogs_win.h"
#include "app/system_probes_win.h"
#include "common/debug_log.h"
#include "common/shell_win.h"
#include "common/utf.h"
#include "common/window_slots.h"
#include "diagnose/system_info_win.h"
#include "i18n/system_language_win.h"
#include "i18n/texts.h"
#include "longshot/longshot_log.h"
#include "output/clipboard_win.h"
#include "render/present_win.h"
#include "settings/panel/settings_paint.h"
#include "settings/settings_interaction.h"
#include "update/updater_win.h"

namespace velmora {
namespace {

// Settings-window messages of this file's own workers (the theme and update messages are in app_messages.h).
constexpr UINT WM_APP_AUTOSTART_STATUS = kWmApp + 82;
constexpr UINT WM_APP_AUTOSTART_TOGGLED = kWmApp + 83;
constexpr UINT_PTR TIMER_TOAST = 1;
// How long a toast stays up, in milliseconds.
constexpr UINT kToastMs = 4000;

// Results of the auto-start workers. Shared with them, so a worker that finishes after the window has gone
// writes into memory that is still alive and its post simply fails.
struct AutostartChannel {
    // Guards both results below. Each stays empty until its worker stores a value, and the window
    // procedure swaps it out again, so one result is handled once even if a message were to arrive
    // twice.
    std::mutex mutex;
    std::optional<AutostartStatus> queried;
    std::optional<std::pair<AutostartStatus, AutostartStatus>> toggled;  // before, after
};

// Everything one open window owns. open_settings_window creates it and keeps it alive until the
// message loop has ended; the window procedure reaches it through the window's user data, and the
// handlers see only `state`, with WindowEffects carrying their requests back to the other members.
struct SettingsWindow {
    SettingsState state;
    AppState* app = nullptr;
    HWND window = nullptr;
    HWND main_window = nullptr;
    DibSurface back_buffer;
    HIMC ime_context = nullptr;
    // Kept apart from `ime_context` because the saved context may itself be null, so a null there
    // can't tell whether the IME is detached.
    bool ime_detached = false;
    wchar_t high_surrogate = 0;  // the first half of a character typed as two WM_CHAR messages
    std::shared_ptr<AutostartChannel> autostart = std::make_shared<AutostartChannel>();
};

void set_window_title(HWND window) {
    SetWindowTextW(window, to_wide(settings_text(SettingsText::SettingsWindowTitle)).c_str());
}

// Draws a whole frame straight away: state to layout, layout to canvas, canvas to the back buffer,
// back buffer to the window. The update state is fetched first, which is why an update message
// needs nothing more than a call to this function. With an empty back buffer, or when the canvas
// can't be created, the window keeps its old contents.
void paint_settings_window(SettingsWindow& w) {
    w.state.update = update_get_state();
    const SettingsLayout layout = layout_current_page(w.state);
    const std::int32_t width = settings_t(720, w.state.scale);
    if (w.back_buffer.empty()) return;
    Result<Canvas> canvas = Canvas::create(width, layout.height);
    if (!canvas) return;
    paint_settings_panel(*canvas, w.state, layout, nullptr);
    copy_rows_to_dib(*canvas, w.back_buffer);
    if (HDC dc = GetDC(w.window)) {
        BitBlt(dc, 0, 0, w.back_buffer.width(), w.back_buffer.height(), w.back_buffer.dc(), 0, 0, SRCCOPY);
        ReleaseDC(w.window, dc);
    }
}

// Fits the back buffer and then the window to the current page and scale. It does not paint, so
// callers that need the new picture paint afterwards. When the sizes already match, neither the
// buffer nor the window is touched, which makes it cheap enough to run after every click.
void relayout_settings_window(SettingsWindow& w) {
    const SettingsLayout layout = layout_current_page(w.state);
    const std::int32_t width = settings_t(720, w.state.scale);
    const std::int32_t height = layout.height;
    if (w.back_buffer.width() != width || w.back_buffer.height() != height) {
        // The old buffer is given up before the new one is made. If creation fails the buffer
        // stays empty, the window keeps its size and paint_settings_window returns early.
        w.back_buffer = DibSurface{};
        Result<DibSurface> buffer = create_dib_dc(width, height);
        if (!buffer) {
            debug_line("设置窗口 {}", buffer.error());
            return;
        }
        w.back_buffer = std::move(*buffer);
    }
    RECT window_rect{}, client{};
    GetWindowRect(w.window, &window_rect);
    GetClientRect(w.window, &client);
    // The border and caption sizes are measured from the live window, because SetWindowPos takes
    // the outer size while the layout gives the client size.
    const int frame_w = (window_rect.right - window_rect.left) - (client.right - client.left);
    const int frame_h = (window_rect.bottom - window_rect.top) - (client.bottom - client.top);
    if (client.right - client.left == width && client.bottom - client.top == height) return;
    // Grows or shrinks around the window's centre. A client 720 wide in a window at x = 100 that
    // becomes 1080 wide moves to 100 + (720 - 1080) / 2 = -80, and the clamp below then brings it
    // back to the left edge of the work area.
    int x = window_rect.left + ((client.right - client.left) - width) / 2;
    int y = window_rect.top + ((client.bottom - client.top) - height) / 2;
    const int total_w = width + frame_w, total_h = height + frame_h;
    const RECT work = monitor_work_area(x + total_w / 2, y + total_h / 2);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A window wider than the work area thus lines up with its left edge; the same holds
    // for the top edge below, so the caption stays reachable.
    x = std::clamp(x, static_cast<int>(work.left),
                   std::max(static_cast<int>(work.right) - total_w, static_cast<int>(work.left)));
    y = std::clamp(y, static_cast<int>(work.top),
                   std::max(static_cast<int>(work.bottom) - total_h, static_cast<int>(work.top)));
    SetWindowPos(w.window, HWND_TOP, x, y, total_w, total_h, SWP_NOZORDER);
}

// Any answer other than Yes counts as no, including the 0 MessageBoxW returns when it can't show
// the box.
bool confirm_yes_no(HWND owner, std::string_view text) {
    return MessageBoxW(owner, to_wide(text).c_str(), L"Velmora", MB_ICONWARNING | MB_YESNO) == IDYES;
}

// Carries out what the portable handlers ask for. The window procedure builds one on the stack for
// each message, so it holds just a reference and anything that must outlast the message, such as
// the saved IME context, lives in SettingsWindow.
class WindowEffects final : public SettingsEffects {
  public:
    explicit WindowEffects(SettingsWindow& w) : w_(w) {}
    bool confirm(std::string_view text) override { return confirm_yes_no(w_.window, text); }
    void warn(std::string_view text) override {
        show_message_box(w_.window, text, MB_ICONWARNING);
        InvalidateRect(w_.window, nullptr, FALSE);
    }
    void inform(std::string_view text) override { show_message_box(w_.window, text, MB_ICONINFORMATION); }
    void open_web(std::string_view url) override { (void)open_web_page(url); }
    // The error_code overload turns an unreachable or malformed path into false, where the other
    // overload would throw.
    bool folder_exists(std::string_view folder) override {
        std::error_code ec;
        return !folder.empty() && std::filesystem::is_directory(std::filesystem::path(to_wide(folder)), ec);
    }
    // The `velmora::` prefix is needed: inside the class the plain name finds this method again
    // and would recurse without end. The theme, title bar and scale methods below qualify their
    // calls because of the same name hiding.
    void open_folder(std::string_view folder) override { (void)velmora::open_folder(folder); }
    void open_log_folder() override {
        const std::filesystem::path dir = temp_work_dir();
        std::error_code ec;
        // Creates the folder first so that there is something to open even when no log has been
        // written yet. A failure here is ignored and left to the open call.
        std::filesystem::create_directories(dir, ec);
        (void)velmora::open_folder(from_wide(dir.wstring()));
    }
    std::optional<std::string> pick_folder(std::string_view start) override;
    std::optional<std::string> clipboard_text() override { return clipboard_get_text(); }
    bool copy_system_info(const SettingsState& state) override {
        // The task scheduler was asked when the window opened; asking again here would stall the window.
        class KnownAutostart final : public SystemFactsSource {
          public:
            KnownAutostart(SystemFactsSource& system, std::optional<AutostartStatus> known)
                : system_(system), known_(std::move(known)) {}
            WindowsVersionValues windows_version() override { return system_.windows_version(); }
            bool elevated() override { return system_.elevated(); }
            std::vector<std::string> gpu_names() override { return system_.gpu_names(); }
            std::vector<MonitorInfo> monitors() override { return system_.monitors(); }
            // Uses the status the window already holds. Before the first answer has arrived there
            // is none, and the system source is asked directly.
            AutostartStatus autostart() override { return known_ ? *known_ : system_.autostart(); }
            float ui_scale_factor(UiScaleSetting option) override { return system_.ui_scale_factor(option); }

          private:
            SystemFactsSource& system_;
            std::optional<AutostartStatus> known_;
        } source(windows_system_facts(), state.autostart_status);
        const SystemFacts facts = gather_system_facts(source, state.config);
        return clipboard_set_text(build_system_info(facts, state.config)).has_value();
    }
    void start_autostart_toggle(const AutostartStatus& current) override {
        std::shared_ptr<AutostartChannel> channel = w_.autostart;
        HWND window = w_.window;
        // Detached on purpose: schtasks may take seconds, and the channel it reports into is shared, so a
        // window closed meanwhile is neither kept waiting nor written after it has gone.
        std::thread([channel, window, current] {
            // Runs before the lock is taken, so the UI thread can't be blocked on the mutex for as
            // long as the toggle lasts.
            const AutostartStatus after = autostart_toggle(current);
            {
                std::lock_guard lock(channel->mutex);
                channel->toggled = std::pair{current, after};
            }
            // Posted after the result is stored and the lock released; the other way round, the UI
            // thread could handle the message and find the slot still empty.
            PostMessageW(window, WM_APP_AUTOSTART_TOGGLED, 0, 0);
        }).detach();
    }
    void press_update_button(const Config& config) override {
        // A press while the updater is busy does nothing. With an update available the install is
        // tried first, and if that request isn't accepted the press falls through to a new check.
        if (update_is_busy()) return;
        if (update_get_state().kind == UpdateState::Kind::Available && update_request_install(w_.main_window))
            return;
        update_request_check(config.skipped_version, config.update_mode == UpdateMode::Silent);
    }
    void language_changed(LanguageSetting language) override {
        // The language has to change before the title is set, since set_window_title looks its
        // text up at that moment.
        set_current_ui_language(
            resolve_ui_language(static_cast<std::uint8_t>(language), system_ui_language_id()));
        set_window_title(w_.window);
    }
    bool theme_is_dark(ThemeSetting theme) override { return velmora::theme_is_dark(theme); }
    void set_dark_title_bar(bool dark) override { velmora::set_dark_title_bar(w_.window, dark); }
    float ui_scale_factor(UiScaleSetting option) override { return velmora::ui_scale_factor(option); }
    void detach_ime() override {
        // A second detach would get null back from ImmAssociateContext and overwrite the saved
        // context, so the later restore would leave the window without an IME. The flag makes
        // repeated calls harmless, and restore_ime uses it the same way.
        if (w_.ime_detached) return;
        w_.ime_context = ImmAssociateContext(w_.window, nullptr);
        w_.ime_detached = true;
    }
    void restore_ime() override {
        if (!w_.ime_detached) return;
        ImmAssociateContext(w_.window, w_.ime_context);
        w_.ime_context = nullptr;
        w_.ime_detached = false;
    }
    void place_ime(std::int32_t x, std::int32_t y) override {
        // Null when the window has no input context, as after detach_ime; there is nothing to
        // place then. Coordinates are client pixels, and both the candidate list and the
        // composition text are put at the same point.
        HIMC imc = ImmGetContext(w_.window);
        if (!imc) return;
        CANDIDATEFORM candidate{0, CFS_CANDIDATEPOS, {x, y}, {}};
        ImmSetCandidateWindow(imc, &candidate);
        COMPOSITIONFORM composition{CFS_POINT, {x, y}, {}};
        ImmSetCompositionWindow(imc, &composition);
        ImmReleaseContext(w_.window, imc);
    }
    // Setting a timer whose id is already running replaces it, so a new toast gets its full 4
    // seconds even if an earlier one was still showing.
    void start_toast_timer() override { SetTimer(w_.window, TIMER_TOAST, kToastMs, nullptr); }
    void relayout() override { relayout_settings_window(w_); }
    // Draws at once instead of waiting for WM_PAINT.
    void repaint() override { paint_settings_window(w_); }

  private:
    SettingsWindow& w_;
};

// Shows the system's folder dialog, modal to the settings window. Cancelling and every failure on
// the way end in the same empty result, and a start folder that can't be resolved merely leaves
// the dialog at its own default.
std::optional<std::string> WindowEffects::pick_folder(std::string_view start) {
    // Tells whether this call has to be balanced by CoUninitialize. That happens at the very end,
    // after the dialog and shell items are released, because COM objects must not be used once COM
    // is shut down on the thread.
    const bool uninit = com_init_sta();
    std::optional<std::string> picked;
    if (Result<IFileOpenDialog*> dialog = create_file_open_dialog()) {
        IFileOpenDialog* d = *dialog;
        FILEOPENDIALOGOPTIONS options = 0;
        if (SUCCEEDED(d->GetOptions(&options)))
            d->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
        d->SetTitle(to_wide(app_text(AppText::ChooseSaveFolder)).c_str());
        if (IShellItem* folder = shell_item_from_path(std::string(start))) {
            d->SetFolder(folder);
            folder->Release();
        }
        if (SUCCEEDED(d->Show(w_.window))) {
            IShellItem* result = nullptr;
            if (SUCCEEDED(d->GetResult(&result)) && result) {
                picked = shell_item_path(result);
                result->Release();
            }
        }
        d->Release();
    }
    if (uninit) CoUninitialize();
    return picked;
}

// GetKeyState reports the keys as of the message being handled, not the physical state right now,
// so a modifier released quickly after the key still counts. The high bit marks a held key, which
// makes the value negative.
KeyMods held_mods() {
    auto down = [](int key) { return GetKeyState(key) < 0; };
    return {down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU), down(VK_LWIN) || down(VK_RWIN)};
}

// The theme thread and what is needed to end it. The thread sleeps on `event` without a timeout,
// so raising `stop` alone would not wake it; the event has to be signalled as well.
struct ThemeWatcher {
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    HANDLE event = nullptr;
    std::thread thread;
};

// Waits on a thread of its own for changes to the Personalize key and posts a message for each
// wake-up; the UI thread then decides whether the palette really changed. Without an event or the
// key it returns at once, leaving WM_SETTINGCHANGE as the trigger.
void watch_theme_changes(std::shared_ptr<std::atomic<bool>> stop, HWND window, HANDLE event) {
    HKEY key = nullptr;
    if (!event ||
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                      0, KEY_NOTIFY, &key) != ERROR_SUCCESS)
        return;
    // A registry notification fires once, so it is requested again on every round. `stop` is
    // tested after the wait too, because the closing window signals the same event and that
    // wake-up must not be posted as a theme change.
    while (!stop->load() &&
           RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE) == ERROR_SUCCESS &&
           WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 && !stop->load()) {
        PostMessageW(window, WM_APP_THEME_CHANGED, 0, 0);
    }
    RegCloseKey(key);
}

// The class stays registered after the window closes, so opening the settings a second time
// reports that it already exists, which counts as success.
bool register_settings_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = settings_wndproc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kSettingsWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

double g_last_open_ms = 0;  // UI thread only

}  // namespace

double last_settings_open_ms() { return g_last_open_ms; }

// Tells whether a WM_SETTINGCHANGE announces new system colours. The parameter is a bare pointer
// supplied by the sender, so the memory behind it is queried before it is read, and null,
// uncommitted or unreadable memory gives false.
bool setting_change_is_color_set(LPARAM lparam) {
    if (!lparam) return false;
    const auto* text = reinterpret_cast<const wchar_t*>(lparam);
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(text, &info, sizeof(info)) || info.State != MEM_COMMIT || info.Protect == 0 ||
        (info.Protect & (PAGE_NOACCESS | PAGE_EXECUTE | PAGE_GUARD)))
        return false;
    const auto* region_end = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    std::wstring read;
    // The name sought has 17 characters; reading up to 18 lets a longer string that merely begins
    // with it fail the comparison. The bound on the region's end stops an unterminated string from
    // being read past the memory that was checked.
    for (int i = 0; i < 18 && reinterpret_cast<const char*>(text + i + 1) <= region_end; ++i) {
        if (text[i] == 0) break;
        read += text[i];
    }
    return read == L"ImmersiveColorSet";
}

void set_dark_title_bar(HWND window, bool on) {
    constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
    const BOOL value = on ? TRUE : FALSE;
    (void)DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &value, sizeof(value));
}

// Translates messages into calls on the portable handlers, which change the state and ask for
// effects through `fx`. Until open_settings_window stores the user data, and again after it clears
// it, messages go to the default procedure, apart from the two handled first.
LRESULT CALLBACK settings_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    SettingsWindow* w = window_user_data<SettingsWindow>(window);
    // Handled before the null check because the final DestroyWindow runs with the user data
    // already cleared, and the quit message must still be posted.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    // Claims the background is erased; each frame covers the client area, and an erase in between
    // would flicker.
    if (message == WM_ERASEBKGND) return 1;
    if (!w) return DefWindowProcW(window, message, wparam, lparam);
    WindowEffects fx(*w);
    SettingsState& s = w->state;
    const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    switch (message) {
        case WM_PAINT: {
            // The begin and end pair marks the area as drawn, without which WM_PAINT would keep
            // coming. The drawing itself uses its own device context and covers the whole window.
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            paint_settings_window(*w);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_SETTINGCHANGE:
            // The same switch can also arrive through the watcher's message below. Whichever comes
            // second finds the palette already changed and does not paint again.
            if (setting_change_is_color_set(lparam) && refresh_follow_theme(s, fx)) paint_settings_window(*w);
            break;
        case WM_APP_THEME_CHANGED:
            if (refresh_follow_theme(s, fx)) paint_settings_window(*w);
            return 0;
        case WM_APP_UPDATE_STATE:
            paint_settings_window(*w);
            return 0;
        case WM_APP_AUTOSTART_STATUS: {
            std::optional<AutostartStatus> status;
            {
                // The result is moved out under the lock and handled after it is released, so a
                // worker isn't held up by the repaint.
                std::lock_guard lock(w->autostart->mutex);
                status.swap(w->autostart->queried);
            }
            // An answer to the opening query that arrives during a toggle is dropped: it may
            // describe the state before the toggle, whose own result will follow.
            if (status && !s.autostart_busy) settings_autostart_status(s, *status, fx);
            return 0;
        }
        case WM_APP_AUTOSTART_TOGGLED: {
            std::optional<std::pair<AutostartStatus, AutostartStatus>> result;
            {
                std::lock_guard lock(w->autostart->mutex);
                result.swap(w->autostart->toggled);
            }
            if (result) settings_autostart_done(s, result->first, result->second, fx);
            return 0;
        }
        case WM_TIMER:
            if (wparam == TIMER_TOAST) {
                // Windows timers repeat, so this one is stopped on its first tick.
                KillTimer(window, TIMER_TOAST);
                settings_toast_timer(s, fx);
            }
            return 0;
        case WM_MOUSEMOVE: {
            // Asked again on every move: the system forgets the request once it has reported a leave.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            settings_mouse_move(s, x, y, fx);
            return 0;
        }
        case WM_MOUSELEAVE:
            settings_mouse_leave(s, fx);
            return 0;
        case WM_LBUTTONDOWN:
            settings_click(s, x, y, fx);
            // A click may have switched the page or the scale, so the size is settled before the
            // frame is drawn.
            relayout_settings_window(*w);
            paint_settings_window(*w);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            settings_key_down(s, static_cast<std::uint32_t>(wparam), held_mods(), fx);
            // Alt+F4 and the system menu still work outside shortcut capture.
            if (message == WM_SYSKEYDOWN && !s.capture_row && !s.text_edit) break;
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            settings_key_up(s, static_cast<std::uint32_t>(wparam), held_mods(), fx);
            break;
        case WM_CHAR:
            if (s.text_edit) {
                const auto unit = static_cast<char32_t>(wparam & 0xFFFF);
                // Characters above U+FFFF arrive as two messages. The first half is stored and
                // nothing is inserted yet.
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    w->high_surrogate = static_cast<wchar_t>(unit);
                    return 0;
                }
                char32_t c = unit;
                // Joins the halves: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The stored half is cleared after any other unit, so it can't pair with
                // a later, unrelated one.
                if (unit >= 0xDC00 && unit <= 0xDFFF && w->high_surrogate)
                    c = 0x10000 + ((char32_t(w->high_surrogate) - 0xD800) << 10) + (unit - 0xDC00);
                w->high_surrogate = 0;
                // A lone surrogate half stays out: the box takes whole scalar values only.
                settings_char(s, c, fx);
                return 0;
            }
            break;
        case WM_IME_STARTCOMPOSITION:
            // Places the IME at the caret, then falls through to the default procedure, which
            // opens the composition.
            if (s.text_edit) settings_ime_start(s, fx);
            break;
        case WM_IME_COMPOSITION:
            if (s.text_edit && (lparam & GCS_RESULTSTR)) {
                if (HIMC imc = ImmGetContext(window)) {
                    // The first call asks for the length, which is in bytes: two UTF-16 units give
                    // 4, hence the division. Error codes are negative and fail the test below.
                    const LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
                    if (bytes > 0) {
                        std::wstring text(static_cast<std::size_t>(bytes) / sizeof(wchar_t), L'\0');
                        ImmGetCompositionStringW(imc, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
                        settings_ime_result(s, from_wide(text), fx);
                    }
                    ImmReleaseContext(window, imc);
                }
                // Returning here keeps the default procedure from sending the finished text again
                // as characters, which would insert it twice.
                return 0;
            }
            break;
        case WM_MBUTTONDOWN:
            // 4, 5 and 6 are the virtual-key codes of the middle and the two side buttons, so
            // captured buttons share the number space of keys.
            settings_mouse_key(s, 4, fx);
            return 1;
        case WM_XBUTTONDOWN:
            settings_mouse_key(s, GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 5 : 6, fx);
            return 1;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Opens the window and runs its own message loop, returning once the window has closed. That loop
// also serves the thread's other windows, so a second request can come in while it runs; the
// `settings_open` flag then brings the existing window forward. Every exit after the flag is set
// has to clear it again.
void open_settings_window(AppState& app) {
    if (app.settings_open) {
        if (HWND open = FindWindowW(kSettingsWindowClass, nullptr)) {
            if (IsIconic(open)) ShowWindow(open, SW_RESTORE);
            SetForegroundWindow(open);
        }
        return;
    }
    app.settings_open = 1;
    const auto started = std::chrono::steady_clock::now();
    auto w = std::make_unique<SettingsWindow>();
    w->app = &app;
    w->main_window = app.hwnd;
    // The window edits a copy, and changes reach the program through apply_config in the loop
    // below.
    w->state.config = app.config;
    w->state.palette = &theme_palette(theme_is_dark(app.config.theme));
    w->state.preview_time = now_for_file_name();
    w->state.key_chars = [](std::uint32_t key) -> std::uint32_t {
        return MapVirtualKeyW(key, MAPVK_VK_TO_CHAR);
    };
    w->state.scale = 1;

    const HINSTANCE instance = app.hinstance ? app.hinstance : GetModuleHandleW(nullptr);
    if (!register_settings_class(instance)) {
        show_message_box(nullptr, settings_text(SettingsText::SettingsClassRegisterFailed), MB_ICONERROR);
        app.settings_open = 0;
        return;
    }
    // The window is first created for the General page at scale 1 and then resized by
    // relayout_settings_window, which needs an existing window to measure its frame.
    const SettingsLayout first = layout_settings_pages(SettingsPage::General, 1.0f, ShortcutSection::Capture);
    // No sizing border and no maximise button: the size follows from the page and the scale.
    constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, 720, first.height};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    POINT cursor{};
    // Opens centred on the monitor the pointer is on.
    GetCursorPos(&cursor);
    const RECT work = monitor_work_area(cursor.x, cursor.y);
    const int x = work.left + ((work.right - work.left) - width) / 2;
    const int y = work.top + ((work.bottom - work.top) - height) / 2;
    HWND window = CreateWindowExW(0, kSettingsWindowClass,
                                  to_wide(settings_text(SettingsText::SettingsWindowTitle)).c_str(), kStyle,
                                  x, y, width, height, nullptr, nullptr, instance, nullptr);
    if (!window) {
        show_message_box(
            nullptr, settings_text_with(SettingsText::SettingsWindowCreateFailed, {"e", last_error_text()}),
            MB_ICONERROR);
        app.settings_open = 0;
        return;
    }
    w->window = window;
    w->state.scale = ui_scale_factor(app.config.ui_scale);
    relayout_settings_window(*w);
    settings_window_slot().set(reinterpret_cast<WindowHandle>(window));

    ThemeWatcher watcher;
    watcher.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    watcher.thread = std::thread(watch_theme_changes, watcher.stop, window, watcher.event);
    set_dark_title_bar(window, theme_is_dark(app.config.theme));

    // The auto-start switch shows "off" until the task scheduler has answered.
    {
        std::shared_ptr<AutostartChannel> channel = w->autostart;
        // Detached for the same reason as the toggle: the answer may come after the window has closed.
        std::thread([channel, window] {
            AutostartStatus status = autostart_query();
            {
                std::lock_guard lock(channel->mutex);
                channel->queried = std::move(status);
            }
            PostMessageW(window, WM_APP_AUTOSTART_STATUS, 0, 0);
        }).detach();
    }

    // Set once the state, scale and back buffer are ready, so no handler sees a half-built window.
    // Worker messages posted earlier lose nothing, as they wait in the queue until the loop
    // starts.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    InvalidateRect(window, nullptr, FALSE);
    // Forces the first paint now, so the time measured next includes a visible frame.
    UpdateWindow(window);
    g_last_open_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    timing_line("设置窗口 打开 {:.1f} ms", g_last_open_ms);

    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        // -1 means the call failed and `msg` holds nothing to dispatch; 0 is the quit message.
        if (got == -1) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (w->state.dirty) {
            // Cleared before applying, so a change marked while apply_config runs is picked up on
            // a later round.
            w->state.dirty = false;
            apply_config(app, w->state.config);
        }
    }

    settings_window_slot().set(std::nullopt);
    {
        WindowEffects fx(*w);
        // Ends a pending capture and commits the file-name box. That can change the configuration
        // after the loop's last check, hence the unconditional apply that follows.
        settings_closing(w->state, fx);
    }
    apply_config(app, w->state.config);
    // Detached before the state is freed, so messages sent during destruction can't reach it. If
    // the user closed the window it is already gone and DestroyWindow simply fails.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    w.reset();

    // The order matters: raise the flag, wake the thread, wait for it, then close the event.
    // Signalling first could let the thread see the old flag and sleep again, leaving the join
    // waiting, and closing early would pull the handle from under its wait.
    watcher.stop->store(true);
    if (watcher.event) SetEvent(watcher.event);
    if (watcher.thread.joinable()) watcher.thread.join();
    if (watcher.event) CloseHandle(watcher.event);
    app.settings_open = 0;
    // The quit message that ended the loop may have been the main window's (Exit while the window was
    // open); the destroyed window posted its own, so the main loop learns of it too.
}

}  // namespace velmora
