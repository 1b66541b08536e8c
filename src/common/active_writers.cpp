// active_writers.cpp: the writer count behind a mutex and a plain condition variable (a waiting
// condition_variable_any with a stop token may never wake under Wine).
#include "common/active_writers.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace velmora {
namespace {

// Keeps one process-wide count of writers and lets a thread wait for it to reach zero. An
// ActiveWriter owes one end call while its active_ is true, and a move hands that debt to the new
// object. Changes, reads and waits share one mutex.
struct Writers {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t count = 0;
};

Writers& writers() {
    static Writers w;
    return w;
}

}  // namespace

void begin_active_writer() {
    Writers& w = writers();
    std::lock_guard lock(w.mutex);
    ++w.count;
}

void end_active_writer() {
    Writers& w = writers();
    bool now_idle = false;
    {
        std::lock_guard lock(w.mutex);
        if (w.count == 0) return;
        now_idle = --w.count == 0;
    }
    // Notified after unlocking, so a woken waiter need not block on the mutex.
    if (now_idle) w.idle.notify_all();
}

std::size_t active_writer_count() {
    Writers& w = writers();
    std::lock_guard lock(w.mutex);
    return w.count;
}

bool wait_for_active_writers(std::chrono::milliseconds timeout) {
    Writers& w = writers();
    std::unique_lock lock(w.mutex);
    // The predicate is tested before sleeping, so a zero count returns true at once.
    return w.idle.wait_for(lock, timeout, [&] { return w.count == 0; });
}

ActiveWriter::ActiveWriter() { begin_active_writer(); }

ActiveWriter::~ActiveWriter() { release(); }

ActiveWriter::ActiveWriter(ActiveWriter&& other) noexcept : active_(std::exchange(other.active_, false)) {}

ActiveWriter& ActiveWriter::operator=(ActiveWriter&& other) noexcept {
    if (this != &other) {
        // Ends this guard's own count first, or it would never be given back.
        release();
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

void ActiveWriter::release() {
    // Clearing the flag makes a second release, or the destructor after it, do nothing.
    if (std::exchange(active_, false)) end_active_writer();
}

}  // namespace velmora
