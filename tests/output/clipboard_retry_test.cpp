// The clipboard's retry schedule: 7 attempts, sleeps of 10 ... 320 ms between them, none after the last.
#include "output/clipboard_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using std::chrono::milliseconds;

TEST(ClipboardRetry, SleepsTheScheduleBetweenFailedAttempts) {
    struct Case {
        int failures;  // attempts that fail before one succeeds
        bool ok;
        std::vector<int> sleeps;
        int attempts;
    };
    const Case cases[] = {
        {0, true, {}, 1},
        {1, true, {10}, 2},
        {5, true, {10, 20, 40, 80, 160}, 6},  // a program holding the clipboard for about 200 ms
        {6, true, {10, 20, 40, 80, 160, 320}, 7},
        {7, false, {10, 20, 40, 80, 160, 320}, 7},
        {100, false, {10, 20, 40, 80, 160, 320}, 7},
    };
    for (const Case& c : cases) {
        std::vector<int> slept;
        int attempts = 0;
        auto r = with_clipboard_retries(
            [&](int k) -> Result<void> {
                EXPECT_EQ(k, attempts);
                ++attempts;
                if (k < c.failures) return fail("busy " + std::to_string(k));
                return ok();
            },
            [&](milliseconds ms) { slept.push_back(static_cast<int>(ms.count())); });
        EXPECT_EQ(r.has_value(), c.ok) << c.failures;
        if (!r) {
            EXPECT_EQ(r.error(), "busy 6");  // the last attempt's error
        }
        EXPECT_EQ(slept, c.sleeps) << c.failures;
        EXPECT_EQ(attempts, c.attempts) << c.failures;
    }
}

}  // namespace
}  // namespace velmora
