// frame_present_win.cpp: the overlay's blits from its DIB surface.
#include "overlay/frame_present_win.h"

#include <fmt/format.h>

#include <utility>

#include "overlay/overlay_geometry.h"

namespace velmora {

namespace {

// A frame canvas made over the section's own pixels needs no copy.
bool in_section(const Canvas& frame, const DibSurface& surface) {
    return !frame.empty() && frame.data() == surface.bits().data();
}

}  // namespace

void WindowPresenter::present(const Canvas& frame, IRect rect) {
    const auto r = intersect_rect(rect, IRect{0, 0, surface_.width(), surface_.height()});
    if (!r) return;
    // A blit from the DIB may still be queued in GDI's batch; it must finish before the bits change.
    GdiFlush();
    if (!in_section(frame, surface_)) copy_rows_to_dib(frame, surface_.bits(), *r, pool_);
    WindowDc dc(window_);
    if (!dc.get()) return;
    BitBlt(dc.get(), r->x, r->y, r->width, r->height, surface_.dc(), r->x, r->y, SRCCOPY);
    // The next frame may be drawn into these very pixels: the blit must have read them by then.
    GdiFlush();
}

void WindowPresenter::present_to(HDC target, const Canvas& frame, IRect rect) {
    const auto r = intersect_rect(rect, IRect{0, 0, surface_.width(), surface_.height()});
    if (!r || !target) return;
    // The DIB may lag the canvas (a present skipped for a failed GetDC); refresh the rows first.
    GdiFlush();
    if (!in_section(frame, surface_)) copy_rows_to_dib(frame, surface_.bits(), *r, pool_);
    BitBlt(target, r->x, r->y, r->width, r->height, surface_.dc(), r->x, r->y, SRCCOPY);
    GdiFlush();
}

}  // namespace velmora
