// window_snap_test.cpp: window snapping over recorded window lists, the shown rectangle, its slide and
// size label, control requests and replies through the real channel, the cool-down and the wheel.
#include "overlay/snap/window_snap.h"

#include <gtest/gtest.h>

#include <chrono>

#include "overlay/frame.h"
#include "overlay/last_area.h"
#include "overlay/overlay_fixture.h"
#include "overlay/overlay_geometry.h"
#include "overlay/snap_fakes.h"

namespace velmora::testing {
namespace {

// Stands for the overlay's own window, both as the handle passed to find_snap_window and as
// state.overlay_window. The fake windows use 1 to 50 and 99, so a list contains this handle only
// where the skipping of the overlay is tested.
constexpr WindowHandle kOverlay = 0x100;

// One window list, topmost window first, with the point to look up. An empty expected value means
// that nothing may be snapped there.
struct WalkCase {
    const char* name;
    std::vector<FakeWindow> windows;
    IPoint probe;
    std::optional<SnapWindowHit> expected;
};

// Takes the window by value and returns the altered copy. The change must take its argument by
// reference, or its edit is lost.
FakeWindow with(FakeWindow w, auto&& change) {
    change(w);
    return w;
}

// Most exclusion cases lay the altered window 1 over window 2 and probe (150, 150), which is
// inside both. A correct skip then shows as a hit on window 2, which an aborted search could not
// produce.
TEST(WindowSnapWalk, RecordedWindowLists) {
    const IRect top{100, 100, 200, 150};
    const IRect below{50, 50, 400, 300};
    const FakeWindow under = plain_window(2, below);
    const std::vector<WalkCase> cases = {
        {"topmost containing window wins", {plain_window(1, top), under}, {150, 150}, SnapWindowHit{1, top}},
        {"a point outside the top window finds the one below",
         {plain_window(1, top), under},
         {60, 60},
         SnapWindowHit{2, below}},
        {"the overlay itself is skipped",
         {plain_window(kOverlay, {0, 0, 800, 600}), under},
         {60, 60},
         SnapWindowHit{2, below}},
        {"invisible",
         {with(plain_window(1, top), [](auto& w) { w.visible = false; }), under},
         {150, 150},
         SnapWindowHit{2, below}},
        {"minimised",
         {with(plain_window(1, top), [](auto& w) { w.minimised = true; }), under},
         {150, 150},
         SnapWindowHit{2, below}},
        {"click-through",
         {with(plain_window(1, top), [](auto& w) { w.click_through = true; }), under},
         {150, 150},
         SnapWindowHit{2, below}},
        {"cloaked",
         {with(plain_window(1, top), [](auto& w) { w.cloaked = true; }), under},
         {150, 150},
         SnapWindowHit{2, below}},
        {"desktop Progman, any case",
         {with(plain_window(1, top), [](auto& w) { w.class_name = "progMAN"; }), under},
         {150, 150},
         SnapWindowHit{2, below}},
        {"desktop WorkerW",
         {with(plain_window(1, top), [](auto& w) { w.class_name = "WorkerW"; })},
         {150, 150},
         std::nullopt},
        {"a failing window rectangle",
         {with(plain_window(1, top), [](auto& w) { w.rect.reset(); }), under},
         {150, 150},
         SnapWindowHit{2, below}},
        {"no frame bounds: the window rectangle is the frame",
         {with(plain_window(1, top), [](auto& w) { w.frame.reset(); })},
         {150, 150},
         SnapWindowHit{1, top}},
        {"an empty frame",
         {with(plain_window(1, top),
               [](auto& w) {
                   // An empty frame is not the same as a missing one. Without a frame the window
                   // rectangle takes its place, while a 0 by 0 frame rules the window out.
                   w.frame = IRect{100, 100, 0, 0};
               }),
          under},
         {150, 150},
         SnapWindowHit{2, below}},
        // The invisible resize borders: 7 px outside the frame on the left, right and bottom.
        {"inside the frame",
         {FakeWindow{1, IRect{93, 100, 214, 157}, top}, under},
         {110, 240},
         SnapWindowHit{1, top}},
        {"on the invisible border the window below is taken",
         {FakeWindow{1, IRect{93, 100, 214, 157}, top}, under},
         {96, 200},
         SnapWindowHit{2, below}},
        {"partly off the image: the visible part",
         {plain_window(1, {700, 500, 300, 300})},
         {750, 550},
         SnapWindowHit{1, IRect{700, 500, 100, 100}}},
        {"nothing under the point", {plain_window(1, top)}, {10, 10}, std::nullopt},
    };
    for (const WalkCase& c : cases) {
        FakeSnapPlatform platform;
        platform.windows = c.windows;
        std::vector<WindowHandle> scratch;
        // With the origin at (0, 0) screen and overlay pixels agree, so only the 800 by 600 size
        // can alter a hit: the window at (700, 500) of 300 by 300 is cut to 100 by 100.
        EXPECT_EQ(find_snap_window(platform, kOverlay, c.probe, {0, 0}, 800, 600, scratch), c.expected)
            << c.name;
    }
}

// The probe is in screen pixels, but the hit comes back in overlay pixels, moved by the origin and
// cut to the image.
TEST(WindowSnapWalk, OverlayPixelsAreMovedByTheOrigin) {
    FakeSnapPlatform platform;
    // A monitor left of the primary one: the image starts at -1920.
    platform.windows = {plain_window(1, {-1950, 10, 100, 50}), plain_window(2, {-1900, 10, 100, 50})};
    // Window 1 runs from -1950 to -1850 and loses the 30 px left of -1920, which leaves x 0 and
    // width 70. Window 2 starts at -1900, so it lands at -1900 + 1920 = 20 with its full width.
    std::vector<WindowHandle> scratch;
    // The first window's visible part starts at the image's left edge.
    EXPECT_EQ(find_snap_window(platform, kOverlay, {-1930, 20}, {-1920, 0}, 3840, 1080, scratch),
              (SnapWindowHit{1, IRect{0, 10, 70, 50}}));
    EXPECT_EQ(find_snap_window(platform, kOverlay, {-1810, 20}, {-1920, 0}, 3840, 1080, scratch),
              (SnapWindowHit{2, IRect{20, 10, 100, 50}}));
}

// Holds the search to asking for the rectangle first and for the other attributes only when the
// point is inside. One more query for each of the 50 small windows would make the count 107
// instead of 57.
TEST(WindowSnapWalk, WindowsAwayFromThePointCostOneRectangleQuery) {
    FakeSnapPlatform platform;
    for (WindowHandle h = 1; h <= 50; ++h) platform.windows.push_back(plain_window(h, {0, 0, 10, 10}));
    platform.windows.push_back(plain_window(99, {0, 0, 800, 600}));
    std::vector<WindowHandle> scratch;
    ASSERT_TRUE(find_snap_window(platform, kOverlay, {400, 300}, {0, 0}, 800, 600, scratch));
    // 50 rectangle queries, then the winner's rectangle and its six attributes.
    EXPECT_EQ(platform.attribute_queries, 50 + 7);
}

// ---- The session side ------------------------------------------------------------------------------

struct SnapFixture : OverlayFixture {
    // The state keeps a pointer to this member, so a fixture must stay where it was built and not
    // be copied.
    FakeSnapPlatform platform;
    // The two windows do not overlap: (200, 100) is only in kBig, (30, 30) only in kSmall and
    // (600, 400) in neither. The tests use these points to choose the hovered window.
    static constexpr IRect kBig{100, 50, 400, 200};  // window 1
    static constexpr IRect kSmall{20, 20, 60, 40};   // window 2

