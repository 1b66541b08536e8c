// dib_block.cpp: CF_DIB writing and checked reading. Sizes are computed in 64 bits with explicit overflow
// tests, since every field of a foreign header may be hostile.
#include "output/dib_block.h"

#include <fmt/format.h>

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {
namespace {

// Written byte by byte, lowest first, so neither the alignment of p nor the byte order of the
// machine matters: 0x00FF0000 becomes 00 00 FF 00.
void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 0x80 or more
// would shift into the sign bit.
std::uint32_t get_u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// The header's width and height are signed 32-bit fields, so a larger value would read back as
// negative.
constexpr std::uint32_t kMaxSigned = 0x7FFFFFFF;

// a * b + c, or none on overflow.
std::optional<std::uint64_t> mul_add(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Dividing instead of multiplying keeps the test itself from overflowing; b = 0 is let through
    // and gives c.
    if (b != 0 && a > (max - c) / b) return std::nullopt;
    return a * b + c;
}

// Green and alpha stay, the two other bytes trade places: 0xFF332211 becomes 0xFF112233. Applying
// it twice gives the input back.
inline std::uint32_t swap_word(std::uint32_t v) {
    return (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | ((v >> 16) & 0xFFu);
}

// RGBA to BGRA (and back): the copy of a 4K image is memory-bound, so four pixels per step keep up with it.
void swap_red_blue(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count) {
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0xFF);
    // A row of 10 pixels takes two steps here and leaves 2 to the loop below. Loads and stores are
    // the unaligned kind, since pixels in a DIB start 40 bytes into the block.
    for (; x + 4 <= count; x += 4, src += 16, dst += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i r =
            _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16),
                                                              _mm_and_si128(_mm_srli_epi32(v, 16), low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), r);
    }
#endif
    // The rest of the row, or all of it without SSE2. memcpy reads the word without asking for
    // alignment.
    for (; x < count; ++x, src += 4, dst += 4) {
        std::uint32_t v;
        std::memcpy(&v, src, 4);
        v = swap_word(v);
        std::memcpy(dst, &v, 4);
    }
}

}  // namespace

// For 1920 x 1080: 1920 * 4 * 1080 + 40 = 8,294,440 bytes. A zero side still gives the bare header
// size, so callers have to refuse empty images themselves.
std::optional<std::size_t> dib_block_size(std::uint32_t width, std::uint32_t height) {
    if (width > kMaxSigned || height > kMaxSigned) return std::nullopt;
    const auto n = mul_add(std::uint64_t{width} * 4, height, kDibHeaderSize);
    if (!n || *n > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

// `out` must hold at least dib_block_size(width, height) bytes; nothing is checked here.
void write_dib_block(const StraightRgbaImage& image, std::span<std::uint8_t> out) {
    const std::uint32_t w = image.width(), h = image.height();
    std::uint8_t* p = out.data();
    // The fields not written below stay 0, among them the colour count, which decode_dib_block
    // uses to find the pixels.
    std::memset(p, 0, kDibHeaderSize);
    put_u32(p + 0, kDibHeaderSize);
    put_u32(p + 4, w);
    put_u32(p + 8, h);  // positive: bottom-up
    put_u16(p + 12, 1);
    put_u16(p + 14, 32);
    put_u32(p + 16, kBiRgb);
    put_u32(p + 20,
            static_cast<std::uint32_t>(std::uint64_t{w} * h * 4));  // wraps for >4 GiB, as Windows does
    std::uint8_t* dst = p + kDibHeaderSize;
    // The image's last row goes first. With h = 3, y runs 2, 1, 0; testing before the decrement
    // ends the loop without an unsigned wrap. 32-bit rows need no DIB padding, so the image's
    // stride has to be w * 4 for the rows to join up.
    for (std::uint32_t y = h; y-- > 0; dst += image.stride()) swap_red_blue(image.row(y), dst, w);
}

Result<StraightRgbaImage> decode_dib_block(std::span<const std::uint8_t> block) {
    const std::uint8_t* p = block.data();
    if (block.size() < kDibHeaderSize) return fail("CF_DIB block shorter than its header");
    const std::uint32_t header = get_u32(p);
    // The header states its own length, and the pixel offset is built on it, so it is bounded on
    // both sides first.
    if (header < kDibHeaderSize || header > block.size()) return fail("CF_DIB header size is invalid");
    const std::int32_t width = static_cast<std::int32_t>(get_u32(p + 4));
    const std::int32_t height = static_cast<std::int32_t>(get_u32(p + 8));
    const std::uint16_t planes = get_u16(p + 12);
    const std::uint16_t bits = get_u16(p + 14);
    const std::uint32_t compression = get_u32(p + 16);
    // A colour table may be present even at 24 or 32 bits; its entries are only skipped, further
    // down.
    const std::uint32_t colours = get_u32(p + 32);
    // INT32_MIN has no positive counterpart: refuse it with the other impossible heights.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return fail(fmt::format("CF_DIB size {} x {} is invalid", width, height));
    if (planes != 1) return fail("CF_DIB has more than one plane");
    if (bits != 32 && bits != 24)
        return fail(fmt::format("CF_DIB with {} bits per pixel is not supported", bits));

    std::uint64_t offset = header;
    if (compression == kBiBitfields && bits == 32) {
        // The masks follow a plain 40-byte header; later header versions carry them inside.
        if (header == kDibHeaderSize) offset += 12;
        if (offset > block.size()) return fail("CF_DIB masks lie outside the block");
        const std::uint8_t* m = p + kDibHeaderSize;
        // Only blue, green, red byte order is accepted, because the copy loop picks its bytes by
        // fixed position.
        if (get_u32(m) != 0x00FF0000u || get_u32(m + 4) != 0x0000FF00u || get_u32(m + 8) != 0x000000FFu)
            return fail("CF_DIB colour masks are not supported");
    } else if (compression != kBiRgb) {
        // Bit fields at 24 bits per pixel end up here too.
        return fail(fmt::format("CF_DIB compression {} is not supported", compression));
    }
    offset += std::uint64_t{colours} * 4;

    const std::uint32_t w = static_cast<std::uint32_t>(width);
    // A negative height means top-down rows; it is negated in 64 bits, and the sign is looked at
    // again when rows are picked.
    const std::uint32_t h = static_cast<std::uint32_t>(height < 0 ? -std::int64_t{height} : height);
    // DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes for 15 of data.
    const std::uint64_t stride = (std::uint64_t{w} * bits + 31) / 32 * 4;
    const auto end = mul_add(stride, h, offset);
    // Tested before the image is created, so a tiny block declaring huge dimensions costs no
    // allocation, and the row reads below stay inside the block.
    if (!end || *end > block.size())
        return fail(fmt::format("CF_DIB declares {} x {} pixels but its block holds only {} bytes", w, h,
                                block.size()));

    auto image = StraightRgbaImage::create(w, h);
    if (!image) return image;
    const std::size_t bpp = bits / 8;
    for (std::uint32_t y = 0; y < h; ++y) {
        // For a bottom-up block of 3 rows, output row 0 comes from stored row 2.
        const std::uint32_t src_row = height > 0 ? h - 1 - y : y;
        const std::uint8_t* src = p + offset + stride * src_row;
        std::uint8_t* dst = image->row(y);
        for (std::uint32_t x = 0; x < w; ++x, src += bpp, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            // 24-bit pixels have no fourth byte and become opaque; at 32 bits it is taken over as
            // it stands.
            dst[3] = bpp == 4 ? src[3] : 255;
        }
    }
    return image;
}

}  // namespace velmora
