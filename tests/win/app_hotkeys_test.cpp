// Global hotkey registration with its warning texts, and the decoding of raw mouse input records.
#include <gtest/gtest.h>

#include "app/app_messages.h"
#include "app/hotkeys_win.h"
#include "app_window_support.h"
#include "i18n/texts.h"

namespace velmora {
namespace {

TEST(AppHotkeys, AKeyHeldElsewhereGivesTheAlreadyTakenText) {
    set_current_ui_language(UiLanguage::En);
    // Another thread's window holds F1 first, as another program would.
    test::WindowOnThread holder(L"velmora.test.holder",
                                [](HWND w) { ASSERT_TRUE(RegisterHotKey(w, 1, MOD_NOREPEAT, VK_F1)); });
    HWND mine = test::create_plain_window(L"velmora.test.hotkeys");
    ASSERT_TRUE(mine);
    EXPECT_EQ(try_register_hotkey(mine, HOTKEY_SCREENSHOT, VK_F1, 0, "Screenshot"),
              "Could not register Screenshot: the key is already taken by another app.\n"
              "Pick a different shortcut in Settings.");
    // With a modifier it is another shortcut, which is free.
    EXPECT_EQ(try_register_hotkey(mine, HOTKEY_SCREENSHOT, VK_F1, MOD_CONTROL | MOD_SHIFT, "Screenshot"),
              std::nullopt);
    unregister_hotkey(mine, HOTKEY_SCREENSHOT);
    unregister_hotkey(mine, HOTKEY_SCREENSHOT);  // twice is silent
    DestroyWindow(mine);
}

TEST(AppHotkeys, OtherFailuresCarryTheErrorCode) {
    set_current_ui_language(UiLanguage::En);
    const HWND gone = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0001));
    EXPECT_EQ(try_register_hotkey(gone, HOTKEY_PIN_CLIPBOARD, VK_F3, 0, "Pin"),
              "Could not register Pin (error 1400).");
}

TEST(AppHotkeys, UnsetKeysAndMouseButtonsAreNeverRegistered) {
    HWND mine = test::create_plain_window(L"velmora.test.hotkeys");
    const HWND gone = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0001));
    for (uint32_t key : {0u, 4u, 5u, 6u}) {
        // Even on a window that does not exist: no call is made, so no warning.
        EXPECT_EQ(try_register_hotkey(gone, HOTKEY_SCREENSHOT, key, 2, "Screenshot"), std::nullopt) << key;
    }
    // The middle button with Ctrl did not take the id: a real key can still be registered under it.
    EXPECT_EQ(try_register_hotkey(mine, HOTKEY_SCREENSHOT, VK_F7, MOD_ALT | MOD_SHIFT, "Screenshot"),
              std::nullopt);
    unregister_hotkey(mine, HOTKEY_SCREENSHOT);
    DestroyWindow(mine);
}

RAWINPUT mouse_record(USHORT button_flags, DWORD type = RIM_TYPEMOUSE) {
    RAWINPUT r{};
    r.header.dwType = type;
    r.header.dwSize = sizeof(RAWINPUT);
    r.data.mouse.usButtonFlags = button_flags;
    return r;
}

TEST(AppRawInput, ButtonFlagsOfAMouseRecord) {
    const struct {
        USHORT flags;
        DWORD type;
        uint32_t key;
    } cases[] = {
        {RI_MOUSE_MIDDLE_BUTTON_DOWN, RIM_TYPEMOUSE, 4},
        {RI_MOUSE_BUTTON_4_DOWN, RIM_TYPEMOUSE, 5},
        {RI_MOUSE_BUTTON_5_DOWN, RIM_TYPEMOUSE, 6},
        {RI_MOUSE_MIDDLE_BUTTON_DOWN | RI_MOUSE_BUTTON_5_DOWN, RIM_TYPEMOUSE, 4},
        {RI_MOUSE_MIDDLE_BUTTON_UP, RIM_TYPEMOUSE, 0},
        {RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_RIGHT_BUTTON_DOWN, RIM_TYPEMOUSE, 0},
        {RI_MOUSE_WHEEL, RIM_TYPEMOUSE, 0},
        // The same bytes in a keyboard record are not mouse buttons.
        {RI_MOUSE_MIDDLE_BUTTON_DOWN, RIM_TYPEKEYBOARD, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raw_input_mouse_key(mouse_record(c.flags, c.type)), c.key) << std::hex << c.flags;
    // The flag values the portable decoder compares with are the system's.
    EXPECT_EQ(RI_MOUSE_MIDDLE_BUTTON_DOWN, 0x10);
    EXPECT_EQ(RI_MOUSE_BUTTON_4_DOWN, 0x40);
    EXPECT_EQ(RI_MOUSE_BUTTON_5_DOWN, 0x100);
}

TEST(AppRawInput, AnInvalidHandleReadsNothing) {
    EXPECT_EQ(read_raw_input(nullptr), std::nullopt);
    EXPECT_EQ(read_raw_input(reinterpret_cast<HRAWINPUT>(static_cast<uintptr_t>(0x1234))), std::nullopt);
}

}  // namespace
}  // namespace velmora
