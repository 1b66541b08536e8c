// hdr_frame_source_win.h: the long screenshot's HDR frames: one Desktop Duplication session on the HDR
// output under the region, kept with its device for the whole long screenshot and asked again on every
// tick. The long shot's frame source decides what to do with "no new frame" and a lost session.
#pragma once

#include <windows.h>

#include <optional>
#include <span>

#include "capture/hdr/duplication_win.h"

namespace velmora {

// One duplication session for a region. Owned by the long-shot thread and used only there. Dropping it
// releases the output, device and context, then the duplication.
class HdrFrameSource {
  public:
    HdrFrameSource(HdrOutput output, ComPtr<IDXGIOutputDuplication> duplication, ScreenArea region,
                   PixelOrder order)
        : duplication_(std::move(duplication)), output_(std::move(output)), region_(region), order_(order) {}
    HdrFrameSource(HdrFrameSource&&) = default;
    HdrFrameSource& operator=(HdrFrameSource&&) = default;

    const HdrOutput& output() const { return output_; }
    const ScreenArea& region() const { return region_; }

  private:
    friend Result<HdrRegionGrab> grab_hdr_region(HdrFrameSource& source, bool wait);

    ComPtr<IDXGIOutputDuplication> duplication_;  // declared first: released after the output
    HdrOutput output_;
    ScreenArea region_;
    PixelOrder order_;
};

// A session on the first HDR output (of `monitors`) that shares a pixel with the region; none when no
// HDR output does; the duplication's error text when it cannot be opened. Pixels come in `order`.
Result<std::optional<HdrFrameSource>> open_hdr_frame_source(const ScreenArea& region,
                                                            std::span<const HdrMonitorInfo> monitors,
                                                            PixelOrder order = PixelOrder::rgba);

// The same over the displays as they are now (hdr_monitor_list).
Result<std::optional<HdrFrameSource>> open_hdr_frame_source(const ScreenArea& region,
                                                            PixelOrder order = PixelOrder::rgba);

// The region's pixels (width × height × 4, parts off the output 0), no new frame, session lost, or an
// error text. With `wait` it waits up to 20 × 300 ms for a new image (the first frame of a session),
// otherwise it tries once for 16 ms.
Result<HdrRegionGrab> grab_hdr_region(HdrFrameSource& source, bool wait);

}  // namespace velmora
