// The attempts of a Desktop Duplication grab over a scripted duplication: time-outs and frames without a
// new image with and without waiting, a lost session, other failures, every acquired frame released
// exactly once on every path, and what whole-output and region callers make of the outcomes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "capture/hdr/frame_attempts.h"
#include "common/debug_log.h"

namespace velmora {
namespace {

// Plays back AcquireNextFrame answers; after the script runs out every call times out. It fails the
// test when a frame is acquired while one is held, or released or copied when none is.
class ScriptedDuplication final : public DuplicatedFrames {
  public:
    std::deque<AcquireResult> script;
    std::vector<unsigned> timeouts;  // of every acquire call
    int releases = 0;
    int copies = 0;
    int unmaps = 0;
    std::string copy_error;  // copy_frame fails with this when not empty
    // Kept as a member so that the bytes given to texture live as long as the scripted duplication
    // does.
    std::vector<std::uint8_t> texels;
    FrameTexture texture;

    // Runs at the end of each scope that holds a duplication, so every test checks for a frame or
    // mapping left behind without asking for it.
    ~ScriptedDuplication() override {
        EXPECT_FALSE(held_) << "a frame was left acquired";
        EXPECT_FALSE(mapped_) << "the copy was left mapped";
    }

    AcquireResult acquire(unsigned timeout_ms) override {
        EXPECT_FALSE(held_) << "AcquireNextFrame while a frame is held";
        timeouts.push_back(timeout_ms);
        if (script.empty()) return {AcquireStatus::timeout};
        AcquireResult r = script.front();
        script.pop_front();
        // Only a frame answer leaves something to release; after a time-out, a lost session or a
        // failure a call to release() would fail the test.
        held_ = r.status == AcquireStatus::frame;
        return r;
    }
    void release() override {
        EXPECT_TRUE(held_) << "ReleaseFrame without a frame";
        held_ = false;
        ++releases;
    }
    // The frame counts as released before copy_error is looked at, so a failed copy needs no
    // release() either. Only a successful copy is mapped, and only that one must be followed by
    // unmap().
    Result<FrameTexture> copy_frame() override {
        EXPECT_TRUE(held_) << "copy without a frame";
        held_ = false;  // the copy releases the frame whatever happens
        ++releases;
        ++copies;
        if (!copy_error.empty()) return fail(copy_error);
        mapped_ = true;
        return texture;
    }
    void unmap() override {
        EXPECT_TRUE(mapped_);
        mapped_ = false;
        ++unmaps;
    }

