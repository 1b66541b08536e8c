// frame_source_win.h: the long screenshot's screen frames. grab_region_gdi takes one region with GDI
// (without CAPTUREBLT, so the session's own layered windows stay out of the frame); FallbackFrameSource
// is the session's FrameSource: an HDR duplication session when one covers the region, GDI otherwise,
// and the last good frame again when an HDR output presented nothing new.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "common/result.h"
#include "longshot/frame_source.h"

namespace velmora {

// The region's pixels as RGBA bytes, opaque, rows top-down (width x height x 4). "Region has zero size"
// for a side below 1.
Result<std::vector<std::uint8_t>> grab_region_gdi(std::int32_t x, std::int32_t y, std::int32_t width,
                                                  std::int32_t height);

// One Desktop Duplication session over the region (capture/hdr/hdr_frame_source_win.h): none when no
// HDR output lies under it, or when its duplication cannot be opened (then GDI serves, with a debug line).
class HdrFrameSource;
struct NoHdrOutput {};
using HdrOpenResult = std::variant<NoHdrOutput, std::unique_ptr<HdrFrameSource>, std::string>;
HdrOpenResult open_hdr_frame_source(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

class FallbackFrameSource final : public FrameSource {
  public:
    // Fails with the HDR set-up's error text; none found means GDI from the start.
    static Result<std::unique_ptr<FallbackFrameSource>> open(std::int32_t x, std::int32_t y,
                                                             std::int32_t width, std::int32_t height);
    ~FallbackFrameSource() override;
    Result<std::vector<std::uint8_t>> grab() override;

  private:
    class Frames;  // the session and GDI grab for the tick (capture/hdr/region_frames.h)
    FallbackFrameSource(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    std::vector<std::uint8_t> last_frame_;
    std::unique_ptr<HdrFrameSource> session_;
    std::int32_t x_, y_, width_, height_;
    bool have_frame_ = false;
};

}  // namespace velmora
