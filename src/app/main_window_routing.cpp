// main_window_routing.cpp: the dispatch table of the hidden main window, in its order of precedence.
#include "app/main_window_routing.h"

#include "app/app_messages.h"

namespace velmora {

// Decides from plain numbers what the hidden window should do with a message and how it should
// answer. route_main_message carries nothing out; it returns an action and a reply as a pair and
// leaves the work to its caller. The other two functions settle later questions: whether leaving
// the program may apply a staged update, and what becomes of a pin when its edit session ends. No
// state is kept here, so equal arguments give equal results.
MainRoute route_main_message(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
                             std::uint32_t taskbar_created) {
    using enum MainAction;
    using R = MainReply;
    // A registered message number is only known at run time, and it may equal nothing below.
    if (taskbar_created != 0 && message == taskbar_created) return {ReaddTrayIcon, R::Zero};

    switch (message) {
        case win32_msg::kDestroy:
            return {Quit, R::Zero};
        case win32_msg::kQueryEndSession:
            return {NoteShutdown, R::Default};
        case win32_msg::kInput:
            return {RawMouseInput, R::Default};
        case win32_msg::kCommand:
            return {TrayCommand, R::Zero};
        case win32_msg::kTimer:
            if (wparam == TIMER_TRAY_RETRY) return {RetryTrayIcon, R::Zero};
            if (wparam == TIMER_UPDATE_CHECK) return {UpdateCheck, R::Zero};
            // A timer id not listed here goes to default processing, whereas an unknown hotkey id
            // below is consumed.
            return {None, R::Default};
        case win32_msg::kPowerBroadcast:
            // Windows can send more than one of these for a single wake-up, so the action must
            // tolerate being run again shortly after.
            if (wparam == win32_msg::kPbtResumeCritical || wparam == win32_msg::kPbtResumeSuspend ||
                wparam == win32_msg::kPbtResumeAutomatic) {
                return {ReaddTrayIcon, R::True};
            }
            return {None, R::Default};
        case win32_msg::kHotkey:
            if (wparam == HOTKEY_SCREENSHOT) return {StartCapture, R::Zero};
            if (wparam == HOTKEY_PIN_CLIPBOARD) return {PinFromClipboard, R::Zero};
            return {None, R::Zero};
        case WM_TRAY:
            // The icon has uVersion 0, so lParam carries the mouse message itself.
            if ((lparam & 0xFFFF) == win32_msg::kRButtonUp) return {TrayMenu, R::Zero};
            // Both buttons act on release; presses, movement and other mouse messages on the icon
            // are consumed without effect.
            if ((lparam & 0xFFFF) == win32_msg::kLButtonUp) return {OpenSettings, R::Zero};
            return {None, R::Zero};
        // The routes from here on do not check wParam or lParam. Whoever carries out the action
        // must validate them, as take_posted_image_block and live_pin_window do.
        case WM_APP_NEW_PIN:
            return {NewPin, R::Zero};
        case WM_APP_CAPTURE_FINISHED:
            return {CaptureFinished, R::Zero};
        case WM_APP_TOGGLE_PIN_BORDERS:
            return {TogglePinBorders, R::Zero};
        case WM_APP_EDIT_PIN:
            return {EditPin, R::Zero};
        case WM_APP_PIN_EDITED:
            return {PinEdited, R::Zero};
        case WM_APP_SAVE_PIN:
            return {SavePin, R::Zero};
        case WM_APP_UPDATE_AVAILABLE:
            return {UpdateAvailable, R::Zero};
        default:
            return {None, R::Default};
    }
}

bool exit_applies_staged_update(bool capture_busy, bool settings_open, bool editing_pin, UpdateMode mode) {
    return !capture_busy && !settings_open && !editing_pin && mode == UpdateMode::Silent;
}

PinEditedAction pin_edited_action(bool from_editing_pin, bool pin_live, bool has_image) {
    // This test comes first so that a message about some other pin cannot end or alter the running
    // edit.
    if (!from_editing_pin) return PinEditedAction::Ignore;
    // Liveness outranks the image: a closed pin with an edited image still gives Forget, as no
    // window is left to receive it.
    if (!pin_live) return PinEditedAction::Forget;
    if (!has_image) return PinEditedAction::ShowAgain;
    return PinEditedAction::Replace;
}

}  // namespace velmora
