// window_slots.h: the process-wide slots through which worker threads find the main and settings windows
// to post to. Handles are kept as integers so the slots are portable; only the UI thread writes them.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace velmora {

using WindowHandle = std::uintptr_t;  // an HWND, as an integer

class WindowSlot {
public:
    void set(std::optional<WindowHandle> window) {
        std::lock_guard lock(mutex_);
        value_ = window;
    }
    std::optional<WindowHandle> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<WindowHandle> value_;
};

// Created on first use, exactly once, also when threads ask at the same time.
WindowSlot& main_window_slot();
WindowSlot& settings_window_slot();

}  // namespace velmora
