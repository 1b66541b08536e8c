// frame_present_win.cpp: the overlay's DIB section and its blits.
#include "overlay/frame_present_win.h"

#include <fmt/format.h>

#include <utility>

#include "overlay/overlay_geometry.h"

namespace velmora {

DibSurface& DibSurface::operator=(DibSurface&& other) noexcept {
    if (this != &other) {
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
    if (width <= 0 || height <= 0) return fail("CreateDIBSection failed: empty size");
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
        const DWORD error = GetLastError();
        return fail(fmt::format("CreateDIBSection failed: {}", error));
    }
    surface.previous_ = SelectObject(surface.dc_.get(), surface.bitmap_.get());
    surface.bits_ = {static_cast<std::uint8_t*>(bits), std::size_t(width) * std::size_t(height) * 4};
    surface.width_ = width;
    surface.height_ = height;
    return surface;
}

void WindowPresenter::present(const Canvas& frame, IRect rect) {
    const auto r = intersect_rect(rect, IRect{0, 0, surface_.width(), surface_.height()});
    if (!r) return;
    // A blit from the DIB may still be queued in GDI's batch; it must finish before the bits change.
    GdiFlush();
    copy_rows_to_dib(frame, surface_.bits(), *r, pool_);
    WindowDc dc(window_);
    if (!dc.get()) return;
    BitBlt(dc.get(), r->x, r->y, r->width, r->height, surface_.dc(), r->x, r->y, SRCCOPY);
}

void WindowPresenter::present_to(HDC target, const Canvas& frame, IRect rect) {
    const auto r = intersect_rect(rect, IRect{0, 0, surface_.width(), surface_.height()});
    if (!r || !target) return;
    // The DIB may lag the canvas (a present skipped for a failed GetDC); refresh the rows first.
    GdiFlush();
    copy_rows_to_dib(frame, surface_.bits(), *r, pool_);
    BitBlt(target, r->x, r->y, r->width, r->height, surface_.dc(), r->x, r->y, SRCCOPY);
}

}  // namespace velmora
