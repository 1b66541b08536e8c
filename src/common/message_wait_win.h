// message_wait_win.h: a standby thread's wait that goes on serving the thread's messages. A thread that
// keeps a window while it waits must answer what is sent to it: a broadcast to every top-level window
// would otherwise hang its sender until the thread's work arrives.
#pragma once

#include <windows.h>

#include <memory>

#include "common/result.h"
#include "common/standby_thread.h"

namespace velmora {

// Dispatches every message already in the calling thread's queue. A WM_QUIT among them is dropped: on a
// thread that waits for its work it comes from a window of the thread destroyed meanwhile, and it
// belongs to no loop of that work.
void serve_pending_messages();

class MessageWait final : public StandbyWait {
  public:
    // The error text when the system gives no event.
    static Result<std::shared_ptr<MessageWait>> create();
    ~MessageWait() override;
    MessageWait(const MessageWait&) = delete;
    MessageWait& operator=(const MessageWait&) = delete;

    // Dispatches the thread's messages (serve_pending_messages) until wake().
    void wait() override;
    void wake() override;

  private:
    explicit MessageWait(HANDLE event) : event_(event) {}
    HANDLE event_;  // auto-reset: one wake() lets one wait() return, even when it came first
};

}  // namespace velmora
