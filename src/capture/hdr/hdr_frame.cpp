// hdr_frame.cpp: rotation and placement of converted duplication frames.
#include "capture/hdr/hdr_frame.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora {
namespace {

// Turns converted frames upright and places them by position, with 4 bytes per pixel and no row
// padding. rotate_to_desktop comes first, because placement expects a frame in its output's
// desktop orientation; frame_into_region and frame_over_image then blit it at the output's corner
// minus the target's corner. captured_from_frame and frame_over_image bring the pixels into
// captured_pixel_order, while frame_into_region keeps the frame's own order. Sums and differences
// of coordinates are formed in 64 bits and clamped to the 32-bit range, so extreme positions
// cannot wrap round.
std::int64_t saturated_sum(std::int32_t a, std::int32_t b) {
    return std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

// Where the frame starts inside its target. With the output's left at 1920, a region at x 1800
// gives 120, and one at x 2000 gives -80, so the frame starts 80 pixels left of the region.
std::int32_t offset(std::int32_t to, std::int32_t from) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{to} - from,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Copies every pixel of the w × h source to its place in the turned destination. In square tiles, so that
// the reads along source rows and the writes down destination columns both stay within a few cache lines
// per tile (about twice as fast on a 4K frame as going row by row).
template <OutputRotation R>
void turn_tiles(const std::uint8_t* src, std::uint8_t* dst, std::size_t w, std::size_t h) {
    constexpr std::size_t tile = 32;
    // Pixels per destination row: a quarter turn makes the source height the new width.
    const std::size_t dst_width = R == OutputRotation::rotate180 ? w : h;
    for (std::size_t ty = 0; ty < h; ty += tile) {
        for (std::size_t tx = 0; tx < w; tx += tile) {
            for (std::size_t sy = ty; sy < std::min(h, ty + tile); ++sy) {
                for (std::size_t sx = tx; sx < std::min(w, tx + tile); ++sx) {
                    std::size_t dx, dy;
                    // For a 4 × 2 source, pixel (0, 0) goes to (1, 0), the top right, with
                    // rotate90, to (3, 1) with rotate180 and to (0, 3), the bottom left, with
                    // rotate270.
                    if constexpr (R == OutputRotation::rotate90)
                        dx = h - 1 - sy, dy = sx;
                    else if constexpr (R == OutputRotation::rotate180)
                        dx = w - 1 - sx, dy = h - 1 - sy;
                    else
                        dx = sy, dy = w - 1 - sx;
                    std::memcpy(dst + (dy * dst_width + dx) * 4, src + (sy * w + sx) * 4, 4);
                }
            }
        }
    }
}

}  // namespace

CapturedImage captured_from_frame(RgbaFrame frame, std::int32_t x, std::int32_t y) {
    if (frame.order != captured_pixel_order) swap_red_blue(frame.pixels);
    CapturedImage image;
    image.bgra = PixelBuffer(std::move(frame.pixels));
    image.width = frame.width;
    image.height = frame.height;
    image.x = x;
    image.y = y;
    return image;
}

std::span<std::uint8_t> captured_bytes(CapturedImage& image) { return image.bgra.bytes(); }

// The DXGI numbers are one higher than the enumerators' own values (2 is rotate90, which is 1
// here), so a plain cast would turn frames wrongly.
OutputRotation rotation_from_dxgi(unsigned value) {
    switch (value) {
        case 2:
            return OutputRotation::rotate90;
        case 3:
            return OutputRotation::rotate180;
        case 4:
            return OutputRotation::rotate270;
        default:
            return OutputRotation::identity;
    }
}

RgbaFrame rotate_to_desktop(RgbaFrame frame, OutputRotation rotation) {
    const std::size_t w = frame.width, h = frame.height;
    // turn_tiles does no bounds checks of its own, so a buffer that does not match width × height
    // × 4 is handed back unturned.
    if (rotation == OutputRotation::identity || w == 0 || h == 0 || frame.pixels.size() != w * h * 4) {
        return frame;
    }
    RgbaFrame out;
    out.order = frame.order;
    // Only quarter turns exchange the sides: 1920 × 1080 becomes 1080 × 1920.
    const bool quarter = rotation != OutputRotation::rotate180;
    out.width = quarter ? frame.height : frame.width;
    out.height = quarter ? frame.width : frame.height;
    out.pixels.resize(frame.pixels.size());
    const std::uint8_t* src = frame.pixels.data();
    std::uint8_t* dst = out.pixels.data();
    switch (rotation) {
        case OutputRotation::rotate90:
            turn_tiles<OutputRotation::rotate90>(src, dst, w, h);
            break;
        case OutputRotation::rotate180:
            turn_tiles<OutputRotation::rotate180>(src, dst, w, h);
            break;
        case OutputRotation::rotate270:
            turn_tiles<OutputRotation::rotate270>(src, dst, w, h);
            break;
        case OutputRotation::identity:
            break;
    }
    return out;
}

bool overlaps_strictly(const DesktopRect& output, const ScreenArea& area) {
    // Needed because an empty area inside the output would pass the comparisons below: x 100 with
    // width 0 satisfies 100 < 1920 and 0 < 100.
    if (area.width <= 0 || area.height <= 0) return false;
    // Strict comparisons leave out rectangles that only touch: an area at x 1920 does not overlap
    // an output whose right is 1920.
    return area.x < output.right && output.left < saturated_sum(area.x, area.width) &&
           area.y < output.bottom && output.top < saturated_sum(area.y, area.height);
}

Result<std::vector<std::uint8_t>> frame_into_region(const RgbaFrame& frame, const DesktopRect& output,
                                                    const ScreenArea& region) {
    // Must precede the casts, which would turn a negative size into a huge unsigned one.
    if (region.width <= 0 || region.height <= 0) return fail("Region has zero size");
    const auto w = static_cast<std::uint32_t>(region.width), h = static_cast<std::uint32_t>(region.height);
    // Widened before multiplying: 40000 × 30000 × 4 bytes no longer fits in 32 bits.
    std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, 0);
    if (auto placed = blit_layer(pixels, w, h, offset(output.left, region.x), offset(output.top, region.y),
                                 {frame.pixels, frame.width, frame.height});
        !placed) {
        return fail(std::move(placed.error()));
    }
    return pixels;
}

Result<void> frame_over_image(CapturedImage& image, const RgbaFrame& frame, const DesktopRect& output) {
    RgbaFrame same_order;
    const RgbaFrame* source = &frame;
    // The frame is const, so a copy is swapped, and only when the orders differ; otherwise the
    // frame is blitted without that copy.
    if (frame.order != captured_pixel_order) {
        same_order = frame;
        swap_red_blue(same_order.pixels);
        source = &same_order;
    }
    return blit_layer(captured_bytes(image), image.width, image.height, offset(output.left, image.x),
                      offset(output.top, image.y), {source->pixels, source->width, source->height});
}

}  // namespace velmora
