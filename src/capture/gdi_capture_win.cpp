// gdi_capture_win.cpp: GDI grabs, each one BitBlt into a top-down 32-bit DIB section that becomes the
// image, and the choice between the one-blit path and the per-output assembly.
#include "capture/gdi_capture_win.h"

#include <algorithm>

#include <fmt/format.h>

#include <chrono>
#include <span>
#include <vector>

#include "common/debug_log.h"
#include "common/shell_win.h"
#include "capture/capture_timing.h"
#include "capture/hdr/display_list_win.h"
#include "capture/hdr/duplication_win.h"
#include "common/handles_win.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD rop_capture_layered = SRCCOPY | CAPTUREBLT;  // 0x40CC0020

// The section outlives the grab: its bits are the image's pixels.
void delete_section(void* bitmap) { DeleteObject(static_cast<HGDIOBJ>(bitmap)); }

// One grab of (x, y, width, height) from the screen DC: one BitBlt into one DIB section, so the image
// shows one moment of the screen (rows blitted apart could tear under a playing video or a scroll).
// The section's bits become the image as they are; only the undefined fourth byte is set. The memory DC
// and the screen DC are released on every path; the section is deselected before its DC goes.
Result<CapturedImage> grab_gdi(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               DWORD rop, bool timing_lines) {
    WindowDc screen(nullptr);
    if (!screen.get()) return fail("GetDC failed");
    UniqueMemoryDc memory(CreateCompatibleDC(nullptr));
    if (!memory) return fail("CreateCompatibleDC failed");

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top-down, as CapturedImage holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits) return fail(fmt::format("CreateDIBSection failed: {}", last_error_text()));

    const bool timing = timing_lines && timing_env_present();
    const auto blt_start = Clock::now();
    {
        SelectedObject selected(memory.get(), section.get());
        if (!bit_blt(memory.get(), width, height, screen.get(), x, y, rop)) return fail("BitBlt failed");
        GdiFlush();  // the section's bits are only safe to read once GDI has finished writing them
    }
    const auto blt_end = Clock::now();

    const std::span<std::uint8_t> pixels(
        static_cast<std::uint8_t*>(bits),
        static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
    // On this thread: the pass takes ~0.6 ms at 1920x1080 under Wine, where starting helper threads for
    // it took 7-17 ms.
    make_opaque(pixels, 1);
    CapturedImage image;
    image.bgra = PixelBuffer::adopt(pixels, delete_section, section.release());
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.x = x;
    image.y = y;
    if (timing) {
        // Nothing is copied or swapped any more: the second figure is the pass that sets the alpha bytes.
        write_log_line(fmt::format("BitBlt {}，拷贝+交换 {}", format_duration(blt_end - blt_start),
                                   format_duration(Clock::now() - blt_end)));
    }
    return image;
}

Result<CapturedImage> capture_virtual_screen_gdi() {
    const auto start = Clock::now();
    const VirtualScreen screen = virtual_screen_metrics();
    if (screen.width <= 0 || screen.height <= 0) return fail("Virtual screen has zero size");
    Result<CapturedImage> image = grab_gdi(screen.x, screen.y, screen.width, screen.height, rop_capture_layered, true);
    if (image && timing_env_present()) {
        write_log_line(fmt::format("抓屏耗时 {}", format_duration(Clock::now() - start)));
    }
    return image;
}

}  // namespace

bool bit_blt(HDC dst, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
    return BitBlt(dst, 0, 0, width, height, src, src_x, src_y, rop) != FALSE;
}

void warm_screen_capture() {
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    if (HDC mem = CreateCompatibleDC(screen)) {
        if (HBITMAP pixel = CreateCompatibleBitmap(screen, 1, 1)) {
            const HGDIOBJ old = SelectObject(mem, pixel);
            (void)BitBlt(mem, 0, 0, 1, 1, screen, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteObject(pixel);
        }
        DeleteDC(mem);
    }
    ReleaseDC(nullptr, screen);
}

VirtualScreen virtual_screen_metrics() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Result<CapturedImage> grab_screen_rect_gdi(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                           bool capture_layered) {
    // A non-positive height would turn the top-down section into a bottom-up one of another size.
    if (width <= 0 || height <= 0) return fail("Region has zero size");
    return grab_gdi(x, y, width, height, capture_layered ? rop_capture_layered : SRCCOPY, false);
}

Result<CapturedImage> capture_virtual_screen() {
    const std::vector<HdrMonitorInfo> monitors = hdr_monitor_list();
    // An output is HDR only through the display list, so with no HDR display the output list could only
    // confirm the plain grab; DXGI's factory and enumeration cost more than the grab itself.
    if (std::none_of(monitors.begin(), monitors.end(), [](const HdrMonitorInfo& m) { return m.hdr; }))
        return capture_virtual_screen_gdi();

    // Without a factory there is no output list and so no HDR output to treat differently: GDI sees every
    // display, only HDR ones without tone mapping.
    std::vector<CaptureOutput> outputs;
    if (Result<ComPtr<IDXGIFactory1>> factory = create_dxgi_factory()) {
        outputs = list_capture_outputs(*factory->get(), monitors);
    } else {
        debug_line("{}; the screen is grabbed with GDI", factory.error());
    }

    std::vector<OutputPlacement> placements;
    placements.reserve(outputs.size());
    for (const CaptureOutput& o : outputs) placements.push_back({o.left, o.top, o.right, o.bottom, o.hdr});
    if (!any_hdr_output(placements)) return capture_virtual_screen_gdi();

    OutputGrabbers grabbers;
    grabbers.grab_hdr = hdr_output_grabber(outputs);
    grabbers.grab_gdi = [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        return grab_screen_rect_gdi(x, y, w, h, true);
    };
    grabbers.on_hdr_fallback = [&outputs](std::size_t i, std::string_view error) {
        debug_line("HDR capture of {} failed, GDI used: {}", outputs[i].name, error);
    };
    return assemble_virtual_screen(virtual_screen_metrics(), placements, grabbers);
}

}  // namespace velmora
