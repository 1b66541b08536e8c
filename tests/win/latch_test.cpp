// The latch under the Windows threads library: many rounds of waiters and a raiser racing, the pattern a
// capture session's two flags follow. std::atomic<bool>::wait in the same rounds hangs within a few
// thousand of them, since GCC 12's library loses a wake-up that comes just before its wait.
#include "common/latch.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

TEST(LatchWin, EveryWaiterWakesInManyRacingRounds) {
    for (int round = 0; round < 2000; ++round) {
        Latch open(1);
        Latch arrived(3);
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i) waiters.emplace_back([&] { arrived.arrive_and_wait(); open.wait(); });
        std::thread raiser([&] {
            arrived.arrive_and_wait();
            open.count_down();
        });
        for (auto& t : waiters) t.join();
        raiser.join();
        ASSERT_TRUE(open.try_wait()) << "round " << round;
    }
}

}  // namespace
}  // namespace velmora
