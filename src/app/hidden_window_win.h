// hidden_window_win.h: the window procedure of "velmora.hidden", the program's mailbox on the UI thread.
#pragma once

#include <windows.h>

namespace velmora {

LRESULT CALLBACK hidden_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmora
