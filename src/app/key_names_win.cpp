// key_names_win.cpp: key names with the system's keyboard layout.
#include <windows.h>

#include "app/key_names.h"

namespace velmora {
namespace {
uint32_t system_char(uint32_t key) { return MapVirtualKeyW(key, MAPVK_VK_TO_CHAR); }
}  // namespace

std::string key_name(uint32_t key) { return key_name(key, system_char); }
std::string shortcut_text(uint32_t key, uint32_t modifiers) { return shortcut_text(key, modifiers, system_char); }

}  // namespace velmora
