// border_hotkey.cpp: the shortcut behind a mutex.
#include "pin/border_hotkey.h"

#include <mutex>

namespace velmora {
namespace {
std::mutex g_mutex;
BorderHotkey g_hotkey;
}  // namespace

void set_pin_border_hotkey(uint32_t key, uint32_t modifiers) {
    std::lock_guard lock(g_mutex);
    g_hotkey = {key, modifiers};
}

BorderHotkey pin_border_hotkey() {
    std::lock_guard lock(g_mutex);
    return g_hotkey;
}

}  // namespace velmora