    explicit SnapFixture(OverlayRequest request = {}) : OverlayFixture(640, 480, std::move(request)) {
        state.snap_platform = &platform;
        state.overlay_window = kOverlay;
        platform.windows = {plain_window(2, kSmall), plain_window(1, kBig)};
    }
    // Moves the platform's cursor and the event together, so that code reading either one sees the
    // same position.
    void hover_at(int x, int y, long ms = 0) {
        platform.cursor = IPoint{x, y};
        send(MouseMoveEvent{{x, y}, {}, at_ms(ms)});
    }
    std::optional<ControlSnapRequest> sent() {
        if (!platform.receiver || !state.pending_request) return std::nullopt;
        return platform.receiver->receive();
    }
    // By default the reply carries the latest sequence number and the hovered window, so it
    // matches the request in flight. Passing another window or sequence makes it foreign or stale.
    // The reply is stored before the event is sent because the event carries only its kind and
    // time.
    void reply(std::vector<IRect> rects, std::uint64_t elapsed_ms = 5,
               std::optional<WindowHandle> window = {}, std::optional<std::uint64_t> seq = {}, long ms = 0) {
        ControlSnapReply r;
        r.rects = std::move(rects);
        r.seq = seq.value_or(state.request_seq);
        r.window = window.value_or(state.hovered_window.value_or(0));
        r.elapsed_ms = elapsed_ms;
        platform.slot->store(std::move(r));
        send(WorkerResultEvent{WorkerResultKind::ControlSnapReply, at_ms(ms)});
    }
    // Delivers the timer event directly, whether or not that timer was set, so no test waits for
    // real time.
    void tick(std::uint32_t id, long ms = 0) { send(TimerEvent{id, at_ms(ms)}); }
    // Searches the timers recorded since the last fx.clear(). It tells that a timer was asked for,
    // not that it is still running.
    bool timer_set(std::uint32_t id) const {
        for (const auto& [t, ms] : fx.timers_set)
            if (t == id) return true;
        return false;
    }
    // One single repaint must cover the whole rectangle. Two repaints that cover it only together
    // do not count.
    bool repainted_over(IRect r) const {
        for (const IRect& p : fx.repaints)
            if (p.x <= r.x && p.y <= r.y && p.x + p.width >= r.x + r.width &&
                p.y + p.height >= r.y + r.height)
                return true;
        return false;
    }
};

TEST(WindowSnapSession, HoverShowsTheWindowAndMovingSwitchesAtOnce) {
    SnapFixture f;
    f.hover_at(200, 100);
    EXPECT_EQ(f.state.hovered_window, WindowHandle{1});
    EXPECT_EQ(f.state.snap_rect, SnapFixture::kBig);
    EXPECT_EQ(f.state.window_rect, SnapFixture::kBig);
    EXPECT_TRUE(f.repainted_over(snap_label_rect(f.state, SnapFixture::kBig)));
    // Forgets the repaints and timers of the first hover, so the checks below see only what the
    // switch to the other window caused.
    f.fx.clear();
    f.hover_at(30, 30);
    EXPECT_EQ(f.state.snap_rect, SnapFixture::kSmall);
    EXPECT_FALSE(f.state.snap_animation.running);
    EXPECT_FALSE(f.timer_set(kTimerSnapAnimation));
    // The old rectangle is checked with a margin of 2 px, so that nothing drawn just outside its
    // edge is left on the screen.
    EXPECT_TRUE(f.repainted_over(grow_rect(SnapFixture::kBig, 2)));
    EXPECT_TRUE(f.repainted_over(snap_label_rect(f.state, SnapFixture::kBig)));
    // Off every window the highlight goes.
    f.hover_at(600, 400);
    EXPECT_FALSE(f.state.snap_rect);
    EXPECT_FALSE(f.state.hovered_window);
}

TEST(WindowSnapSession, SwitchesOffWithTheSettingASelectionOrAPinEdit) {
    OverlayRequest off;
    off.window_snap = false;
    SnapFixture f(off);
    f.hover_at(200, 100);
    EXPECT_FALSE(f.state.snap_rect);

    SnapFixture g;
    g.hover_at(200, 100);
    // A selection made while a window is highlighted removes the highlight, and the next hover
    // over the same window must not bring it back.
    g.select({300, 300, 50, 50});
    EXPECT_FALSE(g.state.snap_rect);
    g.hover_at(200, 100);
    EXPECT_FALSE(g.state.snap_rect);
}

TEST(WindowSnapSession, ClickTakesTheSnappedRectangleAsTheSelection) {
    // The last area outlives the fixture. It is cleared here so that an older value cannot satisfy
    // the check, and again at the end so that none leaks into other tests.
    clear_last_area();
    SnapFixture f;
    f.hover_at(200, 100);
    f.press(200, 100);
    f.move(201, 101);  // a wobble of 1 px keeps the snap press
    EXPECT_TRUE(f.state.snap_press);
    f.release(201, 101);
    // The result is the whole snapped rectangle and not the 1 px drag between press and release.
    EXPECT_EQ(f.state.selection, SnapFixture::kBig);
    EXPECT_FALSE(f.state.snap_rect);
    EXPECT_EQ(read_last_area(), SnapFixture::kBig);
    clear_last_area();
}

TEST(WindowSnapSession, ControlRequestsFollowThePointerByThreshold) {
    SnapFixture f;
    f.hover_at(200, 100);
    EXPECT_EQ(f.platform.worker_starts_asked, 1);
    auto first = f.sent();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (ControlSnapRequest{SnapFixture::kBig, 1, 1, 200, 100}));
    // While it is pending nothing more is sent.
    f.hover_at(300, 200);
    EXPECT_EQ(f.state.request_seq, 1u);
    // The control ends at y = 180 and the cursor is at y = 200, so the rectangles are dropped. The
    // request still counts as answered, which lets the next one go out below.
    f.reply({IRect{150, 80, 200, 100}});
    ASSERT_EQ(f.state.control_rects.size(), 0u) << "the cursor left the control";
    // 23 px inside the shown rectangle sends nothing, 24 px does.
    f.state.last_request_point = IPoint{200, 100};
    f.hover_at(223, 100);
    EXPECT_EQ(f.state.request_seq, 1u);
    f.hover_at(224, 100);
    EXPECT_EQ(f.state.request_seq, 2u);
    ASSERT_TRUE(f.sent());
    // The request goes out in virtual-screen pixels.
    SnapFixture g;
    // The origin has to be set before the hover. Overlay x 200 then becomes 200 - 1920 = -1720 in
    // the request, while the frame is already in screen pixels and goes out unchanged.
    g.state.origin = IPoint{-1920, 0};
    g.platform.windows = {plain_window(1, {-1820, 50, 400, 200})};
    g.hover_at(200, 100);
    auto moved = g.sent();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->frame, (IRect{-1820, 50, 400, 200}));
    EXPECT_EQ(moved->x, -1720);
}

