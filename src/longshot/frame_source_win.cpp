// frame_source_win.cpp: the GDI region grab and the fallback frame source.
#include "longshot/frame_source_win.h"

#include <windows.h>

#include <fmt/format.h>

#include <span>

#include "capture/capture.h"
#include "common/handles_win.h"
#include "common/shell_win.h"

namespace velmora {

// The duplication session itself comes with the HDR capture; nothing creates one before then.
class HdrFrameSource {};

HdrOpenResult open_hdr_frame_source(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return NoHdrOutput{}; }

Result<std::vector<std::uint8_t>> grab_region_gdi(std::int32_t x, std::int32_t y, std::int32_t width,
                                                  std::int32_t height) {
    // A non-positive height would turn the top-down section into a bottom-up one of another size.
    if (width <= 0 || height <= 0) return fail("Region has zero size");
    WindowDc screen(nullptr);
    if (!screen.get()) return fail("GetDC failed");
    UniqueMemoryDc memory(CreateCompatibleDC(nullptr));
    if (!memory) return fail("CreateCompatibleDC failed");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits) return fail(fmt::format("CreateDIBSection failed: {}", last_error_text()));
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    std::vector<std::uint8_t> pixels(bytes);
    {
        SelectedObject selected(memory.get(), section.get());
        // SRCCOPY without CAPTUREBLT: the frame, bar and preview are layered windows and stay out.
        if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), x, y, SRCCOPY)) return fail("BitBlt failed");
        GdiFlush();
    }
    // GDI leaves the fourth byte undefined: the frame is made opaque RGBA as it is copied out.
    copy_bgrx_to_rgba_opaque(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bits), bytes), pixels);
    return pixels;
}

FallbackFrameSource::FallbackFrameSource(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : x_(x), y_(y), width_(width), height_(height) {}

FallbackFrameSource::~FallbackFrameSource() = default;

Result<std::unique_ptr<FallbackFrameSource>> FallbackFrameSource::open(std::int32_t x, std::int32_t y,
                                                                       std::int32_t width, std::int32_t height) {
    std::unique_ptr<FallbackFrameSource> source(new FallbackFrameSource(x, y, width, height));
    HdrOpenResult hdr = open_hdr_frame_source(x, y, width, height);
    if (auto* error = std::get_if<std::string>(&hdr)) return fail(*error);
    if (auto* session = std::get_if<std::unique_ptr<HdrFrameSource>>(&hdr)) source->session_ = std::move(*session);
    return source;
}

Result<std::vector<std::uint8_t>> FallbackFrameSource::grab() {
    // With no duplication session every call is a GDI grab; the session path joins with the HDR capture.
    Result<std::vector<std::uint8_t>> frame = grab_region_gdi(x_, y_, width_, height_);
    if (!frame) return frame;
    last_frame_ = std::move(*frame);
    const std::uint64_t expected = std::uint64_t(std::uint32_t(width_)) * std::uint32_t(height_) * 4;
    if (last_frame_.size() != expected) return fail("Frame size mismatch");
    return last_frame_;
}

}  // namespace velmora
