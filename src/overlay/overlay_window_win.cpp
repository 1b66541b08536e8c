// overlay_window_win.cpp: the overlay window class, the message decoding of its window procedure and the
// Win32 effects.
#include "overlay/overlay_window_win.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <string>

#include "app/app_messages.h"
#include "common/debug_log.h"
#include "app/image_block_win.h"
#include "app/image_blocks.h"
#include "app/shell_dialogs_win.h"
#include "common/shell_win.h"
#include "output/clipboard_win.h"
#include "output/output_jobs_win.h"
#include "common/utf.h"
#include "overlay/cursor/cursor_choice.h"
#include "overlay/cursor/cursor_handles_win.h"
#include "overlay/frame.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_handlers.h"

namespace velmora {

// ---- The record -------------------------------------------------------------------------------------

OverlayWindow::OverlayWindow(OverlayState s, std::shared_ptr<FramePool> given)
    : state(std::move(s)),
      pool_owner(given ? std::move(given) : std::make_shared<FramePool>(session_pool_threads())),
      pool(*pool_owner) {}

OverlayWindow::~OverlayWindow() { state.frame_canvas = Canvas(); }

void OverlayWindow::repaint(IRect rect) {
    // A record still being set up has no window yet: its frames are composed into the DIB, which the
    // first WM_PAINT presents whole.
    if (!hwnd) {
        (void)render_frame(state, rect, frame_options());
        return;
    }
    WindowPresenter presenter(hwnd, surface, &pool);
    repaint_rect(state, rect, presenter, frame_options());
}

// ---- Effects ----------------------------------------------------------------------------------------

void WindowEffects::repaint(IRect rect) { w_.repaint(rect); }

bool WindowEffects::set_timer(std::uint32_t id, std::uint32_t ms) {
    return SetTimer(w_.hwnd, id, ms, nullptr) != 0;
}

void WindowEffects::kill_timer(std::uint32_t id) { KillTimer(w_.hwnd, id); }

void WindowEffects::set_cursor(CursorKind cursor) { set_overlay_cursor(cursor, w_.state.ui_scale); }

void WindowEffects::post(OverlayPost message) {
    switch (message) {
        case OverlayPost::Activate:
            PostMessageW(w_.hwnd, WM_APP_ACTIVATE_OVERLAY, 0, 0);
            break;
    }
}

void WindowEffects::set_window_alpha(std::uint8_t alpha) {
    const LONG_PTR ex = GetWindowLongPtrW(w_.hwnd, GWL_EXSTYLE);
    if (alpha == 255) {
        set_overlay_alpha(w_.hwnd, 255);
        // Opaque windows are not composed through the layered path any more: plain blits are cheaper.
        if (ex & WS_EX_LAYERED) SetWindowLongPtrW(w_.hwnd, GWL_EXSTYLE, ex & ~LONG_PTR{WS_EX_LAYERED});
        return;
    }
    if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(w_.hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    set_overlay_alpha(w_.hwnd, alpha);
}

void WindowEffects::end_session(OverlayOutcome outcome) {
    if (!w_.ended) w_.ended = outcome;
    post_close(w_.hwnd);
}

void WindowEffects::start_copy_job(CopyJob job) { velmora::start_copy_job(std::move(job)); }
void WindowEffects::start_quick_save_job(QuickSaveJob job) { velmora::start_quick_save_job(std::move(job)); }
void WindowEffects::start_save_as_job(SaveJob job) { velmora::start_save_as_job(std::move(job)); }

std::optional<std::string> WindowEffects::choose_save_path(const SaveDialogRequest& request) {
    return save_file_dialog(w_.hwnd, request.folder, request.file_name, request.extension);
}

std::optional<std::string> WindowEffects::choose_watermark_image_file() {
    std::optional<std::string> path = watermark_image_dialog(w_.hwnd);
    // The session goes on after the dialog: the keys must come back to the overlay (under Wine nothing
    // has the focus once the dialog is gone).
    SetForegroundWindow(w_.hwnd);
    SetFocus(w_.hwnd);
    return path;
}

PinPostResult WindowEffects::post_pin_image(PinMessage message, const StraightRgbaImage& image, std::int32_t x,
                                            std::int32_t y, WindowHandle pin) {
    const std::optional<std::size_t> size = image_block_size(image.width(), image.height());
    if (!size) return PinPostResult::NoMemory;
    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, *size));
    if (!block) return PinPostResult::NoMemory;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block.get()));
    if (!bytes) return PinPostResult::LockFailed;  // freed by the handle
    write_image_block({bytes, *size}, image.width(), image.height(), x, y, image.bytes());
    GlobalUnlock(block.get());
    const UINT id = message == PinMessage::NewPin ? WM_APP_NEW_PIN : WM_APP_PIN_EDITED;
    // A post that fails frees the block; the overlay stays open so the selection is not lost.
    if (auto posted = post_image_block(reinterpret_cast<HWND>(w_.state.main_window), id, std::move(block),
                                       static_cast<LPARAM>(pin));
        !posted) {
        debug_line("钉图消息发送失败：{}", posted.error());
        return PinPostResult::PostFailed;
    }
    return PinPostResult::Posted;
}

