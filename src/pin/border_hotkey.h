// border_hotkey.h: the pin-border shortcut that every pin window checks in its key handler. It is
// process-wide because the UI thread republishes it after each settings change.
#pragma once

#include <cstdint>

namespace velmora {

struct BorderHotkey {
    uint32_t key = 0;
    uint32_t modifiers = 0;
};

void set_pin_border_hotkey(uint32_t key, uint32_t modifiers);
BorderHotkey pin_border_hotkey();

}  // namespace velmora
