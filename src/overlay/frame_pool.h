// frame_pool.h: `FramePool`, the helper threads that split the pixel work of large overlay frames (row
// copies into the frame canvas and into the presentation DIB). One pool lives for a session, so a frame
// costs no thread start-up; every run returns only when all of its chunks are done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "capture/capture.h"

namespace velmora {

// The threads of a session's pool: the machine's parallelism, at most max_pass_threads.
unsigned session_pool_threads();

class FramePool {
  public:
    // `threads` is the most threads one run uses, the calling thread included (1 means the caller does
    // everything, and no helper is ever started). The helpers start on the first run that needs them.
    explicit FramePool(unsigned threads);
    ~FramePool();  // stops and joins the helpers
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    unsigned threads() const { return threads_; }
    // Helper threads started so far.
    std::size_t helpers_started() const;
    // Starts every helper a run can use now rather than on the first run that needs them: a session
    // starts them while its screen is being grabbed, so its set-up does not wait for them.
    void start_helpers();

    // Runs fn(chunk) once for every chunk, on the calling thread and the helpers; returns when every
    // call has returned. One run at a time, from one thread (the overlay's). An exception escaping fn
    // ends the process, as on any scoped pixel thread.
    void run(std::span<const IndexRange> chunks, const std::function<void(IndexRange)>& fn);

  private:
    void add_helpers(std::size_t wanted);  // with mutex_ held
    void helper_loop();
    void work_on_current();

    const unsigned threads_;
    std::vector<std::thread> helpers_;

    // Everything below is guarded by mutex_. A run publishes its chunks under a new generation number;
    // helpers take chunks by index until none is left, and the last one to finish wakes the caller.
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable work_done_;
    std::span<const IndexRange> chunks_;
    const std::function<void(IndexRange)>* fn_ = nullptr;
    std::size_t next_chunk_ = 0;
    std::size_t unfinished_ = 0;
    std::size_t generation_ = 0;
    bool stopping_ = false;
};

// The threads a per-pixel frame pass over width × height pixels uses: 1 below 262,144 pixels (a
// 600 × 400 rectangle stays on one thread), otherwise the available parallelism, at most 8.
unsigned frame_pass_threads(long long width, long long height, unsigned parallelism);

}  // namespace velmora
