// latch.h: a count that threads wait to reach zero, on a mutex and a condition variable.
//
// std::latch and std::atomic<T>::wait are not used: where the platform has no futex (Windows), GCC 12's
// library waits on a condition variable after reading a version number outside its mutex, so a wake-up
// that comes between the two is lost and the waiter sleeps for ever.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace velmora {

class Latch {
  public:
    explicit Latch(std::ptrdiff_t count) : count_(count) {}
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

    // Counting down past zero leaves it at zero, so a count of one is a flag that can be raised twice.
    void count_down(std::ptrdiff_t n = 1) {
        std::lock_guard lock(mutex_);
        if (count_ == 0) return;
        count_ = n >= count_ ? 0 : count_ - n;
        if (count_ == 0) reached_.notify_all();
    }
    bool try_wait() const {
        std::lock_guard lock(mutex_);
        return count_ == 0;
    }
    void wait() const {
        std::unique_lock lock(mutex_);
        reached_.wait(lock, [&] { return count_ == 0; });
    }
    void arrive_and_wait() {
        count_down();
        wait();
    }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable reached_;
    std::ptrdiff_t count_;
};

}  // namespace velmora
