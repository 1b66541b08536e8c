// canvas.cpp: the Canvas surface wrapper and its edge conversions (premultiply in, demultiply out).
#include "render/canvas.h"

#include <cstdint>

#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace velmora {

// Wraps a cairo ARGB32 image surface as a movable owner of premultiplied pixels and converts to
// and from byte images at its edges. The factories check sizes and cairo's status before a Canvas
// takes the surface, and release() gives it back. Row conversions come in pairs: a plain reference
// and a fast little-endian form meant to give the same values, so a change to one needs the same
// change in the other. init_drawing paints a throwaway 1 x 1 surface and keeps nothing but what
// cairo itself sets up on first use.
void init_drawing() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

namespace {

// round(c * a / 255) exactly: c * a / 255 is never a half, so "add half, divide" has no tie to break.
constexpr std::uint8_t mul_div255(unsigned c, unsigned a) {
    // Doubling both sides keeps the half a whole number. For c 200 and a 127, (50800 + 255) / 510
    // gives 100, the rounding of 99.6.
    return static_cast<std::uint8_t>((2 * c * a + 255) / 510);
}

// Undoes the multiplication with rounding, though not without loss: 200 at alpha 128 is stored as
// 100 and comes back as (25500 + 64) / 128 = 199. Alpha 0 has no colour to recover and would
// divide by zero.
constexpr std::uint8_t demul(unsigned c, unsigned a) {
    if (a == 0) return 0;
    const unsigned v = (c * 255 + a / 2) / a;
    // A channel greater than its alpha is not valid premultiplied data; the clamp keeps it from
    // wrapping round in the byte.
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// Every (alpha, channel) pair demultiplied in advance: 64 KiB, built at compile time.
struct DemulTable {
    std::array<std::uint8_t, 65536> v{};
    constexpr DemulTable() {
        // Alpha is the high byte of the index, so the 256 entries for one alpha lie together and a
        // pixel needs one row lookup for its three channels.
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c) v[a << 8 | c] = demul(c, a);
    }
};
constexpr DemulTable kDemul;

// memcpy reads the word without requiring the byte pointer to be aligned or breaking the aliasing
// rules.
std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The fast paths read pixels as whole words and rely on this byte order; on other machines they
// hand over to the reference versions.
constexpr bool kLittle = std::endian::native == std::endian::little;

}  // namespace

PremulPixel premultiply(Rgba c) {
    return PremulPixel{mul_div255(c.r, c.a), mul_div255(c.g, c.a), mul_div255(c.b, c.a), c.a};
}

Rgba unpremultiply(PremulPixel p) { return Rgba{demul(p.r, p.a), demul(p.g, p.a), demul(p.b, p.a), p.a}; }

