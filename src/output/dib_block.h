// dib_block.h: the clipboard's CF_DIB layout: a 40-byte BITMAPINFOHEADER followed by the pixels, written
// from a straight RGBA image, and read back from a block someone else put on the clipboard with every
// declared size checked against the block's real size before a byte is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/result.h"
#include "output/rgba_image.h"

namespace velmora {

inline constexpr std::size_t kDibHeaderSize = 40;

// 40 + 4 x width x height; none when that overflows or a side does not fit the header's signed 32 bits.
std::optional<std::size_t> dib_block_size(std::uint32_t width, std::uint32_t height);

// The header (32 bits per pixel, BI_RGB, positive height) and the rows bottom-up, each pixel B, G, R, A
// with the alpha byte as in the image. `out` holds exactly dib_block_size bytes.
void write_dib_block(const StraightRgbaImage& image, std::span<std::uint8_t> out);

// A packed DIB of 24 or 32 bits per pixel (BI_RGB, or BI_BITFIELDS with the usual masks), bottom-up or
// top-down, with any header version and colour table. The 32-bit fourth byte is returned as stored
// (other programs often leave it 0; what that means is the reader's business); 24-bit pixels are opaque.
Result<StraightRgbaImage> decode_dib_block(std::span<const std::uint8_t> block);

}  // namespace velmora