  private:
    bool held_ = false;
    bool mapped_ = false;
};

const AcquireResult timeout{AcquireStatus::timeout};
// The zero in the second field marks a frame that brings no new image. It is still an acquired
// frame and has to be released before the next acquire.
const AcquireResult no_image{AcquireStatus::frame, 0};
const AcquireResult new_image{AcquireStatus::frame, 123456789};
const AcquireResult lost{AcquireStatus::access_lost};

std::deque<AcquireResult> repeat(const AcquireResult& r, int n) { return std::deque<AcquireResult>(n, r); }

TEST(FrameAttempts, OutcomesOfTheScriptsWithAndWithoutWaiting) {
    struct Case {
        const char* what;
        std::deque<AcquireResult> script;
        FrameWait wait;
        FrameOutcome expected;
        // The number of acquire calls expected, and below it the releases made by
        // acquire_new_frame itself; a frame it hands over is still held and not counted.
        std::size_t acquires;
        int releases;
    };
    // Ten time-outs and nine old frames use up 19 of the 20 attempts, so the new image arrives on
    // the last one. Only the nine old frames are released on the way.
    std::deque<AcquireResult> mixed = repeat(timeout, 10);
    mixed.insert(mixed.end(), 9, no_image);
    mixed.push_back(new_image);
    // Here the old frames and time-outs fill all 20 attempts, so the new image in 21st place is
    // never asked for.
    std::deque<AcquireResult> mixed_too_long = repeat(no_image, 10);
    mixed_too_long.insert(mixed_too_long.end(), 10, timeout);
    mixed_too_long.push_back(new_image);
    std::deque<AcquireResult> lost_after_old = repeat(no_image, 3);
    lost_after_old.push_back(lost);
    const Case cases[] = {
        {"waiting: a new image at once", {new_image}, wait_for_first_frame, FrameOutcome::frame, 1, 0},
        {"waiting: 20 time-outs", repeat(timeout, 25), wait_for_first_frame, FrameOutcome::no_frame, 20, 0},
        {"waiting: 20 frames without a new image", repeat(no_image, 25), wait_for_first_frame,
         FrameOutcome::no_frame, 20, 20},
        {"waiting: the 20th attempt brings the image", mixed, wait_for_first_frame, FrameOutcome::frame, 20,
         9},
        {"waiting: the 21st would have been too late", mixed_too_long, wait_for_first_frame,
         FrameOutcome::no_frame, 20, 10},
        {"waiting: lost after old images", lost_after_old, wait_for_first_frame, FrameOutcome::session_lost,
         4, 3},
        {"polling: a time-out is no frame", {timeout, new_image}, poll_once, FrameOutcome::no_frame, 1, 0},
        {"polling: no new image is no frame", {no_image, new_image}, poll_once, FrameOutcome::no_frame, 1, 1},
        {"polling: a new image", {new_image}, poll_once, FrameOutcome::frame, 1, 0},
        {"polling: lost", {lost}, poll_once, FrameOutcome::session_lost, 1, 0},
        {"UI thread: bounded to ten tries", repeat(timeout, 30), ui_thread_wait, FrameOutcome::no_frame, 10,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared after the trace and so destroyed before it: a complaint from the destructor
        // still carries the name of the case.
        ScriptedDuplication dup;
        dup.script = c.script;
        const auto got = acquire_new_frame(dup, c.wait);
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, c.expected);
        // Comparing the whole list checks two things at once: how many calls were made and that
        // each was given the time-out of the wait.
        EXPECT_EQ(dup.timeouts, std::vector<unsigned>(c.acquires, c.wait.timeout_ms));
        EXPECT_EQ(dup.releases, c.releases);
        // Has to follow the check of the count, which it raises by one. Without it the destructor
        // would report the frame as still held.
        if (*got == FrameOutcome::frame) dup.release();  // the caller's part
    }
}

TEST(FrameAttempts, WaitsAreBoundedAsTheCallersNeed) {
    // The product is the longest time spent waiting in acquire calls: with the 20 attempts seen in
    // the cases above, 300 ms each.
    EXPECT_EQ(wait_for_first_frame.attempts * wait_for_first_frame.timeout_ms, 6000u);
    EXPECT_EQ(poll_once.attempts * poll_once.timeout_ms, 16u);
    EXPECT_LE(ui_thread_wait.attempts * ui_thread_wait.timeout_ms, 500u)
        << "the UI thread must not stop for long";
}

TEST(FrameAttempts, OtherAcquireFailuresEndTheGrabWithTheirText) {
    ScriptedDuplication dup;
    dup.script = {no_image, {AcquireStatus::failed, 0, "The device is not ready."}};
    const auto got = acquire_new_frame(dup, wait_for_first_frame);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "AcquireNextFrame failed: The device is not ready.");
    // The one release belongs to the old frame before the failure; the failed call itself left
    // nothing held.
    EXPECT_EQ(dup.releases, 1);
}

// A 2 × 1 FP16 frame: scene 1.0 and 0.5 (grey), alpha 0.
void give_fp16_frame(ScriptedDuplication& dup) {
    // As half floats 0x3C00 is 1.0 and 0x3800 is 0.5. Two texels of four 2-byte channels make the
    // 16 bytes of the row, which is also the row length given to the texture.
    const std::uint16_t texels[8] = {0x3C00, 0x3C00, 0x3C00, 0, 0x3800, 0x3800, 0x3800, 0};
    dup.texels.resize(16);
    std::memcpy(dup.texels.data(), texels, 16);
    dup.texture = {dup.texels, 16, 2, 1, FrameFormat::rgba16_float};
}

TEST(CaptureFrame, AFrameIsCopiedReleasedConvertedAndUnmapped) {
    ScriptedDuplication dup;
    dup.script = {timeout, no_image, new_image};
    give_fp16_frame(dup);
    const auto got =
        capture_frame(dup, wait_for_first_frame, {80.0f, PixelOrder::rgba, OutputRotation::rotate90, 2});
    ASSERT_TRUE(got) << got.error();
    const RgbaFrame& f = std::get<RgbaFrame>(*got);
    EXPECT_EQ(f.width, 1u);  // the 90° rotation stands the frame up
    EXPECT_EQ(f.height, 2u);
    // At a white level of 80 nits scene 1.0 becomes 255, and linear 0.5 becomes 188 through the
    // sRGB curve (0.735 × 255). Alpha is 255 although the texels hold 0. The clockwise turn puts
    // the left pixel on top.
    EXPECT_EQ(f.pixels, (std::vector<std::uint8_t>{255, 255, 255, 255, 188, 188, 188, 255}));
    EXPECT_EQ(dup.copies, 1);
    // One release is for the old frame passed over while waiting, the other happens inside
    // copy_frame; the time-out had nothing to release.
    EXPECT_EQ(dup.releases, 2);
    EXPECT_EQ(dup.unmaps, 1);
}

TEST(CaptureFrame, FailuresAndEmptyOutcomesLeaveNothingHeld) {
    {
        ScriptedDuplication dup;
        dup.script = {new_image};
        dup.copy_error = "CreateTexture2D (staging) failed: Out of memory.";
        const auto got = capture_frame(dup, poll_once, {});
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), dup.copy_error);
        // A copy that failed was never mapped, and its error text comes through unchanged.
        EXPECT_EQ(dup.unmaps, 0);
    }
    {
        ScriptedDuplication dup;
        dup.script = {new_image};
        // Two FP16 pixels need 16 bytes. The copy itself succeeds here and the conversion refuses
        // it, so the mapping must still be undone on the error path.
        std::vector<std::uint8_t> short_bytes(10);
        dup.texture = {short_bytes, 16, 2, 1, FrameFormat::rgba16_float};
        const auto got = capture_frame(dup, poll_once, {});
        ASSERT_FALSE(got) << "a mapping shorter than its texture must not be read past its end";
        EXPECT_EQ(dup.unmaps, 1);
    }
    {
        ScriptedDuplication dup;
        dup.script = {lost};
        const auto got = capture_frame(dup, wait_for_first_frame, {});
        // A lost session is a successful result holding SessionLost, not an error, so callers can
        // tell it from a real failure.
        ASSERT_TRUE(got);
        EXPECT_TRUE(std::holds_alternative<SessionLost>(*got));
        EXPECT_EQ(dup.copies, 0);
    }
}