TEST(WindowSnapSession, AcceptedReplySlidesOrSwitches) {
    SnapFixture f;
    f.hover_at(200, 100);
    const IRect control{180, 90, 60, 30};
    f.fx.clear();
    // The rectangles run from the innermost outwards, and the slide heads for the first one. Its
    // left edge is 80 px from that of the window, too far for an immediate switch.
    f.reply({control, IRect{150, 60, 300, 150}});
    EXPECT_EQ(f.state.control_rects.size(), 2u);
    EXPECT_TRUE(f.state.snap_animation.running);
    EXPECT_TRUE(f.timer_set(kTimerSnapAnimation));
    EXPECT_EQ(f.state.snap_rect, SnapFixture::kBig);  // unchanged until the first step
    // Ease-out over six ticks: 1 - (1 - k/6)^2 of the way.
    std::vector<int> xs;
    for (int i = 0; i < 6; ++i) {
        f.tick(kTimerSnapAnimation);
        xs.push_back(f.state.snap_rect->x);
    }
    // The left edge travels from 100 to 180. The first tick covers 11/36 of the 80 px, about 24.4,
    // which gives 124, and the fifth covers 35/36, about 77.8, which rounds to 178.
    EXPECT_EQ(xs, (std::vector<int>{124, 144, 160, 171, 178, 180}));
    EXPECT_EQ(f.state.snap_rect, control);
    EXPECT_FALSE(f.state.snap_animation.running);
    // The label of every intermediate rectangle was repainted away.
    EXPECT_TRUE(f.repainted_over(snap_label_rect(f.state, SnapFixture::kBig)));

    // Every edge within 5 px: shown at once.
    SnapFixture g;
    g.hover_at(200, 100);
    // The left edge differs by 3 px and the top, right and bottom edges by 2 px each, so a slide
    // is not worth starting.
    g.reply({IRect{103, 52, 395, 196}});
    EXPECT_FALSE(g.state.snap_animation.running);
    EXPECT_EQ(g.state.snap_rect, (IRect{103, 52, 395, 196}));
}

