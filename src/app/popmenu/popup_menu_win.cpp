// popup_menu_win.cpp: the menu window, its nested loop, the outside-click watch and the layered push.
//
// Dismissal does not rely on WM_ACTIVATE alone: a menu that never got activation (or a system that does
// not send the inactive notice) would stay open for good. The window also holds the mouse capture, and a
// low-level mouse hook reports presses anywhere outside it while it is open.
#include "app/popmenu/popup_menu_win.h"

#include <windowsx.h>

#include <utility>

#include "app/app_win.h"
#include "common/debug_log.h"
#include "common/shell_win.h"
#include "app/system_probes_win.h"
#include "i18n/texts.h"
#include "render/present_win.h"
#include "render/text.h"

namespace velmora {
namespace {

constexpr wchar_t kMenuClass[] = L"velmora.popmenu";
constexpr wchar_t kMenuTitle[] = L"velmora.menu";

// What the window owns while it exists (its GWLP_USERDATA); lives on run_popup_menu's stack.
struct MenuWindow {
    PopupMenuState state;
    HWND window = nullptr;
    DibSurface back_buffer;
    bool destroyed = false;  // set by WM_DESTROY; ends the nested loop
};

// The open menu of this thread. The low-level hook has no context argument, and only one menu may run.
thread_local MenuWindow* t_open_menu = nullptr;

void paint_popup_menu(MenuWindow& menu) {
    auto canvas = Canvas::create(menu.state.width, menu.state.height);
    if (!canvas) return;
    draw_popup_menu(menu.state, *canvas, text_engine());
    copy_rows_to_dib(*canvas, menu.back_buffer);
    if (auto pushed = push_layered(menu.window, menu.back_buffer); !pushed) {
        debug_line("托盘菜单 UpdateLayeredWindow 失败：{}", pushed.error());
    }
}

class WindowEffects final : public PopupMenuEffects {
  public:
    explicit WindowEffects(MenuWindow& menu) : menu_(menu) {}
    void repaint() override { paint_popup_menu(menu_); }
    void close() override { close_window_async(menu_.window); }

  private:
    MenuWindow& menu_;
};

std::optional<MenuButton> pressed_button(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
            return MenuButton::Left;
        case WM_RBUTTONDOWN:
            return MenuButton::Right;
        case WM_MBUTTONDOWN:
            return MenuButton::Middle;
        case WM_XBUTTONDOWN:
            return MenuButton::Extra;
        default:
            return std::nullopt;
    }
}

// Presses inside the menu reach the window itself; only those outside are reported here. The hook never
// swallows input: the click still goes where the user aimed it.
LRESULT CALLBACK outside_press_hook(int code, WPARAM wparam, LPARAM lparam) {
    MenuWindow* menu = t_open_menu;
    if (code == HC_ACTION && menu && !menu->destroyed) {
        if (const std::optional<MenuButton> button = pressed_button(static_cast<UINT>(wparam))) {
            const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
            RECT r{};
            if (GetWindowRect(menu->window, &r) && !PtInRect(&r, info->pt)) {
                WindowEffects fx(*menu);
                popup_menu_button_down(menu->state, *button, info->pt.x - r.left, info->pt.y - r.top, fx);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

class MouseHook {
  public:
    explicit MouseHook(HINSTANCE instance)
        : hook_(SetWindowsHookExW(WH_MOUSE_LL, outside_press_hook, instance, 0)) {
        if (!hook_) debug_line("托盘菜单 鼠标钩子失败：{}", last_error_text());
    }
    ~MouseHook() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    MouseHook(const MouseHook&) = delete;
    MouseHook& operator=(const MouseHook&) = delete;

  private:
    HHOOK hook_;
};

bool register_menu_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = popup_menu_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

void close_window_async(HWND window) { (void)PostMessageW(window, WM_CLOSE, 0, 0); }

void post_message(HWND window, UINT message, WPARAM wparam) {
    (void)PostMessageW(window, message, wparam, 0);
}

LRESULT CALLBACK popup_menu_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MenuWindow* menu = window_user_data<MenuWindow>(window);
    if (message == WM_DESTROY) {
        if (menu) menu->destroyed = true;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (!menu) return DefWindowProcW(window, message, wparam, lparam);

    WindowEffects fx(*menu);
    const auto x = [&] { return GET_X_LPARAM(lparam); };
    const auto y = [&] { return GET_Y_LPARAM(lparam); };
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wparam) == WA_INACTIVE) popup_menu_deactivated(menu->state, fx);
            break;
        case WM_KEYDOWN:
            popup_menu_key(menu->state, menu_key_from_virtual_key(static_cast<std::uint32_t>(wparam)), fx);
            return 0;
        case WM_MOUSEMOVE:
            popup_menu_mouse_move(menu->state, x(), y(), fx);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            // With the capture held, presses outside the menu arrive here too, in client coordinates.
            popup_menu_button_down(menu->state, *pressed_button(message), x(), y(), fx);
            return message == WM_XBUTTONDOWN ? TRUE : 0;
        case WM_LBUTTONDBLCLK:
            popup_menu_double_click(menu->state, x(), y(), fx);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

std::optional<std::uint16_t> run_popup_menu(HWND owner, PopupMenuState state, POINT cursor) {
    if (t_open_menu) return std::nullopt;

    // 6. Placement inside the work area of the monitor under the pointer.
    const RECT work = monitor_work_area(cursor.x, cursor.y);
    const MenuPoint at = popup_menu_position({cursor.x, cursor.y}, state.width, state.height,
                                             MenuArea{work.left, work.top, work.right, work.bottom});

    // 7. Class.
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!register_menu_class(instance)) {
        show_message_box(nullptr, app_text(AppText::MenuClassRegisterFailed), MB_ICONERROR);
        return std::nullopt;
    }
    // 8. Window.
    HWND window =
        CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuClass, kMenuTitle, WS_POPUP,
                        at.x, at.y, state.width, state.height, owner, nullptr, instance, nullptr);
    if (!window) {
        const std::string error = last_error_text();
        show_message_box(nullptr,
                         fill_placeholders(app_text(AppText::MenuWindowCreateFailed), {{"e", error}}),
                         MB_ICONERROR);
        return std::nullopt;
    }
    // 9. Back buffer.
    auto buffer = create_dib_dc(state.width, state.height);
    if (!buffer) {
        debug_line("托盘菜单 {}", buffer.error());
        DestroyWindow(window);
        return std::nullopt;
    }

    // 10. State, show, input, first frame.
    MenuWindow menu{std::move(state), window, std::move(*buffer)};
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&menu));
    t_open_menu = &menu;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    // The shell lets the program that owns a clicked icon take the foreground; without it the keys would
    // go to the window the user was in and no inactive notice would ever come.
    SetForegroundWindow(window);
    SetFocus(window);
    SetCapture(window);
    paint_popup_menu(menu);

    // 11. Nested loop. It ends on the menu's own destruction, not on WM_QUIT: a quit posted meanwhile
    // belongs to the main loop (or another modal loop) and would be lost if the menu took it.
    std::optional<int> foreign_quit;
    {
        MouseHook hook(instance);
        MSG msg;
        while (!menu.destroyed) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                foreign_quit = static_cast<int>(msg.wParam);
                break;
            }
            if (got == -1) break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // 12. Tear down.
    if (GetCapture() == window) ReleaseCapture();
    t_open_menu = nullptr;
    if (!menu.destroyed) DestroyWindow(window);
    if (foreign_quit) {
        PostQuitMessage(*foreign_quit);
        return std::nullopt;
    }
    return menu.state.picked;
}

}  // namespace velmora
