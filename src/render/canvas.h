// canvas.h: `Canvas`, the premultiplied raster every drawing operation and output path works on, with
// the pixel conversions at its edges (straight RGBA rows in and out, opaque BGRX rows in).
//
// A Canvas owns one cairo image surface in CAIRO_FORMAT_ARGB32: premultiplied alpha, one native-endian
// 32-bit word per pixel with A in the high byte, so on x86-64 the bytes in memory are B, G, R, A - the
// layout of a Windows 32-bit DIB, which presents without a channel swap. Rows are top-down; stride is in
// bytes and may exceed 4 x width. Read pixels by channel name (`pixel`), never by byte position.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.h"
#include "common/rgba.h"

typedef struct _cairo_surface cairo_surface_t;

namespace velmora {

// Makes one cairo call (a 1 x 1 surface created, drawn on and destroyed). The program's entry calls it on
// the UI thread before any worker thread starts: cairo's static Windows build initialises its global
// mutexes lazily on first use, without thread safety, so the first call must not race another.
void init_drawing();

// One canvas pixel by channel, premultiplied (each of r, g, b is at most a in a well-formed canvas).
struct PremulPixel {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    bool operator==(const PremulPixel&) const = default;
};

// The packed canvas word: A in bits 24-31, R 16-23, G 8-15, B 0-7.
constexpr std::uint32_t pack_premul(PremulPixel p) {
    return std::uint32_t{p.a} << 24 | std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
}
constexpr PremulPixel unpack_premul(std::uint32_t v) {
    return PremulPixel{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)};
}

// Premultiplies one straight colour, rounding to nearest (the rule of every conversion into a canvas).
PremulPixel premultiply(Rgba c);
// Back to straight alpha, rounding to nearest; alpha 0 gives transparent black, and channels above alpha
// (a malformed premultiplied pixel) saturate at 255.
Rgba unpremultiply(PremulPixel p);

// Byte offsets of the channels inside one pixel in memory, for loops that walk rows of bytes.
inline constexpr int kByteB = std::endian::native == std::endian::little ? 0 : 3;
inline constexpr int kByteG = std::endian::native == std::endian::little ? 1 : 2;
inline constexpr int kByteR = std::endian::native == std::endian::little ? 2 : 1;
inline constexpr int kByteA = std::endian::native == std::endian::little ? 3 : 0;

class Canvas {
  public:
    // cairo refuses image surfaces wider or taller than this; long screenshots and pins stay below it.
    static constexpr int kMaxSide = 32767;

    // A transparent canvas. Fails with a text for a side of 0 or less, a side above kMaxSide, or when
    // cairo cannot make the surface (out of memory).
    static Result<Canvas> create(int width, int height);
    // From straight-alpha RGBA rows (4 bytes per pixel, R first, rows top-down, `stride` bytes apart).
    static Result<Canvas> from_rgba(const std::uint8_t* rows, int width, int height, std::size_t stride);
    // From BGRX rows as a GDI grab returns them: the fourth byte is undefined, the result is opaque.
    static Result<Canvas> from_bgrx(const std::uint8_t* rows, int width, int height, std::size_t stride);

    // An empty canvas (no surface): width and height 0. Moved-from canvases are empty too.
    Canvas() = default;
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    // A canvas on pixels it does not own, such as a DIB section's, so drawing lands where the window
    // blits from: `bytes` holds `height` rows `stride` bytes apart in the canvas's layout and must outlive
    // the canvas. Fails like create for a bad size, and for a stride or span too small for the rows.
    static Result<Canvas> over_memory(std::span<std::uint8_t> bytes, int width, int height, std::size_t stride);

    // A pixel-for-pixel copy.
    Result<Canvas> clone() const;
    // Copies the pixels of a canvas of the same size into this one; false (nothing copied) otherwise.
    bool copy_pixels_from(const Canvas& other);
    // A second canvas on the same pixels whose painters draw only into rows [top, bottom) (clamped to
    // the canvas): views of disjoint row bands can be painted on different threads at once, and each
    // gives exactly the pixels an unclipped painter gives in its rows. Only painters are clipped; row
    // access and the pixel effects that use it are not. The view must not outlive this canvas. Empty
    // when the canvas is empty or the band holds no row.
    Result<Canvas> row_band_view(int top, int bottom);
    // The rows painters of this canvas are limited to (all rows for an ordinary canvas).
    int clip_top() const { return clip_top_; }
    int clip_bottom() const { return clip_bottom_ < 0 ? height_ : clip_bottom_; }

    bool empty() const { return surface_ == nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes from one row to the next.
    int stride() const { return stride_; }
    // The first byte of row 0. Writing through it is allowed at any time between drawing calls.
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint32_t* row(int y) {
        return reinterpret_cast<std::uint32_t*>(data_ + std::ptrdiff_t{y} * stride_);
    }
    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(data_ + std::ptrdiff_t{y} * stride_);
    }

    // Unchecked: (x, y) must lie inside the canvas.
    PremulPixel pixel(int x, int y) const { return unpack_premul(row(y)[x]); }
    void set_pixel(int x, int y, PremulPixel p) { row(y)[x] = pack_premul(p); }
    // Every pixel set to one straight colour (premultiplied on the way in).
    void fill(Rgba c);

    // Straight RGBA rows out (4 bytes per pixel, R first, `stride` bytes apart), demultiplied once here.
    void to_rgba(std::uint8_t* out, std::size_t stride) const;

    // cairo's sticky error state, checked at the edges (before output): the canvas is unusable after it.
    Result<void> status() const;

    // For the drawing module only: the surface the painter draws on.
    cairo_surface_t* surface() const { return surface_; }

  private:
    explicit Canvas(cairo_surface_t* surface);
    void release();

    cairo_surface_t* surface_ = nullptr;
    std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    int clip_top_ = 0;
    int clip_bottom_ = -1;  // -1: the canvas's height
};

// The row conversions behind from_rgba, from_bgrx and to_rgba. The fast forms are what the canvas uses;
// the reference forms are the plain per-channel definition they are tested against pixel for pixel.
namespace convert {
void rgba_to_premul_reference(const std::uint8_t* src, std::uint32_t* dst, int count);
void rgba_to_premul_fast(const std::uint8_t* src, std::uint32_t* dst, int count);
void premul_to_rgba_reference(const std::uint32_t* src, std::uint8_t* dst, int count);
void premul_to_rgba_fast(const std::uint32_t* src, std::uint8_t* dst, int count);
void bgrx_to_premul_reference(const std::uint8_t* src, std::uint32_t* dst, int count);
void bgrx_to_premul_fast(const std::uint8_t* src, std::uint32_t* dst, int count);
}  // namespace convert

}  // namespace velmora
