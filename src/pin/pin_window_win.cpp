// pin_window_win.cpp: the pin windows: creation, presentation, zoom, input, context menu, border toggle
// and the image replacement after an edit.
#include "pin/pin_window_win.h"

#include <imm.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "app/app_messages.h"
#include "app/shell_dialogs_win.h"
#include "common/debug_log.h"
#include "common/shell_win.h"
#include "common/utf.h"
#include "i18n/texts.h"
#include "output/output_jobs_win.h"
#include "pin/border_hotkey.h"
#include "pin/pin_list.h"
#include "pin/pin_pixels.h"

namespace velmora {
namespace {

// Builds pin windows from an image and runs them until they close. create_pin prepares the
// canvases, gives the window a PinState through GWLP_USERDATA and lists the handle;
// pin_window_proc then fetches that state for incoming messages and passes input on. A wheel notch
// shows a quick nearest-neighbour scale at once, then a timer starts a worker whose finer image
// returns by message. smooth_generation ties the two together, so code that changes base or the
// shown size has to advance it. Edit, save and border toggle requests are posted to the hidden
// main window.
constexpr wchar_t kPinClass[] = L"velmora.pin";

// The ids are nonzero because TrackPopupMenu returns 0 when the menu is dismissed without a
// choice.
enum PinMenuId : UINT {
    kMenuCopy = 41001,
    kMenuSave = 41002,
    kMenuClose = 41003,
    kMenuCloseAll = 41004,
    kMenuEdit = 41005,
};

WindowHandle handle_of(HWND w) { return reinterpret_cast<WindowHandle>(w); }

// Null before create_pin stores the pointer and again after destroy_state clears it;
// pin_window_proc leaves messages from both phases to DefWindowProcW.
PinState* state_of(HWND window) {
    return reinterpret_cast<PinState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Position and size, not right and bottom. The origin is negative when a monitor stands left of or
// above the primary one.
PinRect virtual_screen_rect() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::optional<PinRect> monitor_under_cursor() {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) return std::nullopt;
    HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    const RECT r = info.rcMonitor;
    return PinRect{r.left, r.top, std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top)};
}

PinSize size_of(const Canvas& c) {
    return {static_cast<std::uint32_t>(c.width()), static_cast<std::uint32_t>(c.height())};
}

RECT window_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Posted, not sent, so the request is handled from the message loop after the current pin message
// is done. Without a hidden window the request is dropped.
void post_to_main(UINT message, WPARAM wparam) {
    if (const std::optional<HWND> main = find_hidden_window()) PostMessageW(*main, message, wparam, 0);
}

void request_pin_edit(HWND window) { post_to_main(WM_APP_EDIT_PIN, reinterpret_cast<WPARAM>(window)); }
void post_border_toggle() { post_to_main(WM_APP_TOGGLE_PIN_BORDERS, 0); }

// GetKeyState is negative while a key is down and reflects the moment of the message being
// handled, not the physical keyboard now. Both Windows keys map to the same MOD_WIN bit.
std::uint32_t current_modifier_mask() {
    std::uint32_t mask = 0;
    if (GetKeyState(VK_MENU) < 0) mask |= MOD_ALT;
    if (GetKeyState(VK_CONTROL) < 0) mask |= MOD_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0) mask |= MOD_SHIFT;
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) mask |= MOD_WIN;
    return mask;
}

bool is_border_hotkey(std::uint32_t key) {
    const BorderHotkey hotkey = pin_border_hotkey();
    // The modifiers must match exactly: a hotkey of Ctrl plus a key does not fire while Shift is
    // held too. Key 0 matches nothing.
    return key != 0 && hotkey.key == key && current_modifier_mask() == hotkey.modifiers;
}

void close_all_pins() {
    // The closes are posted because the list is locked during the walk. Destroying a window here
    // would run destroy_state, which removes its entry from the very list being walked.
    pin_list().for_each_locked(
        [](WindowHandle w) { PostMessageW(reinterpret_cast<HWND>(w), WM_CLOSE, 0, 0); });
}

