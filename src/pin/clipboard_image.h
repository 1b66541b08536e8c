// clipboard_image.h: the clipboard's image data turned into straight RGBA for a pin, without Win32: the
// registered "PNG" format, a CF_DIB block and the rows GetDIBits gives for a CF_BITMAP. The clipboard is
// filled by other programs, so every header is outside input: sizes are checked in 64-bit arithmetic
// against the real size of the data, and no image above kMaxClipboardPixels pixels (or a side above
// Canvas::kMaxSide) is taken, before any pixel memory is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "output/rgba_image.h"

namespace velmora {

// 8192 x 8192 pixels (256 MiB of RGBA): a pin holds three images of that size at most.
inline constexpr std::uint64_t kMaxClipboardPixels = std::uint64_t{1} << 26;

// A "PNG" clipboard block: RGB or RGBA (palettes, low bit depths and tRNS expanded, 16-bit stripped).
// Grey images are refused so the next format is tried.
Result<StraightRgbaImage> decode_clipboard_png(std::span<const std::uint8_t> data);

// A CF_DIB block (BITMAPINFOHEADER or a larger header, then the rows): 32-bit BI_RGB or BI_BITFIELDS
// with the standard masks, or 24-bit BI_RGB. Masks that follow a 40-byte header and a colour table are
// skipped to reach the rows. Bottom-up and top-down rows; at 32 bits the fourth byte is alpha only when
// the first 64 pixels of the first stored row have one that is not 0.
Result<StraightRgbaImage> parse_clipboard_dib(std::span<const std::uint8_t> data);

// The B, G, R, X rows of GetDIBits (32-bit, top-down) as opaque RGBA; `bgrx` holds 4 x width x height bytes.
Result<StraightRgbaImage> opaque_rgba_from_bgrx(std::vector<std::uint8_t> bgrx, std::uint32_t width,
                                                std::uint32_t height);

// True when a width x height image may be taken from the clipboard.
bool clipboard_image_size_ok(std::uint64_t width, std::uint64_t height);

}  // namespace velmora