void WindowEffects::show_error(std::string_view text) {
    // Owned by the overlay, so the box stands above the full-screen topmost window instead of under it.
    show_message_box(w_.hwnd, text, MB_ICONERROR);
}

void WindowEffects::show_error_after_close(std::string text) { w_.errors_after_close.push_back(std::move(text)); }

void WindowEffects::locate_saved_file(const std::string& path) {
    if (!show_in_explorer(path)) debug_line("quicksave: 无法在资源管理器中定位：{}", path);
}

Result<void> WindowEffects::copy_text(std::string_view text) { return clipboard_set_text(text); }

std::optional<std::string> WindowEffects::clipboard_text() { return clipboard_get_text(); }

// The context the session took off the window at set-up is the one given to the editor; a window that had
// none gets one made once.
void WindowEffects::set_ime_enabled(bool on) {
    if (on) {
        if (!w_.ime_detached) return;
        if (!w_.detached_ime) w_.detached_ime = ImmCreateContext();
        if (!w_.detached_ime) return;
        ImmAssociateContext(w_.hwnd, w_.detached_ime);
        w_.ime_detached = false;
        return;
    }
    if (w_.ime_detached) return;
    if (HIMC previous = ImmAssociateContext(w_.hwnd, nullptr)) w_.detached_ime = previous;
    w_.ime_detached = true;
}

void WindowEffects::place_ime_windows(IPoint at) {
    HIMC himc = ImmGetContext(w_.hwnd);
    if (!himc) return;
    CANDIDATEFORM candidate{};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_CANDIDATEPOS;
    candidate.ptCurrentPos = POINT{at.x, at.y};
    const bool candidate_ok = ImmSetCandidateWindow(himc, &candidate) != FALSE;
    COMPOSITIONFORM composition{};
    composition.dwStyle = CFS_POINT;
    composition.ptCurrentPos = POINT{at.x, at.y};
    const bool composition_ok = ImmSetCompositionWindow(himc, &composition) != FALSE;
    ImmReleaseContext(w_.hwnd, himc);
    debug_line("IME 锚点=({},{}) 候选框={} 组合串={}", at.x, at.y, candidate_ok, composition_ok);
}

const OutputEffects& WindowEffects::output() { return system_output_effects(); }

// ---- Class and window -------------------------------------------------------------------------------

void register_overlay_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = overlay_wndproc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    wc.lpszClassName = kOverlayClassName;
    (void)RegisterClassW(&wc);
}

Result<HWND> create_overlay_window(HINSTANCE instance) {
    SetLastError(0);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kOverlayClassName, kOverlayClassName,
                                WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (hwnd) return hwnd;
    const DWORD error = GetLastError();
    return fail(error ? system_error_text(error) : std::string("CreateWindowExW failed"));
}

void attach_overlay(HWND window, OverlayWindow* record) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
}

