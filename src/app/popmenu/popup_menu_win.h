// popup_menu_win.h: the popup menu's window "velmora.popmenu": a layered, topmost tool window on the UI
// thread with its own nested message loop, painted from a PopupMenuState (popup_menu.h) into a DIB
// section and pushed with UpdateLayeredWindow.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "app/popmenu/popup_menu.h"

namespace velmora {

// Opens the menu up and to the left of `cursor` (screen pixels), inside the work area of the monitor
// there, owned by `owner`, and runs it until a row is picked or the menu is dismissed: Escape, a click
// outside it, losing activation, the owner going away. Returns the picked command. While it runs, the
// thread's other windows keep getting their messages. A WM_QUIT that arrives meanwhile is not the menu's:
// the menu closes without a command and the quit is posted again for the loop it belongs to.
//
// Only one menu runs per thread; a second request while one is open returns none at once. A failed
// window class or window shows its error box; a failed back buffer shows nothing; both return none.
std::optional<std::uint16_t> run_popup_menu(HWND owner, PopupMenuState state, POINT cursor);

// The menu window's procedure.
LRESULT CALLBACK popup_menu_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// PostMessageW(window, WM_CLOSE, 0, 0): closing from inside a handler without destroying the window
// under it.
void close_window_async(HWND window);
// PostMessageW(window, message, wparam, 0); a failed post is ignored.
void post_message(HWND window, UINT message, WPARAM wparam);

}  // namespace velmora
