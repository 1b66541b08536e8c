// tone_map.cpp: the two tone-map tables and the per-row conversions of duplication frames.
#include "capture/hdr/tone_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "capture/capture.h"
#include "capture/hdr/display_list.h"
#include "common/num.h"

namespace velmora {
namespace {

// Converts a mapped frame row by row into opaque 32-bit pixels. For a half-float frame
// convert_frame_into first builds a ToneMapTable for the white level, and the row loops then do
// one lookup per colour channel, so no curve is evaluated per pixel. The bands of rows share that
// finished table and only read it. A BGRA frame skips the tables and just has its bytes moved.
// Sizes are checked before a row pointer is formed, because the row functions check nothing
// themselves.
static_assert(std::endian::native == std::endian::little, "frame texels are read as little-endian words");

std::size_t bytes_per_pixel(FrameFormat format) { return format == FrameFormat::rgba16_float ? 8 : 4; }

// Each channel must already be 0 to 255, since nothing is masked here. The lowest byte comes first
// in memory: for rgba, r=1, g=2, b=3 gives 0xFF030201, stored as 01 02 03 FF.
template <PixelOrder Order>
std::uint32_t pack_opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    if constexpr (Order == PixelOrder::rgba)
        return r | g << 8 | b << 16 | 0xFF000000u;
    else
        return b | g << 8 | r << 16 | 0xFF000000u;
}

template <PixelOrder Order>
void tone_map_row(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, const ToneMapTable& table) {
    for (std::size_t x = 0; x < width; ++x) {
        std::uint64_t texel;
        // Copied with memcpy because a byte pointer promises no 8-byte alignment.
        std::memcpy(&texel, src + 8 * x, 8);
        // Each cast keeps the low 16 bits, so the shifts by 0, 16 and 32 pick red, green and blue;
        // the top 16 bits, the alpha, are dropped.
        const std::uint32_t word = pack_opaque<Order>(table[static_cast<std::uint16_t>(texel)],
                                                      table[static_cast<std::uint16_t>(texel >> 16)],
                                                      table[static_cast<std::uint16_t>(texel >> 32)]);
        std::memcpy(dst + 4 * x, &word, 4);
    }
}

template <PixelOrder Order>
void reorder_bgra_row(const std::uint8_t* src, std::uint8_t* dst, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = src + 4 * x;
        // Source bytes lie blue, green, red, alpha, so red is p[2]; p[3] is never read.
        const std::uint32_t word = pack_opaque<Order>(p[2], p[1], p[0]);
        std::memcpy(dst + 4 * x, &word, 4);
    }
}

}  // namespace

float half_bits_value(std::uint16_t h) {
    const std::uint32_t e = (h >> 10) & 31;
    const std::uint32_t m = h & 1023;
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000) << 16;
    if (e == 31) return 0.0f;
    // Subnormal: m × 2^−24, exact in a float. Normal: the same exponent and mantissa, re-biased.
    if (e == 0)
        return std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(m) * 0x1p-24f) | sign);
    // 112 is the difference of the exponent biases, 127 − 15, and 13 that of the mantissa widths,
    // 23 − 10. For 0x3C00, e = 15 and m = 0 give 127 << 23, which is 1.0f.
    return std::bit_cast<float>(sign | (e + 112) << 23 | m << 13);
}

std::array<std::uint8_t, 1024> srgb_encode_table() {
    std::array<std::uint8_t, 1024> a{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        float v = static_cast<float>(i) / 1023.0f;
        // The linear part serves indices 0 to 3 only. Index 1 is about 0.00098, encodes to 0.0126
        // and is stored as 3 after scaling and rounding.
        v = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 0.41666666f) - 0.055f;
        a[i] = static_cast<std::uint8_t>(std::clamp(sat_cast<int>(v * 255.0f + 0.5f), 0, 255));
    }
    return a;
}

float tone_map_scale(float sdr_white_nits) {
    // NaN has to be replaced first: std::max would return it unchanged, as its comparison with
    // 0.01 is false.
    if (std::isnan(sdr_white_nits)) sdr_white_nits = default_sdr_white_nits;
    // The floor keeps the later division away from zero and negative scales; 240 nits gives 3.0.
    return std::max(sdr_white_nits / 80.0f, 0.01f);
}

