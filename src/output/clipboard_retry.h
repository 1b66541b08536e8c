// clipboard_retry.h: the retry schedule of the clipboard's image steps. Other programs hold the
// clipboard open for short moments, so a step is tried 7 times with growing sleeps between (630 ms in all).
#pragma once

#include <array>
#include <chrono>
#include <functional>

#include "common/result.h"

namespace velmora {

inline constexpr int kClipboardAttempts = 7;
// After failed attempt k (0 ... 5); none after the seventh.
inline constexpr std::array<std::chrono::milliseconds, 6> kClipboardRetrySleeps{
    std::chrono::milliseconds(10), std::chrono::milliseconds(20),  std::chrono::milliseconds(40),
    std::chrono::milliseconds(80), std::chrono::milliseconds(160), std::chrono::milliseconds(320)};

using SleepFn = std::function<void(std::chrono::milliseconds)>;

// Runs attempt(0), attempt(1), ... until one succeeds or seven have failed; the result is that of the
// last attempt. `sleep` null means really sleeping on this thread.
Result<void> with_clipboard_retries(const std::function<Result<void>(int attempt)>& attempt,
                                    const SleepFn& sleep);

}  // namespace velmora