void show_context_menu(HWND window) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    const auto add = [menu](UINT id, OverlayText text) {
        AppendMenuW(menu, MF_STRING, id, to_wide(overlay_text(text)).c_str());
    };
    add(kMenuEdit, OverlayText::PinMenuEdit);
    add(kMenuCopy, OverlayText::PinMenuCopy);
    add(kMenuSave, OverlayText::PinMenuSave);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(kMenuClose, OverlayText::PinMenuClose);
    add(kMenuCloseAll, OverlayText::PinMenuCloseAll);
    POINT at{};
    GetCursorPos(&at);
    // The owner must be in front, or the menu does not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, which
    // pin_window_proc does not handle.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    DestroyMenu(menu);
    // The menu's loop dispatches other messages: the pin may be gone by now.
    PinState* state_ptr = live_pin_state(window);
    if (!state_ptr) return;
    PinState& state = *state_ptr;
    switch (chosen) {
        case kMenuEdit:
            request_pin_edit(state.window);
            break;
        case kMenuCopy:
            // The pixels are copied out here and moved into the job, so the pin may be closed
            // while the job runs.
            if (std::optional<StraightRgbaImage> image = copy_pin_content(state))
                start_pin_copy_job(std::move(*image));
            break;
        case kMenuSave:
            post_to_main(WM_APP_SAVE_PIN, reinterpret_cast<WPARAM>(state.window));
            break;
        case kMenuClose:
            PostMessageW(state.window, WM_CLOSE, 0, 0);
            break;
        case kMenuCloseAll:
            close_all_pins();
            break;
        default:
            break;
    }
}

void on_wheel(PinState& state, WPARAM wparam) {
    // The wheel delta is a signed 16-bit value. One notch backwards, -120, arrives as 65416 in the
    // high word and would look like a huge forward turn without the cast.
    const auto delta = static_cast<std::int16_t>(HIWORD(wparam));
    // With Ctrl the wheel changes opacity. The size stays, so neither a rescale nor a smooth pass
    // is needed.
    if (GetKeyState(VK_CONTROL) < 0) {
        state.opacity = stepped_pin_opacity(state.opacity, delta);
        (void)present_pin(state);
        return;
    }
    rescale_pin(state, wheel_zoom_factor(state.zoom(), delta), true);
    // Setting a timer with the same id restarts it, so a series of quick notches leads to one
    // smooth pass after the last of them.
    SetTimer(state.window, kPinSmoothTimer, kPinSmoothDelayMs, nullptr);
}

void on_key_down(PinState& state, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto key = static_cast<std::uint32_t>(wparam);
    // Alt+Space arrives as WM_SYSKEYDOWN and therefore goes on to the hotkey test below instead of
    // opening the editor.
    if (key == VK_SPACE && message == WM_KEYDOWN) {
        if ((lparam & (1 << 30)) == 0) request_pin_edit(state.window);  // a held key repeats with bit 30
        return;
    }
    if (key == VK_ESCAPE) {
        PostMessageW(state.window, WM_CLOSE, 0, 0);
        return;
    }
    // The step is added to the window's present position, and the zero size is ignored because of
    // SWP_NOSIZE.
    if (const std::optional<PinPoint> d =
            arrow_nudge_delta(key, (current_modifier_mask() & MOD_SHIFT) != 0)) {
        const RECT r = window_rect(state.window);
        SetWindowPos(state.window, HWND_TOPMOST, r.left + d->x, r.top + d->y, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    // PrintScreen as the border key is matched on its release only.
    if (key != VK_SNAPSHOT && is_border_hotkey(key)) post_border_toggle();
}

void on_button_hotkey(UINT message, WPARAM wparam) {
    // Mouse buttons are compared as virtual-key codes: 4 is the middle button, 5 and 6 are the
    // first and second side buttons.
    std::uint32_t key = 4;
    if (message == WM_XBUTTONDOWN) key = GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 5 : 6;
    if (is_border_hotkey(key)) post_border_toggle();
}

void destroy_state(HWND window) {
    // Takes the state back from the window and frees it when this function returns, after the
    // pointer is cleared and the handle is off the list. Later lookups then find no state rather
    // than a freed one.
    std::unique_ptr<PinState> state(state_of(window));
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    pin_list().remove(handle_of(window));
}

Result<void> register_pin_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and a double click would not
    // close the pin.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = pin_window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPinClass;
    // This runs for each new pin. From the second one on the class exists already, which counts as
    // success.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return fail(std::string(overlay_text(OverlayText::PinClassRegisterFailed)));
    return ok();
}

}  // namespace

