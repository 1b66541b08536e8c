// hotkeys_win.h: the global hotkeys 101 and 102 on the hidden main window, with their warning boxes, and
// raw mouse input for shortcuts on the middle and side buttons. The rules they follow are in hotkeys.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velmora {

struct AppState;

// RegisterHotKey as it is; the error is GetLastError().
std::expected<void, DWORD> register_hotkey_raw(HWND window, int id, UINT modifiers, UINT key);
// UnregisterHotKey; an id that is not registered is fine.
void unregister_hotkey(HWND window, int id);

// Registers one global hotkey unless its key is unset or a mouse button. On failure returns the warning
// text (already taken, or the error code); none when registered or skipped.
std::optional<std::string> try_register_hotkey(HWND window, int id, std::uint32_t key, std::uint32_t mask,
                                               std::string_view display_name);
// The same, showing the warning in a box owned by the window. Nothing is retried.
void register_hotkey_checked(HWND window, int id, std::uint32_t key, std::uint32_t mask,
                             std::string_view display_name);

// (Re)registers the screenshot and pin-from-clipboard hotkeys from the running configuration, one warning
// box per failure each time.
void register_global_hotkeys(AppState& state);

// Why raw mouse input is being brought in line with the configuration.
enum class RawMouseSync : std::uint8_t { Startup, ConfigChanged, SessionEnded };

// Registers raw mouse input (input sink, so presses reach the hidden window) when the screenshot or pin
// shortcut is a mouse button, and removes it otherwise. After a session it is registered again because a
// process has one raw-input target per device kind, and a session's windows may have taken it. A failure
// is shown (warning box) at start-up and after a configuration change, not after every session.
void sync_raw_mouse_input(AppState& state, RawMouseSync reason);

// The mouse-button key (4, 5, 6) a raw input record reports, 0 for none or for a record that is not a
// mouse's.
std::uint32_t raw_input_mouse_key(const RAWINPUT& input);
// Reads the record of a WM_INPUT's lParam into the fixed 48-byte buffer; none when the read fails.
std::optional<RAWINPUT> read_raw_input(HRAWINPUT handle);

}  // namespace velmora
