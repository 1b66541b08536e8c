// present_win.h: putting a Canvas on the screen, shared by every own-drawn window (tray menu, overlay,
// pins, long screenshot, settings): a memory DC holding a 32-bit top-down DIB section, the row copy from
// a canvas into it, and the push of a layered window with per-pixel alpha.
//
// A canvas keeps its premultiplied pixels as the bytes B, G, R, A, which is exactly what a 32-bit DIB and
// UpdateLayeredWindow's AC_SRC_ALPHA expect, so presenting is a plain row copy with no channel swap.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "common/handles_win.h"
#include "common/result.h"
#include "render/canvas.h"
#include "render/geometry.h"

namespace velmora {

// Owns the DC and the bitmap; the bitmap stays selected into the DC for the surface's life and is put
// back out before both are deleted. `bits` are width x height x 4 bytes, B, G, R, A, rows top-down and
// width x 4 bytes apart; they stay valid as long as the surface.
class DibSurface {
  public:
    DibSurface() = default;
    DibSurface(DibSurface&& other) noexcept;
    DibSurface& operator=(DibSurface&& other) noexcept;
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;
    ~DibSurface();

    bool empty() const { return !dc_; }
    HDC dc() const { return dc_.get(); }
    HBITMAP bitmap() const { return bitmap_.get(); }
    std::span<std::uint8_t> bits() const { return bits_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    friend Result<DibSurface> create_dib_dc(int width, int height);
    void release();

    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ previous_ = nullptr;
    std::span<std::uint8_t> bits_;
    int width_ = 0;
    int height_ = 0;
};

// CreateCompatibleDC(NULL) (failure: "CreateCompatibleDC failed"), CreateDIBSection of a 32-bit top-down
// BI_RGB header of the size (failure: "CreateDIBSection failed: {}" with the system error; a side of 0
// or less fails the same way), then the bitmap selected into the DC.
Result<DibSurface> create_dib_dc(int width, int height);

// The rectangle of the canvas into the same place of the DIB, rows copied as they are. Clamped to both;
// nothing happens for an empty rectangle. Waits for GDI's pending batch first, since a blit still queued
// from the DIB must not see half-written rows.
void copy_rows_to_dib(const Canvas& canvas, const DibSurface& dib, IRect rect);
// The whole canvas (its top-left part when the DIB is smaller).
void copy_rows_to_dib(const Canvas& canvas, const DibSurface& dib);

// UpdateLayeredWindow of the whole DIB at the window's current top-left corner (GetWindowRect), from
// source point (0, 0), AC_SRC_OVER with constant alpha 255 and AC_SRC_ALPHA. Fails without a screen DC
// (nothing pushed) or when the system refuses the update, with the system's error text.
Result<void> push_layered(HWND window, const DibSurface& dib);

}  // namespace velmora
