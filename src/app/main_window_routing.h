// main_window_routing.h: what the hidden main window does with each message, decided without a window.
// hidden_window_win.cpp decodes a message into the three numbers below, asks route_main_message, carries
// out the action on the UI thread and answers the system as the reply says.
#pragma once

#include <cstdint>

#include "config/config.h"

namespace velmora {

// The Win32 numbers the routing compares with (hidden_window_win.cpp checks them against <windows.h>).
namespace win32_msg {
inline constexpr std::uint32_t kDestroy = 0x0002;
inline constexpr std::uint32_t kQueryEndSession = 0x0011;
inline constexpr std::uint32_t kInput = 0x00FF;
inline constexpr std::uint32_t kCommand = 0x0111;
inline constexpr std::uint32_t kTimer = 0x0113;
inline constexpr std::uint32_t kLButtonUp = 0x0202;
inline constexpr std::uint32_t kRButtonUp = 0x0205;
inline constexpr std::uint32_t kPowerBroadcast = 0x0218;
inline constexpr std::uint32_t kHotkey = 0x0312;
inline constexpr std::uint64_t kPbtResumeCritical = 6;
inline constexpr std::uint64_t kPbtResumeSuspend = 7;
inline constexpr std::uint64_t kPbtResumeAutomatic = 18;
}  // namespace win32_msg

enum class MainAction : std::uint8_t {
    None,              // consumed, nothing to do
    ReaddTrayIcon,     // "TaskbarCreated", or a resume from sleep: add the icon with a fresh retry count
    Quit,              // WM_DESTROY: end the main loop
    NoteShutdown,      // WM_QUERYENDSESSION: no staged update is applied at Exit from now on
    RawMouseInput,     // WM_INPUT: read the record and act on a mouse-button shortcut
    TrayCommand,       // WM_COMMAND: the low word of wParam is a TrayCommand
    RetryTrayIcon,     // TIMER_TRAY_RETRY
    UpdateCheck,       // TIMER_UPDATE_CHECK: kill the one-shot timer, then check
    StartCapture,      // HOTKEY_SCREENSHOT
    PinFromClipboard,  // HOTKEY_PIN_CLIPBOARD
    TrayMenu,          // right button released on the tray icon
    OpenSettings,      // left button released on the tray icon
    NewPin,            // WM_APP_NEW_PIN: wParam is an image block
    CaptureFinished,   // WM_APP_CAPTURE_FINISHED: the fold-in of a finished session
    TogglePinBorders,  // WM_APP_TOGGLE_PIN_BORDERS
    EditPin,           // WM_APP_EDIT_PIN: wParam is the pin window
    PinEdited,         // WM_APP_PIN_EDITED: wParam an image block or 0, lParam the pin window
    SavePin,           // WM_APP_SAVE_PIN: wParam is the pin window
    UpdateAvailable,   // WM_APP_UPDATE_AVAILABLE
};

// How the window procedure answers: 0, TRUE, or the system's default processing (raw input requires it
// for every WM_INPUT, and WM_QUERYENDSESSION lets the system decide the answer).
enum class MainReply : std::uint8_t { Zero, True, Default };

struct MainRoute {
    MainAction action = MainAction::None;
    MainReply reply = MainReply::Default;

    bool operator==(const MainRoute&) const = default;
};

// `taskbar_created` is the registered "TaskbarCreated" message, 0 when it could not be registered (and
// then never matched). Numbers the program does not use get {None, Default}.
MainRoute route_main_message(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
                             std::uint32_t taskbar_created);

// Exit from the tray hands a staged update to its script only when nothing else is going on.
bool exit_applies_staged_update(bool capture_busy, bool settings_open, bool editing_pin, UpdateMode mode);

// The end of a pin-edit session, WM_APP_PIN_EDITED. `from_editing_pin`: the message names the pin whose
// edit is running; `pin_live`: that window is still a pin of this program; `has_image`: an edited image
// arrived and could be read.
enum class PinEditedAction : std::uint8_t {
    Ignore,     // not the pin being edited: only the image block is freed
    Forget,     // the pin was closed meanwhile: drop the image, no pin is being edited any more
    ShowAgain,  // cancelled or unreadable: show the pin again unchanged
    Replace,    // give the pin the edited image, then show it
};
PinEditedAction pin_edited_action(bool from_editing_pin, bool pin_live, bool has_image);

}  // namespace velmora
