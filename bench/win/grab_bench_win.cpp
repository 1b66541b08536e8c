// grab_bench_win.cpp: the whole-virtual-screen grab against a bare BitBlt of the same screen into a
// 32-bit DIB section, in the same run. Prints the medians and their ratio, and beside them the bare blit
// cut into eight bands of rows: faster under Wine, but the grab stays one blit, since rows blitted apart
// can show different moments of a changing screen. Run it under Wine on an Xvfb of the size to measure
// (scripts/bench-win does that for 1920x1080 and 3840x2160).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "capture/gdi_capture_win.h"

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What any grab must at least do: BitBlt the virtual screen into a new top-down 32-bit DIB, in one call
// or in `bands` calls of consecutive rows.
double bare_bitblt_ms(int x, int y, int w, int h, int bands) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    const auto t0 = Clock::now();
    for (int k = 0; k < bands; ++k) {
        const int top = h * k / bands, bottom = h * (k + 1) / bands;
        BitBlt(mem, 0, top, w, bottom - top, screen, x, y + top, SRCCOPY | CAPTUREBLT);
    }
    GdiFlush();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ms;
}

}  // namespace

int main() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    constexpr int kRuns = 15;
    std::vector<double> bare, banded, grab;
    for (int i = 0; i < kRuns; ++i) {
        bare.push_back(bare_bitblt_ms(x, y, w, h, 1));
        banded.push_back(bare_bitblt_ms(x, y, w, h, 8));
        const auto t0 = Clock::now();
        const auto image = velmora::capture_virtual_screen();
        grab.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!image) {
            std::printf("grab failed: %s\n", image.error().c_str());
            return 1;
        }
    }
    const double b = median_ms(bare), s = median_ms(banded), g = median_ms(grab);
    std::printf("virtual screen %dx%d: bare BitBlt %.1f ms, capture_virtual_screen %.1f ms, ratio %.2f"
                " (bare BitBlt in 8 bands %.1f ms, ratio to it %.2f)\n",
                w, h, b, g, g / b, s, g / s);
    return 0;
}
