// frame_present_win.h: the overlay's presentation surface: a memory DC with a 32-bit top-down DIB section
// of the image size, and the presenter that copies a rectangle of the frame canvas into it and blits it
// to the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "common/handles_win.h"
#include "common/result.h"
#include "overlay/frame.h"

namespace velmora {

// Owns the DC and the bitmap; the bitmap stays selected into the DC for the surface's life and is put
// back out before both are deleted. `bits` are width × height × 4 bytes, B, G, R, A, rows top-down.
class DibSurface {
  public:
    DibSurface() = default;
    DibSurface(DibSurface&&) noexcept = default;
    DibSurface& operator=(DibSurface&&) noexcept;
    ~DibSurface();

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

// CreateCompatibleDC(NULL) ("CreateCompatibleDC failed"), CreateDIBSection of the 32-bit top-down header
// ("CreateDIBSection failed: {}" with the system error), and the bitmap selected into the DC.
Result<DibSurface> create_dib_dc(int width, int height);

// Presents frame rectangles on a window: rows into the DIB (split over the pool for large rectangles),
// then a BitBlt from the memory DC. A failed GetDC skips the blit; the next present shows the frame.
class WindowPresenter final : public FramePresenter {
  public:
    WindowPresenter(HWND window, DibSurface& surface, FramePool* pool)
        : window_(window), surface_(surface), pool_(pool) {}
    void present(const Canvas& frame, IRect rect) override;
    // The same into the DC of a WM_PAINT, whose paint rectangle is already clipped.
    void present_to(HDC target, const Canvas& frame, IRect rect);

  private:
    HWND window_;
    DibSurface& surface_;
    FramePool* pool_;
};

}  // namespace velmora
