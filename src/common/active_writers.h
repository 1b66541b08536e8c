// active_writers.h: the process-wide count of output threads that are writing a file right now, so that
// Exit can wait (for a bounded time) until no half-written file would be left behind by ExitProcess.
//
// An output job holds an `ActiveWriter` for as long as a file of it may be incomplete on disk. Take it on
// the thread that starts the job, before the thread exists, and move it into the thread: then a job that
// has been started but not yet scheduled is counted too. The guard is movable, not copyable.
#pragma once

#include <chrono>
#include <cstddef>

namespace velmora {

class ActiveWriter {
  public:
    ActiveWriter();  // counts one writer
    ~ActiveWriter();
    ActiveWriter(ActiveWriter&& other) noexcept;
    ActiveWriter& operator=(ActiveWriter&& other) noexcept;
    ActiveWriter(const ActiveWriter&) = delete;
    ActiveWriter& operator=(const ActiveWriter&) = delete;

    // Stops counting now (the file is complete or abandoned) instead of at destruction.
    void release();
    bool active() const { return active_; }

  private:
    bool active_ = true;
};

// The plain counter behind the guard, for callers that cannot hold an object across their work.
void begin_active_writer();
void end_active_writer();  // a call without a matching begin is ignored
std::size_t active_writer_count();

// Returns true as soon as no writer is active, false when `timeout` has passed with writers left.
bool wait_for_active_writers(std::chrono::milliseconds timeout);

}  // namespace velmora
