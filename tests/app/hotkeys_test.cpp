// The portable rules of the global shortcuts: what is registered how, warning texts, raw mouse buttons.
#include "app/hotkeys.h"

#include <gtest/gtest.h>

#include "i18n/texts.h"

namespace velmora {
namespace {

TEST(Hotkeys, UnsetKeysAndMouseButtonsAreNotRegisteredAsHotkeys) {
    for (std::uint32_t key : {0u, 4u, 5u, 6u}) EXPECT_FALSE(registers_as_hotkey(key)) << key;
    for (std::uint32_t key : {1u, 2u, 3u, 7u, 112u, 255u}) EXPECT_TRUE(registers_as_hotkey(key)) << key;
}

TEST(Hotkeys, ModifiersKeepTheFourBitsAndNeverRepeat) {
    EXPECT_EQ(hotkey_modifiers(0), 0x4000u);
    EXPECT_EQ(hotkey_modifiers(6), 0x4006u);
    EXPECT_EQ(hotkey_modifiers(0xFFFFFFFF), 0x400Fu);
}

TEST(Hotkeys, RawMouseInputOnlyForAMouseButtonShortcut) {
    HotkeyConfig h;  // F1 and F3
    EXPECT_FALSE(wants_raw_mouse_input(h));
    h.pin_key = 6;
    EXPECT_TRUE(wants_raw_mouse_input(h));
    h = {};
    h.screenshot_key = 4;
    EXPECT_TRUE(wants_raw_mouse_input(h));
    h.screenshot_key = 0;
    h.pin_key = 0;
    EXPECT_FALSE(wants_raw_mouse_input(h));
    // Other shortcuts on mouse buttons are not global ones.
    h.recapture_key = 4;
    EXPECT_FALSE(wants_raw_mouse_input(h));
}

TEST(Hotkeys, FailureTexts) {
    set_current_ui_language(UiLanguage::En);
    EXPECT_EQ(hotkey_failure_text("Screenshot", 1409),
              "Could not register Screenshot: the key is already taken by another app.\n"
              "Pick a different shortcut in Settings.");
    EXPECT_EQ(hotkey_failure_text("Pin", 1400), "Could not register Pin (error 1400).");
    EXPECT_EQ(hotkey_failure_text("Pin", 0), "Could not register Pin (error 0).");
}

TEST(Hotkeys, RawButtonFlagsPreferMiddleThenSideButtons) {
    const struct {
        std::uint16_t flags;
        std::uint32_t key;
    } cases[] = {
        {0x0000, 0}, {0x0001, 0},                                         // left down
        {0x0020, 0},                                                      // middle up
        {0x0080, 0}, {0x0200, 0},                                         // side buttons up
        {0x0010, 4}, {0x0040, 5}, {0x0100, 6}, {0x0150, 4}, {0x0140, 5},  // several downs in one record
        {0x0400, 0},                                                      // wheel
    };
    for (const auto& c : cases) EXPECT_EQ(raw_mouse_button_key(c.flags), c.key) << std::hex << c.flags;
}

TEST(Hotkeys, RawButtonActions) {
    using A = RawButtonAction;
    HotkeyConfig h;
    h.screenshot_key = 4;
    h.screenshot_modifiers = 2;  // modifiers are not looked at for mouse buttons
    h.pin_key = 5;
    EXPECT_EQ(raw_button_action(4, h, false), A::StartCapture);
    EXPECT_EQ(raw_button_action(5, h, false), A::PinFromClipboard);
    EXPECT_EQ(raw_button_action(6, h, false), A::None);
    EXPECT_EQ(raw_button_action(4, h, true), A::None);
    EXPECT_EQ(raw_button_action(5, h, true), A::None);
    h.pin_key = 4;  // both on one button: the screenshot wins
    EXPECT_EQ(raw_button_action(4, h, false), A::StartCapture);
    // An unset shortcut (0) never matches a record that reported no button.
    h.screenshot_key = 0;
    EXPECT_EQ(raw_button_action(0, h, false), A::None);
}

}  // namespace
}  // namespace velmora
