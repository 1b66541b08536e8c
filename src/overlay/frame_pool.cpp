// frame_pool.cpp: the overlay's session-long pixel helper threads.
#include "overlay/frame_pool.h"

#include <algorithm>
#include <exception>

namespace velmora {

// Splits a pixel pass into chunks shared between the calling thread and persistent helper threads.
// `run` publishes the chunks under the mutex and bumps the generation to wake helpers; caller and
// helpers then claim chunks by index until none remain. There is one slot for the current run, so
// calls to `run` must not overlap.
FramePool::FramePool(unsigned threads) : threads_(std::clamp(threads, 1u, max_pass_threads)) {}

FramePool::~FramePool() {
    {
        // Set under the mutex so a helper between testing its condition and sleeping cannot miss
        // the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

std::size_t FramePool::helpers_started() const {
    std::lock_guard lock(mutex_);
    return helpers_.size();
}

void FramePool::add_helpers(std::size_t wanted) {
    // A thread the system refuses just leaves more work to the others.
    while (helpers_.size() < wanted) {
        try {
            helpers_.emplace_back([this] { helper_loop(); });
        } catch (const std::exception&) {
            break;
        }
    }
}

unsigned session_pool_threads() { return std::min(parallelism_or_four(), max_pass_threads); }

void FramePool::start_helpers() {
    std::lock_guard lock(mutex_);
    add_helpers(threads_ - 1);
}

void FramePool::run(std::span<const IndexRange> chunks, const std::function<void(IndexRange)>& fn) {
    if (chunks.empty()) return;
    if (chunks.size() == 1 || threads_ == 1) {
        for (const IndexRange& c : chunks) fn(c);
        return;
    }
    // The caller works too: 3 chunks with 8 threads need only 2 helpers.
    const std::size_t wanted = std::min<std::size_t>(chunks.size(), threads_) - 1;
    {
        std::unique_lock lock(mutex_);
        // Helpers are started lazily so that a pool that only repaints small areas never pays for them.
        add_helpers(wanted);
        chunks_ = chunks;
        fn_ = &fn;
        next_chunk_ = 0;
        unfinished_ = chunks.size();
        ++generation_;
    }
    work_ready_.notify_all();
    work_on_current();
    std::unique_lock lock(mutex_);
    // Waits for finished chunks, not merely claimed ones, because helpers may still be using the
    // caller's `fn`.
    work_done_.wait(lock, [this] { return unfinished_ == 0; });
    chunks_ = {};
    fn_ = nullptr;
}

void FramePool::work_on_current() {
    for (;;) {
        IndexRange chunk;
        const std::function<void(IndexRange)>* fn = nullptr;
        {
            std::lock_guard lock(mutex_);
            // A helper waking after the run has ended finds `fn_` null and goes back to waiting.
            if (fn_ == nullptr || next_chunk_ >= chunks_.size()) return;
            chunk = chunks_[next_chunk_++];
            fn = fn_;
        }
        (*fn)(chunk);
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            last = --unfinished_ == 0;
        }
        if (last) work_done_.notify_all();
    }
}

void FramePool::helper_loop() {
    std::size_t seen = 0;
    {
        std::lock_guard lock(mutex_);
        // With no run active, the helper passes its first wait once and finds nothing to do.
        seen = generation_ - 1;  // a helper started by a run joins that run
    }
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            work_ready_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        work_on_current();
    }
}

unsigned frame_pass_threads(long long width, long long height, unsigned parallelism) {
    constexpr long long kMinPixels = 0x40000;
    // Signs are tested first, since two negatives would multiply to a positive area. 512 × 512
    // just reaches the threshold; 512 × 511 stays on one thread.
    if (width <= 0 || height <= 0 || width * height < kMinPixels) return 1;
    return std::clamp(parallelism, 1u, max_pass_threads);
}

}  // namespace velmora
