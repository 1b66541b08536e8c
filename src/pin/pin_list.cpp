// pin_list.cpp: the list of live pins behind its mutex.
#include "pin/pin_list.h"

#include <algorithm>

namespace velmora {

// A handle added twice is listed twice, and size() counts both; the pin limit isn't checked here.
void PinList::add(WindowHandle window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(window);
}

void PinList::remove(WindowHandle window) {
    std::lock_guard lock(mutex_);
    std::erase(windows_, window);
}

bool PinList::contains(WindowHandle window) const {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

std::size_t PinList::size() const {
    std::lock_guard lock(mutex_);
    return windows_.size();
}

// The copy is made under the lock, so a caller can walk it while the list changes.
std::vector<WindowHandle> PinList::snapshot() const {
    std::lock_guard lock(mutex_);
    return windows_;
}

// The mutex is not recursive, so fn must not call any method of this list on the same thread.
void PinList::for_each_locked(const std::function<void(WindowHandle)>& fn) const {
    std::lock_guard lock(mutex_);
    for (WindowHandle w : windows_) fn(w);
}

PinList& pin_list() {
    static PinList list;
    return list;
}

}  // namespace velmora
