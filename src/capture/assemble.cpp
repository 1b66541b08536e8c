// assemble.cpp: the per-output assembly of the virtual screen and its HDR-to-GDI fallback.
#include "capture/assemble.h"

#include <algorithm>
#include <limits>

namespace velmora {
namespace {

// Builds the virtual-screen image by grabbing each output that has area and copying it to its
// place on a zeroed canvas. Desktop coordinates become canvas offsets by subtracting the screen's
// origin, in 64 bits and then clamped. Outputs are drawn in list order, so a later one overwrites
// an earlier one where they overlap.
std::int32_t clamp_to_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

// An inverted pair gives 0, which the assembly loop skips as an output without area.
std::int32_t extent(std::int32_t from, std::int32_t to) {
    return clamp_to_i32(std::max<std::int64_t>(std::int64_t{to} - from, 0));
}

}  // namespace

bool any_hdr_output(std::span<const OutputPlacement> outputs) {
    return std::ranges::any_of(outputs, &OutputPlacement::hdr);
}

Result<CapturedImage> assemble_virtual_screen(const VirtualScreen& screen,
                                              std::span<const OutputPlacement> outputs,
                                              const OutputGrabbers& grabbers) {
    // Must come before the casts below, which would turn a negative size into a huge unsigned one.
    if (screen.width <= 0 || screen.height <= 0) return fail("Virtual screen has zero size");
    CapturedImage canvas =
        CapturedImage::blank(static_cast<std::uint32_t>(screen.width),
                             static_cast<std::uint32_t>(screen.height), screen.x, screen.y);

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputPlacement& out = outputs[i];
        const std::int32_t width = extent(out.left, out.right);
        const std::int32_t height = extent(out.top, out.bottom);
        // An output without area has nothing to give, and a zero-sized GDI grab could only fail.
        if (width == 0 || height == 0) continue;

        // A failed HDR grab is reported and then falls through to GDI; its error never ends the
        // capture. grab_hdr and on_hdr_fallback may be empty, but grab_gdi is called unchecked and
        // must be set.
        auto grab = [&]() -> Result<CapturedImage> {
            if (out.hdr && grabbers.grab_hdr) {
                Result<CapturedImage> frame = grabbers.grab_hdr(i);
                if (frame) return frame;
                if (grabbers.on_hdr_fallback) grabbers.on_hdr_fallback(i, frame.error());
            }
            return grabbers.grab_gdi(out.left, out.top, width, height);
        };
        Result<CapturedImage> layer = grab();
        if (!layer) return fail(std::move(layer.error()));

        // With screen.x = -1920, an output at left = -1920 lands at column 0 and one at left = 0
        // at column 1920.
        const std::int32_t dx = clamp_to_i32(std::int64_t{out.left} - screen.x);
        const std::int32_t dy = clamp_to_i32(std::int64_t{out.top} - screen.y);
        if (auto placed =
                blit_layer(canvas.bgra.bytes(), canvas.width, canvas.height, dx, dy, view_of(*layer));
            !placed) {
            return fail(std::move(placed.error()));
        }
    }
    return canvas;
}

}  // namespace velmora
