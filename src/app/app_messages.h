// app_messages.h: the program's posted message numbers, timers, hotkey ids and tray commands. The same
// number means different things on different windows, so each constant is named for its target window.
#pragma once

#include <cstdint>

#include "output/job_messages.h"

namespace velmora {

constexpr uint32_t kWmApp = 0x8000;  // WM_APP

// Main (hidden) window.
constexpr uint32_t WM_TRAY = kWmApp + 1;
constexpr uint32_t WM_APP_SECOND_INSTANCE = kWmApp + 2;
constexpr uint32_t WM_APP_NEW_PIN = kWmApp + 3;
constexpr uint32_t WM_APP_CAPTURE_FINISHED = kWmApp + 4;
constexpr uint32_t WM_APP_TOGGLE_PIN_BORDERS = kWmApp + 5;
constexpr uint32_t WM_APP_EDIT_PIN = kWmApp + 8;
constexpr uint32_t WM_APP_PIN_EDITED = kWmApp + 9;
constexpr uint32_t WM_APP_SAVE_PIN = kWmApp + 10;
constexpr uint32_t WM_APP_UPDATE_AVAILABLE = kWmApp + 21;

// Overlay window.
constexpr uint32_t WM_APP_ACTIVATE_OVERLAY = kWmApp + 1;
constexpr uint32_t WM_APP_CONTROL_SNAP_REPLY = kWmApp + 4;
// WM_APP_QUICK_SAVE_DONE (+48) and WM_APP_COPY_DONE (+49) come from output/job_messages.h.

// Pin windows.
constexpr uint32_t WM_APP_PIN_SMOOTH_DONE = kWmApp + 1;  // a smooth zoom pass waits in the pin's slot

// Settings window.
constexpr uint32_t WM_APP_UPDATE_STATE = kWmApp + 20;
constexpr uint32_t WM_APP_THEME_CHANGED = kWmApp + 81;

// Main-window timers.
constexpr uintptr_t TIMER_TRAY_RETRY = 0x7A01;
constexpr uintptr_t TIMER_UPDATE_CHECK = 0x7B01;
constexpr uint32_t kTrayRetryMs = 5000;
constexpr uint32_t kUpdateCheckDelayMs = 3000;

enum HotkeyId : int {
    HOTKEY_SCREENSHOT = 101,
    HOTKEY_PIN_CLIPBOARD = 102,
    HOTKEY_RECAPTURE = 201,
    HOTKEY_LONGSHOT_FINISH = 301,
    HOTKEY_LONGSHOT_CANCEL = 302,
    HOTKEY_LONGSHOT_UNDO = 303,
    HOTKEY_LONGSHOT_SAVE_AS = 304,
};

enum TrayCommand : uint16_t {
    CMD_SCREENSHOT = 40001,
    CMD_PIN_CLIPBOARD = 40002,
    CMD_SETTINGS = 40003,
    CMD_EXIT = 40004,
};

}  // namespace velmora
