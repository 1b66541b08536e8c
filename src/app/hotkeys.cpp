// hotkeys.cpp: the portable rules of the global shortcuts.
#include "app/hotkeys.h"

#include <fmt/format.h>

#include "i18n/texts.h"

namespace velmora {

// Splits shortcut keys between two delivery paths and turns what each path reports into something
// the program can act on. Keys 4, 5 and 6 go through raw mouse input, other non-zero keys through
// RegisterHotKey, and 0 is an unset shortcut that takes neither. raw_mouse_button_key yields the
// same 4, 5 and 6, so raw_button_action can compare a press directly with the configured keys.
bool is_mouse_button_key(std::uint32_t key) { return key == 4 || key == 5 || key == 6; }

bool registers_as_hotkey(std::uint32_t key) { return key != 0 && !is_mouse_button_key(key); }

bool wants_raw_mouse_input(const HotkeyConfig& hotkeys) {
    return is_mouse_button_key(hotkeys.screenshot_key) || is_mouse_button_key(hotkeys.pin_key);
}

std::uint32_t hotkey_modifiers(std::uint32_t configured_mask) {
    // Bits above the low four are dropped: a mask of 0x16 becomes 0x6, and the result is 0x4006.
    return (configured_mask & 0xF) | kModNoRepeat;
}

std::string hotkey_failure_text(std::string_view name, std::uint32_t error_code) {
    if (error_code == kErrorHotkeyAlreadyRegistered) {
        return fill_placeholders(app_text(AppText::HotkeyTaken), {{"name", name}});
    }
    const std::string code = fmt::format("{}", error_code);
    return fill_placeholders(app_text(AppText::HotkeyRegisterFailed), {{"name", name}, {"code", code}});
}

std::uint32_t raw_mouse_button_key(std::uint16_t button_flags) {
    constexpr std::uint16_t kMiddleDown = 0x10;    // RI_MOUSE_MIDDLE_BUTTON_DOWN
    constexpr std::uint16_t kButton4Down = 0x40;   // RI_MOUSE_BUTTON_4_DOWN
    constexpr std::uint16_t kButton5Down = 0x100;  // RI_MOUSE_BUTTON_5_DOWN
    if (button_flags & kMiddleDown) return 4;
    if (button_flags & kButton4Down) return 5;
    if (button_flags & kButton5Down) return 6;
    return 0;
}

RawButtonAction raw_button_action(std::uint32_t key, const HotkeyConfig& hotkeys, bool capture_busy) {
    // Zero is refused before the comparisons because an unset shortcut is also 0 and would match a
    // record without a press.
    if (key == 0 || capture_busy) return RawButtonAction::None;
    // When both shortcuts use the same button, the screenshot wins.
    if (key == hotkeys.screenshot_key) return RawButtonAction::StartCapture;
    if (key == hotkeys.pin_key) return RawButtonAction::PinFromClipboard;
    return RawButtonAction::None;
}

}  // namespace velmora
