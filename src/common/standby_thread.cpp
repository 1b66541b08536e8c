// standby_thread.cpp: the thread that waits, warm, for its one body.
#include "common/standby_thread.h"

#include <exception>

namespace velmora {

// Runs one body on a thread started ahead of it, with Shared carrying the state between the owner
// and the thread. The thread warms up, then loops until it finds a body or quit under the mutex.
// run() and the destructor set one of these under that mutex first and wake the thread afterwards,
// through the custom waiter if there is one. The end of the body is announced on the condition
// variable in either case.
void StandbyThread::Shared::wake_thread() {
    if (waiting) {
        waiting->wake();
    } else {
        wake.notify_all();
    }
}

Result<std::unique_ptr<StandbyThread>> StandbyThread::start(std::function<void()> warm,
                                                            std::shared_ptr<StandbyWait> waiting) {
    auto shared = std::make_shared<Shared>();
    shared->waiting = std::move(waiting);
    std::unique_ptr<StandbyThread> standby(new StandbyThread(shared));
    try {
        standby->thread_ = std::thread([shared, warm = std::move(warm)] {
            if (warm) warm();
            std::function<void()> body;
            const auto given = [&] { return shared->body.has_value() || shared->quit; };
            for (;;) {
                std::unique_lock lock(shared->mutex);
                // With a custom waiter this sleep is skipped, and the loop checks given() again
                // after each return of waiting->wait(), so an early return only costs another
                // round.
                if (!shared->waiting) shared->wake.wait(lock, given);
                if (given()) {
                    if (!shared->body) return;
                    body = std::move(*shared->body);
                    shared->body.reset();
                    break;
                }
                // The waiter keeps a wake() that comes before its wait(), so none is lost here.
                lock.unlock();
                shared->waiting->wait();
            }
            body();
            body = nullptr;  // nothing of the body is touched once a waiter may go on
            {
                // Storing under the mutex keeps the flag from changing between the check in wait()
                // and its sleep, where the notification would be lost.
                std::lock_guard lock(shared->mutex);
                shared->finished.store(true, std::memory_order_release);
            }
            shared->wake.notify_all();
        });
    } catch (const std::exception& e) {  // std::system_error when the system refuses a thread
        return fail(e.what());
    }
    return standby;
}

StandbyThread::~StandbyThread() {
    if (!thread_.joinable()) return;
    if (!given_) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->quit = true;
        }
        shared_->wake_thread();
        thread_.join();
    } else if (finished()) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool StandbyThread::run(std::function<void()> body) {
    // given_ has no lock, so the owner's calls must not overlap.
    if (given_) return false;
    given_ = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->body = std::move(body);
    }
    shared_->wake_thread();
    return true;
}

bool StandbyThread::finished() const { return shared_->finished.load(std::memory_order_acquire); }

void StandbyThread::wait() {
    if (!given_) return;
    std::unique_lock lock(shared_->mutex);
    shared_->wake.wait(lock, [&] { return shared_->finished.load(std::memory_order_relaxed); });
}

void StandbyThread::join() {
    if (given_ && thread_.joinable()) thread_.join();
}

}  // namespace velmora
