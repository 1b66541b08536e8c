// image_asset.h: image files read into premultiplied rasters (PNG, JPEG and WebP decoders), the
// process-wide cache of decoded images that notices when a file changes on disk, and the pixel
// conversions the decoders and the pin windows share (grey, RGB and straight RGBA to premultiplied).
//
// Image files are outside input (a watermark the user picks, later the clipboard). Limits, all checked
// before the raster is allocated:
// - each side 1 to 8192 pixels, so a raster holds at most 67,108,864 pixels (256 MiB): the largest single
//   allocation a decode makes; the header's size is checked before any pixel memory is taken;
// - a file above 1 GiB is not read at all (no image within the side limit needs that much);
// - PNG: ancillary chunks (text, ICC profiles, ...) are skipped unread, other chunk data is capped at
//   8 MB, and warnings are ignored;
// - JPEG: 8-bit grey, YCbCr or RGB only; the decoder's own working memory (the coefficient buffers of
//   progressive files) is capped at 512 MiB, enough for an 8192 x 8192 progressive 4:4:4 file, and files
//   of more than 100 scans are refused (each scan is a pass over the whole image);
// - WebP: still images only.
// Every decoder error (libpng's error callback, libjpeg's error_exit, libwebp's status codes) becomes an
// error value; no decoder longjmps across a C++ object with a destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "render/canvas.h"

namespace velmora {

inline constexpr std::uint32_t kMaxImageSide = 8192;
inline constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t{1} << 30;
inline constexpr std::size_t kPngChunkLimit = 8'000'000;
inline constexpr long kJpegWorkMemory = 512L << 20;
inline constexpr int kMaxJpegScans = 100;

// A decoded image, immutable and shared by every holder; freed with its last reference.
struct ImageAsset {
    Canvas canvas;  // premultiplied, each side 1 to kMaxImageSide
};
using SharedImageAsset = std::shared_ptr<const ImageAsset>;

// The decoded image of a file, from the cache while the file's modification time and size are unchanged.
// Null on any failure (missing, unreadable, unknown or broken format, a side out of range); no message.
SharedImageAsset load_image(const std::filesystem::path& path);
// The number of cache entries (at most 4 after any load: a fifth file empties the cache first).
std::size_t image_cache_size();
// Forgets every entry (assets stay alive while someone holds them).
void clear_image_cache();

enum class ImageFormat : std::uint8_t { Png, Jpeg, Webp, Unknown };
// By the lower-cased extension: "png", "jpg" or "jpeg", "webp"; anything else is Unknown.
ImageFormat image_format_for_path(const std::filesystem::path& path);

// The decoders over whole file bytes: premultiplied rasters, or a text saying why not.
Result<Canvas> decode_png_rgba(std::span<const std::uint8_t> bytes);
Result<Canvas> decode_jpeg_rgba(std::span<const std::uint8_t> bytes);
Result<Canvas> decode_webp_rgba(std::span<const std::uint8_t> bytes);
// The decoder of `format`; Unknown tries PNG, JPEG and WebP in turn and takes the first that succeeds.
Result<Canvas> decode_image_bytes(std::span<const std::uint8_t> bytes, ImageFormat format);

// Straight 8-bit RGBA rows (4 bytes per pixel, R first, top-down, no padding) as a decoder gives them.
struct DecodedRgba {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// A PNG as straight RGBA with palette, low-bit-depth and tRNS expansion and 16-bit samples stripped: RGB
// becomes (r, g, b, 255), RGBA is kept. Grey and grey-alpha images are refused, and so is an image with a
// side above `max_side` or more than `max_pixels` pixels, before any pixel memory is taken.
Result<DecodedRgba> decode_png_straight(std::span<const std::uint8_t> bytes, std::uint32_t max_side,
                                        std::uint64_t max_pixels);

// A zero-filled raster; none unless both sides are 1 to kMaxImageSide (or when memory runs out).
std::optional<Canvas> new_image_canvas(std::uint32_t width, std::uint32_t height);
// new_image_canvas, then the pixels in row order from 1, 3 or 4 source bytes each: grey becomes
// (g, g, g, 255), RGB (r, g, b, 255), straight RGBA is premultiplied as (c x a + 127) / 255. A short
// source leaves the remaining pixels 0; surplus bytes are ignored.
std::optional<Canvas> gray_to_rgba(std::uint32_t width, std::uint32_t height,
                                   std::span<const std::uint8_t> gray);
std::optional<Canvas> rgb_to_rgba(std::uint32_t width, std::uint32_t height,
                                  std::span<const std::uint8_t> rgb);
std::optional<Canvas> premultiply_rgba(std::uint32_t width, std::uint32_t height,
                                       std::span<const std::uint8_t> rgba);
// The pin windows' conversion: R, G, B, A bytes to premultiplied R, G, B, A bytes, each colour channel
// (c x a) / 255 truncated; a trailing part of fewer than 4 bytes is dropped.
std::vector<std::uint8_t> premultiply_truncating(std::span<const std::uint8_t> rgba);

}  // namespace velmora
