// frame_attempts.h: one Desktop Duplication grab as the program decides it, over DuplicatedFrames, a small
// interface that duplication_win.h implements with IDXGIOutputDuplication and tests with a script: how
// often and how long to wait for a new image, when the session counts as lost, that an acquired frame is
// released on every path, and what the callers make of "no frame" and "session lost".
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "capture/hdr/hdr_frame.h"
#include "capture/hdr/tone_map.h"
#include "common/result.h"

namespace velmora {

// How long a grab waits for a frame with a new image: `attempts` calls of AcquireNextFrame with a
// time-out of `timeout_ms` each; a time-out or a frame without a new image counts as one attempt.
struct FrameWait {
    unsigned attempts = 1;
    unsigned timeout_ms = 16;
};

// Waiting for the first frame of a session: up to 20 × 300 ms.
inline constexpr FrameWait wait_for_first_frame{20, 300};
// One cheap try, for the long shot's later ticks: a single 16 ms wait.
inline constexpr FrameWait poll_once{1, 16};
// The pin edit runs on the UI thread, which must not stop for seconds: at most 10 × 50 ms.
inline constexpr FrameWait ui_thread_wait{10, 50};

// What AcquireNextFrame gave.
enum class AcquireStatus : std::uint8_t { frame, timeout, access_lost, failed };
struct AcquireResult {
    AcquireStatus status = AcquireStatus::failed;
    std::int64_t last_present_time = 0;  // 0: the frame brings no new desktop image (only the pointer moved)
    std::string error;                   // the system's text, for `failed`
};

// One duplication session's frames. After acquire() returns a frame, exactly one of release() or
// copy_frame() must follow; copy_frame() releases the frame itself, whether it succeeds or not.
class DuplicatedFrames {
  public:
    virtual ~DuplicatedFrames() = default;
    virtual AcquireResult acquire(unsigned timeout_ms) = 0;
    // ReleaseFrame, its result ignored.
    virtual void release() = 0;
    // Copies the acquired frame into CPU-readable memory, releases the frame and maps the copy; the
    // texture stays readable until unmap(). The error is the text of the failing step.
    virtual Result<FrameTexture> copy_frame() = 0;
    virtual void unmap() = 0;
};

enum class FrameOutcome : std::uint8_t { frame, no_frame, session_lost };

// Acquires a frame with a new image within `wait`. On `frame` it is held for the caller (copy_frame or
// release); frames without a new image are released at once. Other AcquireNextFrame failures are
// "AcquireNextFrame failed: {text}".
Result<FrameOutcome> acquire_new_frame(DuplicatedFrames& frames, FrameWait wait);

struct NoNewFrame {};
struct SessionLost {};

// A grab of a whole output: its frame, no new image within the wait, or the session was taken away.
using HdrCapture = std::variant<RgbaFrame, NoNewFrame, SessionLost>;

// How the frame of an output becomes 8-bit pixels.
struct FrameConversion {
    float sdr_white_nits = 80.0f;
    PixelOrder order = PixelOrder::rgba;
    OutputRotation rotation = OutputRotation::identity;
    unsigned threads = 1;  // for the FP16 tone map
};

// acquire_new_frame, then the copy, the conversion into a zeroed buffer and the unmap. With VELMORA_TIMING
// present it writes "HDR 色调映射 {}" after an FP16 conversion and "HDR 抓帧总耗时 {}" for every frame.
Result<HdrCapture> capture_frame(DuplicatedFrames& frames, FrameWait wait, const FrameConversion& conversion);

// A grab that must deliver a frame: no new image is "Desktop Duplication produced no valid frame", a lost
// session "Desktop Duplication session lost".
Result<RgbaFrame> require_frame(Result<HdrCapture> capture);

// A grab of a screen region from the output it lies on: the region's pixels (parts off the output are 0),
// no new image, or the session was taken away.
using HdrRegionGrab = std::variant<std::vector<std::uint8_t>, NoNewFrame, SessionLost>;

// The region's answer to a capture of the whole output at `output`.
Result<HdrRegionGrab> region_grab(Result<HdrCapture> capture, const DesktopRect& output,
                                  const ScreenArea& region);

}  // namespace velmora
