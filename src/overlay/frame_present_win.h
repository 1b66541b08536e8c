// frame_present_win.h: the overlay's presenter, which copies a rectangle of the frame canvas into the
// window's DIB surface (render/present_win.h) over the session's pool and blits it to the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "common/handles_win.h"
#include "common/result.h"
#include "overlay/frame.h"
#include "render/present_win.h"

namespace velmora {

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
