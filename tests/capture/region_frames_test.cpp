// The long shot's tick over a scripted duplication session: the first frame waited for and later ones
// polled, the last frame repeated, a lost session rebuilt once (onto HDR again, onto GDI, or failing), an
// error dropping the session for good, and the size check.
#include "capture/hdr/region_frames.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Pixels = std::vector<std::uint8_t>;

// A 1 × 1 region: frames are 4 bytes; the first byte tells where one came from.
Pixels px(std::uint8_t tag) { return {tag, 0, 0, 255}; }

// Stands in for the real capture. Answers come from the two queues, and the name of each capture
// or session call goes into calls, so a test can check both the frame and the exact order of steps
// that led to it.
class ScriptedRegion final : public RegionFrames {
  public:
    bool session = true;
    std::deque<Result<HdrRegionGrab>> session_grabs;  // played back by grab_session
    std::deque<Result<bool>> reopens;
    std::vector<std::string> calls;
    // Far from the small tags the scripted HDR frames carry, so a frame shows which path produced
    // it.
    std::uint8_t gdi_tag = 200;

    bool has_session() const override { return session; }
    Result<HdrRegionGrab> grab_session(bool wait) override {
        EXPECT_TRUE(session) << "grab without a session";
        calls.push_back(wait ? "hdr wait" : "hdr poll");
        // A script that has run out answers like an idle screen, so an extra tick shows up in
        // calls and does not read an empty queue.
        if (session_grabs.empty()) return HdrRegionGrab{NoNewFrame{}};
        // Moved out before the pop, which destroys the front element.
        Result<HdrRegionGrab> r = std::move(session_grabs.front());
        session_grabs.pop_front();
        return r;
    }
    void drop_session() override {
        calls.push_back("drop");
        // With the flag cleared, a later grab without a rebuild fails the check in grab_session,
        // and reopen_session can insist that the old session was dropped first.
        session = false;
    }
    Result<bool> reopen_session() override {
        calls.push_back("reopen");
        EXPECT_FALSE(session);
        // Three outcomes: true is a new HDR session, false means that no HDR output is left, and
        // an error is a failed rebuild. An empty script means false.
        Result<bool> r = reopens.empty() ? Result<bool>(false) : reopens.front();
        if (!reopens.empty()) reopens.pop_front();
        // Tests the result before reading it, so both an error and false leave the region without
        // a session.
        session = r && *r;
        return r;
    }
    Result<Pixels> grab_gdi() override {
        calls.push_back("gdi");
        return px(gdi_tag);
    }
};

Result<HdrRegionGrab> frame(std::uint8_t tag) { return HdrRegionGrab{px(tag)}; }
Result<HdrRegionGrab> nothing_new() { return HdrRegionGrab{NoNewFrame{}}; }
Result<HdrRegionGrab> lost() { return HdrRegionGrab{SessionLost{}}; }

TEST(RegionFrames, FirstFrameIsWaitedForThenPolledAndRepeated) {
    ScriptedRegion region;
    // The 4 is the byte count expected of a frame, one pixel of four bytes; frames of another
    // length would be refused.
    RegionFrameMemory memory{{}, false, 4};
    region.session_grabs = {frame(1), nothing_new(), frame(2)};
    EXPECT_EQ(next_region_frame(region, memory), px(1));
    EXPECT_EQ(next_region_frame(region, memory), px(1)) << "nothing new: the last frame again";
    EXPECT_EQ(next_region_frame(region, memory), px(2));
    // Waiting ends with the first delivered frame. The second tick polls, finds nothing and
    // repeats tag 1.
    EXPECT_EQ(region.calls, (std::vector<std::string>{"hdr wait", "hdr poll", "hdr poll"}));
}

// With no earlier frame to repeat, the tick has to fail, but an idle screen is no fault of the
// session. The next tick waits again, because no frame has been delivered yet.
TEST(RegionFrames, NoFirstFrameFailsButKeepsTheSession) {
    ScriptedRegion region;
    RegionFrameMemory memory{{}, false, 4};
    region.session_grabs = {nothing_new(), frame(3)};
    EXPECT_EQ(next_region_frame(region, memory).error(), "HDR capture produced no first frame");
    EXPECT_TRUE(region.session);
    EXPECT_EQ(next_region_frame(region, memory), px(3));
    EXPECT_EQ(region.calls, (std::vector<std::string>{"hdr wait", "hdr wait"}));
}

