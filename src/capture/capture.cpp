// capture.cpp: the portable pixel helpers of screen capture and the thread split they share.
#include "capture/capture.h"

#include <bit>
#include <cstring>
#include <thread>

namespace velmora {
namespace {

static_assert(std::endian::native == std::endian::little, "pixel words assume R (or B) in the low byte");

// The per-pixel operations, each written once for a 32-bit pixel word (R or B in the low byte) and for a
// vector of four of them: with GCC's vector extension the same expression compiles to SSE2 on x86-64, and
// the compiler does not vectorise the plain word loop by itself at -O2.
using Word4 = std::uint32_t __attribute__((vector_size(16)));

struct SwapRb {
    template <typename W>
    W operator()(W w) const {
        return ((w >> 16) & 0xFFu) | (w & 0xFF00FF00u) | ((w & 0xFFu) << 16);
    }
};

struct SetAlpha {
    template <typename W>
    W operator()(W w) const {
        return w | 0xFF000000u;
    }
};

// Valid for factors up to 256. R and B share one multiply: an 8-bit value times at most 256 fits in its
// own 16-bit field, so the two products cannot carry into each other; G takes a second one.
struct DimRgb {
    std::uint32_t factor;
    template <typename W>
    W operator()(W w) const {
        const W rb = (((w & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
        const W g = (((w >> 8) & 0xFFu) * factor) & 0x0000FF00u;
        return rb | g | (w & 0xFF000000u);
    }
};

// dst[i] = op(src[i]) over `count` pixels; src and dst may be the same. Loads and stores go through
// memcpy, so neither alignment nor aliasing matters.
template <typename Op>
void map_pixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, Op op) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Word4 v;
        std::memcpy(&v, src + 4 * i, sizeof v);
        v = op(v);
        std::memcpy(dst + 4 * i, &v, sizeof v);
    }
    for (; i < count; ++i) {
        std::uint32_t w;
        std::memcpy(&w, src + 4 * i, 4);
        w = op(w);
        std::memcpy(dst + 4 * i, &w, 4);
    }
}

// map_pixels over `count` pixels, split over threads for passes of 1 MiB and more.
template <typename Op>
void map_pixels_parallel(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, Op op) {
    const auto chunks = pixel_pass_chunks(count * 4, parallelism_or_four());
    run_chunks(chunks,
               [&](IndexRange c) { map_pixels(src + 4 * c.begin, dst + 4 * c.begin, c.end - c.begin, op); });
}

void release_nothing(void*) {}

}  // namespace

PixelBuffer::PixelBuffer(std::size_t size) : owned_(size), bytes_(owned_) {}

PixelBuffer::PixelBuffer(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)), bytes_(owned_) {}

PixelBuffer PixelBuffer::adopt(std::span<std::uint8_t> memory, Release release, void* handle) {
    PixelBuffer b;
    b.bytes_ = memory;
    b.release_ = release ? release : release_nothing;
    b.handle_ = handle;
    return b;
}

PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : owned_(other.bytes_.begin(), other.bytes_.end()), bytes_(owned_) {}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    if (this != &other) *this = PixelBuffer(other);
    return *this;
}

// A moved vector keeps its block, so the span taken of it stays valid.
PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : owned_(std::move(other.owned_)),
      bytes_(other.bytes_),
      release_(other.release_),
      handle_(other.handle_) {
    other.bytes_ = {};
    other.release_ = nullptr;
    other.handle_ = nullptr;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this == &other) return *this;
    reset();
    owned_ = std::move(other.owned_);
    bytes_ = other.bytes_;
    release_ = other.release_;
    handle_ = other.handle_;
    other.bytes_ = {};
    other.release_ = nullptr;
    other.handle_ = nullptr;
    return *this;
}

PixelBuffer::~PixelBuffer() { reset(); }

void PixelBuffer::reset() noexcept {
    if (release_) release_(handle_);
    release_ = nullptr;
    handle_ = nullptr;
    bytes_ = {};
    owned_ = {};
}

CapturedImage CapturedImage::blank(std::uint32_t width, std::uint32_t height, std::int32_t x,
                                   std::int32_t y) {
    CapturedImage image;
    image.bgra = PixelBuffer(std::size_t{width} * height * 4);
    image.width = width;
    image.height = height;
    image.x = x;
    image.y = y;
    return image;
}

std::vector<std::uint8_t> CapturedImage::to_rgba() const {
    std::vector<std::uint8_t> rgba(bgra.size());
    bgra_to_rgba(bgra.bytes(), rgba);
    return rgba;
}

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
    map_pixels_parallel(pixels.data(), pixels.data(), pixels.size() / 4, SwapRb{});
}

void bgra_to_rgba(std::span<const std::uint8_t> bgra, std::span<std::uint8_t> rgba) {
    map_pixels_parallel(bgra.data(), rgba.data(), std::min(bgra.size(), rgba.size()) / 4, SwapRb{});
}

void bgra_to_rgba_reference(std::span<const std::uint8_t> bgra, std::span<std::uint8_t> rgba) {
    const std::size_t n = std::min(bgra.size(), rgba.size()) / 4 * 4;
    for (std::size_t i = 0; i < n; i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
    }
}

void make_opaque(std::span<std::uint8_t> pixels) { make_opaque(pixels, parallelism_or_four()); }

void make_opaque(std::span<std::uint8_t> pixels, unsigned parallelism) {
    std::uint8_t* base = pixels.data();
    run_chunks(pixel_pass_chunks(pixels.size(), parallelism), [base](IndexRange c) {
        map_pixels(base + 4 * c.begin, base + 4 * c.begin, c.end - c.begin, SetAlpha{});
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
    map_pixels(src.data() + row * stride + offset_in_row, dst.data() + dst_row * stride + offset_in_row,
               span_bytes / 4, SwapRb{});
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

void dim_rgb_copy(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, std::uint32_t factor) {
    const std::size_t whole = std::min(src.size(), dst.size()) / 4 * 4;
    if (factor <= 256) {
        map_pixels(src.data(), dst.data(), whole / 4, DimRgb{factor});
        return;
    }
    // Brightening: each channel saturates at 255 instead of wrapping into another value.
    for (std::size_t i = 0; i < whole; i += 4) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint64_t v = (static_cast<std::uint64_t>(src[i + k]) * factor) >> 8;
            dst[i + k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(v, 255));
        }
        dst[i + 3] = src[i + 3];
    }
}

void dim_rgb_span(std::span<std::uint8_t> pixels, std::uint32_t factor) {
    dim_rgb_copy(pixels, pixels, factor);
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
