// Routing of the hidden main window's messages, and the decisions of Exit and of a finished pin edit.
#include "app/main_window_routing.h"

#include <gtest/gtest.h>

#include "app/app_messages.h"

namespace velmora {
namespace {

using enum MainAction;
constexpr MainReply Zero = MainReply::Zero;
constexpr MainReply True = MainReply::True;
constexpr MainReply Default = MainReply::Default;
constexpr std::uint32_t kTaskbarCreated = 0xC123;

// Several messages are split further by a parameter: 0x0113 by the timer id, 0x0218 by the power
// event and 0x0312 by the hotkey id, all in wparam, and WM_TRAY by the mouse message in lparam.
// The rows with an id that is not ours pin down the fallback: an unknown timer gets default
// processing, while an unknown hotkey id is swallowed with Zero.
TEST(MainWindowRouting, EachMessageGoesWhereItBelongs) {
    const struct {
        const char* what;
        std::uint32_t message;
        std::uint64_t wparam;
        std::uint64_t lparam;
        // Action and reply are compared together, so a row also fails when the right action comes
        // with the wrong reply. NoteShutdown and RawMouseInput do their work and still ask for
        // Default.
        MainRoute route;
    } cases[] = {
        {"taskbar created", kTaskbarCreated, 0, 0, {ReaddTrayIcon, Zero}},
        {"destroy", 0x0002, 0, 0, {Quit, Zero}},
        {"end of session asks: the system decides", 0x0011, 0, 0, {NoteShutdown, Default}},
        {"raw input always gets default processing", 0x00FF, 0, 0x1234, {RawMouseInput, Default}},
        {"tray command", 0x0111, CMD_SCREENSHOT, 0, {TrayCommand, Zero}},
        {"tray retry timer", 0x0113, TIMER_TRAY_RETRY, 0, {RetryTrayIcon, Zero}},
        {"update check timer", 0x0113, TIMER_UPDATE_CHECK, 0, {UpdateCheck, Zero}},
        {"someone else's timer", 0x0113, 42, 0, {None, Default}},
        {"resume critical", 0x0218, 6, 0, {ReaddTrayIcon, True}},
        {"resume suspend", 0x0218, 7, 0, {ReaddTrayIcon, True}},
        {"resume automatic", 0x0218, 18, 0, {ReaddTrayIcon, True}},
        {"suspend", 0x0218, 4, 0, {None, Default}},
        {"screenshot hotkey", 0x0312, HOTKEY_SCREENSHOT, 0, {StartCapture, Zero}},
        {"pin hotkey", 0x0312, HOTKEY_PIN_CLIPBOARD, 0, {PinFromClipboard, Zero}},
        {"an overlay's hotkey id reaching the main window", 0x0312, HOTKEY_RECAPTURE, 0, {None, Zero}},
        {"tray right button up", WM_TRAY, 0, 0x0205, {TrayMenu, Zero}},
        {"tray left button up", WM_TRAY, 0, 0x0202, {OpenSettings, Zero}},
        {"tray: only the low word counts", WM_TRAY, 0, 0x00010205, {TrayMenu, Zero}},
        {"tray mouse move", WM_TRAY, 0, 0x0200, {None, Zero}},
        {"second instance", WM_APP_SECOND_INSTANCE, 0, 0, {None, Default}},
        {"new pin", WM_APP_NEW_PIN, 0x40, 0, {NewPin, Zero}},
        {"session finished", WM_APP_CAPTURE_FINISHED, 0, 0, {CaptureFinished, Zero}},
        {"toggle borders", WM_APP_TOGGLE_PIN_BORDERS, 0, 0, {TogglePinBorders, Zero}},
        {"WM_APP+6 is not used", kWmApp + 6, 0, 0, {None, Default}},
        {"WM_APP+7 is not used", kWmApp + 7, 0, 0, {None, Default}},
        {"edit pin", WM_APP_EDIT_PIN, 0x1000, 0, {EditPin, Zero}},
        {"pin edited", WM_APP_PIN_EDITED, 0, 0x1000, {PinEdited, Zero}},
        {"save pin", WM_APP_SAVE_PIN, 0x1000, 0, {SavePin, Zero}},
        {"update available", WM_APP_UPDATE_AVAILABLE, 0, 0, {UpdateAvailable, Zero}},
        {"a settings-window number", WM_APP_THEME_CHANGED, 0, 0, {None, Default}},
        {"paint", 0x000F, 0, 0, {None, Default}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(route_main_message(c.message, c.wparam, c.lparam, kTaskbarCreated), c.route) << c.what;
    }
}

// With WM_APP_NEW_PIN passed as the registered number too, the result is ReaddTrayIcon and not
// NewPin. In the second check message and registered number are both 0; a plain equality test
// would re-add the tray icon there, so 0 has to be excluded first.
TEST(MainWindowRouting, TaskbarCreatedComesFirstAndZeroNeverMatches) {
    // A registered number that happens to equal one of the program's own wins, as it is checked first.
    EXPECT_EQ(route_main_message(WM_APP_NEW_PIN, 0, 0, WM_APP_NEW_PIN), (MainRoute{ReaddTrayIcon, Zero}));
    // Registration failed: 0 is not a message to match against.
    EXPECT_EQ(route_main_message(0, 0, 0, 0), (MainRoute{None, Default}));
}

TEST(MainWindowRouting, ExitHandsOverAStagedUpdateOnlyWhenIdleInSilentMode) {
    // The only accepted combination. Each line below changes exactly one argument of it, so a
    // failure points at a single condition: any one of the three flags blocks the handover, and so
    // does any mode but Silent.
    EXPECT_TRUE(exit_applies_staged_update(false, false, false, UpdateMode::Silent));
    EXPECT_FALSE(exit_applies_staged_update(true, false, false, UpdateMode::Silent));
    EXPECT_FALSE(exit_applies_staged_update(false, true, false, UpdateMode::Silent));
    EXPECT_FALSE(exit_applies_staged_update(false, false, true, UpdateMode::Silent));
    EXPECT_FALSE(exit_applies_staged_update(false, false, false, UpdateMode::Notify));
    EXPECT_FALSE(exit_applies_staged_update(false, false, false, UpdateMode::Off));
}

// The flags are decided in order. A message from another window is ignored whatever the rest says,
// then a pin that is gone is forgotten with or without an image, and only for a live pin does the
// image choose between Replace and ShowAgain.
TEST(MainWindowRouting, PinEditedActsOnlyForThePinBeingEdited) {
    using A = PinEditedAction;
    const struct {
        bool from_editing_pin, pin_live, has_image;
        A action;
    } cases[] = {
        {false, true, true, A::Ignore},  // another window named: only the block is freed
        {false, false, false, A::Ignore}, {true, false, true, A::Forget},     // the pin was closed meanwhile
        {true, false, false, A::Forget},  {true, true, false, A::ShowAgain},  // cancelled edit
        {true, true, true, A::Replace},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pin_edited_action(c.from_editing_pin, c.pin_live, c.has_image), c.action)
            << c.from_editing_pin << c.pin_live << c.has_image;
    }
}

}  // namespace
}  // namespace velmora
