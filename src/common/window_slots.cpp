// window_slots.cpp: the two slots as function-local statics (thread-safe once-initialisation).
#include "common/window_slots.h"

namespace velmora {

WindowSlot& main_window_slot() {
    static WindowSlot slot;
    return slot;
}

WindowSlot& settings_window_slot() {
    static WindowSlot slot;
    return slot;
}

}  // namespace velmora
