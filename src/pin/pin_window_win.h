// pin_window_win.h: the pin windows ("velmora.pin"): creation with the limit and placement, the window's
// `PinState`, presentation through a layered window, zoom, the window procedure (drag, nudge, wheel, keys,
// border hotkey, context menu), the border toggle of all pins and the replacement of a pin's image after
// an edit. Everything runs on the UI thread; the pixel work is pin_pixels.h, the numbers pin_geometry.h.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>

#include "common/result.h"
#include "output/rgba_image.h"
#include "pin/pin_geometry.h"
#include "render/canvas.h"
#include "render/present_win.h"

namespace velmora {

// Timer of the smooth zoom pass, 120 ms after the last wheel notch.
inline constexpr UINT_PTR kPinSmoothTimer = 1001;
inline constexpr UINT kPinSmoothDelayMs = 120;

// A smooth pass made on a worker thread, waiting for its pin window. Shared by the two, so a pin closed
// meanwhile leaves the worker a place to put its result, freed when the worker ends.
struct PinSmoothResult {
    std::mutex mutex;
    std::uint64_t generation = 0;
    std::optional<Canvas> image;
};

// One per pin window, owned by it (GWLP_USERDATA) and freed at WM_NCDESTROY.
struct PinState {
    // Zoom 1, with the 1-pixel border when border_width is 1. Never changed in place, only replaced, so a
    // smooth pass still running on a worker reads it safely.
    std::shared_ptr<const Canvas> base;
    Canvas shown;   // at the current zoom; the window always has its size
    Canvas source;  // zoom 1 without border
    HWND window = nullptr;
    DibSurface dib;  // the shown size once presented
    POINT drag_origin{};
    POINT window_origin{};
    std::uint32_t border_width = 0;
    bool dragging = false;
    std::uint8_t opacity = 255;
    // Counts every change of the shown size or of base; a smooth pass of an older count is dropped.
    std::uint64_t smooth_generation = 0;
    std::shared_ptr<PinSmoothResult> smooth_result = std::make_shared<PinSmoothResult>();

    float zoom() const {
        return base && base->width() > 0
                   ? static_cast<float>(shown.width()) / static_cast<float>(base->width())
                   : 1.0f;
    }
};

struct PinArgs {
    StraightRgbaImage image;  // consumed
    HINSTANCE instance = nullptr;
    bool centre = true;
    std::optional<PinPoint> position;  // the image's top-left on screen
    bool border = false;
};

// A new pin, shown topmost and listed; or the error text (the limit case has shown its own box).
Result<HWND> create_pin(PinArgs args);

// The state of one of this program's live pins: a window in `PinList` that carries a state. Null for
// any other handle, so a window named in a message is never trusted by its class name alone.
PinState* live_pin_state(HWND window);

Result<void> present_pin(PinState& state);
void rescale_pin(PinState& state, float factor, bool fast);
// The smooth pass of the current zoom, now, on the calling thread (before an edit takes the image).
void finish_pin_smooth_scale(PinState& state);
// The smooth pass 120 ms after the last notch: made on a worker thread, so a large pin does not hold up
// the UI thread, and taken by the window (WM_APP_PIN_SMOOTH_DONE) only while it is still current.
void start_pin_smooth_scale(PinState& state);
// The image inside the border, on screen.
PinRect pin_content_rect(const PinState& state);
// The shown image without its border as straight RGBA.
std::optional<StraightRgbaImage> copy_pin_content(const PinState& state);
// The edited image in place of the pin's, at zoom 1 with the border kept; its top-left lands where the
// old image's was. On error the pin keeps its old image.
Result<void> replace_pin_image(PinState& state, const StraightRgbaImage& image);

void show_window_topmost(HWND window, bool show);
// Shows a live pin again (after its edit); other handles are ignored.
void show_pin_window(HWND window);

// WM_APP_TOGGLE_PIN_BORDERS: rebuilds every pin whose border differs from the new state; the new state,
// or none when there is no pin (then nothing changes).
std::optional<bool> toggle_all_pin_borders();

LRESULT CALLBACK pin_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmora
