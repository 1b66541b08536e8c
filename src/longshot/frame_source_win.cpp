// frame_source_win.cpp: the GDI region grab and the fallback frame source.
#include "longshot/frame_source_win.h"

#include <windows.h>

#include <fmt/format.h>

#include <span>

#include "capture/capture.h"
#include "capture/hdr/hdr_frame_source_win.h"
#include "common/debug_log.h"
#include "common/handles_win.h"
#include "common/shell_win.h"

namespace velmora {

// A duplication that cannot be opened leaves the long screenshot on GDI rather than refusing to start it:
// GDI still sees the HDR display, only without tone mapping.
HdrOpenResult open_hdr_frame_source(std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height) {
    Result<std::optional<HdrFrameSource>> opened = open_hdr_frame_source(ScreenArea{x, y, width, height});
    if (!opened) {
        debug_line("HDR capture of the long-shot region failed, GDI used: {}", opened.error());
        return NoHdrOutput{};
    }
    if (!opened->has_value()) return NoHdrOutput{};
    return std::make_unique<HdrFrameSource>(std::move(**opened));
}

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
    if (std::unique_ptr<HdrFrameSource> session = std::move(session_)) {
        // The first frame of a session is waited for; later ticks poll once and repeat the last frame.
        Result<HdrRegionGrab> got = grab_hdr_region(*session, !have_frame_);
        if (!got) return fail(std::move(got.error()));  // the session stays dropped: GDI from now on
        if (auto* pixels = std::get_if<std::vector<std::uint8_t>>(&*got)) {
            last_frame_ = std::move(*pixels);
            have_frame_ = true;
            session_ = std::move(session);
        } else if (std::holds_alternative<NoNewFrame>(*got)) {
            session_ = std::move(session);
            if (last_frame_.empty()) return fail("HDR capture produced no first frame");
        } else {
            // The system took the duplication away (a mode change, a secure desktop): rebuild it once.
            session.reset();
            have_frame_ = false;
            HdrOpenResult rebuilt = open_hdr_frame_source(x_, y_, width_, height_);
            if (auto* error = std::get_if<std::string>(&rebuilt)) return fail(*error);
            if (std::holds_alternative<NoHdrOutput>(rebuilt)) {
                Result<std::vector<std::uint8_t>> frame = grab_region_gdi(x_, y_, width_, height_);
                if (!frame) return frame;
                last_frame_ = std::move(*frame);
            } else {
                session = std::move(std::get<std::unique_ptr<HdrFrameSource>>(rebuilt));
                Result<HdrRegionGrab> again = grab_hdr_region(*session, true);
                if (!again) return fail(std::move(again.error()));
                if (std::holds_alternative<SessionLost>(*again)) {
                    return fail("HDR session failed again after rebuild");
                }
                if (auto* first = std::get_if<std::vector<std::uint8_t>>(&*again)) {
                    last_frame_ = std::move(*first);
                    have_frame_ = true;
                }
                session_ = std::move(session);
                if (last_frame_.empty()) return fail("HDR capture produced no first frame");
            }
        }
    } else {
        Result<std::vector<std::uint8_t>> frame = grab_region_gdi(x_, y_, width_, height_);
        if (!frame) return frame;
        last_frame_ = std::move(*frame);
    }
    const std::uint64_t expected = std::uint64_t(std::uint32_t(width_)) * std::uint32_t(height_) * 4;
    if (last_frame_.size() != expected) return fail("Frame size mismatch");
    return last_frame_;
}

}  // namespace velmora
