// job_messages.h: the messages a copy or quick-save job posts to the overlay that waits for its result
// (WM_APP + 49 and WM_APP + 48 on the overlay window).
#pragma once

#include <cstdint>

namespace velmora {

inline constexpr std::uint32_t kJobWmApp = 0x8000;  // WM_APP
inline constexpr std::uint32_t WM_APP_QUICK_SAVE_DONE = kJobWmApp + 48;
inline constexpr std::uint32_t WM_APP_COPY_DONE = kJobWmApp + 49;

}  // namespace velmora
