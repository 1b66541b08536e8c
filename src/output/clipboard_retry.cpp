// clipboard_retry.cpp: the retry loop.
#include "output/clipboard_retry.h"

#include <thread>

namespace velmora {

// Every failure is retried alike, so an attempt that wants to give up early has to return success.
Result<void> with_clipboard_retries(const std::function<Result<void>(int attempt)>& attempt,
                                    const SleepFn& sleep) {
    Result<void> last = ok();
    for (int k = 0; k < kClipboardAttempts; ++k) {
        last = attempt(k);
        if (last) return last;
        // At k = 6 the table has no entry left, so the last failure returns without a wait.
        if (k < static_cast<int>(kClipboardRetrySleeps.size())) {
            if (sleep) {
                sleep(kClipboardRetrySleeps[k]);
            } else {
                std::this_thread::sleep_for(kClipboardRetrySleeps[k]);
            }
        }
    }
    return last;
}

}  // namespace velmora
