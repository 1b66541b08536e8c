// gdi_capture_win.cpp: GDI grabs into a top-down 32-bit DIB section and the choice between the one-blit
// path and the per-output assembly.
#include "capture/gdi_capture_win.h"

#include <algorithm>

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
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

// Grabs of 1 MiB and more are blitted in bands of rows, and one helper thread turns each band into RGBA
// while the next one is blitted; it first allocates the image, whose zero fill and first touch (~8 ms at
// 1920x1080 under Wine) overlap the first bands' blits. Only the last band's conversion is left after the
// last blit. Under Wine, eight band blits of the screen also take less time than one blit of it, and a
// thread costs ~2 ms to start, so there is one helper and no more.
constexpr std::size_t banded_min_bytes = parallel_pass_min_bytes;
constexpr std::size_t max_bands = 8;

// Converts the rows of a top-down BGRX section into an opaque RGBA pixel list as they are published, on
// a helper thread when one can be started and otherwise in take() on the calling thread. The helper only
// reads rows published to it; the section must outlive this object, whose destructor joins the helper.
class BandConverter {
public:
    BandConverter(std::span<const std::uint8_t> section, std::size_t row_bytes, bool on_helper)
        : section_(section), row_bytes_(row_bytes) {
        if (!on_helper) return;
        try {
            helper_ = std::jthread([this] { convert_published(); });
        } catch (const std::system_error&) {
            // No thread to spare: take() converts everything after the last blit.
        }
    }
    ~BandConverter() { publish(0, true); }
    BandConverter(const BandConverter&) = delete;
    BandConverter& operator=(const BandConverter&) = delete;

    // The section's rows [0, rows) are written and may be converted.
    void rows_ready(std::size_t rows) { publish(rows, false); }

    // The pixel list, once every row of the section is published.
    std::vector<std::uint8_t> take() {
        if (helper_.joinable()) helper_.join();
        if (pixels_.size() != section_.size()) {  // no helper, or it could not allocate the list
            pixels_.resize(section_.size());
            copy_bgrx_to_rgba_opaque(section_, pixels_);
        }
        return std::move(pixels_);
    }

private:
    void publish(std::size_t rows, bool abandon) {
        {
            std::lock_guard lock(mutex_);
            if (abandon) abandoned_ = true;
            else ready_rows_ = rows;
        }
        changed_.notify_one();
    }

    void convert_published() {
        try {
            pixels_.resize(section_.size());
        } catch (const std::bad_alloc&) {
            return;  // take() tries again, so the failure reaches the caller as it would without a helper
        }
        const std::size_t rows = section_.size() / row_bytes_;
        std::size_t done = 0;
        while (done < rows) {
            std::size_t ready = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return abandoned_ || ready_rows_ > done; });
                if (abandoned_) return;
                ready = ready_rows_;
            }
            const std::size_t begin = done * row_bytes_, bytes = (ready - done) * row_bytes_;
            copy_bgrx_to_rgba_opaque(section_.subspan(begin, bytes), std::span(pixels_).subspan(begin, bytes));
            done = ready;
        }
    }

    const std::span<const std::uint8_t> section_;
    const std::size_t row_bytes_;
    std::vector<std::uint8_t> pixels_;  // the helper's alone until it is joined
    std::mutex mutex_;
    std::condition_variable changed_;  // a plain one: Wine can miss wake-ups of the stop-token waits
    std::size_t ready_rows_ = 0;
    bool abandoned_ = false;
    std::jthread helper_;  // last: joined before the members it uses go away
};

// One grab of (x, y, width, height) from the screen DC. The handles are released in reverse order of
// creation: the section is deselected first, because a bitmap still selected into a DC cannot be deleted.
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
    SelectedObject selected(memory.get(), section.get());

    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    const std::span<const std::uint8_t> section_bytes(static_cast<const std::uint8_t*>(bits),
                                                      row_bytes * static_cast<std::size_t>(height));
    const bool banded = section_bytes.size() >= banded_min_bytes;
    const std::vector<IndexRange> bands = split_even(static_cast<std::size_t>(height), banded ? max_bands : 1);

    BandConverter converter(section_bytes, row_bytes, bands.size() > 1);
    const bool timing = timing_lines && timing_env_present();
    const auto blt_start = Clock::now();
    for (const IndexRange& band : bands) {
        const int top = static_cast<int>(band.begin), rows = static_cast<int>(band.end - band.begin);
        if (!bit_blt(memory.get(), top, width, rows, screen.get(), x, y + top, rop)) return fail("BitBlt failed");
        GdiFlush();  // the section's bits are only safe to read once GDI has finished writing them
        converter.rows_ready(band.end);
    }
    const auto blt_end = Clock::now();

    CapturedImage image;
    image.pixels = converter.take();
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.x = x;
    image.y = y;
    const auto copy_end = Clock::now();
    if (timing) {
        // The second figure is the conversion left after the last blit, not all of it.
        write_log_line(fmt::format("BitBlt {}，拷贝+交换 {}", format_duration(blt_end - blt_start),
                                   format_duration(copy_end - blt_end)));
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

bool bit_blt(HDC dst, int dst_y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
    return BitBlt(dst, 0, dst_y, width, height, src, src_x, src_y, rop) != FALSE;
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
