// overlay_effects.h: the narrow interface through which the overlay's handlers act on the world. The
// window layer implements it with Win32 calls (overlay_window_win); tests implement it with a recorder.
// Handlers never call the system themselves: everything they decide leaves through these verbs.
#pragma once

#include <cstdint>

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
    // A result was asked for (copy, save, quick save, pin, long shot, colour text).
    virtual void request_output(const OutputRequest& request) = 0;
};

}  // namespace velmora