// The canvases are made before the window, so a failure among them has no window to undo.
// Ownership of the state passes to the window once the first presentation has succeeded.
Result<HWND> create_pin(PinArgs args) {
    if (pin_list().size() >= kPinLimit) {
        show_message_box(
            nullptr, overlay_text_with(OverlayText::PinLimitReached, {"limit", std::to_string(kPinLimit)}),
            MB_ICONERROR);
        return fail(std::string(overlay_text(OverlayText::PinLimitTitle)));
    }
    // Read now because args.image is emptied below, while the placement and the log line still
    // need the size.
    const std::uint32_t w = args.image.width(), h = args.image.height();
    // The monitor is looked up when the pin is to be centred or has no position; a given position
    // is passed on without it.
    const PinPoint at = place_new_pin(args.centre, args.position, virtual_screen_rect(),
                                      args.centre || !args.position ? monitor_under_cursor() : std::nullopt,
                                      w, h, pin_list().size());

    auto state = std::make_unique<PinState>();
    auto source = pin_canvas_from_rgba(args.image);
    args.image = StraightRgbaImage{};  // consumed: the canvas holds the pixels now
    if (!source) return fail(std::string(overlay_text(OverlayText::PinImageSizeInvalid)));
    std::optional<Canvas> base = add_pin_border(*source, args.border);
    if (!base) return fail(std::string(overlay_text(OverlayText::PinBorderComposeFailed)));
    // Zoom 1 shows the same pixels as base, but needs its own copy because base becomes shared and
    // constant while shown is replaced on zoom.
    auto shown = base->clone();
    if (!shown) return fail(std::string(overlay_text(OverlayText::PinBorderComposeFailed)));
    if (auto registered = register_pin_class(args.instance); !registered) return fail(registered.error());

    // WS_EX_LAYERED is what lets UpdateLayeredWindow supply the content. Without WS_VISIBLE the
    // window stays hidden until its first image has been presented.
    HWND window =
        CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPinClass, kPinClass, WS_POPUP,
                        at.x, at.y, base->width(), base->height(), nullptr, nullptr, args.instance, nullptr);
    if (!window) return fail(overlay_text_with(OverlayText::PinWindowCreateFailed, {"e", last_error_text()}));
    // Detaches the input method, so keys such as Space reach on_key_down as themselves and not as
    // input to a composition.
    ImmAssociateContext(window, nullptr);

    state->base = std::make_shared<const Canvas>(std::move(*base));
    state->shown = std::move(*shown);
    state->source = std::move(*source);
    state->window = window;
    state->window_origin = {at.x, at.y};
    state->border_width = args.border ? 1 : 0;
    if (auto presented = present_pin(*state); !presented) {
        DestroyWindow(window);  // no state stored yet: the window procedure has nothing to free
        return fail(presented.error());
    }
    // From here the window owns the state, and WM_NCDESTROY is where it is freed.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
    SetWindowPos(window, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // Until the handle is listed, live_pin_state returns null for it.
    pin_list().add(handle_of(window));
    debug_line("钉图 {}x{} 于 ({}, {})", w, h, at.x, at.y);
    return window;
}

PinState* live_pin_state(HWND window) {
    // The list is asked before the pointer is read: another window may keep an unrelated value in
    // GWLP_USERDATA, and casting that to PinState would be fatal.
    if (!window || !pin_list().contains(handle_of(window))) return nullptr;
    return state_of(window);
}

Result<void> present_pin(PinState& state) {
    const int w = state.shown.width(), h = state.shown.height();
    // The DIB is rebuilt when the size differs and reused otherwise, so an opacity step just
    // rewrites its rows.
    if (state.dib.empty() || state.dib.width() != w || state.dib.height() != h) {
        auto dib = create_dib_dc(w, h);
        if (!dib) return fail(dib.error());
        state.dib = std::move(*dib);
    }
    GdiFlush();  // no blit still queued from the DIB may see half-written rows
    pin_present_rows(state.shown, state.opacity, state.dib.bits());
    // A failed push is logged and still returns ok; an error from this function means that the DIB
    // could not be made.
    if (auto pushed = push_layered(state.window, state.dib); !pushed)
        debug_line("钉图 UpdateLayeredWindow 失败：{}", pushed.error());
    return ok();
}

