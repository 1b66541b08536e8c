// The count of active output writers that the menu's Exit waits on: guards, moves, the bounded wait.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>
#include <utility>

#include "common/active_writers.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(ActiveWriters, GuardsCountWhileTheyLiveAndMovesDoNotCountTwice) {
    ASSERT_EQ(active_writer_count(), 0u);
    {
        ActiveWriter a;
        ActiveWriter b;
        EXPECT_EQ(active_writer_count(), 2u);
        ActiveWriter moved = std::move(a);
        EXPECT_EQ(active_writer_count(), 2u);
        EXPECT_FALSE(a.active());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
        b.release();
        b.release();
        EXPECT_EQ(active_writer_count(), 1u);
        b = std::move(moved);  // b was released: it now carries the moved one's count
        EXPECT_EQ(active_writer_count(), 1u);
        ActiveWriter c;
        c = std::move(b);  // c's own count ends, b's moves over
        EXPECT_EQ(active_writer_count(), 1u);
    }
    EXPECT_EQ(active_writer_count(), 0u);
    end_active_writer();  // unmatched: ignored, never below zero
    EXPECT_EQ(active_writer_count(), 0u);
}

TEST(ActiveWriters, WaitReturnsWhenTheLastWriterEndsOrAfterTheTimeout) {
    EXPECT_TRUE(wait_for_active_writers(0ms));

    ActiveWriter held;
    EXPECT_FALSE(wait_for_active_writers(30ms));

    // A writer on another thread, started (and counted) before that thread runs, as output jobs do.
    std::latch go(1);
    ActiveWriter handed_over;
    std::thread worker([w = std::move(handed_over), &go]() mutable {
        go.wait();
        w.release();
    });
    held.release();
    EXPECT_EQ(active_writer_count(), 1u);
    EXPECT_FALSE(wait_for_active_writers(20ms));
    go.count_down();
    EXPECT_TRUE(wait_for_active_writers(10s));
    worker.join();
    EXPECT_EQ(active_writer_count(), 0u);
}

}  // namespace
}  // namespace velmora
