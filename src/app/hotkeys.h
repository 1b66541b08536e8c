// hotkeys.h: the rules of the two global shortcuts that do not need Win32: which keys go to RegisterHotKey
// and which to raw mouse input, the modifier mask passed to RegisterHotKey, the warning texts of a failed
// registration, and what a raw mouse-button press asks for. hotkeys_win.h does the registering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config.h"

namespace velmora {

inline constexpr std::uint32_t kModNoRepeat = 0x4000;                 // MOD_NOREPEAT
inline constexpr std::uint32_t kErrorHotkeyAlreadyRegistered = 1409;  // ERROR_HOTKEY_ALREADY_REGISTERED

// Keys 4, 5 and 6: the middle button and the two side buttons, served by raw input.
bool is_mouse_button_key(std::uint32_t key);

// Unset keys and mouse buttons are never passed to RegisterHotKey.
bool registers_as_hotkey(std::uint32_t key);

// True when the screenshot or the pin shortcut is a mouse button: only then is raw mouse input wanted,
// so the UI thread is not woken by every mouse movement otherwise.
bool wants_raw_mouse_input(const HotkeyConfig& hotkeys);

// The configured mask reduced to Alt, Ctrl, Shift and Win, with MOD_NOREPEAT so a held key does not repeat.
std::uint32_t hotkey_modifiers(std::uint32_t configured_mask);

// The warning for a failed registration of the shortcut called `name`: the "already taken" text for
// ERROR_HOTKEY_ALREADY_REGISTERED, otherwise the text with the decimal error code.
std::string hotkey_failure_text(std::string_view name, std::uint32_t error_code);

// The mouse button a raw input record reports as pressed, from its usButtonFlags: the middle button (4)
// before side button 1 (5) before side button 2 (6); 0 when none of them went down.
std::uint32_t raw_mouse_button_key(std::uint16_t button_flags);

enum class RawButtonAction : std::uint8_t { None, StartCapture, PinFromClipboard };

// What a pressed mouse button asks for. Modifiers are not looked at for mouse buttons; nothing happens
// while a capture session runs.
RawButtonAction raw_button_action(std::uint32_t key, const HotkeyConfig& hotkeys, bool capture_busy);

}  // namespace velmora
