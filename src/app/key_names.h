// key_names.h: display names of keys and shortcuts ("Ctrl+Shift+A", "F1", "Middle click"). The names
// come from a fixed table, so they do not depend on the keyboard layout, except printable characters,
// which the layout maps (MapVirtualKeyW on Windows; a caller-supplied map elsewhere).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// Maps a virtual-key code to its character as MapVirtualKeyW(key, MAPVK_VK_TO_CHAR) does (0 for none).
using KeyCharMap = std::function<uint32_t(uint32_t key)>;

std::string key_name(uint32_t key, const KeyCharMap& map_char);
std::string shortcut_text(uint32_t key, uint32_t modifiers, const KeyCharMap& map_char);

#ifdef _WIN32
// The same with the system's keyboard layout.
std::string key_name(uint32_t key);
std::string shortcut_text(uint32_t key, uint32_t modifiers);
#endif

}  // namespace velmora