// Scales from base, not from what is shown, so repeated zooming does not add up losses. If the
// scaling fails, the pin keeps its image, size and generation.
void rescale_pin(PinState& state, float factor, bool fast) {
    const PinSize size = zoomed_pin_size(size_of(*state.base), factor);
    // A quick pass to the same size would change nothing. A smooth pass goes on, because replacing
    // the coarse pixels at the same size is its purpose.
    if (fast && size == size_of(state.shown)) return;
    std::optional<Canvas> next =
        fast ? sample_nearest(*state.base, size) : resize_pin_image(*state.base, size);
    if (!next) return;
    // Makes the result of a worker still running for the previous size out of date.
    ++state.smooth_generation;
    state.shown = std::move(*next);
    const RECT r = window_rect(state.window);
    const PinPoint at = keep_centre(r.left, r.top, r.right, r.bottom, size);
    SetWindowPos(state.window, HWND_TOPMOST, at.x, at.y, static_cast<int>(size.width),
                 static_cast<int>(size.height), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    (void)present_pin(state);
}

// Stops the timer first, so a pass that is still pending does not repeat this work later.
void finish_pin_smooth_scale(PinState& state) {
    KillTimer(state.window, kPinSmoothTimer);
    rescale_pin(state, state.zoom(), false);
}

void start_pin_smooth_scale(PinState& state) {
    // Windows timers repeat until killed; this makes the pass happen once per pause in zooming.
    KillTimer(state.window, kPinSmoothTimer);
    // Size and generation are fixed here on the UI thread, because the worker must not touch the
    // PinState, which may be freed while it runs.
    const PinSize size = zoomed_pin_size(size_of(*state.base), state.zoom());
    const std::uint64_t generation = ++state.smooth_generation;
    try {
        // Detached: nobody waits for a zoom. The worker holds its own references to the base image and
        // to the result slot, so it finishes safely even when the pin is closed meanwhile; a post to a
        // window that is gone fails and the result is freed with the slot.
        std::thread([base = state.base, slot = state.smooth_result, window = state.window, size, generation] {
            std::optional<Canvas> image = resize_pin_image(*base, size);
            {
                std::lock_guard lock(slot->mutex);
                // Workers may finish out of order. If generation 8 has stored its result,
                // generation 7 arriving later leaves it in place and posts nothing.
                if (generation < slot->generation) return;
                slot->generation = generation;
                slot->image = std::move(image);
            }
            PostMessageW(window, WM_APP_PIN_SMOOTH_DONE, 0, 0);
        }).detach();
    } catch (const std::exception&) {
        finish_pin_smooth_scale(state);  // no thread: done here, as late as it is
    }
}

namespace {

void take_smooth_result(PinState& state) {
    std::optional<Canvas> image;
    {
        // The image is moved out under the lock and presented after it, so a worker is not held up
        // by drawing. The slot is emptied even when the result is out of date, which frees its
        // pixels.
        std::lock_guard lock(state.smooth_result->mutex);
        if (state.smooth_result->generation == state.smooth_generation)
            image = std::move(state.smooth_result->image);
        state.smooth_result->image.reset();
    }
    // A pass of an older zoom or base is not shown; one of the current zoom has the shown size.
    if (!image || image->width() != state.shown.width() || image->height() != state.shown.height()) return;
    state.shown = std::move(*image);
    (void)present_pin(state);
}

}  // namespace

PinRect pin_content_rect(const PinState& state) {
    const RECT r = window_rect(state.window);
    return pin_content_rect(r.left, r.top, size_of(state.shown), state.border_width, state.zoom());
}

std::optional<StraightRgbaImage> copy_pin_content(const PinState& state) {
    // The border grows with the zoom, so the inset to cut off is computed for the current zoom,
    // not taken as one pixel.
    return copy_pin_content(state.shown, border_inset(state.border_width, state.zoom()));
}

// The steps that can fail work on local canvases and come before the first change to the state.
Result<void> replace_pin_image(PinState& state, const StraightRgbaImage& image) {
    // Measured first, because it depends on the old window position, shown size and zoom.
    const PinRect before = pin_content_rect(state);
    const std::int32_t b = static_cast<std::int32_t>(state.border_width);
    auto source = pin_canvas_from_rgba(image);
    if (!source) return fail(std::string(overlay_text(OverlayText::PinImageSizeInvalid)));
    std::optional<Canvas> base = add_pin_border(*source, b == 1);
    if (!base) return fail(std::string(overlay_text(OverlayText::PinBorderComposeFailed)));
    auto shown = base->clone();
    if (!shown) return fail(std::string(overlay_text(OverlayText::PinBorderComposeFailed)));
    KillTimer(state.window, kPinSmoothTimer);
    // A worker may still be scaling the old base; the new count keeps its result from replacing
    // the edited image.
    ++state.smooth_generation;
    state.source = std::move(*source);
    state.base = std::make_shared<const Canvas>(std::move(*base));
    state.shown = std::move(*shown);
    // before is the corner of the image, so the window starts one border width outside it: an
    // image at x 500 with a border puts the window at 499.
    SetWindowPos(state.window, HWND_TOPMOST, before.x - b, before.y - b, state.shown.width(),
                 state.shown.height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    (void)present_pin(state);
    return ok();
}

void show_window_topmost(HWND window, bool show) {
    if (!show) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    ShowWindow(window, SW_SHOW);
    // The flags make the zero position and size ignored; the call just puts the window back among
    // the topmost ones.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void show_pin_window(HWND window) {
    if (live_pin_state(window)) show_window_topmost(window, true);
}

std::optional<bool> toggle_all_pin_borders() {
    // Works on a copy of the handles, so the list itself is not being walked while windows are
    // moved and redrawn.
    const std::vector<WindowHandle> pins = pin_list().snapshot();
    if (pins.empty()) return std::nullopt;
    const PinState* first = state_of(reinterpret_cast<HWND>(pins.front()));
    // The first pin decides for the rest: if it has a border, borders go from the others too, and
    // a mixed set ends up alike.
    const std::uint32_t next = !first || first->border_width == 0 ? 1 : 0;
    for (WindowHandle handle : pins) {
        PinState* state = state_of(reinterpret_cast<HWND>(handle));
        if (!state || state->border_width == next) continue;
        // Zoom and window position must be taken before base is replaced, since zoom() divides the
        // shown width by the width of base.
        const float zoom = state->zoom();
        const RECT r = window_rect(state->window);
        std::optional<Canvas> base = add_pin_border(state->source, next == 1);
        if (!base) continue;
        const std::uint32_t old_border = state->border_width;
        state->border_width = next;
        state->base = std::make_shared<const Canvas>(std::move(*base));
        ++state->smooth_generation;
        const BorderToggleGeometry g =
            border_toggle_geometry(r.left, r.top, size_of(*state->base), zoom, old_border, next);
        std::optional<Canvas> shown = resize_pin_image(*state->base, g.size);
        if (!shown) continue;
        state->shown = std::move(*shown);
        SetWindowPos(state->window, HWND_TOPMOST, g.origin.x, g.origin.y, static_cast<int>(g.size.width),
                     static_cast<int>(g.size.height), SWP_SHOWWINDOW | SWP_NOACTIVATE);
        (void)present_pin(*state);
    }
    return next == 1;
}

LRESULT CALLBACK pin_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    PinState* state = state_of(window);
    if (!state) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_CLOSE:
            // DestroyWindow delivers WM_NCDESTROY before it returns, so the state is already freed
            // here and must not be used again.
            DestroyWindow(window);
            return 0;
        case WM_NCDESTROY:
            destroy_state(window);
            // The message still goes to DefWindowProcW, but the local state pointer is dangling
            // from this point.
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            on_key_down(*state, message, wparam, lparam);
            return 0;
        case WM_KEYUP:
            // Modifiers are read at the release, so they must still be held when PrintScreen comes
            // up.
            if (wparam == VK_SNAPSHOT && is_border_hotkey(VK_SNAPSHOT)) {
                post_border_toggle();
                return 0;
            }
            break;
        case WM_TIMER:
            if (wparam == kPinSmoothTimer) start_pin_smooth_scale(*state);
            return 0;
        case WM_APP_PIN_SMOOTH_DONE:
            take_smooth_result(*state);
            return 0;
        case WM_MOUSEMOVE:
            if (state->dragging && (wparam & MK_LBUTTON)) {
                POINT cursor{};
                GetCursorPos(&cursor);
                // The position follows from the values stored at the press, so rounding or missed
                // moves do not add up. Pressed at x 500 with the window at 400, a cursor at 530
                // puts the window at 530 + 400 - 500 = 430.
                SetWindowPos(window, HWND_TOPMOST, cursor.x + state->window_origin.x - state->drag_origin.x,
                             cursor.y + state->window_origin.y - state->drag_origin.y, 0, 0,
                             SWP_NOSIZE | SWP_NOACTIVATE);
            }
            return 0;
        case WM_LBUTTONDOWN: {
            state->dragging = true;
            GetCursorPos(&state->drag_origin);
            const RECT r = window_rect(window);
            state->window_origin = {r.left, r.top};
            // Capture keeps the moves and the button release coming to this window when the cursor
            // runs ahead of it.
            SetCapture(window);
            return 0;
        }
        case WM_LBUTTONUP:
            state->dragging = false;
            ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK:
            PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_RBUTTONUP:
            // Passes the handle rather than the state, because the state can be freed while the
            // menu is open.
            show_context_menu(window);
            return 0;
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            on_button_hotkey(message, wparam);
            return TRUE;
        case WM_MOUSEWHEEL:
            on_wheel(*state, wparam);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmora
