// overlay_effects.h: the narrow interface through which the overlay's handlers act on the world. The
// window layer implements it with Win32 calls (overlay_window_win); tests implement it with a recorder.
// Handlers never call the system themselves: everything they decide leaves through these verbs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "output/output_jobs.h"
#include "output/rgba_image.h"
#include "overlay/overlay_types.h"
#include "render/geometry.h"

namespace velmora {

class OverlayEffects {
  public:
    virtual ~OverlayEffects() = default;

    // Compose the frame for this rectangle of the image (overlay pixels) and present what it touched:
    // `repaint_rect`. Called synchronously; the rectangle may reach past the image and is clamped there.
    virtual void repaint(IRect rect) = 0;
    // SetTimer / KillTimer on the overlay window. set_timer answers false when the system refused it.
    virtual bool set_timer(std::uint32_t id, std::uint32_t ms) = 0;
    virtual void kill_timer(std::uint32_t id) = 0;
    virtual void set_cursor(CursorKind cursor) = 0;
    // PostMessageW to the overlay window.
    virtual void post(OverlayPost message) = 0;
    // The layered window's alpha during the fade-in; 255 ends the fade (opaque, no longer layered).
    virtual void set_window_alpha(std::uint8_t alpha) = 0;
    // The session ends with this outcome: the window is closed (post_close) and run_overlay returns it.
    // Called at most once per session.
    virtual void end_session(OverlayOutcome outcome) = 0;

    // ---- Results ------------------------------------------------------------------------------------
    // The output workers, each on a thread of its own that owns the job.
    virtual void start_copy_job(CopyJob job) = 0;
    virtual void start_quick_save_job(QuickSaveJob job) = 0;
    virtual void start_save_as_job(SaveJob job) = 0;
    // The modal save dialog owned by the overlay window, on the session thread; none when cancelled.
    virtual std::optional<std::string> choose_save_path(const SaveDialogRequest& request) = 0;
    // The modal file-open dialog for a watermark image (PNG, JPEG, WebP) owned by the overlay window, on
    // the session thread; none when cancelled or failed. Where there is no dialog nothing is chosen.
    virtual std::optional<std::string> choose_watermark_image_file() { return std::nullopt; }
    // The pin image block (straight RGBA, PinImageBlock layout) posted to the main window.
    virtual PinPostResult post_pin_image(PinMessage message, const StraightRgbaImage& image, std::int32_t x,
                                         std::int32_t y, WindowHandle pin) = 0;
    // An error message box above the overlay, which stays open; modal on the session thread.
    virtual void show_error(std::string_view text) = 0;
    // An error to show once the overlay window is gone, owned by the hidden main window.
    virtual void show_error_after_close(std::string text) = 0;
    // Explorer with the saved file selected (the path is checked by the caller).
    virtual void locate_saved_file(const std::string& path) = 0;
    virtual Result<void> copy_text(std::string_view text) = 0;
    // The clipboard's text (CF_UNICODETEXT as UTF-8); none when it holds none or cannot be read.
    virtual std::optional<std::string> clipboard_text() { return std::nullopt; }

    // ---- Input method -------------------------------------------------------------------------------
    // Attaches the session's input context to the overlay window (on) or detaches it (off); it is
    // attached exactly while a text editor is open. Where there is no input method nothing happens.
    virtual void set_ime_enabled(bool) {}
    // Puts the candidate and composition windows at this point (overlay pixels).
    virtual void place_ime_windows(IPoint) {}
    // The clock and environment that name saved files.
    virtual const OutputEffects& output() = 0;
};

}  // namespace velmora
