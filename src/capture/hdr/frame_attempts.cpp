// frame_attempts.cpp: the attempts of a duplication grab and what its outcomes mean to the callers.
#include "capture/hdr/frame_attempts.h"

#include <fmt/format.h>

#include <chrono>

#include "capture/capture_timing.h"
#include "common/debug_log.h"

namespace velmora {

// Runs a grab as a chain: acquire_new_frame spends the attempts until it holds a frame with a new
// image, capture_frame copies, converts, unmaps and turns it, and require_frame or region_grab
// translates the outcome for the caller. No new image and a lost session travel as values, so the
// error channel is left to failed calls and conversions; require_frame turns both into errors,
// while region_grab passes them on. The mapped texture is readable only between copy_frame and
// unmap, so the conversion has to sit between those two calls.
Result<FrameOutcome> acquire_new_frame(DuplicatedFrames& frames, FrameWait wait) {
    for (unsigned attempt = 0; attempt < wait.attempts; ++attempt) {
        const AcquireResult got = frames.acquire(wait.timeout_ms);
        switch (got.status) {
            case AcquireStatus::timeout:
                continue;
            case AcquireStatus::access_lost:
                // Ends the wait at once, whatever attempts remain: after access is lost this
                // duplication delivers no more frames and a new one has to be created.
                return FrameOutcome::session_lost;
            case AcquireStatus::failed:
                return fail(fmt::format("AcquireNextFrame failed: {}", got.error));
            case AcquireStatus::frame:
                // Returns with the frame still held, which is why capture_frame must go on to
                // copy_frame.
                if (got.last_present_time != 0) return FrameOutcome::frame;
                frames.release();  // only the pointer changed: not an image worth converting
                continue;
        }
    }
    // Also the answer for zero attempts, where acquire is never called.
    return FrameOutcome::no_frame;
}

Result<HdrCapture> capture_frame(DuplicatedFrames& frames, FrameWait wait,
                                 const FrameConversion& conversion) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const bool timing = timing_env_present();

    Result<FrameOutcome> got = acquire_new_frame(frames, wait);
    if (!got) return fail(std::move(got.error()));
    // Neither this outcome nor a lost session leaves a frame held, so both return without a
    // release.
    if (*got == FrameOutcome::no_frame) return NoNewFrame{};
    if (*got == FrameOutcome::session_lost) return SessionLost{};

    Result<FrameTexture> texture = frames.copy_frame();
    if (!texture) return fail(std::move(texture.error()));
    const auto convert_start = Clock::now();
    RgbaFrame frame;
    frame.pixels = convert_frame(*texture, conversion.sdr_white_nits, conversion.order, conversion.threads);
    frame.width = texture->width;
    frame.height = texture->height;
    frame.order = conversion.order;
    const bool tone_mapped = texture->format == FrameFormat::rgba16_float;
    // Unmapped before the empty check, so that a failed conversion does not leave the texture
    // mapped.
    frames.unmap();
    if (frame.pixels.empty()) return fail("Map failed: the mapped frame is smaller than its texture");
    if (timing && tone_mapped) {
        write_log_line(fmt::format("HDR 色调映射 {}", format_duration(Clock::now() - convert_start)));
    }
    // Turned after the conversion time is logged, so only the total includes the rotation, as it
    // does the wait and the copy.
    frame = rotate_to_desktop(std::move(frame), conversion.rotation);
    if (timing) write_log_line(fmt::format("HDR 抓帧总耗时 {}", format_duration(Clock::now() - start)));
    return frame;
}

Result<RgbaFrame> require_frame(Result<HdrCapture> capture) {
    if (!capture) return fail(std::move(capture.error()));
    if (std::holds_alternative<NoNewFrame>(*capture))
        return fail("Desktop Duplication produced no valid frame");
    if (std::holds_alternative<SessionLost>(*capture)) return fail("Desktop Duplication session lost");
    // The other two alternatives have returned above, so this get cannot throw, and the pixel
    // buffer is moved out.
    return std::get<RgbaFrame>(std::move(*capture));
}

Result<HdrRegionGrab> region_grab(Result<HdrCapture> capture, const DesktopRect& output,
                                  const ScreenArea& region) {
    if (!capture) return fail(std::move(capture.error()));
    if (std::holds_alternative<NoNewFrame>(*capture)) return NoNewFrame{};
    if (std::holds_alternative<SessionLost>(*capture)) return SessionLost{};
    Result<std::vector<std::uint8_t>> pixels =
        frame_into_region(std::get<RgbaFrame>(*capture), output, region);
    if (!pixels) return fail(std::move(pixels.error()));
    return std::move(*pixels);
}

}  // namespace velmora
