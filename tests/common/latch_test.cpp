// The latch's count: it opens at zero and stays open when counted down further (the racing rounds run
// under Wine, where the library's own waits lose wake-ups).
#include "common/latch.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Latch, OpensAtZeroAndStaysOpenWhenCountedPast) {
    Latch latch(2);
    EXPECT_FALSE(latch.try_wait());
    latch.count_down();
    EXPECT_FALSE(latch.try_wait());
    latch.count_down(5);
    EXPECT_TRUE(latch.try_wait());
    latch.count_down();
    latch.wait();
    EXPECT_TRUE(latch.try_wait());
}

}  // namespace
}  // namespace velmora