namespace convert {

void rgba_to_premul_reference(const std::uint8_t* src, std::uint32_t* dst, int count) {
    for (int i = 0; i < count; ++i, src += 4)
        dst[i] = pack_premul(premultiply(Rgba{src[0], src[1], src[2], src[3]}));
}

void rgba_to_premul_fast(const std::uint8_t* src, std::uint32_t* dst, int count) {
    if constexpr (!kLittle) return rgba_to_premul_reference(src, dst, count);
    // Branch-free so the compiler can vectorise it: alpha 255 and 0 come out right from the same
    // arithmetic. R and B are multiplied side by side in one word; the 16-bit lanes never carry into each
    // other (c * a + 128 + 254 < 65536), and the result is exact rounding, the same as mul_div255.
    for (int i = 0; i < count; ++i, src += 4) {
        const std::uint32_t v = load32(src);  // 0xAABBGGRR
        const std::uint32_t a = v >> 24;
        // Red goes to the upper lane and blue to the lower, which is already their order in the
        // canvas word. The constant adds 128 to both lanes for rounding.
        std::uint32_t rb = ((v & 0xFFu) << 16 | ((v >> 16) & 0xFFu)) * a + 0x00800080u;
        // Adding the high byte and shifting by 8 replaces the division by 255: 200 at alpha 127
        // gives 25528, plus 99 is 25627, and the shift leaves 100. The masks cut off what slips
        // over from the other lane.
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        std::uint32_t g = ((v >> 8) & 0xFFu) * a + 0x80u;
        g = ((g + (g >> 8)) >> 8) & 0xFFu;
        dst[i] = a << 24 | rb | g << 8;
    }
}

void premul_to_rgba_reference(const std::uint32_t* src, std::uint8_t* dst, int count) {
    for (int i = 0; i < count; ++i, dst += 4) {
        const Rgba c = unpremultiply(unpack_premul(src[i]));
        dst[0] = c.r, dst[1] = c.g, dst[2] = c.b, dst[3] = c.a;
    }
}

void premul_to_rgba_fast(const std::uint32_t* src, std::uint8_t* dst, int count) {
    if constexpr (!kLittle) return premul_to_rgba_reference(src, dst, count);
    for (int i = 0; i < count; ++i, dst += 4) {
        const std::uint32_t v = src[i];  // 0xAARRGGBB
        const std::uint32_t a = v >> 24;
        // Opaque pixels need no division, just red and blue exchanged; alpha and green stay where
        // they are.
        if (a == 255) {
            store32(dst, (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | ((v >> 16) & 0xFFu));
        } else if (a == 0) {
            // Matches the reference, where alpha 0 turns the three colour channels into 0 as well.
            store32(dst, 0);
        } else {
            const std::uint8_t* t = kDemul.v.data() + (a << 8);
            const std::uint32_t r = t[(v >> 16) & 0xFFu], g = t[(v >> 8) & 0xFFu], b = t[v & 0xFFu];
            store32(dst, a << 24 | b << 16 | g << 8 | r);
        }
    }
}

void bgrx_to_premul_reference(const std::uint8_t* src, std::uint32_t* dst, int count) {
    // The source order is blue, green, red. With alpha 255 the premultiplied values equal the
    // plain ones, so nothing is multiplied.
    for (int i = 0; i < count; ++i, src += 4) dst[i] = pack_premul(PremulPixel{src[2], src[1], src[0], 255});
}

void bgrx_to_premul_fast(const std::uint8_t* src, std::uint32_t* dst, int count) {
    if constexpr (!kLittle) return bgrx_to_premul_reference(src, dst, count);
    // In memory a BGRX pixel already is the canvas word; only the undefined fourth byte changes.
    for (int i = 0; i < count; ++i, src += 4) dst[i] = load32(src) | 0xFF000000u;
}

}  // namespace convert

// Takes over the caller's reference to the surface, which release() later drops. The factories
// test the surface's status first, so the cached pointer and sizes describe a usable image.
Canvas::Canvas(cairo_surface_t* surface)
    : surface_(surface),
      data_(cairo_image_surface_get_data(surface)),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)),
      stride_(cairo_image_surface_get_stride(surface)) {}

// The source is left empty with its clip back at 0 and -1, so its destructor has no surface to
// destroy.
Canvas::Canvas(Canvas&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      clip_top_(std::exchange(other.clip_top_, 0)),
      clip_bottom_(std::exchange(other.clip_bottom_, -1)) {}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
    // Without this test a self-assignment would release the surface and then take over nothing.
    if (this != &other) {
        release();
        surface_ = std::exchange(other.surface_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        clip_top_ = std::exchange(other.clip_top_, 0);
        clip_bottom_ = std::exchange(other.clip_bottom_, -1);
    }
    return *this;
}

Canvas::~Canvas() { release(); }

void Canvas::release() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    data_ = nullptr;
    width_ = height_ = stride_ = 0;
    clip_top_ = 0;
    clip_bottom_ = -1;
}

Result<Canvas> Canvas::create(int width, int height) {
    if (width <= 0 || height <= 0)
        return fail(fmt::format("canvas size {} x {} is not positive", width, height));
    if (width > kMaxSide || height > kMaxSide)
        return fail(fmt::format("canvas size {} x {} exceeds the {}-pixel limit of the rasteriser", width,
                                height, kMaxSide));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (const cairo_status_t st = cairo_surface_status(s); st != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);  // an error surface is a valid object to destroy
        return fail(
            fmt::format("cannot create a {} x {} canvas: {}", width, height, cairo_status_to_string(st)));
    }
    return Canvas(s);
}

Result<Canvas> Canvas::from_rgba(const std::uint8_t* rows, int width, int height, std::size_t stride) {
    auto c = create(width, height);
    if (!c) return c;
    // The stride belongs to the source rows and may include padding; the canvas has its own row
    // distance.
    for (int y = 0; y < height; ++y) convert::rgba_to_premul_fast(rows + y * stride, c->row(y), width);
    return c;
}

