// hdr_frame.h: a converted duplication frame and where it goes: turned upright for a rotated output, placed
// into a region, an area image or the virtual screen, and handed over as a CapturedImage. The byte order
// of CapturedImage is written down once here (captured_pixel_order, captured_from_frame, captured_bytes).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "capture/capture.h"
#include "capture/hdr/tone_map.h"
#include "common/result.h"

namespace velmora {

// One converted duplication frame: width × height opaque pixels of 4 bytes in `order`, rows top-down,
// width × 4 bytes each.
struct RgbaFrame {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelOrder order = PixelOrder::rgba;
};

// The byte order CapturedImage holds its pixels in, so frames for screen captures are converted straight
// into it.
inline constexpr PixelOrder captured_pixel_order = PixelOrder::bgra;

// The frame as a CapturedImage at virtual-screen position (x, y); pixels in another order are reordered.
CapturedImage captured_from_frame(RgbaFrame frame, std::int32_t x, std::int32_t y);

// The image's pixel bytes, writable.
std::span<std::uint8_t> captured_bytes(CapturedImage& image);

// How the scan-out image of an output is turned relative to its desktop (DXGI_MODE_ROTATION).
enum class OutputRotation : std::uint8_t { identity, rotate90, rotate180, rotate270 };

// DXGI_MODE_ROTATION_* (0 unspecified, 1 identity, 2, 3, 4 = 90°, 180°, 270°); unknown values are upright.
OutputRotation rotation_from_dxgi(unsigned value);

// A frame of a rotated output in the orientation of its desktop rectangle. Duplication delivers the
// output's image unrotated: with 90° it is turned a quarter clockwise (width and height exchange), with
// 270° a quarter counter-clockwise, with 180° half a turn.
RgbaFrame rotate_to_desktop(RgbaFrame frame, OutputRotation rotation);

// A screen rectangle: position in virtual-screen pixels, width and height.
struct ScreenArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A desktop rectangle, right and bottom exclusive.
struct DesktopRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Whether the output's rectangle and the area share at least one pixel (x < right, left < x + width,
// y < bottom, top < y + height, the sums saturating at the 32-bit limits).
bool overlaps_strictly(const DesktopRect& output, const ScreenArea& area);

// A zeroed region-sized buffer (width × height × 4 bytes) with the whole-output frame blitted in at
// (output left − region x, output top − region y); parts outside the output stay 0.
Result<std::vector<std::uint8_t>> frame_into_region(const RgbaFrame& frame, const DesktopRect& output,
                                                    const ScreenArea& region);

// Writes the whole-output frame over the part of `image` that the output covers, leaving the rest.
Result<void> frame_over_image(CapturedImage& image, const RgbaFrame& frame, const DesktopRect& output);

}  // namespace velmora
