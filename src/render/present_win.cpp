// present_win.cpp: the DIB section surface, the canvas row copy and the layered-window push.
#include "render/present_win.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "common/shell_win.h"

namespace velmora {

// Carries finished canvas pixels into a 32-bit GDI bitmap and from there to a layered window.
// create_dib_dc makes the surface, copy_rows_to_dib overwrites part or all of it, and push_layered
// hands the whole surface to the window. DibSurface keeps the DC, its bitmap and the bitmap the DC
// had before together, because they must be taken apart in a fixed order. Rows are copied as raw
// bytes, which is why the byte order is checked at compile time.
static_assert(std::endian::native == std::endian::little, "canvas words are the bytes B, G, R, A");

DibSurface::DibSurface(DibSurface&& other) noexcept
    : dc_(std::move(other.dc_)),
      bitmap_(std::move(other.bitmap_)),
      previous_(std::exchange(other.previous_, nullptr)),
      bits_(std::exchange(other.bits_, {})),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

DibSurface& DibSurface::operator=(DibSurface&& other) noexcept {
    if (this != &other) {
        // Must come before the moves: replacing the old handles directly would skip putting the
        // DC's own bitmap back.
        release();
        dc_ = std::move(other.dc_);
        bitmap_ = std::move(other.bitmap_);
        previous_ = std::exchange(other.previous_, nullptr);
        bits_ = std::exchange(other.bits_, {});
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

DibSurface::~DibSurface() { release(); }

void DibSurface::release() {
    // A bitmap still selected into a DC cannot be deleted: put the DC's own bitmap back first.
    if (dc_ && previous_) SelectObject(dc_.get(), previous_);
    previous_ = nullptr;
    bitmap_.reset();
    dc_.reset();
    bits_ = {};
    width_ = height_ = 0;
}

Result<DibSurface> create_dib_dc(int width, int height) {
    if (width <= 0 || height <= 0) {
        return fail(fmt::format("CreateDIBSection failed: {}", system_error_text(ERROR_INVALID_PARAMETER)));
    }
    DibSurface surface;
    surface.dc_.reset(CreateCompatibleDC(nullptr));
    if (!surface.dc_) return fail("CreateCompatibleDC failed");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows, like the canvas
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    surface.bitmap_.reset(CreateDIBSection(surface.dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!surface.bitmap_ || !bits) {
        // Read at once, before the cleanup of `surface` makes calls that could replace the
        // thread's last error.
        const std::string error = last_error_text();
        return fail(fmt::format("CreateDIBSection failed: {}", error));  // the DC goes with `surface`
    }
    // SelectObject returns the bitmap it displaces, which release() needs later.
    surface.previous_ = SelectObject(surface.dc_.get(), surface.bitmap_.get());
    // The bitmap owns this memory, so the span is valid only as long as the bitmap. Rows of 4-byte
    // pixels need no padding: 100 x 50 gives 20,000 bytes.
    surface.bits_ = {static_cast<std::uint8_t*>(bits), std::size_t(width) * std::size_t(height) * 4};
    surface.width_ = width;
    surface.height_ = height;
    return surface;
}

void copy_rows_to_dib(const Canvas& canvas, const DibSurface& dib, IRect rect) {
    if (canvas.empty() || dib.empty()) return;
    // Clips to both surfaces without shifting, since a pixel has the same coordinates in each: x =
    // -5 with width 20 copies columns 0 to 14.
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    const int x1 = std::min({rect.x + rect.width, canvas.width(), dib.width()});
    const int y1 = std::min({rect.y + rect.height, canvas.height(), dib.height()});
    if (x0 >= x1 || y0 >= y1) return;
    // GDI may batch drawing calls; they have to finish before the bitmap's memory is written
    // directly.
    GdiFlush();
    const std::size_t stride = std::size_t(dib.width()) * 4;
    const std::size_t bytes = std::size_t(x1 - x0) * 4;
    std::uint8_t* out = dib.bits().data();
    for (int y = y0; y < y1; ++y)
        std::memcpy(out + std::size_t(y) * stride + std::size_t(x0) * 4, canvas.row(y) + x0, bytes);
}

void copy_rows_to_dib(const Canvas& canvas, const DibSurface& dib) {
    copy_rows_to_dib(canvas, dib, IRect{0, 0, canvas.width(), canvas.height()});
}

Result<void> push_layered(HWND window, const DibSurface& dib) {
    if (dib.empty()) return fail("no surface to push");
    RECT r{};
    // The current position is passed back unchanged, so the window stays in place while its size
    // becomes that of the surface.
    if (!GetWindowRect(window, &r)) return fail(last_error_text());
    WindowDc screen(nullptr);
    if (!screen.get()) return fail("GetDC failed");
    POINT position{r.left, r.top};
    SIZE size{dib.width(), dib.height()};
    POINT source{0, 0};
    // Constant alpha 255 leaves the blending to each pixel's own alpha, and AC_SRC_ALPHA expects
    // premultiplied colours.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiFlush();
    if (!UpdateLayeredWindow(window, screen.get(), &position, &size, dib.dc(), &source, 0, &blend,
                             ULW_ALPHA)) {
        return fail(last_error_text());
    }
    return ok();
}

}  // namespace velmora