Result<Canvas> Canvas::from_bgrx(const std::uint8_t* rows, int width, int height, std::size_t stride) {
    auto c = create(width, height);
    if (!c) return c;
    for (int y = 0; y < height; ++y) convert::bgrx_to_premul_fast(rows + y * stride, c->row(y), width);
    return c;
}

Result<Canvas> Canvas::clone() const {
    // Cloning an empty canvas succeeds with another empty one, where create would reject the zero
    // size.
    if (empty()) return Canvas();
    auto c = create(width_, height_);
    if (c) c->copy_pixels_from(*this);
    return c;
}

// The canvas draws straight into the caller's bytes and does not own them, so they must outlive
// it.
Result<Canvas> Canvas::over_memory(std::span<std::uint8_t> bytes, int width, int height, std::size_t stride) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return fail(fmt::format("canvas size {} x {} is not usable", width, height));
    const int cairo_stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // The stride is first compared with cairo's minimum, which is positive here, so the later
    // division cannot be by zero. The buffer must hold a full stride for the last row too.
    if (cairo_stride < 0 || stride < std::size_t(cairo_stride) || stride % 4 != 0 || stride > INT32_MAX ||
        bytes.size() / stride < std::size_t(height))
        return fail(fmt::format("{} bytes with stride {} do not hold a {} x {} canvas", bytes.size(), stride, width,
                                height));
    cairo_surface_t* s = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_ARGB32, width, height,
                                                             static_cast<int>(stride));
    if (const cairo_status_t st = cairo_surface_status(s); st != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return fail(fmt::format("cannot make a {} x {} canvas on memory: {}", width, height, cairo_status_to_string(st)));
    }
    return Canvas(s);
}

bool Canvas::copy_pixels_from(const Canvas& other) {
    if (empty() || other.width_ != width_ || other.height_ != height_) return false;
    // Two canvases on the same memory already have equal pixels, and memcpy must not be given
    // overlapping ranges.
    if (other.data_ == data_) return true;
    for (int y = 0; y < height_; ++y) std::memcpy(row(y), other.row(y), std::size_t(width_) * 4);
    return true;
}

Result<Canvas> Canvas::row_band_view(int top, int bottom) {
    // Out-of-range bounds are cut to the canvas, and bottom is kept at or below top: on a height
    // of 100, rows 90 to 120 become 90 to 100. A band left without rows gives an empty canvas, not
    // an error.
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    if (empty() || bottom <= top) return Canvas();
    // The view has the full size and shares these pixels without holding the original surface, so
    // it must not outlive this canvas. The band is recorded in its clip bounds.
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(data_, CAIRO_FORMAT_ARGB32, width_, height_, stride_);
    if (const cairo_status_t st = cairo_surface_status(s); st != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return fail(fmt::format("cannot make a view of a {} x {} canvas: {}", width_, height_,
                                cairo_status_to_string(st)));
    }
    Canvas view(s);
    view.clip_top_ = top;
    view.clip_bottom_ = bottom;
    return view;
}

void Canvas::fill(Rgba c) {
    // Converted once and then written over the old pixels, not blended with them. Red 255 at alpha
    // 128 becomes the word 0x80800000.
    const std::uint32_t v = pack_premul(premultiply(c));
    for (int y = 0; y < height_; ++y) std::fill_n(row(y), width_, v);
}

void Canvas::to_rgba(std::uint8_t* out, std::size_t stride) const {
    // The caller provides room for height rows at the given stride; padding between rows is left
    // untouched.
    for (int y = 0; y < height_; ++y) convert::premul_to_rgba_fast(row(y), out + y * stride, width_);
}

Result<void> Canvas::status() const {
    if (empty()) return fail("the canvas is empty");
    // An error on a cairo surface stays set, so a check after a run of drawing still reports a
    // surface failure from an earlier step.
    const cairo_status_t st = cairo_surface_status(surface_);
    if (st != CAIRO_STATUS_SUCCESS)
        return fail(fmt::format("drawing failed: {}", cairo_status_to_string(st)));
    return ok();
}

}  // namespace velmora
