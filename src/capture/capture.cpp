// capture.cpp: the portable pixel helpers of screen capture and the thread split they share.
#include "capture/capture.h"

#include <bit>
#include <cstring>
#include <thread>

namespace velmora {
namespace {

static_assert(std::endian::native == std::endian::little, "pixel words assume R (or B) in the low byte");

inline std::uint32_t load_word(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void store_word(std::uint8_t* p, std::uint32_t w) { std::memcpy(p, &w, 4); }

inline std::uint32_t swap_rb_word(std::uint32_t w) {
    return ((w >> 16) & 0xFFu) | (w & 0xFF00FF00u) | ((w & 0xFFu) << 16);
}

inline std::uint32_t swap_rb_opaque_word(std::uint32_t w) {
    return ((w >> 16) & 0xFFu) | (w & 0x0000FF00u) | ((w & 0xFFu) << 16) | 0xFF000000u;
}

// Four pixels at a time in a 16-byte vector (SSE2 on x86-64, whatever the target offers elsewhere); the
// compiler does not vectorise the word loop by itself at -O2. Loads and stores go through memcpy, so
// neither alignment nor aliasing matters.
using Word4 = std::uint32_t __attribute__((vector_size(16)));

inline Word4 swap_rb_vec(Word4 w) {
    return ((w >> 16) & 0xFFu) | (w & 0xFF00FF00u) | ((w & 0xFFu) << 16);
}

inline Word4 swap_rb_opaque_vec(Word4 w) {
    return ((w >> 16) & 0xFFu) | (w & 0x0000FF00u) | ((w & 0xFFu) << 16) | 0xFF000000u;
}

template <Word4 (*Vec)(Word4), std::uint32_t (*Scalar)(std::uint32_t)>
void map_pixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Word4 v;
        std::memcpy(&v, src + 4 * i, sizeof v);
        v = Vec(v);
        std::memcpy(dst + 4 * i, &v, sizeof v);
    }
    for (; i < count; ++i) store_word(dst + 4 * i, Scalar(load_word(src + 4 * i)));
}

void swap_pixels(std::uint8_t* p, std::size_t count) { map_pixels<swap_rb_vec, swap_rb_word>(p, p, count); }

void swap_pixels_copy(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    map_pixels<swap_rb_vec, swap_rb_word>(src, dst, count);
}

void swap_pixels_opaque(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    map_pixels<swap_rb_opaque_vec, swap_rb_opaque_word>(src, dst, count);
}

}  // namespace

std::vector<IndexRange> split_even(std::size_t count, std::size_t parts) {
    std::vector<IndexRange> chunks;
    if (count == 0) return chunks;
    if (parts == 0) parts = 1;
    const std::size_t chunk = std::max<std::size_t>(1, count / parts + (count % parts != 0));
    chunks.reserve(count / chunk + 1);
    for (std::size_t begin = 0; begin < count; begin += chunk) {
        chunks.push_back({begin, std::min(count, begin + chunk)});
    }
    return chunks;
}

unsigned parallelism_or_four() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : n;
}

std::vector<IndexRange> pixel_pass_chunks(std::size_t byte_length, unsigned parallelism) {
    const std::size_t pixels = byte_length / 4;
    if (byte_length < parallel_pass_min_bytes || parallelism < 2) return split_even(pixels, 1);
    return split_even(pixels, std::min(parallelism, max_pass_threads));
}

void swap_red_blue(std::span<std::uint8_t> pixels) {
    const auto chunks = pixel_pass_chunks(pixels.size(), parallelism_or_four());
    std::uint8_t* base = pixels.data();
    run_chunks(chunks, [base](IndexRange c) { swap_pixels(base + 4 * c.begin, c.end - c.begin); });
}

void copy_bgrx_to_rgba_opaque(std::span<const std::uint8_t> bgrx, std::span<std::uint8_t> rgba) {
    const std::size_t bytes = std::min(bgrx.size(), rgba.size());
    const auto chunks = pixel_pass_chunks(bytes, parallelism_or_four());
    const std::uint8_t* src = bgrx.data();
    std::uint8_t* dst = rgba.data();
    run_chunks(chunks, [src, dst](IndexRange c) {
        swap_pixels_opaque(src + 4 * c.begin, dst + 4 * c.begin, c.end - c.begin);
    });
}

