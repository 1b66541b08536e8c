// overlay_window_win.h: the overlay window: its class, the record the window owns for a session
// (`OverlayWindow`: the state, the presentation DIB, the pixel pool), the window procedure that decodes
// messages into overlay events, and the Win32 side of the effects the handlers decide.
//
// Contract: overlay_handlers.h decides what every event means; this file only turns messages into events
// and effects into calls (present a rectangle, timers, cursor, posts, layered alpha, closing). The
// session's set-up, loop and teardown are session_win.h.
#pragma once

#include <windows.h>
// The input-method interface needs the types of <windows.h> first.
#include <imm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "overlay/frame_pool.h"
#include "overlay/frame_present_win.h"
#include "overlay/overlay_effects.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_state.h"

namespace velmora {

inline constexpr wchar_t kOverlayClassName[] = L"velmora.overlay";

struct OverlayWindow;

// The effects of one overlay window, carried out with Win32 calls on the overlay's thread.
class WindowEffects final : public OverlayEffects {
  public:
    explicit WindowEffects(OverlayWindow& window) : w_(window) {}
    void repaint(IRect rect) override;
    bool set_timer(std::uint32_t id, std::uint32_t ms) override;
    void kill_timer(std::uint32_t id) override;
    void set_cursor(CursorKind cursor) override;
    void post(OverlayPost message) override;
    void set_window_alpha(std::uint8_t alpha) override;
    void end_session(OverlayOutcome outcome) override;
    void start_copy_job(CopyJob job) override;
    void start_quick_save_job(QuickSaveJob job) override;
    void start_save_as_job(SaveJob job) override;
    std::optional<std::string> choose_save_path(const SaveDialogRequest& request) override;
    std::optional<std::string> choose_watermark_image_file() override;
    PinPostResult post_pin_image(PinMessage message, const StraightRgbaImage& image, std::int32_t x,
                                 std::int32_t y, WindowHandle pin) override;
    void show_error(std::string_view text) override;
    void show_error_after_close(std::string text) override;
    void locate_saved_file(const std::string& path) override;
    Result<void> copy_text(std::string_view text) override;
    std::optional<std::string> clipboard_text() override;
    void set_ime_enabled(bool on) override;
    void place_ime_windows(IPoint at) override;
    const OutputEffects& output() override;

  private:
    OverlayWindow& w_;
};

// What the overlay window owns for a session; its address is the window's GWLP_USERDATA while it is
// attached. Destroyed only after the window is gone or detached.
struct OverlayWindow {
    // `pool` is one made (and maybe started) ahead of the session; without it the record makes its own.
    explicit OverlayWindow(OverlayState s, std::shared_ptr<FramePool> pool = {});
    // The frame canvas may live in the surface's pixels: it goes first.
    ~OverlayWindow();
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    OverlayState state;
    HWND hwnd = nullptr;
    DibSurface surface;
    std::shared_ptr<FramePool> pool_owner;
    FramePool& pool;  // lives for the session; joined when the last of the record and its job goes
    WindowEffects effects{*this};
    std::optional<OverlayOutcome> ended;  // what end_session asked for
    bool recapture_hotkey = false;        // hotkey 201 is registered for this window
    HIMC detached_ime = nullptr;          // the input context taken off the window, given back at the end
    bool ime_detached = false;
    std::vector<std::string> errors_after_close;  // shown by the session once the window is gone

    FrameOptions frame_options() { return FrameOptions{&pool, OverlayClock::now()}; }
    void repaint(IRect rect);
};

// RegisterClassW of "velmora.overlay": CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, overlay_wndproc, the cross
// cursor, no icon, brush or menu. A second registration fails harmlessly; its result is not needed.
void register_overlay_class(HINSTANCE instance);
// The hidden, zero-sized WS_POPUP with WS_EX_TOOLWINDOW | WS_EX_TOPMOST; the error is the system's text.
Result<HWND> create_overlay_window(HINSTANCE instance);

// Stores (or, with null, clears) the record in the window's user data.
void attach_overlay(HWND window, OverlayWindow* record);
OverlayWindow* attached_overlay(HWND window);

// SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA).
void set_overlay_alpha(HWND window, std::uint8_t alpha);
// UnregisterHotKey(window, 201); failure ignored.
void unregister_recapture_hotkey(HWND window);
// PostMessageW(window, WM_CLOSE): every result ends through it, and the default procedure destroys the
// window.
void post_close(HWND window);

// The key and button state now, as the events carry it.
ModifierState current_modifiers();

// The window procedure. Exceptions never leave it: a handler that throws is logged and the message
// counts as handled.
LRESULT CALLBACK overlay_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmora
