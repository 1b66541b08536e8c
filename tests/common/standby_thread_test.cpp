// standby_thread_test.cpp: the thread that is started, warm, before its work, and the session owner
// that hands a request to it.
#include "common/standby_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include "app/capture_session.h"

namespace velmora {
namespace {

TEST(StandbyThread, RunsItsWarmUpAtOnceAndItsBodyOnTheSameThreadAfterIt) {
    std::latch warmed(1);
    std::thread::id warm_thread, body_thread;
    std::atomic<bool> warm_done{false};
    bool warm_before_body = false;
    auto standby = StandbyThread::start([&] {
        warm_thread = std::this_thread::get_id();
        warm_done = true;
        warmed.count_down();
    });
    ASSERT_TRUE(standby);
    warmed.wait();  // the warm-up does not wait for a body
    EXPECT_FALSE((*standby)->finished());
    ASSERT_TRUE((*standby)->run([&] {
        body_thread = std::this_thread::get_id();
        warm_before_body = warm_done;
    }));
    EXPECT_FALSE((*standby)->run([] {})) << "one body per thread";
    (*standby)->wait();  // the body has returned; the thread may still be ending
    EXPECT_TRUE((*standby)->finished());
    (*standby)->join();
    EXPECT_EQ(warm_thread, body_thread);
    EXPECT_NE(body_thread, std::this_thread::get_id());
    EXPECT_TRUE(warm_before_body);
}

TEST(StandbyThread, ABodyGivenDuringTheWarmUpRunsAfterIt) {
    std::latch release(1);
    std::atomic<int> order{0};
    int warm_at = -1, body_at = -1;
    auto standby = StandbyThread::start([&] {
        release.wait();
        warm_at = order++;
    });
    ASSERT_TRUE(standby);
    ASSERT_TRUE((*standby)->run([&] { body_at = order++; }));
    release.count_down();
    (*standby)->join();
    EXPECT_EQ(warm_at, 0);
    EXPECT_EQ(body_at, 1);
}

TEST(StandbyThread, DroppedWithoutABodyItEndsAndNeverRunsOne) {
    std::atomic<bool> warmed{false};
    {
        auto standby = StandbyThread::start([&] { warmed = true; });
        ASSERT_TRUE(standby);
    }  // the destructor tells the waiting thread to end and joins it
    EXPECT_TRUE(warmed);
    auto bare = StandbyThread::start();  // no warm-up at all
    ASSERT_TRUE(bare);
}

// A wait of the kind a thread that serves messages uses: wake() is kept until the next wait() takes it.
class CountingWait final : public StandbyWait {
  public:
    void wait() override {
        std::unique_lock lock(mutex_);
        ++waits_;
        waiting_.notify_all();
        woken_.wait(lock, [&] { return signalled_; });
        signalled_ = false;
    }
    void wake() override {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        woken_.notify_all();
    }
    void wait_for_first_wait() {
        std::unique_lock lock(mutex_);
        waiting_.wait(lock, [&] { return waits_ > 0; });
    }
    int waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable woken_, waiting_;
    bool signalled_ = false;
    int waits_ = 0;
};

TEST(StandbyThread, WaitsThroughTheGivenWaitAndABodyOrTheEndWakesIt) {
    {
        auto waiting = std::make_shared<CountingWait>();
        std::atomic<bool> ran{false};
        auto standby = StandbyThread::start({}, waiting);
        ASSERT_TRUE(standby);
        waiting->wait_for_first_wait();  // the thread sleeps in the given wait, not on its own
        ASSERT_TRUE((*standby)->run([&] { ran = true; }));
        (*standby)->wait();
        EXPECT_TRUE(ran);
        EXPECT_EQ(waiting->waits(), 1);
    }
    {
        // A body handed over before the thread first waits is not missed (the wake is kept), and a
        // thread dropped without a body ends from inside the wait.
        auto waiting = std::make_shared<CountingWait>();
        std::latch release(1);
        std::atomic<bool> ran{false};
        auto early = StandbyThread::start([&] { release.wait(); }, waiting);
        ASSERT_TRUE(early);
        ASSERT_TRUE((*early)->run([&] { ran = true; }));
        release.count_down();
        (*early)->join();
        EXPECT_TRUE(ran);

        auto idle = StandbyThread::start({}, std::make_shared<CountingWait>());
        ASSERT_TRUE(idle);
    }  // `idle`'s destructor wakes it and joins: a hang here is the failure
}

TEST(SessionThread, APreparedThreadRunsTheNextSessionAndEachSessionHasItsOwnThread) {
    SessionThread owner;
    EXPECT_FALSE(owner.prepared());
    std::thread::id warmed_on, first_on, second_on;
    owner.prepare([&] { warmed_on = std::this_thread::get_id(); });
    EXPECT_TRUE(owner.prepared());
    owner.prepare([] { ADD_FAILURE() << "a second standby while one waits"; });
    ASSERT_TRUE(owner.start([&] { first_on = std::this_thread::get_id(); }));
    EXPECT_FALSE(owner.prepared());
    // Without a prepared thread the next session gets a new one; the first is joined first.
    ASSERT_TRUE(owner.start([&] { second_on = std::this_thread::get_id(); }));
    while (owner.running()) std::this_thread::yield();
    owner.reap();
    EXPECT_EQ(first_on, warmed_on);
    EXPECT_NE(second_on, first_on);
    EXPECT_NE(second_on, std::thread::id{});
}

}  // namespace
}  // namespace velmora
