// frame.h: composing the overlay frame for a dirty rectangle and handing the touched rectangle to the
// presenter. Every visible change of the overlay goes through `repaint_rect`; WM_PAINT only presents.
//
// Contract: frame.cpp grows the dirty rectangle (objects touching it are repainted whole, transitively,
// and so are the decorations it touches; the whole selection joins it in the frame where the selection
// becomes spotlit or stops being so, whoever asked for the frame) and draws the layers in a fixed order
// into the state's `frame_canvas`: background (the dimmed capture), capture (clean pixels of the
// selection, spotlight boxes or snapped window), annotations and the selected object's handles, chrome
// (text editor, selection frame, toolbar and pop-ups, size label, tooltip, notices), magnifier, hint
// panel. Nothing drawn reaches outside the grown rectangle, so the frame canvas is always the whole
// current frame and may be presented anywhere at any time.
//
// Speed: once there are annotations, the background, the clean areas and the document's annotations
// (the scene) are kept in the state's scene canvas and recomposed only where their inputs changed
// (compared by value, object by object), so a frame copies them instead of drawing them again. An
// object that alone changes its look in place with nothing drawn over it (a slider on a selected
// watermark) is drawn again over the scene's pixels under it, kept from its first such change. The
// object being drawn, when large and drawn by painters alone, is split into row bands over the pool.
// All give exactly the pixels of composing everything afresh.
//
// The presenter (frame_present_win on Windows, a recorder in tests) copies the composed rectangle out; a
// scope guard makes sure it runs once composition has begun.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "overlay/frame_pool.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_state.h"
#include "render/canvas.h"
#include "render/geometry.h"
#include "render/text.h"

namespace velmora {

// Receives the composed rectangle of the frame canvas (overlay pixels, inside the image, not empty).
class FramePresenter {
  public:
    virtual ~FramePresenter() = default;
    virtual void present(const Canvas& frame, IRect rect) = 0;
};

struct FrameOptions {
    FramePool* pool = nullptr;  // null: all pixel work on the calling thread
    OverlayTime now{};          // the press-again hint fades by it
};

// The dirty rectangle as composition will cover it, clamped to the image; none when nothing is left.
std::optional<IRect> frame_dirty_rect(const OverlayState& state, IRect rect);

// Grows the rectangle, composes the layers inside it and returns it (none: nothing was drawn).
std::optional<IRect> render_frame(OverlayState& state, IRect rect, const FrameOptions& options);
// render_frame, then the presenter for the rectangle it returned.
void repaint_rect(OverlayState& state, IRect rect, FramePresenter& presenter, const FrameOptions& options);
void repaint_all(OverlayState& state, FramePresenter& presenter, const FrameOptions& options);

// The size label of a snapped window or control: placed like the selection's with no toolbar, then kept
// inside its monitor (the surface without one).
IRect snap_label_rect(const OverlayState& state, IRect snapped);

// ---- Pixel passes -------------------------------------------------------------------------------------

// The rectangle's rows of `source` into the same place of `target` (canvases of one size), clamped to
// both. Large rectangles are split over the pool.
void copy_canvas_rect(Canvas& target, const Canvas& source, IRect rect, FramePool* pool);

// The rectangle of the frame canvas into a top-down 32-bit DIB of the canvas's size (rows width × 4
// bytes apart), as B, G, R, A with the premultiplied values unchanged. The canvas already keeps its
// pixels in that byte order, so rows are copied as they are. Clamped to the canvas; a DIB too small for
// the canvas gets nothing.
void copy_rows_to_dib(const Canvas& frame, std::span<std::uint8_t> dib, IRect rect, FramePool* pool);
// The plain per-pixel definition copy_rows_to_dib is tested against.
void copy_rows_to_dib_reference(const Canvas& frame, std::span<std::uint8_t> dib, IRect rect);

// R, G and B of every 4-byte pixel × 135 / 256 (truncating), alpha kept. At least 2 processors and 1 MiB
// split it into len / min(processors, 8) chunks (a multiple of 4 bytes) on scoped threads.
inline constexpr std::uint32_t kDimFactor = 135;
void dim_pixels(std::span<std::uint8_t> pixels, unsigned parallelism);
void dim_pixels(std::span<std::uint8_t> pixels);  // with the machine's parallelism
void dim_pixels_reference(std::span<std::uint8_t> pixels);
// The set-up's one pass over a capture: every pixel of `clean` dimmed like dim_pixels into both `dimmed`
// and `frame` (the first frame), reading the clean pixels once; rows are split over the pool for large
// canvases. False, with nothing written, unless the three canvases have one size.
bool dim_canvas_into(const Canvas& clean, Canvas& dimmed, Canvas& frame, FramePool* pool);

// The snapped window shows its clean pixels at 225/256.
inline constexpr std::uint32_t kSnappedWindowFactor = 225;

// "{w} × {h}" of the sized rectangle, bold UI font at 16 × s, white, at label.x + S(6), centred
// vertically in the label rectangle, with no box behind it.
void draw_size_label(Canvas& canvas, IRect label, IRect sized, float scale, TextPainter& text);

// ---- Frame statistics ---------------------------------------------------------------------------------
// Process-wide, shared by every session; kept only while the timing log is on.

struct FrameStats {
    std::uint64_t frames = 0;
    std::uint64_t total_ns = 0;
    std::uint64_t max_ns = 0;
    bool operator==(const FrameStats&) const = default;
};
// Adds one frame's render time; every 30th frame writes the running average and maximum.
void record_frame_time(std::uint64_t nanoseconds);
// Reads the three counters and resets them to 0 (a session does this after its message loop).
FrameStats take_frame_stats();

}  // namespace velmora
