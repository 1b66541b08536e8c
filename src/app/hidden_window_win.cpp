// hidden_window_win.cpp: the window procedure of "velmora.hidden". It decodes each message, lets
// route_main_message (main_window_routing.h) decide, and does the work on the UI thread. Window handles
// and image blocks that arrive in messages are checked before use: a pin message names a live pin of this
// program or it is dropped, and an image block is taken over only when this process posted it.
#include "app/hidden_window_win.h"

#include <utility>

#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/capture_session_win.h"
#include "common/debug_log.h"
#include "app/hotkeys.h"
#include "app/hotkeys_win.h"
#include "app/main_window_routing.h"
#include "app/main_window_services_win.h"
#include "app/relay_slots.h"
#include "app/session_flags.h"
#include "app/tray_win.h"
#include "config/config_save.h"
#include "i18n/texts.h"

namespace velmora {

static_assert(win32_msg::kDestroy == WM_DESTROY && win32_msg::kQueryEndSession == WM_QUERYENDSESSION &&
              win32_msg::kInput == WM_INPUT && win32_msg::kCommand == WM_COMMAND &&
              win32_msg::kTimer == WM_TIMER && win32_msg::kLButtonUp == WM_LBUTTONUP &&
              win32_msg::kRButtonUp == WM_RBUTTONUP && win32_msg::kPowerBroadcast == WM_POWERBROADCAST &&
              win32_msg::kHotkey == WM_HOTKEY);
static_assert(win32_msg::kPbtResumeCritical == PBT_APMRESUMECRITICAL &&
              win32_msg::kPbtResumeSuspend == PBT_APMRESUMESUSPEND &&
              win32_msg::kPbtResumeAutomatic == PBT_APMRESUMEAUTOMATIC);
static_assert(kWmApp == WM_APP);

namespace {

void on_raw_input(AppState& state, LPARAM lparam) {
    const std::optional<RAWINPUT> input = read_raw_input(reinterpret_cast<HRAWINPUT>(lparam));
    if (!input) return;
    const std::uint32_t key = raw_input_mouse_key(*input);
    if (key == 0) return;
    debug_line("WM_INPUT 鼠标键 vk={:#x}", key);
    switch (raw_button_action(key, state.config.hotkey, capture_busy().load(std::memory_order_acquire))) {
        case RawButtonAction::StartCapture:
            start_capture(state);
            break;
        case RawButtonAction::PinFromClipboard:
            seam::pin_from_clipboard(state.hinstance, state.config.pin_position, state.config.pin_border);
            break;
        case RawButtonAction::None:
            break;
    }
}

// The fold-in of a finished capture or pin-edit session.
void on_capture_finished(AppState& state) {
    register_global_hotkeys(state);  // brings back the pin hotkey the session start switched off
    sync_raw_mouse_input(state, RawMouseSync::SessionEnded);
    if (fold_relay_slots(relay_slots(), state.config)) (void)save_config(state.config);
    if (const std::optional<HWND> pin = std::exchange(state.editing_pin, std::nullopt)) {
        if (const auto live = live_pin_window(*pin)) seam::show_pin_window(*live);
    }
    // A thread that has already returned is joined now; one still on its last steps is by the next start.
    if (!capture_busy().load(std::memory_order_acquire)) state.session_thread.reap();
    prepare_next_capture(state);
}

void on_edit_pin(AppState& state, WPARAM wparam) {
    const std::optional<HWND> pin = live_pin_window(reinterpret_cast<HWND>(wparam));
    if (!pin) return;  // no live pin of ours: the request is dropped
    if (capture_busy().exchange(true)) return;
    if (!seam::start_pin_edit(state, *pin)) capture_busy().store(false, std::memory_order_release);
}

void on_pin_edited(AppState& state, WPARAM wparam, LPARAM lparam) {
    UniqueGlobal block = take_posted_image_block(wparam);  // freed on every path that does not hand it on
    const HWND named = reinterpret_cast<HWND>(lparam);
    const bool from_editing_pin = state.editing_pin && *state.editing_pin == named;
    const bool pin_live = from_editing_pin && live_pin_window(named).has_value();
    switch (pin_edited_action(from_editing_pin, pin_live, block != nullptr)) {
        case PinEditedAction::Ignore:
            return;
        case PinEditedAction::Forget:
            break;
        case PinEditedAction::ShowAgain:
            seam::show_pin_window(named);
            break;
        case PinEditedAction::Replace:
            seam::replace_pin_image(state, named, std::move(block));
            break;
    }
    state.editing_pin.reset();
}

void on_update_available(AppState& state) {
    const std::optional<std::string> version = seam::available_update_version();
    if (!version) return;
    show_balloon(state.hwnd, app_text(AppText::UpdateAvailableTitle),
                 fill_placeholders(app_text(AppText::UpdateAvailableBody), {{"version", *version}}));
}

// Carries out an action that needs the window's state.
void act(AppState& state, MainAction action, HWND window, WPARAM wparam, LPARAM lparam) {
    switch (action) {
        case MainAction::None:
        case MainAction::Quit:
        case MainAction::NoteShutdown:
            break;
        case MainAction::ReaddTrayIcon:
            readd_tray_icon(state);
            break;
        case MainAction::RawMouseInput:
            on_raw_input(state, lparam);
            break;
        case MainAction::TrayCommand:
            handle_tray_command(state, LOWORD(wparam));
            break;
        case MainAction::RetryTrayIcon:
            add_tray_icon(state);
            break;
        case MainAction::UpdateCheck:
            KillTimer(window, TIMER_UPDATE_CHECK);
            seam::update_check_spawn(state.config.skipped_version,
                                     state.config.update_mode == UpdateMode::Silent);
            break;
        case MainAction::StartCapture:
            start_capture(state);
            break;
        case MainAction::PinFromClipboard:
            seam::pin_from_clipboard(state.hinstance, state.config.pin_position, state.config.pin_border);
            break;
        case MainAction::TrayMenu:
            seam::show_tray_menu(state);
            break;
        case MainAction::OpenSettings:
            seam::open_settings_window(state);
            break;
        case MainAction::NewPin:
            if (UniqueGlobal block = take_posted_image_block(wparam))
                seam::create_pin_from_block(state, std::move(block));
            break;
        case MainAction::CaptureFinished:
            on_capture_finished(state);
            break;
        case MainAction::TogglePinBorders:
            seam::toggle_all_pin_borders(state);
            break;
        case MainAction::EditPin:
            on_edit_pin(state, wparam);
            break;
        case MainAction::PinEdited:
            on_pin_edited(state, wparam, lparam);
            break;
        case MainAction::SavePin:
            if (const auto pin = live_pin_window(reinterpret_cast<HWND>(wparam))) seam::save_pin(state, *pin);
            break;
        case MainAction::UpdateAvailable:
            on_update_available(state);
            break;
    }
}

LRESULT reply(MainReply r, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (r) {
        case MainReply::Zero:
            return 0;
        case MainReply::True:
            return TRUE;
        case MainReply::Default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

LRESULT CALLBACK hidden_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const MainRoute route =
        route_main_message(message, wparam, static_cast<std::uint64_t>(lparam), taskbar_created_msg());
    // These two concern the process, not the window's state.
    if (route.action == MainAction::Quit) PostQuitMessage(0);
    if (route.action == MainAction::NoteShutdown) shutdown_pending().store(true);

    if (AppState* state = window_user_data<AppState>(window)) {
        act(*state, route.action, window, wparam, lparam);
    } else if (route.action == MainAction::NewPin || route.action == MainAction::PinEdited) {
        (void)take_posted_image_block(wparam);  // the receiver frees the block, state or not
    }
    return reply(route.reply, window, message, wparam, lparam);
}

}  // namespace velmora