TEST(WindowSnapSession, StaleAndForeignRepliesChangeNothing) {
    SnapFixture f;
    f.hover_at(200, 100);
    const std::uint64_t seq = f.state.request_seq;
    // A wrong sequence number leaves the request pending, so the real answer can still be taken.
    f.reply({IRect{180, 90, 60, 30}}, 5, std::nullopt, seq + 7);  // not the pending sequence
    EXPECT_TRUE(f.state.control_rects.empty());
    EXPECT_TRUE(f.state.pending_request);
    // The pointer moved to another window before the reply came.
    f.hover_at(30, 30);
    // Here the sequence matches but the window is no longer the hovered one. The rectangle is
    // dropped, yet the wait must end, because a request left pending would block those for the new
    // window.
    f.reply({IRect{180, 90, 60, 30}}, 5, WindowHandle{1}, seq);
    EXPECT_TRUE(f.state.control_rects.empty());
    EXPECT_EQ(f.state.snap_rect, SnapFixture::kSmall);
    EXPECT_FALSE(f.state.pending_request);
    // A reply that carries an error is dropped too.
    SnapFixture g;
    g.hover_at(200, 100);
    // Sequence, window and rectangle would all be accepted, so the error text is the only reason
    // to drop this reply.
    ControlSnapReply bad{{IRect{180, 90, 60, 30}}, "boom", g.state.request_seq, 1, 1};
    g.platform.slot->store(bad);
    g.send(WorkerResultEvent{WorkerResultKind::ControlSnapReply, {}});
    EXPECT_TRUE(g.state.control_rects.empty());
}

