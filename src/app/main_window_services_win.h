// main_window_services_win.h: what the hidden main window hands to the pin windows, the tray menu, the
// settings window and the updater, and the check of pin windows named in messages. Those subsystems are
// not part of this build yet: each entry in `seam` consumes its request and does nothing visible (no box,
// no window), so a message for a missing subsystem is dropped rather than faked. When a subsystem lands,
// its real function takes the place of the entry here.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "app/image_block_win.h"
#include "config/config.h"

namespace velmora {

struct AppState;

// The window a pin message names, when it is one of this program's live pins: an existing window of the
// class "velmora.pin" that belongs to this thread (pins live on the UI thread) and carries its state.
// Anything else, including a window of another process that uses the same class name, gives none.
std::optional<HWND> live_pin_window(HWND candidate);

namespace seam {

// The tray menu (right button on the icon).
void show_tray_menu(AppState& state);
// The settings window (left button on the icon, the tray's Settings command).
void open_settings_window(AppState& state);
// A pin from the clipboard image (hotkey 102, a mouse button, the tray command).
void pin_from_clipboard(HINSTANCE instance, PinPosition position, bool border);
// A new pin from the overlay's image block; the block is freed in every case.
void create_pin_from_block(AppState& state, UniqueGlobal block);
// Toggle the borders of all pins.
void toggle_all_pin_borders(AppState& state);
// Starts a pin-edit session on a live pin; false when none started (the caller clears capture_busy).
bool start_pin_edit(AppState& state, HWND pin);
// Gives a live pin its edited image and shows it; the block is freed in every case.
void replace_pin_image(AppState& state, HWND pin, UniqueGlobal block);
// Shows a live pin again after its edit (topmost, without activation).
void show_pin_window(HWND pin);
// The save-as of a live pin.
void save_pin(AppState& state, HWND pin);
// The first update check, a few seconds after start-up (updater_win.h; no longer a stand-in).
void update_check_spawn(std::optional<std::string> skipped_version, bool silent);
// The version text (x.y.z) of an available update, when the update state says one is available.
std::optional<std::string> available_update_version();

}  // namespace seam
}  // namespace velmora
