// capture.h: the captured screen image and the portable pixel helpers of screen capture: making a grab
// opaque, the channel swap to straight RGBA, layer blits into an assembled canvas, and the overlay's row
// copies and dimming. How work is cut over helper threads is decided here too. The Win32 grabs are in
// gdi_capture_win.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "common/result.h"

namespace velmora {

// The pixel memory of a CapturedImage: a zero-filled block of the program's own, or memory the platform
// allocated (a grab's DIB section), which `release(handle)` gives back when the buffer goes, so a grab
// reaches its consumers without a copy. Copies are deep and always of the program's own memory.
class PixelBuffer {
  public:
    using Release = void (*)(void* handle);

    PixelBuffer() = default;
    // `size` bytes, all 0.
    explicit PixelBuffer(std::size_t size);
    explicit PixelBuffer(std::vector<std::uint8_t> bytes);
    // Takes over `memory`, which stays valid until release(handle) is called by the destructor.
    static PixelBuffer adopt(std::span<std::uint8_t> memory, Release release, void* handle);

    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer();

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::span<std::uint8_t> bytes() { return bytes_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

  private:
    void reset() noexcept;

    std::vector<std::uint8_t> owned_;  // the program's own memory, when it is that
    std::span<std::uint8_t> bytes_;
    Release release_ = nullptr;
    void* handle_ = nullptr;
};

// A captured screen area, in the byte order of the screen copy.
//
// `bgra` holds width × height × 4 bytes: per pixel B, G, R, A in memory, rows top-down, stride exactly
// width × 4 (no padding). Pixels a monitor covers are opaque (A = 255); where no monitor covers an
// assembled virtual-screen canvas all four bytes are 0. Read as little-endian 32-bit words these bytes
// are premultiplied ARGB32, the layout of an overlay canvas, so the overlay draws on them as they are.
// Consumers that need straight R, G, B, A bytes (files, the clipboard, image blocks) call to_rgba(),
// once. `x`, `y` is the virtual-screen position of the top-left pixel and may be negative.
struct CapturedImage {
    PixelBuffer bgra;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    // An image of the size with every byte 0 (nothing covered yet).
    static CapturedImage blank(std::uint32_t width, std::uint32_t height, std::int32_t x = 0,
                               std::int32_t y = 0);
    // The pixels as R, G, B, A bytes, rows top-down, width × 4 apart (the same values: opaque and
    // uncovered pixels are the same premultiplied or straight).
    std::vector<std::uint8_t> to_rgba() const;
};

// ---- Splitting work over threads -------------------------------------------------------------------

// A half-open range [begin, end) of pixels or rows.
struct IndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// Cuts `count` items into consecutive chunks of ceil(count / parts) items (at least 1), the last one
// possibly shorter; so there may be fewer chunks than `parts`. No chunks for count 0; `parts` 0 counts as 1.
std::vector<IndexRange> split_even(std::size_t count, std::size_t parts);

// The number of processors available to the process, or 4 when the system cannot tell.
unsigned parallelism_or_four();

// Per-pixel passes over buffers above this many bytes (1 MiB − 1) are split over threads.
inline constexpr std::size_t parallel_pass_min_bytes = 0x100000;
inline constexpr unsigned max_pass_threads = 8;

// The pixel chunks of a per-pixel pass over `byte_length` bytes given `parallelism` processors: one
// chunk means the calling thread does it all; several mean one scoped thread each (at most 8). Only whole
// 4-byte pixels are covered, and the ranges count pixels, not bytes.
std::vector<IndexRange> pixel_pass_chunks(std::size_t byte_length, unsigned parallelism);

// Runs fn(range) for each chunk: on the calling thread when there is at most one, otherwise one thread per
// chunk, all joined before returning. An exception escaping fn on a helper thread ends the process.
template <typename Fn>
void run_chunks(std::span<const IndexRange> chunks, Fn&& fn) {
    if (chunks.size() <= 1) {
        for (const IndexRange& c : chunks) fn(c);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(chunks.size());
    for (const IndexRange& c : chunks) workers.emplace_back([&fn, c] { fn(c); });
}

// ---- Channel order and alpha -----------------------------------------------------------------------

// Swaps bytes 0 and 2 of every whole 4-byte pixel in place (BGRA <-> RGBA); a trailing part of fewer than
// 4 bytes is left alone. Buffers of 1 MiB and more are split over up to 8 threads.
void swap_red_blue(std::span<std::uint8_t> pixels);

// B, G, R, A pixels of `bgra` into `rgba` as R, G, B, A, over min(sizes) / 4 pixels, split like
// swap_red_blue. The reference form is the plain byte-by-byte definition the fast one is tested against.
void bgra_to_rgba(std::span<const std::uint8_t> bgra, std::span<std::uint8_t> rgba);
void bgra_to_rgba_reference(std::span<const std::uint8_t> bgra, std::span<std::uint8_t> rgba);

// Byte 3 of every whole 4-byte pixel becomes 255, in place, split like swap_red_blue. GDI leaves the
// fourth byte of a screen copy undefined (0 under Wine), and captured pixels are opaque.
void make_opaque(std::span<std::uint8_t> pixels);
// The same with `parallelism` processors in place of the machine's (1: on the calling thread).
void make_opaque(std::span<std::uint8_t> pixels, unsigned parallelism);

// Copies pixels [x, x + width) of row `row` from `src` to `dst`, exchanging bytes 0 and 2 of each.
// Both buffers hold rows `stride` bytes apart; `src` starts at row 0, `dst` at row `first_row` (it may be
// the band of rows one thread owns). A span that does not lie inside both buffers is not copied.
void copy_row_swap_rb(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, std::size_t stride,
                      std::size_t first_row, std::size_t x, std::size_t width, std::size_t row);

// copy_row_swap_rb for rows [rows.begin, rows.end).
void copy_rows_swap_chunk(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst,
                          std::size_t stride, std::size_t first_row, std::size_t x, std::size_t width,
                          IndexRange rows);

// The rectangle (x, y, width, height) of `src` into the same place of `dst`, bytes 0 and 2 exchanged;
// both buffers are whole images with rows `stride` bytes apart. With `threads` ≤ 1 on the calling thread,
// otherwise rows in chunks of ceil(height / threads), one thread each.
void copy_rect_swap_rb(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, std::size_t stride,
                       std::size_t x, std::size_t y, std::size_t width, std::size_t height,
                       unsigned threads);

// ---- Dimming and layers ----------------------------------------------------------------------------

// Bytes 0, 1 and 2 of every whole 4-byte pixel become (byte × factor) >> 8, at most 255; byte 3 is kept.
// Factors up to 256 only darken (the overlay uses 135).
void dim_rgb_span(std::span<std::uint8_t> pixels, std::uint32_t factor);
// dim_rgb_span of `src` written to `dst`, over min(sizes) / 4 pixels; `src` is left as it is.
void dim_rgb_copy(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, std::uint32_t factor);

// An image of 4-byte pixels, rows width × 4 bytes apart, top-down.
struct PixelView {
    std::span<const std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline PixelView view_of(const CapturedImage& image) {
    return {image.bgra.bytes(), image.width, image.height};
}

// Copies `src` into `dst` (dst_width × dst_height pixels, rows dst_width × 4 bytes) with its top-left at
// (dx, dy), clipped to the destination. Nothing to copy is success. A row whose span runs past either
// pixel list stops the copy with "Pin layer out of bounds"; rows copied before it stay.
Result<void> blit_layer(std::span<std::uint8_t> dst, std::uint32_t dst_width, std::uint32_t dst_height,
                        std::int32_t dx, std::int32_t dy, PixelView src);

}  // namespace velmora