ToneMapTable::ToneMapTable(float sdr_white_nits) {
    const std::array<std::uint8_t, 1024> a = srgb_encode_table();
    const float s = tone_map_scale(sdr_white_nits);
    // Negative values, infinities and NaN all land on A[0]. The positive finite patterns 0 … 0x7BFF grow
    // with their value, so once one reaches the white every later one maps to A[1023] as well.
    table_.assign(65536, a[0]);
    constexpr std::uint32_t first_infinity = 0x7C00;
    for (std::uint32_t h = 0; h < first_infinity; ++h) {
        const float q = half_bits_value(static_cast<std::uint16_t>(h)) / s;
        if (q >= 1.0f) {
            // The fill stops before 0x7C00, so infinity and the NaN patterns after it keep a[0].
            std::fill(table_.begin() + h, table_.begin() + first_infinity, a[1023]);
            break;
        }
        // Rounds to the nearest table step. With a 240-nit white, 1.5 (0x3E00) gives q = 0.5, then
        // 511.5 + 0.5 = index 512.
        table_[h] = a[static_cast<std::size_t>(std::clamp(sat_cast<int>(q * 1023.0f + 0.5f), 0, 1023))];
    }
}

bool texture_is_complete(const FrameTexture& texture) {
    if (texture.width == 0 || texture.height == 0) return false;
    const std::size_t row_bytes = std::size_t{texture.width} * bytes_per_pixel(texture.format);
    if (texture.row_pitch < row_bytes) return false;
    // (height − 1) whole pitches and one row of pixels; divisions first, so nothing can wrap around.
    if (texture.bytes.size() < row_bytes) return false;
    // Three BGRA rows of 100 pixels at pitch 512 need 2 × 512 + 400 = 1424 bytes: (1424 − 400) /
    // 512 = 2 passes, while one byte less gives 1 and fails. The pitch cannot be zero here, as it
    // is at least row_bytes.
    return (texture.bytes.size() - row_bytes) / texture.row_pitch >= texture.height - 1;
}

void tone_map_rows(const FrameTexture& texture, const ToneMapTable& table, std::span<std::uint8_t> dst,
                   PixelOrder order, std::size_t first_row, std::size_t end_row) {
    const std::size_t width = texture.width;
    end_row = std::min<std::size_t>(end_row, texture.height);
    // The completeness test must come first, since it rules out a zero width before the division.
    // A destination too short for end_row gets no rows at all.
    if (!texture_is_complete(texture) || dst.size() / 4 / width < end_row) return;
    for (std::size_t y = first_row; y < end_row; ++y) {
        const std::uint8_t* src = texture.bytes.data() + y * texture.row_pitch;
        // Rows are numbered over the whole image, so every band is given the same dst. Output rows
        // are packed, whereas source rows step by the pitch.
        std::uint8_t* out = dst.data() + y * width * 4;
        if (order == PixelOrder::rgba)
            tone_map_row<PixelOrder::rgba>(src, out, width, table);
        else
            tone_map_row<PixelOrder::bgra>(src, out, width, table);
    }
}

bool convert_frame_into(const FrameTexture& texture, float sdr_white_nits, PixelOrder order, unsigned threads,
                        std::span<std::uint8_t> dst) {
    if (!texture_is_complete(texture)) return false;
    const std::size_t width = texture.width;
    if (dst.size() / 4 / width < texture.height) return false;
    if (texture.format == FrameFormat::rgba16_float) {
        const ToneMapTable table(sdr_white_nits);
        const std::vector<IndexRange> bands = split_even(texture.height, threads <= 1 ? 1 : threads);
        // The lambda borrows the table and the locals by reference, so the bands must be finished
        // before this function returns.
        run_chunks(bands,
                   [&](IndexRange rows) { tone_map_rows(texture, table, dst, order, rows.begin, rows.end); });
        return true;
    }
    for (std::size_t y = 0; y < texture.height; ++y) {
        const std::uint8_t* src = texture.bytes.data() + y * texture.row_pitch;
        std::uint8_t* out = dst.data() + y * width * 4;
        if (order == PixelOrder::rgba)
            reorder_bgra_row<PixelOrder::rgba>(src, out, width);
        else
            reorder_bgra_row<PixelOrder::bgra>(src, out, width);
    }
    return true;
}

std::vector<std::uint8_t> convert_frame(const FrameTexture& texture, float sdr_white_nits, PixelOrder order,
                                        unsigned threads) {
    if (!texture_is_complete(texture)) return {};
    std::vector<std::uint8_t> out(std::size_t{texture.width} * texture.height * 4);
    // The result can be ignored: the texture has just been checked and out has exactly the size
    // required.
    convert_frame_into(texture, sdr_white_nits, order, threads, out);
    return out;
}

unsigned tone_map_threads() { return std::min(parallelism_or_four(), max_pass_threads); }

}  // namespace velmora