TEST(WindowSnapSession, EmptyRepliesAreAskedAgainTwiceThenNeedALongMove) {
    SnapFixture f;
    f.hover_at(200, 100);
    for (int round = 0; round < 2; ++round) {
        // Without this the timer recorded in the previous round would satisfy the check below.
        f.fx.clear();
        f.reply({});
        ASSERT_TRUE(f.timer_set(kTimerControlSnap)) << round;
        f.tick(kTimerControlSnap);
        EXPECT_EQ(f.state.rerequest_count, round + 1);
        EXPECT_TRUE(f.sent());
    }
    f.fx.clear();
    f.reply({});
    EXPECT_FALSE(f.timer_set(kTimerControlSnap));
    const std::uint64_t seq = f.state.request_seq;
    // With both retries used up, the pointer must get 120 px away from the last request point
    // instead of the usual 24. Both probes stay inside the window, so no window change can trigger
    // the request.
    f.hover_at(200 + 119, 100);
    EXPECT_EQ(f.state.request_seq, seq);
    f.hover_at(200 + 120, 100);
    EXPECT_EQ(f.state.request_seq, seq + 1);

    // A refused timer asks again at once.
    SnapFixture g;
    // No timer event will come when the timer is refused, so the second request has to go out
    // while the reply is handled, without any tick.
    g.fx.refuse_timers = true;
    g.hover_at(200, 100);
    g.reply({});
    EXPECT_EQ(g.state.rerequest_count, 1);
    EXPECT_EQ(g.state.request_seq, 2u);
}

TEST(WindowSnapSession, SlowWindowsCoolDownForThirtySeconds) {
    SnapFixture f;
    f.hover_at(200, 100, 0);
    // The answer took 1200 ms and arrives at 1000, and the cool-down counts from the arrival. It
    // therefore still holds at 30999 and is over at 31000.
    f.reply({}, 1200, std::nullopt, std::nullopt, 1000);
    f.tick(kTimerControlSnap, 1200);
    EXPECT_FALSE(f.state.pending_request) << "the window is cooling down";
    f.hover_at(30, 30, 2000);  // another window is asked as usual
    EXPECT_TRUE(f.state.pending_request);
    f.reply({});
    f.hover_at(200, 100, 30999);
    EXPECT_FALSE(f.state.pending_request);
    // Leaves for the other window and answers its request, so that the return counts as a window
    // change with nothing pending. Otherwise a missing request could have causes other than the
    // cool-down.
    f.hover_at(30, 30, 31000);
    f.reply({});
    f.hover_at(200, 100, 31000);
    ASSERT_TRUE(f.state.pending_request) << "the cool-down ended";
    EXPECT_EQ(f.state.pending_request->window, WindowHandle{1});
}

TEST(WindowSnapSession, WheelStepsOutwardsToTheWindowThenFallsThrough) {
    SnapFixture f;
    f.hover_at(200, 100);
    const IRect inner{190, 95, 20, 10}, outer{150, 80, 200, 100};
    f.reply({inner, outer});
    // Six ticks finish the slide from the window to the innermost control, so the wheel starts
    // from a settled rectangle.
    f.tick(kTimerSnapAnimation), f.tick(kTimerSnapAnimation), f.tick(kTimerSnapAnimation);
    f.tick(kTimerSnapAnimation), f.tick(kTimerSnapAnimation), f.tick(kTimerSnapAnimation);
    ASSERT_EQ(f.state.snap_rect, inner);
    const auto wheel = [&](int delta) { f.send(WheelEvent{{200, 100}, delta, {}, {}}); };
    const auto settle = [&] {
        for (int i = 0; i < 6; ++i) f.tick(kTimerSnapAnimation);
    };
    wheel(120), settle();
    EXPECT_EQ(f.state.snap_rect, outer);
    wheel(120), settle();
    EXPECT_EQ(f.state.snap_rect, SnapFixture::kBig);
    // Indexes 0 and 1 are the two controls, and the one after the last control stands for the
    // window itself.
    EXPECT_EQ(f.state.control_index, 2u);
    wheel(120);  // nothing further out: the wheel goes on to its other uses
    EXPECT_EQ(f.state.control_index, 2u);
    wheel(-120), settle();
    EXPECT_EQ(f.state.snap_rect, outer);
    // The first step reaches index 0 and the second, sent while the slide is still running, has
    // nowhere further in to go. The index must stay at 0.
    wheel(-120), wheel(-120), settle();
    EXPECT_EQ(f.state.snap_rect, inner);
    EXPECT_EQ(f.state.control_index, 0u);
}