TEST(CaptureFrame, WholeOutputCallersNeedAFrame) {
    // For a whole output the two outcomes without a frame turn into errors with a text of their
    // own, while an error that was already there passes through as it is.
    EXPECT_EQ(require_frame(HdrCapture{NoNewFrame{}}).error(), "Desktop Duplication produced no valid frame");
    EXPECT_EQ(require_frame(HdrCapture{SessionLost{}}).error(), "Desktop Duplication session lost");
    EXPECT_EQ(require_frame(fail("Map failed: x")).error(), "Map failed: x");
    const auto f = require_frame(HdrCapture{RgbaFrame{{1, 2, 3, 255}, 1, 1}});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pixels.size(), 4u);
}

TEST(CaptureFrame, RegionCallersGetTheRegionOrTheOutcome) {
    // The output is given by its edges, the region by position and size. The region's columns are
    // x = 1 and x = 2; the output ends before 2, so the second pixel stays zero, alpha included.
    const DesktopRect output{0, 0, 2, 1};
    const ScreenArea region{1, 0, 2, 1};
    const auto pixels =
        region_grab(HdrCapture{RgbaFrame{{1, 2, 3, 255, 4, 5, 6, 255}, 2, 1}}, output, region);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*pixels),
              (std::vector<std::uint8_t>{4, 5, 6, 255, 0, 0, 0, 0}));
    // Unlike require_frame, region_grab hands both outcomes on as values, and only a failed grab
    // remains an error.
    EXPECT_TRUE(std::holds_alternative<NoNewFrame>(*region_grab(HdrCapture{NoNewFrame{}}, output, region)));
    EXPECT_TRUE(std::holds_alternative<SessionLost>(*region_grab(HdrCapture{SessionLost{}}, output, region)));
    EXPECT_EQ(region_grab(fail("AcquireNextFrame failed: x"), output, region).error(),
              "AcquireNextFrame failed: x");
}

std::vector<std::string> g_lines;
// Makes a string of its own from each line, so the view need not outlive the call.
void keep_line(std::string_view line) { g_lines.emplace_back(line); }

TEST(CaptureFrame, TimingLinesNameTheToneMapAndTheWholeGrab) {
    // The timing flag is looked up at every grab, so setting it here is enough; this process is the test's.
    ::setenv("VELMORA_TIMING", "", 1);
    set_log_sink(keep_line);
    {
        ScriptedDuplication dup;
        dup.script = {new_image};
        give_fp16_frame(dup);
        ASSERT_TRUE(capture_frame(dup, poll_once, {}));
    }
    {
        ScriptedDuplication dup;
        dup.script = {new_image};
        // A single 8-bit pixel, 4 bytes to the row, takes the path without tone mapping.
        dup.texels = {1, 2, 3, 4};
        dup.texture = {dup.texels, 4, 1, 1, FrameFormat::bgra8};
        ASSERT_TRUE(capture_frame(dup, poll_once, {}));
    }
    set_log_sink(nullptr);
    ::unsetenv("VELMORA_TIMING");
    // The FP16 grab logs its tone map and then its total, the 8-bit grab only a total: 2 + 1 = 3.
    // Stopping here on another count keeps the indexing below in range.
    ASSERT_EQ(g_lines.size(), 3u);
    // rfind with position 0 can only match at the start, so this tests the prefix and leaves out
    // the duration after it, which differs from run to run.
    EXPECT_EQ(g_lines[0].rfind("[velmora] HDR 色调映射 ", 0), 0u) << g_lines[0];
    EXPECT_EQ(g_lines[1].rfind("[velmora] HDR 抓帧总耗时 ", 0), 0u) << g_lines[1];
    EXPECT_EQ(g_lines[2].rfind("[velmora] HDR 抓帧总耗时 ", 0), 0u)
        << g_lines[2] << " (8-bit frames are not tone-mapped)";
}

}  // namespace
}  // namespace velmora
