// control_walk_test.cpp: the worker's descent over recorded element trees (smallest element under the
// point, ties, clipping to the frame, the level and element budgets, the client-area fallback), the
// capacity-one channel and the worker loop on a thread of its own.
#include "overlay/snap/control_walk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "overlay/snap/snap_channel.h"
#include "overlay/snap_fakes.h"

namespace velmora::testing {
namespace {

const IRect kFrame{0, 0, 800, 600};

ControlSnapRequest at(int x, int y, IRect frame = kFrame) { return ControlSnapRequest{frame, 1, 42, x, y}; }

TEST(ControlWalk, DescendsToTheSmallestElementUnderThePoint) {
    FakeTree t;
    const auto pane = t.add(0, kFrame);    // as large as the frame: not listed
    t.add(pane, IRect{500, 0, 300, 600});  // beside the point
    const auto panel = t.add(pane, IRect{0, 0, 400, 600});
    const auto big = t.add(panel, IRect{10, 10, 300, 300});
    t.add(panel, IRect{20, 20, 100, 100});  // the smaller of two under the point
    t.add(big, IRect{30, 30, 5, 5});        // under big, never visited: big was not chosen
    const ControlWalk w = walk_control_rects(t, at(50, 50));
    EXPECT_EQ(w.rects, (std::vector<IRect>{IRect{20, 20, 100, 100}, IRect{0, 0, 400, 600}}));
    EXPECT_EQ(t.live_nodes, 0) << "every element is released";
}

TEST(ControlWalk, RectanglesAreClippedToTheFrame) {
    FakeTree t;
    const IRect frame{100, 100, 400, 300};
    const auto a = t.add(0, IRect{50, 150, 300, 100});  // reaches left of the frame
    t.add(a, IRect{450, 0, 10, 10});                    // not under the point
    const ControlWalk w = walk_control_rects(t, at(120, 160, frame));
    EXPECT_EQ(w.rects, (std::vector<IRect>{IRect{100, 150, 250, 100}}));
    // An element wholly outside the frame that still holds the point (a stale rectangle) ends the walk.
    FakeTree u;
    u.add(0, IRect{900, 900, 50, 50});
    EXPECT_TRUE(walk_control_rects(u, at(910, 910, frame)).rects.empty());
}

TEST(ControlWalk, AmongEqualElementsOneWithChildrenIsPreferred) {
    FakeTree t;
    const IRect same{10, 10, 200, 200};
    t.add(0, same);  // first, but empty
    t.add(0, same);
    const auto third = t.add(0, same);
    t.add(third, IRect{20, 20, 30, 30});
    EXPECT_EQ(walk_control_rects(t, at(25, 25)).rects, (std::vector<IRect>{IRect{20, 20, 30, 30}, same}));
    // Only the first five candidates are looked into.
    FakeTree u;
    for (int i = 0; i < 5; ++i) u.add(0, same);
    const auto sixth = u.add(0, same);
    u.add(sixth, IRect{20, 20, 30, 30});
    EXPECT_EQ(walk_control_rects(u, at(25, 25)).rects, (std::vector<IRect>{same}));
}

TEST(ControlWalk, LevelAndElementBudgets) {
    // Twenty nested levels: sixteen are walked.
    FakeTree deep;
    std::size_t parent = 0;
    for (int i = 0; i < 20; ++i) parent = deep.add(parent, IRect{i, i, 700 - 2 * i, 500 - 2 * i});
    const ControlWalk d = walk_control_rects(deep, at(300, 300));
    EXPECT_EQ(d.rects.size(), 16u);
    EXPECT_EQ(d.rects.front(), (IRect{15, 15, 670, 470}));
    // 500 siblings with the only one under the point at 450: the 400-element budget runs out first.
    FakeTree wide;
    for (int i = 0; i < 500; ++i) wide.add(0, i == 450 ? IRect{0, 0, 100, 100} : IRect{700, 500, 10, 10});
    const ControlWalk w = walk_control_rects(wide, at(50, 50));
    EXPECT_TRUE(w.rects.empty());
    EXPECT_EQ(w.examined, 400);
    EXPECT_EQ(wide.bounds_read, 400);
}

TEST(ControlWalk, ClientAreaWhenNoElementIsListed) {
    struct Case {
        std::optional<IRect> client;
        std::vector<IRect> expected;
    };
    const std::vector<Case> cases = {
        {IRect{8, 31, 784, 561}, {IRect{8, 31, 784, 561}}},  // a title bar and borders: listed
        {IRect{2, 2, 796, 596}, {}},                         // within 4 px on both axes: empty
        {IRect{0, 0, 0, 0}, {}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases) {
        FakeTree t;
        t.has_root = false;  // ElementFromHandle failed
        t.client = c.client;
        EXPECT_EQ(walk_control_rects(t, at(50, 50)).rects, c.expected);
    }
}

TEST(ControlSnapChannel, ANewRequestReplacesAnUnreadOne) {
    ControlSnapChannel ch = make_control_snap_channel();
    EXPECT_EQ(ch.sender.send(at(1, 1)), ControlSnapSender::Sent::Queued);
    EXPECT_EQ(ch.sender.send(at(2, 2)), ControlSnapSender::Sent::Replaced);
    const auto got = ch.receiver.receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->x, 2);
    // The worker gone: sends fail and never block.
    ControlSnapChannel other = make_control_snap_channel();
    { ControlSnapReceiver gone = std::move(other.receiver); }
    EXPECT_EQ(other.sender.send(at(1, 1)), ControlSnapSender::Sent::Closed);

    ControlSnapReplySlot slot;
    slot.store(ControlSnapReply{.seq = 1});
    slot.store(ControlSnapReply{.seq = 2});
    EXPECT_EQ(slot.take()->seq, 2u);
    EXPECT_FALSE(slot.take());
}

TEST(ControlSnapChannel, WorkerLoopAnswersAndEndsWhenTheSenderGoes) {
    ControlSnapChannel ch = make_control_snap_channel();
    auto slot = std::make_shared<ControlSnapReplySlot>();
    std::atomic<int> notified = 0;
    std::thread worker([receiver = std::move(ch.receiver), slot, &notified]() mutable {
        FakeTree tree;
        tree.add(0, IRect{10, 10, 100, 100});
        serve_control_requests(receiver, tree, *slot, [&] { notified.fetch_add(1); });
    });
    ControlSnapRequest r = at(50, 50);
    r.seq = 7;
    ch.sender.send(r);
    for (int i = 0; i < 500 && notified.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(notified.load(), 1);
    const auto reply = slot->take();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->seq, 7u);
    EXPECT_EQ(reply->window, WindowHandle{42});
    EXPECT_EQ(reply->rects, (std::vector<IRect>{IRect{10, 10, 100, 100}}));
    EXPECT_FALSE(reply->error);
    { ControlSnapSender closing = std::move(ch.sender); }
    worker.join();  // ends by itself once the channel is closed
}

// A target application that hangs inside a UI Automation call: the overlay's sends return at once, the
// session lets go of the channel without waiting, and the worker ends by itself once the call returns.
TEST(ControlSnapChannel, AHungWorkerNeverHoldsTheOverlay) {
    struct HangingTree final : AutomationTree {
        std::atomic<bool> release{false};
        std::atomic<bool> entered{false};
        std::unique_ptr<AutomationNode> root(WindowHandle) override {
            entered = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return nullptr;
        }
        std::unique_ptr<AutomationNode> first_child(AutomationNode&) override { return nullptr; }
        std::unique_ptr<AutomationNode> next_sibling(AutomationNode&) override { return nullptr; }
        std::optional<IRect> bounds(AutomationNode&) override { return std::nullopt; }
        std::optional<IRect> client_rect(WindowHandle) override { return std::nullopt; }
    };
    auto tree = std::make_shared<HangingTree>();
    std::atomic<bool> ended = false;
    ControlSnapChannel ch = make_control_snap_channel();
    auto slot = std::make_shared<ControlSnapReplySlot>();
    std::thread worker([receiver = std::move(ch.receiver), slot, tree, &ended]() mutable {
        serve_control_requests(receiver, *tree, *slot, [] {});
        ended = true;
    });
    ch.sender.send(at(1, 1));
    while (!tree->entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ch.sender.send(at(2, 2)), ControlSnapSender::Sent::Queued);
    EXPECT_EQ(ch.sender.send(at(3, 3)), ControlSnapSender::Sent::Replaced);
    { ControlSnapSender session_over = std::move(ch.sender); }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(ended);
    tree->release = true;
    worker.join();
    EXPECT_TRUE(ended);
    // The hung call's reply is still left for whoever reads it; the queued requests are not answered.
    EXPECT_EQ(slot->take()->rects.size(), 0u);
    EXPECT_FALSE(slot->take());
}

}  // namespace
}  // namespace velmora::testing