// Unlike a lost session, an error leads to no rebuild. The failing tick reports the message
// unchanged, neither repeating tag 1 nor trying GDI; the ticks after it go straight to GDI.
TEST(RegionFrames, AnErrorDropsTheSessionAndLaterTicksUseGdi) {
    ScriptedRegion region;
    RegionFrameMemory memory{{}, false, 4};
    region.session_grabs = {frame(1), fail("AcquireNextFrame failed: x")};
    EXPECT_EQ(next_region_frame(region, memory), px(1));
    EXPECT_EQ(next_region_frame(region, memory).error(), "AcquireNextFrame failed: x");
    EXPECT_EQ(next_region_frame(region, memory), px(200));
    EXPECT_EQ(next_region_frame(region, memory), px(200));
    EXPECT_EQ(region.calls, (std::vector<std::string>{"hdr wait", "hdr poll", "drop", "gdi", "gdi"}));
}

TEST(RegionFrames, ALostSessionIsRebuiltOnce) {
    struct Case {
        const char* what;
        std::deque<Result<HdrRegionGrab>> grabs;  // the lost grab comes first in every case
        std::deque<Result<bool>> reopens;
        // Makes the test run one extra tick first, whose frame and calls count towards the
        // expectations below.
        bool frame_before;  // a frame was delivered before the loss
        Result<Pixels> expected;
        std::vector<std::string> calls;
        bool session_after;
    };
    // A rebuild happens at most once in a tick: a second loss or an error drops the new session
    // and ends the tick. The first grab after a rebuild waits even when an older frame exists, and
    // that older frame answers if the wait brings nothing.
    const Case cases[] = {
        {"rebuilt, its first frame answers",
         {lost(), frame(5)},
         {true},
         false,
         px(5),
         {"hdr wait", "drop", "reopen", "hdr wait"},
         true},
        {"rebuilt, nothing new yet: the frame from before answers",
         {frame(1), lost(), nothing_new()},
         {true},
         true,
         px(1),
         {"hdr wait", "hdr poll", "drop", "reopen", "hdr wait"},
         true},
        {"rebuilt, nothing new and no frame before",
         {lost(), nothing_new()},
         {true},
         false,
         fail("HDR capture produced no first frame"),
         {"hdr wait", "drop", "reopen", "hdr wait"},
         true},
        {"rebuilt and lost again",
         {lost(), lost()},
         {true},
         false,
         fail("HDR session failed again after rebuild"),
         {"hdr wait", "drop", "reopen", "hdr wait", "drop"},
         false},
        {"rebuilt, then an error",
         {lost(), fail("Map failed: y")},
         {true},
         false,
         fail("Map failed: y"),
         {"hdr wait", "drop", "reopen", "hdr wait", "drop"},
         false},
        {"no HDR output any more: GDI",
         {lost()},
         {false},
         false,
         px(200),
         {"hdr wait", "drop", "reopen", "gdi"},
         false},
        {"the rebuild fails",
         {lost()},
         {fail("DuplicateOutput1 failed: z")},
         false,
         fail("DuplicateOutput1 failed: z"),
         {"hdr wait", "drop", "reopen"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRegion region;
        RegionFrameMemory memory{{}, false, 4};
        region.session_grabs = c.grabs;
        region.reopens = c.reopens;
        // This tick takes tag 1 from the script, so the tick under test polls and meets the loss
        // with a frame to fall back on.
        if (c.frame_before) {
            ASSERT_TRUE(next_region_frame(region, memory));
        }
        // Compares whole results, so a case can expect either pixels or an error text.
        EXPECT_EQ(next_region_frame(region, memory), c.expected);
        EXPECT_EQ(region.calls, c.calls);
        EXPECT_EQ(region.session, c.session_after);
    }
}

TEST(RegionFrames, AFrameOfTheWrongSizeIsRefused) {
    ScriptedRegion region;
    // Without a session the tick goes directly to GDI, whose 4 bytes do not match the 8 expected,
    // and the frame is refused.
    region.session = false;
    RegionFrameMemory memory{{}, false, 8};  // a 2 × 1 region, but GDI gives 4 bytes
    EXPECT_EQ(next_region_frame(region, memory).error(), "Frame size mismatch");
}

}  // namespace
}  // namespace velmora
