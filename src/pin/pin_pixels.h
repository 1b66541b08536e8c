// pin_pixels.h: the pixel work of a pin, without a window: the premultiplied pin image made from straight
// RGBA, the 1-pixel border, the fast nearest-neighbour zoom of a wheel notch, the smooth pass (box filter
// when shrinking, bilinear when enlarging), the straight-alpha copy of the content for copy, save and
// edit, and the rows handed to the layered window with the opacity applied.
//
// Straight and premultiplied pixels are converted with rounding both ways (the Canvas edge rule), so a
// pin that goes out as straight RGBA and comes back (an edit, a copy pinned again) keeps its exact
// premultiplied values: a translucent pin never darkens on a round trip. Large images are split over
// up to 8 scoped threads by rows; the results do not depend on the split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/result.h"
#include "output/rgba_image.h"
#include "pin/pin_geometry.h"
#include "render/canvas.h"

namespace velmora {

// The pin border: opaque #1E90FF.
inline constexpr PremulPixel kPinBorderColor{0x1E, 0x90, 0xFF, 0xFF};

// The premultiplied canvas of a straight RGBA image; fails for a side of 0 or above Canvas::kMaxSide.
Result<Canvas> pin_canvas_from_rgba(const StraightRgbaImage& image);

// A copy of `source`, or with `border` the source inside a 1-pixel ring of the border colour
// ((w + 2) x (h + 2)). None when the canvas cannot be made.
std::optional<Canvas> add_pin_border(const Canvas& source, bool border);

// Destination row y takes source row y x H / h, column x takes column x x W / w.
std::optional<Canvas> sample_nearest(const Canvas& base, PinSize size);

// Box-filters n packed pixels into m (m <= n, m >= 1): output i averages [start, stop) with start = the
// previous stop and stop = min(n, max(start + 1, n x (i + 1) / m)), each channel summed and divided.
void box_average_row(const std::uint32_t* source, std::size_t n, std::uint32_t* destination, std::size_t m);

// base resized to `size`: a copy at the same size, the two-pass box filter when no side grows, bilinear
// otherwise.
std::optional<Canvas> resize_pin_image(const Canvas& base, PinSize size);

// The shown image without `inset` pixels on each side, as straight RGBA; none when nothing is left.
std::optional<StraightRgbaImage> copy_pin_content(const Canvas& shown, std::int32_t inset);

// The rows of a 32-bit top-down DIB (B, G, R, A bytes, width x 4 bytes a row) from the shown canvas with
// the opacity applied once: every channel x opacity / 255, truncated. `dib` holds at least
// width x height x 4 bytes.
void pin_present_rows(const Canvas& shown, std::uint8_t opacity, std::span<std::uint8_t> dib);

}  // namespace velmora
