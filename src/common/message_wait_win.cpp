// message_wait_win.cpp: waiting for an event while the thread's messages are served.
#include "common/message_wait_win.h"

#include "common/shell_win.h"

namespace velmora {

void serve_pending_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

Result<std::shared_ptr<MessageWait>> MessageWait::create() {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event) return fail(last_error_text());
    return std::shared_ptr<MessageWait>(new MessageWait(event));
}

MessageWait::~MessageWait() { CloseHandle(event_); }

void MessageWait::wait() {
    for (;;) {
        // MWMO_INPUTAVAILABLE: messages already in the queue when the wait starts count as well.
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &event_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) return;
        if (woke == WAIT_FAILED) {
            // Never expected; the caller checks its condition again, so waking is always safe.
            Sleep(1);
            return;
        }
        serve_pending_messages();
    }
}

void MessageWait::wake() { SetEvent(event_); }

}  // namespace velmora