void copy_row_swap_rb(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, std::size_t stride,
                      std::size_t first_row, std::size_t x, std::size_t width, std::size_t row) {
    if (row < first_row || width == 0 || stride < 4) return;
    // Every bound is checked by division or subtraction first so that no product can wrap around.
    if (x > stride / 4 || width > stride / 4 - x) return;
    const std::size_t span_bytes = width * 4;
    const std::size_t offset_in_row = x * 4;
    const std::size_t dst_row = row - first_row;
    if (row >= src.size() / stride || dst_row >= dst.size() / stride) return;
    swap_pixels_copy(src.data() + row * stride + offset_in_row, dst.data() + dst_row * stride + offset_in_row,
                     span_bytes / 4);
}

void copy_rows_swap_chunk(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst,
                          std::size_t stride, std::size_t first_row, std::size_t x, std::size_t width,
                          IndexRange rows) {
    for (std::size_t row = rows.begin; row < rows.end; ++row) {
        copy_row_swap_rb(src, dst, stride, first_row, x, width, row);
    }
}

void copy_rect_swap_rb(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, std::size_t stride,
                       std::size_t x, std::size_t y, std::size_t width, std::size_t height,
                       unsigned threads) {
    if (height == 0 || width == 0) return;
    const auto chunks = split_even(height, threads <= 1 ? 1 : threads);
    run_chunks(chunks, [&](IndexRange c) {
        copy_rows_swap_chunk(src, dst, stride, 0, x, width, {y + c.begin, y + c.end});
    });
}

void dim_rgb_span(std::span<std::uint8_t> pixels, std::uint32_t factor) {
    const std::size_t whole = pixels.size() / 4 * 4;
    if (factor <= 256) {
        // R and B share one multiply: each 8-bit value times at most 256 fits in its own 16-bit field, so
        // the two products cannot carry into each other; G takes a second multiply, alpha is masked through.
        const std::uint32_t f = factor;
        auto dim_vec = [f](Word4 w) -> Word4 {
            const Word4 rb = (((w & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
            const Word4 g = (((w >> 8) & 0xFFu) * f) & 0x0000FF00u;
            return rb | g | (w & 0xFF000000u);
        };
        std::uint8_t* p = pixels.data();
        const std::size_t count = whole / 4;
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            Word4 v;
            std::memcpy(&v, p + 4 * i, sizeof v);
            v = dim_vec(v);
            std::memcpy(p + 4 * i, &v, sizeof v);
        }
        for (; i < count; ++i) {
            std::uint8_t* q = p + 4 * i;
            for (std::size_t k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>((q[k] * f) >> 8);
        }
        return;
    }
    for (std::size_t i = 0; i < whole; i += 4) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint64_t v = (static_cast<std::uint64_t>(pixels[i + k]) * factor) >> 8;
            pixels[i + k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(v, 255));
        }
    }
}

Result<void> blit_layer(std::span<std::uint8_t> dst, std::uint32_t dst_width, std::uint32_t dst_height,
                        std::int32_t dx, std::int32_t dy, PixelView src) {
    // 64-bit arithmetic: dx + width may not fit in 32 bits.
    const std::int64_t x0 = std::max<std::int64_t>(dx, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{dx} + src.width, dst_width);
    const std::int64_t y0 = std::max<std::int64_t>(dy, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{dy} + src.height, dst_height);
    if (x0 >= x1 || y0 >= y1) return ok();
    const std::uint64_t span_bytes = static_cast<std::uint64_t>(x1 - x0) * 4;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint64_t s = (static_cast<std::uint64_t>(y - dy) * src.width + static_cast<std::uint64_t>(x0 - dx)) * 4;
        const std::uint64_t d = (static_cast<std::uint64_t>(y) * dst_width + static_cast<std::uint64_t>(x0)) * 4;
        if (s + span_bytes > src.pixels.size() || d + span_bytes > dst.size()) return fail("Pin layer out of bounds");
        std::memcpy(dst.data() + d, src.pixels.data() + s, span_bytes);
    }
    return ok();
}

}  // namespace velmora
