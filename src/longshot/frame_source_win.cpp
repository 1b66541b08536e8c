// frame_source_win.cpp: the GDI region grab and the fallback frame source.
#include "longshot/frame_source_win.h"

#include <fmt/format.h>
#include <windows.h>

#include <span>

#include "capture/capture.h"
#include "capture/hdr/hdr_frame_source_win.h"
#include "capture/hdr/region_frames.h"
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
        if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), x, y, SRCCOPY))
            return fail("BitBlt failed");
        GdiFlush();
    }
    // GDI leaves the fourth byte undefined: the frame is made opaque RGBA as it is copied out.
    const std::span<std::uint8_t> grabbed(static_cast<std::uint8_t*>(bits), bytes);
    make_opaque(grabbed);
    bgra_to_rgba(grabbed, pixels);
    return pixels;
}

FallbackFrameSource::FallbackFrameSource(std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height)
    : x_(x), y_(y), width_(width), height_(height) {}

FallbackFrameSource::~FallbackFrameSource() = default;

Result<std::unique_ptr<FallbackFrameSource>> FallbackFrameSource::open(std::int32_t x, std::int32_t y,
                                                                       std::int32_t width,
                                                                       std::int32_t height) {
    std::unique_ptr<FallbackFrameSource> source(new FallbackFrameSource(x, y, width, height));
    HdrOpenResult hdr = open_hdr_frame_source(x, y, width, height);
    if (auto* error = std::get_if<std::string>(&hdr)) return fail(*error);
    if (auto* session = std::get_if<std::unique_ptr<HdrFrameSource>>(&hdr))
        source->session_ = std::move(*session);
    return source;
}

// The source's session and GDI grab as the tick of region_frames.h sees them.
class FallbackFrameSource::Frames final : public RegionFrames {
  public:
    explicit Frames(FallbackFrameSource& source) : source_(source) {}
    bool has_session() const override { return source_.session_ != nullptr; }
    Result<HdrRegionGrab> grab_session(bool wait) override {
        return grab_hdr_region(*source_.session_, wait);
    }
    void drop_session() override { source_.session_.reset(); }
    Result<bool> reopen_session() override {
        HdrOpenResult rebuilt =
            open_hdr_frame_source(source_.x_, source_.y_, source_.width_, source_.height_);
        if (auto* error = std::get_if<std::string>(&rebuilt)) return fail(std::move(*error));
        if (auto* session = std::get_if<std::unique_ptr<HdrFrameSource>>(&rebuilt)) {
            source_.session_ = std::move(*session);
        }
        return source_.session_ != nullptr;
    }
    Result<std::vector<std::uint8_t>> grab_gdi() override {
        return grab_region_gdi(source_.x_, source_.y_, source_.width_, source_.height_);
    }

  private:
    FallbackFrameSource& source_;
};

Result<std::vector<std::uint8_t>> FallbackFrameSource::grab() {
    Frames frames(*this);
    RegionFrameMemory memory{std::move(last_frame_), have_frame_,
                             std::size_t(std::uint32_t(width_)) * std::uint32_t(height_) * 4};
    Result<std::vector<std::uint8_t>> frame = next_region_frame(frames, memory);
    last_frame_ = std::move(memory.last_frame);
    have_frame_ = memory.have_frame;
    return frame;
}

}  // namespace velmora
