// region_frames.h: one tick of a long screenshot's frame source, decided over RegionFrames, a small
// interface to its Desktop Duplication session and its GDI grab (frame_source_win.cpp in the long shot
// implements it; tests script it): wait for a session's first frame and poll it afterwards, repeat the
// last frame when nothing new was presented, rebuild a lost session once, and fall back to GDI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/hdr/frame_attempts.h"
#include "common/result.h"

namespace velmora {

class RegionFrames {
  public:
    virtual ~RegionFrames() = default;
    virtual bool has_session() const = 0;
    // A grab through the session (which must be there); `wait` asks for up to 20 × 300 ms.
    virtual Result<HdrRegionGrab> grab_session(bool wait) = 0;
    virtual void drop_session() = 0;
    // A new session on the same region: true when one is open now, false when no HDR output lies under
    // the region any more, or the error text.
    virtual Result<bool> reopen_session() = 0;
    virtual Result<std::vector<std::uint8_t>> grab_gdi() = 0;
};

// What the source keeps between ticks.
struct RegionFrameMemory {
    std::vector<std::uint8_t> last_frame;  // the last good frame, RGBA, empty at first
    bool have_frame = false;               // the current session has delivered a frame
    std::size_t expected_bytes = 0;        // region width × height × 4
};

// The region's pixels for this tick, or the error text ("HDR capture produced no first frame", "HDR
// session failed again after rebuild", "Frame size mismatch", or a grab's own). A session that fails with
// an error is dropped, so later ticks use GDI.
Result<std::vector<std::uint8_t>> next_region_frame(RegionFrames& frames, RegionFrameMemory& memory);

}  // namespace velmora
