// The update state's busy rule, its one compare-and-set, the button texts and the available-update slot.
#include "update/update_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "i18n/texts.h"

namespace velmora {
namespace {

// Drives the process-wide update state and the slot for a found update, both shared by every
// thread. Eight threads race to begin a check and exactly one may win; a second job is refused
// until the state leaves busy. As these values outlive a test, the first test sets its own
// starting state and returns to idle at the end.
TEST(UpdateState, OnlyOneOfManyRequestsStartsAWorker) {
    update_set_state(UpdateState::failed("x"));
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (update_try_begin(UpdateState::checking())) ++started;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(started.load(), 1);
    EXPECT_TRUE(update_is_busy());
    EXPECT_FALSE(update_try_begin(UpdateState::installing("1.3.0")));
    update_set_state(UpdateState::available("1.3.0"));
    EXPECT_FALSE(update_is_busy());
    EXPECT_TRUE(update_try_begin(UpdateState::installing("1.3.0")));
    update_set_state(UpdateState::idle());
}

TEST(UpdateState, ButtonTextsShowTheVersionOnce) {
    set_current_ui_language(UiLanguage::En);
    EXPECT_EQ(update_state_text(UpdateState::idle()), "Check for updates");
    EXPECT_EQ(update_state_text(UpdateState::available("1.3.0")), "Update to v1.3.0");
    EXPECT_EQ(update_state_text(UpdateState::downloading("1.3.0", 42)), "Downloading 42%");
    // The stored error text does not reach the button, which offers a retry instead.
    EXPECT_EQ(update_state_text(UpdateState::failed("静默更新失败")), "Retry");
}

TEST(UpdateState, TheAvailableSlotIsTakenOnce) {
    EXPECT_FALSE(update_take_available());
    update_store_available({Manifest{"1.3.0"}, ReleaseVersion{1, 3, 0, false}});
    // The second store replaces the first, so 1.4.0 comes out and nothing is queued behind it.
    update_store_available({Manifest{"1.4.0"}, ReleaseVersion{1, 4, 0, false}});
    EXPECT_TRUE(update_has_available());
    const std::optional<AvailableUpdate> u = update_take_available();
    ASSERT_TRUE(u);
    EXPECT_EQ(u->manifest.version, "1.4.0");
    EXPECT_FALSE(update_take_available());
}

}  // namespace
}  // namespace velmora
