// key_names.cpp: the key-name table and shortcut text.
#include "app/key_names.h"

#include <fmt/format.h>

#include "i18n/texts.h"

namespace velmora {

// Turns a virtual-key number and a modifier mask into the text shown for a shortcut. key_name
// tries the fixed table, then the function keys, then the character given by the supplied map, and
// last falls back to a text with the hexadecimal code. shortcut_text puts the modifiers in front
// of that name and answers for the unset key 0 itself.
std::string key_name(uint32_t key, const KeyCharMap& map_char) {
    switch (key) {
    case 4: return std::string(settings_text(SettingsText::KeyMiddleClick));
    case 5: return std::string(settings_text(SettingsText::KeyMouseSide1));
    case 6: return std::string(settings_text(SettingsText::KeyMouseSide2));
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 19: return "Pause";
    case 20: return "CapsLock";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "←";
    case 38: return "↑";
    case 39: return "→";
    case 40: return "↓";
    case 44: return "PrtScn";
    case 45: return "Insert";
    case 46: return "Del";
    case 144: return "NumLock";
    case 145: return "ScrollLock";
    default: break;
    }
    // 112 gives F1 and 135 gives F24.
    if (key >= 112 && key <= 135) return fmt::format("F{}", key - 111);
    // Calling an empty std::function would throw, so a missing map counts as "no character".
    const uint32_t mapped = map_char ? map_char(key) : 0;
    const uint32_t low_byte = mapped & 0xFF;
    // Masking with 0xFFFF leaves out the top bit, which MapVirtualKeyW sets for dead keys.
    if ((mapped & 0xFFFF) != 0 && low_byte >= 33 && low_byte <= 126) {
        char c = static_cast<char>(low_byte);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return std::string(1, c);
    }
    return fill_placeholders(settings_text(SettingsText::KeyCode), {{"vk", fmt::format("{:#x}", key)}});
}

std::string shortcut_text(uint32_t key, uint32_t modifiers, const KeyCharMap& map_char) {
    if (key == 0) return std::string(settings_text(SettingsText::KeyUnset));
    std::string text;
    // The order of the text is not the order of the bits: a mask of 3 reads "Ctrl+Alt+".
    if (modifiers & 2) text += "Ctrl+";
    if (modifiers & 1) text += "Alt+";
    if (modifiers & 4) text += "Shift+";
    if (modifiers & 8) text += "Win+";
    return text + key_name(key, map_char);
}

}  // namespace velmora
