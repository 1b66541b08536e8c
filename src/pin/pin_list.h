// pin_list.h: `PinList`, the process-wide list of live pin windows in creation order, and the pin limit.
// Only the UI thread changes it; the mutex is there because the list is a process-wide value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "common/window_slots.h"

namespace velmora {

// At most this many live pins (hidden ones being edited count too).
inline constexpr std::size_t kPinLimit = 20;

class PinList {
  public:
    void add(WindowHandle window);
    // Removes every occurrence.
    void remove(WindowHandle window);
    bool contains(WindowHandle window) const;
    std::size_t size() const;
    std::vector<WindowHandle> snapshot() const;
    // Runs fn on every listed window while the list stays locked (Close all posts under the lock).
    void for_each_locked(const std::function<void(WindowHandle)>& fn) const;

  private:
    mutable std::mutex mutex_;
    std::vector<WindowHandle> windows_;
};

// Created on first use.
PinList& pin_list();

}  // namespace velmora