TEST(WindowSnapSession, OldControlLabelIsErasedOnAWindowChange) {
    SnapFixture f;
    f.hover_at(200, 100);
    const IRect control{180, 90, 60, 30};
    f.reply({control});
    for (int i = 0; i < 6; ++i) f.tick(kTimerSnapAnimation);
    ASSERT_EQ(f.state.snap_rect, control);
    // Taken while the control is still shown. The record is then cleared, so repaints left over
    // from the slide cannot pass for the erasing of this label.
    const IRect old_label = snap_label_rect(f.state, control);
    f.fx.clear();
    f.hover_at(30, 30);
    EXPECT_TRUE(f.repainted_over(old_label));
}

TEST(WindowSnapSession, WithoutAWorkerWindowsAloneAreSnapped) {
    SnapFixture f;
    // Has to be set before the first hover, since that is when the worker is asked for.
    f.platform.worker_starts = false;
    f.hover_at(200, 100);
    f.hover_at(300, 200);
    EXPECT_EQ(f.state.snap_rect, SnapFixture::kBig);
    EXPECT_FALSE(f.state.pending_request);
    EXPECT_EQ(f.platform.worker_starts_asked, 1) << "a worker that could not start is not retried";
    EXPECT_TRUE(f.fx.errors.empty());
    // A worker that ended (UI Automation missing) closes its end: sends fail quietly, nothing waits.
    SnapFixture g;
    g.hover_at(200, 100);
    // Dropping the receiver plays the worker's end of the channel closing. The empty reply ends
    // the first wait, and neither the retry on the tick nor the hover over another window may
    // leave a request pending, since no answer would come.
    g.platform.receiver.reset();
    g.reply({});
    g.tick(kTimerControlSnap);
    EXPECT_FALSE(g.state.pending_request);
    g.hover_at(30, 30);
    EXPECT_FALSE(g.state.pending_request);
    EXPECT_EQ(g.state.snap_rect, SnapFixture::kSmall);
}

TEST(WindowSnapSession, ControlSnapOffSendsNoRequests) {
    OverlayRequest r;
    r.control_snap = false;
    SnapFixture f(r);
    f.hover_at(200, 100);
    EXPECT_EQ(f.state.snap_rect, SnapFixture::kBig);
    EXPECT_EQ(f.platform.worker_starts_asked, 0);
}

TEST(WindowSnapSession, APressEndsTheSlideAndRepliesDuringItAreDropped) {
    SnapFixture f;
    f.hover_at(200, 100);
    const IRect control{180, 90, 60, 30};
    f.reply({control});
    ASSERT_TRUE(f.state.snap_animation.running);
    f.press(200, 100);
    EXPECT_FALSE(f.state.snap_animation.running);
    // No tick has run, so the window's rectangle was still shown. The press jumps to the target of
    // the slide, and the click then selects the control.
    EXPECT_EQ(f.state.snap_rect, control);
    ASSERT_TRUE(f.state.snap_press);
    EXPECT_EQ(f.state.snap_press->rect, control);
    // A reply that lands while the press decides is not taken.
    f.state.pending_request = PendingControlRequest{f.state.request_seq, 1};
    f.reply({IRect{190, 95, 20, 10}});
    EXPECT_EQ(f.state.snap_rect, control);
    f.release(200, 100);
    EXPECT_EQ(f.state.selection, control);
}

TEST(WindowSnapSession, LeavingTheShownControlAsksAtOnce) {
    SnapFixture f;
    f.hover_at(200, 100);
    const IRect control{180, 90, 60, 30};
    f.reply({control});
    for (int i = 0; i < 6; ++i) f.tick(kTimerSnapAnimation);
    const std::uint64_t seq = f.state.request_seq;
    f.hover_at(200, 119);  // 19 px, still on the control
    EXPECT_EQ(f.state.request_seq, seq);
    // At 21 px the pointer is still under the 24 px threshold, so the request can only come from
    // leaving the control, whose lower edge is at y = 120.
    f.hover_at(200, 121);  // 21 px, below the control
    EXPECT_EQ(f.state.request_seq, seq + 1);
}

}  // namespace
}  // namespace velmora::testing
