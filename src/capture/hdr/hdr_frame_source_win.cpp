// hdr_frame_source_win.cpp: opening and polling the long screenshot's duplication session.
#include "capture/hdr/hdr_frame_source_win.h"

#include <utility>
#include <vector>

namespace velmora {

// Opens a duplication session for a region and polls it for that region's pixels. Opening picks
// the output, duplicates it with its own device and moves both into the source, which
// grab_hdr_region then uses on each call.
Result<std::optional<HdrFrameSource>> open_hdr_frame_source(const ScreenArea& region,
                                                            std::span<const HdrMonitorInfo> monitors,
                                                            PixelOrder order) {
    std::optional<HdrOutput> output = open_hdr_output(monitors, region);
    // An empty optional is a success, which lets callers tell "no HDR output here" from a failed
    // duplication.
    if (!output) return std::optional<HdrFrameSource>{};
    Result<ComPtr<IDXGIOutputDuplication>> duplication =
        hdr_duplicate_output(*output->output.get(), *output->device.get());
    if (!duplication) return fail(std::move(duplication.error()));
    return std::optional<HdrFrameSource>{
        HdrFrameSource(std::move(*output), std::move(*duplication), region, order)};
}

Result<std::optional<HdrFrameSource>> open_hdr_frame_source(const ScreenArea& region, PixelOrder order) {
    const std::vector<HdrMonitorInfo> monitors = hdr_monitor_list();
    return open_hdr_frame_source(region, monitors, order);
}

// Each call converts the whole output, and region_grab then cuts the region from it.
Result<HdrRegionGrab> grab_hdr_region(HdrFrameSource& source, bool wait) {
    return region_grab(hdr_capture_tonemap(source.output_, *source.duplication_.get(),
                                           wait ? wait_for_first_frame : poll_once, source.order_),
                       source.output_.rect, source.region_);
}

}  // namespace velmora