OverlayWindow* attached_overlay(HWND window) {
    return reinterpret_cast<OverlayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void set_overlay_alpha(HWND window, std::uint8_t alpha) {
    SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
}

void unregister_recapture_hotkey(HWND window) { (void)UnregisterHotKey(window, HOTKEY_RECAPTURE); }

void post_close(HWND window) { (void)PostMessageW(window, WM_CLOSE, 0, 0); }

ModifierState current_modifiers() {
    const auto held = [](int vk) { return GetKeyState(vk) < 0; };
    ModifierState m;
    m.shift = held(VK_SHIFT);
    m.ctrl = held(VK_CONTROL);
    m.alt = held(VK_MENU);
    m.win = held(VK_LWIN) || held(VK_RWIN);
    m.space = held(VK_SPACE);
    m.left_button = held(VK_LBUTTON);
    return m;
}

// ---- Decoding ---------------------------------------------------------------------------------------

namespace {

// Mouse messages say in wParam which of Shift, Ctrl and the left button were down when they were sent;
// Alt, Win and Space come from the key state.
ModifierState mouse_modifiers(WPARAM wparam) {
    ModifierState m = current_modifiers();
    const auto flags = GET_KEYSTATE_WPARAM(wparam);
    m.shift = (flags & MK_SHIFT) != 0;
    m.ctrl = (flags & MK_CONTROL) != 0;
    m.left_button = (flags & MK_LBUTTON) != 0;
    return m;
}

IPoint point_of(LPARAM lparam) { return {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

MouseButton x_button(WPARAM wparam) {
    return GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? MouseButton::X1 : MouseButton::X2;
}

bool is_overlay_timer(WPARAM id) { return id >= kTimerTooltip && id <= kTimerControlSnap; }

std::u16string composition_string(HWND window, DWORD which) {
    HIMC himc = ImmGetContext(window);
    if (!himc) return {};
    std::u16string out;
    const LONG bytes = ImmGetCompositionStringW(himc, which, nullptr, 0);
    if (bytes > 0) {
        out.resize(std::size_t(bytes) / sizeof(char16_t));
        ImmGetCompositionStringW(himc, which, out.data(), DWORD(bytes));
    }
    ImmReleaseContext(window, himc);
    return out;
}

IRect client_rect_of(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

void paint(OverlayWindow& w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w.hwnd, &ps);
    if (dc) {
        const IRect image{0, 0, int(w.state.image_width), int(w.state.image_height)};
        if (const auto r = intersect_rect(client_rect_of(ps.rcPaint), image)) {
            WindowPresenter presenter(w.hwnd, w.surface, &w.pool);
            presenter.present_to(dc, w.state.frame_canvas, *r);
        }
    }
    EndPaint(w.hwnd, &ps);
}

void set_cursor_at_pointer(OverlayWindow& w) {
    POINT p{};
    IPoint at;
    if (GetCursorPos(&p) && ScreenToClient(w.hwnd, &p)) {
        at = {p.x, p.y};
    } else if (w.state.pointer) {
        at = *w.state.pointer;
    }
    set_overlay_cursor(choose_cursor(w.state, at, current_modifiers()), w.state.ui_scale);
}

// The IME context goes back to the window before it is destroyed, so the system frees it with it.
void restore_ime(OverlayWindow& w) {
    if (!w.ime_detached) return;
    ImmAssociateContext(w.hwnd, w.detached_ime);
    w.ime_detached = false;
    w.detached_ime = nullptr;
}

std::optional<LRESULT> dispatch(OverlayWindow& w, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto handle = [&](const OverlayEvent& e) { handle_event(w.state, e, w.effects); };
    const OverlayTime now = OverlayClock::now();
    switch (message) {
        case WM_PAINT:
            paint(w);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            set_cursor_at_pointer(w);
            return TRUE;

        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            KeyDownEvent e;
            e.vk = std::uint32_t(wparam);
            e.mods = current_modifiers();
            // While text is edited a key the input method processes is its own (a Backspace inside a
            // composition must not also delete typed text); only Ctrl shortcuts reach the editor.
            if (e.vk == VK_PROCESSKEY && (!w.state.text_editor || e.mods.ctrl)) e.vk = ImmGetVirtualKey(w.hwnd);
            e.repeat = (lparam & (LPARAM{1} << 30)) != 0;
            e.system = message == WM_SYSKEYDOWN;
            e.alt_bit = e.system && (lparam & (LPARAM{1} << 29)) != 0;
            e.time = now;
            handle(e);
            // Alt+F4 still closes the overlay the way every window closes.
            if (e.system && e.vk == VK_F4) return std::nullopt;
            return 0;
        }
        case WM_KEYUP:
            handle(KeyUpEvent{std::uint32_t(wparam), current_modifiers(), now});
            return 0;

        case WM_LBUTTONDOWN:
            // Keeps the drag's moves and its release coming when the pointer leaves the window.
            SetCapture(w.hwnd);
            handle(MouseDownEvent{MouseButton::Left, point_of(lparam), mouse_modifiers(wparam), now});
            return 0;
        case WM_LBUTTONUP:
            handle(MouseUpEvent{MouseButton::Left, point_of(lparam), mouse_modifiers(wparam), now});
            if (GetCapture() == w.hwnd) ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK:
            handle(DoubleClickEvent{MouseButton::Left, point_of(lparam), mouse_modifiers(wparam), now});
            return 0;
        case WM_RBUTTONDOWN:
            handle(MouseDownEvent{MouseButton::Right, point_of(lparam), mouse_modifiers(wparam), now});
            return 0;
        case WM_RBUTTONUP:
            handle(MouseUpEvent{MouseButton::Right, point_of(lparam), mouse_modifiers(wparam), now});
            return 0;
        // The class asks for double-clicks, so a quick second press of these buttons arrives as a
        // double-click; it is still a press of a button that may be configured as an overlay key.
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            handle(MouseDownEvent{MouseButton::Middle, point_of(lparam), mouse_modifiers(wparam), now});
            return 0;
        case WM_MBUTTONUP:
            handle(MouseUpEvent{MouseButton::Middle, point_of(lparam), mouse_modifiers(wparam), now});
            return 0;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
            handle(MouseDownEvent{x_button(wparam), point_of(lparam), mouse_modifiers(wparam), now});
            return TRUE;  // X-button messages answer TRUE, or the default procedure makes app commands
        case WM_XBUTTONUP:
            handle(MouseUpEvent{x_button(wparam), point_of(lparam), mouse_modifiers(wparam), now});
            return TRUE;
        case WM_MOUSEMOVE:
            handle(MouseMoveEvent{point_of(lparam), mouse_modifiers(wparam), now});
            return 0;
        case WM_MOUSEWHEEL:
            handle(
                WheelEvent{point_of(lparam), GET_WHEEL_DELTA_WPARAM(wparam), mouse_modifiers(wparam), now});
            return 0;

        case WM_TIMER:
            if (!is_overlay_timer(wparam)) return std::nullopt;
            handle(TimerEvent{std::uint32_t(wparam), now});
            return 0;
        case WM_HOTKEY:
            if (wparam == HOTKEY_RECAPTURE) handle(RecaptureEvent{now});
            return 0;
        case WM_APP_ACTIVATE_OVERLAY:
            // Either may fail (another program holds the foreground); the overlay works without it.
            SetForegroundWindow(w.hwnd);
            SetFocus(w.hwnd);
            return 0;
        case WM_APP_CONTROL_SNAP_REPLY:
            handle(WorkerResultEvent{WorkerResultKind::ControlSnapReply, now});
            return 0;
        case WM_APP_QUICK_SAVE_DONE:
            handle(WorkerResultEvent{WorkerResultKind::QuickSaveDone, now});
            return 0;
        case WM_APP_COPY_DONE:
            handle(WorkerResultEvent{WorkerResultKind::CopyDone, now});
            return 0;

        case WM_CHAR:
            handle(ImeTextEvent{ImeTextKind::Char, std::u16string(1, char16_t(wparam)), now});
            return 0;
        case WM_IME_STARTCOMPOSITION:
            handle(ImeTextEvent{ImeTextKind::StartComposition, {}, now});
            return 0;
        case WM_IME_ENDCOMPOSITION:
            handle(ImeTextEvent{ImeTextKind::EndComposition, {}, now});
            return 0;
        case WM_IME_COMPOSITION:
            if (lparam & GCS_RESULTSTR) {
                handle(ImeTextEvent{ImeTextKind::Result, composition_string(w.hwnd, GCS_RESULTSTR), now});
            }
            if (lparam & GCS_COMPSTR) {
                handle(ImeTextEvent{ImeTextKind::Composition, composition_string(w.hwnd, GCS_COMPSTR), now});
            }
            return 0;
        default:
            return std::nullopt;
    }
}

const char* message_name(UINT message) {
    switch (message) {
        case WM_PAINT:
            return "WM_PAINT";
        case WM_KEYDOWN:
            return "WM_KEYDOWN";
        case WM_SYSKEYDOWN:
            return "WM_SYSKEYDOWN";
        case WM_LBUTTONDOWN:
            return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP:
            return "WM_LBUTTONUP";
        case WM_MOUSEMOVE:
            return "WM_MOUSEMOVE";
        case WM_TIMER:
            return "WM_TIMER";
        default:
            return "message";
    }
}

}  // namespace

LRESULT CALLBACK overlay_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) return DefWindowProcW(window, message, wparam, lparam);
    OverlayWindow* w = attached_overlay(window);
    if (message == WM_DESTROY) {
        if (w) {
            restore_ime(*w);
            unregister_recapture_hotkey(window);
            w->recapture_hotkey = false;
        }
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        // Nothing may reach the record through a window that no longer exists.
        attach_overlay(window, nullptr);
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (!w) return DefWindowProcW(window, message, wparam, lparam);
    try {
        if (const auto result = dispatch(*w, message, wparam, lparam)) return *result;
    } catch (const std::exception& e) {
        debug_line("覆盖层 {} 处理失败：{}", message_name(message), e.what());
        return 0;
    } catch (...) {
        debug_line("覆盖层 {} 处理失败", message_name(message));
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmora
