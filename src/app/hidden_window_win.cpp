// hidden_window_win.cpp: routing of the tray, timer, power and program messages of the main window.
// Messages whose handlers do not exist in this build (hotkeys, raw mouse buttons, the tray menu, pins,
// updates) get default processing; an image block that arrives is still freed, since the receiver owns it.
#include "app/hidden_window_win.h"

#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/session_flags.h"
#include "app/tray_win.h"

namespace velmora {

LRESULT CALLBACK hidden_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    AppState* state = window_user_data<AppState>(window);

    if (const UINT created = taskbar_created_msg(); created != 0 && message == created) {
        if (state) readd_tray_icon(*state);
        return 0;
    }

    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        shutdown_pending().store(true);
        break;
    case WM_TIMER:
        if (wparam == TIMER_TRAY_RETRY) {
            if (state) add_tray_icon(*state);
            return 0;
        }
        if (wparam == TIMER_UPDATE_CHECK) {
            KillTimer(window, TIMER_UPDATE_CHECK);
            return 0;
        }
        break;
    case WM_POWERBROADCAST:
        if (wparam == PBT_APMRESUMECRITICAL || wparam == PBT_APMRESUMESUSPEND || wparam == PBT_APMRESUMEAUTOMATIC) {
            if (state) readd_tray_icon(*state);
            return TRUE;
        }
        break;
    case WM_APP_NEW_PIN:
    case WM_APP_PIN_EDITED:
        if (wparam) GlobalFree(reinterpret_cast<HGLOBAL>(wparam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmora
