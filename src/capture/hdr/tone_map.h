// tone_map.h: turning a Desktop Duplication frame into 8-bit pixels. FP16 scRGB frames go through two
// lookup tables (the sRGB transfer curve, then one entry per half-float bit pattern scaled by the display's
// SDR white); 8-bit B8G8R8A8 frames are only reordered. Both write opaque pixels in the order asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// The byte order of the 8-bit pixels a conversion writes.
enum class PixelOrder : std::uint8_t { rgba, bgra };

// The two pixel formats Desktop Duplication is asked for.
enum class FrameFormat : std::uint8_t {
    rgba16_float,  // DXGI_FORMAT_R16G16B16A16_FLOAT: scRGB, 1.0 = 80 nits, 8 bytes per pixel
    bgra8,         // DXGI_FORMAT_B8G8R8A8_UNORM: already SDR, 4 bytes per pixel
};

// A half-float bit pattern's value, with infinities and NaN read as 0 (the tone map's rule for them).
float half_bits_value(std::uint16_t h);

// Table A: linear [0, 1] in 1024 steps (index / 1023) to an 8-bit sRGB-encoded value.
std::array<std::uint8_t, 1024> srgb_encode_table();

// How far scene values are divided before the curve: SDR white / 80 nits, at least 0.01. A level that is
// not a number counts as the 80-nit default.
float tone_map_scale(float sdr_white_nits);

// Table B: one 8-bit output per half-float bit pattern, for one display's SDR white level. Values at or
// above that white map to 255, negative ones, infinities and NaN to A[0].
class ToneMapTable {
  public:
    explicit ToneMapTable(float sdr_white_nits);
    std::uint8_t operator[](std::uint16_t h) const { return table_[h]; }

  private:
    std::vector<std::uint8_t> table_;  // 65,536 entries
};

// A mapped frame texture: `bytes` holds `height` rows `row_pitch` bytes apart (the last one may end right
// after its pixels), top-down, each starting with `width` pixels of the format.
struct FrameTexture {
    std::span<const std::uint8_t> bytes;
    std::size_t row_pitch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    FrameFormat format = FrameFormat::bgra8;
};

// Whether `texture` holds all the rows it claims (its pitch fits its width and its bytes fit its rows).
bool texture_is_complete(const FrameTexture& texture);

// Tone-maps rows [first_row, end_row) of an FP16 texture into `dst` (width × 4 bytes per row, rows of the
// whole image, top-down): R, G and B each through `table`, alpha 255; the source alpha is ignored.
void tone_map_rows(const FrameTexture& texture, const ToneMapTable& table, std::span<std::uint8_t> dst,
                   PixelOrder order, std::size_t first_row, std::size_t end_row);

// Converts the whole frame into `dst`, width × height × 4 opaque 8-bit bytes in `order`; false, with
// nothing written, when the texture is incomplete or `dst` is too small. FP16 frames are tone-mapped for
// `sdr_white_nits`, their rows split over `threads` scoped threads (0 or 1: the calling thread), with the
// tables built for this frame; B8G8R8A8 frames are reordered on the calling thread.
bool convert_frame_into(const FrameTexture& texture, float sdr_white_nits, PixelOrder order, unsigned threads,
                        std::span<std::uint8_t> dst);

// The whole frame as width × height × 4 opaque 8-bit bytes in `order`, as convert_frame_into writes it;
// empty when the texture is incomplete.
std::vector<std::uint8_t> convert_frame(const FrameTexture& texture, float sdr_white_nits, PixelOrder order,
                                        unsigned threads);

// The threads the tone map of a frame uses: the processors available, at most 8 (4 when unknown).
unsigned tone_map_threads();

}  // namespace velmora
