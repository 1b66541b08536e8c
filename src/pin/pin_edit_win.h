// pin_edit_win.h: editing a pin in the overlay, the main window's side: the start of a pin-edit session
// (edit area, grab, hidden pin, the session thread) and taking the edited image back.
#pragma once

#include <windows.h>

#include "app/image_block_win.h"

namespace velmora {

struct AppState;

// WM_APP_EDIT_PIN for a live pin, with `capture_busy` already taken by the caller. False when no session
// started (the caller clears the flag); the reason has been shown where the user must know it.
bool start_pin_edit(AppState& state, HWND pin);

// WM_APP_PIN_EDITED with an image for the pin being edited: the image replaces the pin's, and the pin is
// shown again whatever the result; a failure is shown in a box. The block is freed in every case.
void take_back_edited_pin(HWND pin, UniqueGlobal block);

}  // namespace velmora
