// standby_thread.h: a thread started before its work is known. It runs its warm-up at once (on Windows,
// what a thread's first window or first screen read would otherwise cost when the work arrives), then
// waits for the one body that `run` hands it, runs that and ends. So a request that must answer quickly
// finds a thread that is already up and warm, and every request still gets a thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/result.h"

namespace velmora {

// How a standby thread waits for its body. Without one it sleeps on a condition variable; a thread that
// keeps windows while it waits must go on serving their messages (on Windows, MessageWait).
class StandbyWait {
  public:
    virtual ~StandbyWait() = default;
    // Returns once wake() has been called since the last return (or sooner, as a condition variable may).
    virtual void wait() = 0;
    // From any thread.
    virtual void wake() = 0;
};

class StandbyThread {
  public:
    // Starts the thread, which runs `warm` (when given) and then waits, through `waiting` when given;
    // the error text when the system refuses a thread.
    static Result<std::unique_ptr<StandbyThread>> start(std::function<void()> warm = {},
                                                        std::shared_ptr<StandbyWait> waiting = {});

    StandbyThread(const StandbyThread&) = delete;
    StandbyThread& operator=(const StandbyThread&) = delete;
    // Without a body the waiting thread is told to end and joined (it is at most finishing its warm-up).
    // With a body that has returned, the thread is joined; with one still running it is released to
    // end with the process, since nothing is waited for at exit.
    ~StandbyThread();

    // Hands the body over; it runs once the warm-up is done. False when a body was given already.
    bool run(std::function<void()> body);
    // The body was given and has returned.
    bool finished() const;
    // Waits until the body has returned (the thread may still be ending: under Wine a thread's end costs
    // milliseconds that nobody needs to wait for); only after run(), or it would wait for ever.
    void wait();
    // Waits for the thread to end; only after run(), or it would wait for ever.
    void join();

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<std::function<void()>> body;
        bool quit = false;
        std::atomic<bool> finished{false};
        std::shared_ptr<StandbyWait> waiting;  // null: the condition variable

        void wake_thread();
    };
    explicit StandbyThread(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    std::shared_ptr<Shared> shared_;  // shared with the thread, so a released thread never outlives it
    std::thread thread_;
    bool given_ = false;
};

}  // namespace velmora
