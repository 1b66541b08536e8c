// The settings window's handlers driven by events: toggles and radios, drop-downs (language switches at
// once), shortcut capture with its conflict table, clearing and resetting, the file-name box (typing, IME,
// paste filtered like typing, commit), the auto-start flow, the update button, links and the toast.
#include "settings/settings_interaction.h"

#include <gtest/gtest.h>

#include "settings/panel/controls/text_box.h"
#include "settings/shortcut_table.h"
#include "settings_fixture.h"

namespace velmora {
namespace {

using testing::SettingsFixture;

// Feeds clicks, keys, characters, IME results and clipboard text to the settings handlers, then
// checks the config, the panel's passing state (open list, capture, text box, toast) and the
// effects the recorder took. SettingsClicks starts on the General page, ShortcutCapture on the
// Shortcuts page, and FileNameBox on the Save page with the name box already open. Within a test
// the steps build on each other, since state and the recorder's lists carry over until a line
// resets them.
class SettingsClicks : public SettingsFixture {};

TEST_F(SettingsClicks, TogglesFlipTheirFieldAndMarkTheConfigDirty) {
    // Reads a setting as a bool, so plain flags and two-way enums go through the same loop; the
    // lambdas capture nothing and therefore convert to function pointers.
    struct Case {
        std::uint8_t tag;
        bool (*read)(const Config&);
    };
    const Case cases[] = {
        {ctl::confirm_cancel, [](const Config& c) { return c.confirm_cancel; }},
        {ctl::pin_position, [](const Config& c) { return c.pin_position == PinPosition::Original; }},
        {ctl::double_click, [](const Config& c) { return c.double_click_action == DoubleClickAction::Copy; }},
        {ctl::window_snap, [](const Config& c) { return c.window_snap; }},
        {ctl::control_snap, [](const Config& c) { return c.control_snap; }},
        {ctl::key_hints, [](const Config& c) { return c.key_hints; }},
        {ctl::color_picker, [](const Config& c) { return c.color_picker; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tag));
        const bool before = c.read(state.config);
        // The previous case left the flag set, so without this reset the check below would pass
        // whatever the click did.
        state.dirty = false;
        click(c.tag);
        EXPECT_NE(c.read(state.config), before);
        EXPECT_TRUE(state.dirty);
        // The second click must restore the first value, which shows that an enum setting moves
        // between exactly two choices.
        click(c.tag);
        EXPECT_EQ(c.read(state.config), before);
    }
    go_to(SettingsPage::Save);
    // One click each on this page, so the expected values also fix the defaults: notify starts on
    // and also_copy starts off.
    click(ctl::quick_save_notify);
    EXPECT_FALSE(state.config.quick_save.notify);
    click(ctl::quick_save_also_copy);
    EXPECT_TRUE(state.config.quick_save.also_copy);
}

TEST_F(SettingsClicks, ThemeAndScaleRadios) {
    go_to(SettingsPage::Appearance);
    click(ctl::theme_dark);
    EXPECT_EQ(state.config.theme, ThemeSetting::Dark);
    EXPECT_EQ(state.palette, &kDarkPalette);
    EXPECT_EQ(fx.title_bars, std::vector<bool>{true});
    state.dirty = false;
    click(ctl::theme_dark);  // the same choice again changes nothing
    EXPECT_FALSE(state.dirty);
    // The scale radios' tags follow scale_auto in enumerator order, and the recorder turns number
    // 3 into the factor 1.5.
    click(ctl::scale_auto + 3);  // 150 %
    EXPECT_EQ(state.config.ui_scale, UiScaleSetting::Scale150);
    EXPECT_FLOAT_EQ(state.scale, 1.5f);
    EXPECT_TRUE(state.dirty);
    // With the system in light mode, "follow" brings the light palette back; a later switch of the
    // system to dark is followed.
    const SettingsControl* follow = control(ctl::theme_follow);
    ASSERT_NE(follow, nullptr);
    // Aims 3 px inside the right end of the box instead of at its centre as click() does, so the
    // radio has to respond near its edge too.
    settings_click(state, follow->value_rect.x + follow->value_rect.width - 3,
                   follow->value_rect.y + follow->value_rect.height / 2, fx);
    EXPECT_EQ(state.palette, &kLightPalette);
    fx.dark_system = true;
    // The change of the system theme is noticed when this call asks theme_is_dark again. It
    // returns true when it swapped the palette, so the repeat two lines down returns false.
    EXPECT_TRUE(refresh_follow_theme(state, fx));
    EXPECT_EQ(state.palette, &kDarkPalette);
    EXPECT_FALSE(refresh_follow_theme(state, fx));
    // The palette is still the dark one here and would differ from the answer for Light, so the
    // false below can come only from the setting not being Follow.
    state.config.theme = ThemeSetting::Light;
    fx.dark_system = false;
    EXPECT_FALSE(refresh_follow_theme(state, fx));  // only "follow" follows
}

TEST_F(SettingsClicks, LanguageDropdownSwitchesAtOnce) {
    click(ctl::language);
    ASSERT_TRUE(state.open_dropdown);
    const auto popup = dropdown_popup_rect(state, layout_current_page(state));
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->options, 5u);
    // At scale 1 the centre of the fourth row lies 5 + 3 * 30 + 15 = 110 px below the top of the
    // list.
    const int row = settings_t(30, state.scale), inset = settings_t(5, state.scale);
    // Hovering the English row marks it, clicking it picks it.
    settings_mouse_move(state, popup->rect.x + popup->rect.width / 2,
                        popup->rect.y + inset + 3 * row + row / 2, fx);
    EXPECT_EQ(state.hover.option, 3u);
    settings_click(state, popup->rect.x + popup->rect.width / 2, popup->rect.y + inset + 3 * row + row / 2,
                   fx);
    EXPECT_EQ(state.config.language, LanguageSetting::En);
    // Comparing the whole list also proves that the window was told once, not once for the hover
    // and again for the click.
    EXPECT_EQ(fx.languages, std::vector<LanguageSetting>{LanguageSetting::En});
    EXPECT_FALSE(state.open_dropdown);
    // A click outside the list only closes it.
    click(ctl::language);
    settings_click(state, 5, 5, fx);
    EXPECT_FALSE(state.open_dropdown);
    EXPECT_EQ(state.page, SettingsPage::General);
    // Escape closes it too.
    click(ctl::language);
    settings_key_down(state, vk::escape, {}, fx);
    EXPECT_FALSE(state.open_dropdown);
}

TEST_F(SettingsClicks, ToolbarChipsAndGroupHeaders) {
    go_to(SettingsPage::Toolbar);
    layout = layout_current_page(state);
    const SettingsControl* tools_header = nullptr;
    const SettingsControl* undo = nullptr;
    for (const SettingsControl& c : layout.controls) {
        // The group number must be checked together with the kind, as other labels on the page
        // carry other groups. The pointers stay good through the test because press does not lay
        // the page out again.
        if (c.kind == SettingsControlKind::Label && c.id.group == 0) tools_header = &c;
        if (c.id.is_chip() && c.id.item == ToolbarItem::plain(ToolbarItemTag::Undo)) undo = &c;
    }
    ASSERT_TRUE(tools_header && undo);
    // Needed beside click(), whose lookup goes by tag and skips chips.
    auto press = [&](const SettingsControl* c) {
        settings_click(state, c->value_rect.x + c->value_rect.width / 2,
                       c->value_rect.y + c->value_rect.height / 2, fx);
    };
    press(undo);
    // Hidden buttons are stored by their text id, and showing one again removes its entry, leaving
    // the list empty.
    EXPECT_EQ(state.config.toolbar.hidden, std::vector<std::string>{"edit.undo"});
    press(undo);
    EXPECT_TRUE(state.config.toolbar.hidden.empty());
    press(tools_header);  // all visible: hide the group
    EXPECT_EQ(toolbar_group_state(state.config.toolbar.hidden, ToolbarGroup::Tools),
              ToolbarGroupState::AllHidden);
    press(tools_header);  // all hidden: show it
    EXPECT_EQ(toolbar_group_state(state.config.toolbar.hidden, ToolbarGroup::Tools),
              ToolbarGroupState::AllVisible);
}

class ShortcutCapture : public SettingsFixture {
  protected:
    void SetUp() override {
        // The base must run first: it sets the auto-start status and preview time that the page
        // layouts draw on.
        SettingsFixture::SetUp();
        go_to(SettingsPage::Shortcuts);
    }
    // Clicks the row's key box to start a capture, then presses the key. The check in between
    // separates a click that missed from a key that was refused.
    void capture(std::uint8_t tag, std::uint32_t key, KeyMods mods = {}) {
        click(tag);
        ASSERT_TRUE(state.capture_row);
        settings_key_down(state, key, mods, fx);
    }
};

TEST_F(ShortcutCapture, TableOfCaptures) {
    // A stored binding is a key and a modifier mask in which Shift is 4, Ctrl is 2 and Win is 8,
    // so Ctrl+Shift gives 6. KeyMods lists Shift first, Ctrl second and Win last.
    constexpr std::uint32_t F1 = 0x70, F = 'F', S = 'S';
    struct Case {
        const char* what;
        ShortcutSection section;
        std::uint8_t tag;
        std::uint32_t key;
        KeyMods mods;
        ShortcutBinding stored;  // what the row holds afterwards
        const char* warning;     // the conflicting row's label, or null
    };
    const Case cases[] = {
        {"Ctrl+Shift+F1 for Recapture",
         ShortcutSection::Capture,
         18,
         F1,
         {true, true, false, false},
         {F1, 6},
         nullptr},
        {"plain F1 for Recapture collides with Screenshot",
         ShortcutSection::Capture,
         18,
         F1,
         {},
         {F1, 4},
         "Screenshot"},
        {"Shift+F on Fullscreen stores F",
         ShortcutSection::Capture,
         23,
         F,
         {true, false, false, false},
         {F, 0},
         nullptr},
        {"S for Long shot beside Ctrl+S", ShortcutSection::Output, 22, S, {}, {S, 0}, nullptr},
        {"plain S for Quick save collides with Long shot",
         ShortcutSection::Output,
         20,
         S,
         {},
         {S, 1},
         "Long shot"},
        {"Win+F3 for Pin",
         ShortcutSection::Output,
         17,
         0x72,
         {false, false, false, true},
         {0x72, 8},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults, so a binding recorded by one case cannot collide in
        // the next. In the two colliding cases the expected binding is the one the row already
        // had: plain F1 is refused and Recapture keeps F1 with mask 4.
        state.config = Config{};
        fx.warnings.clear();
        go_to_section(c.section);
        capture(c.tag, c.key, c.mods);
        // Capture ends whether the key was taken or refused.
        EXPECT_FALSE(state.capture_row);
        const std::size_t row = *shortcut_row_by_id(SettingsControlId::fixed(c.tag));
        EXPECT_EQ(shortcut_get(state.config, row), c.stored);
        if (c.warning) {
            ASSERT_EQ(fx.warnings.size(), 1u);
            // The conflicting row's label fills the place after "Key", as in "Key Screenshot is
            // already used by another shortcut."
            EXPECT_EQ(fx.warnings[0],
                      std::string("Key ") + c.warning + " is already used by another shortcut.");
        } else {
            EXPECT_TRUE(fx.warnings.empty());
        }
    }
}

TEST_F(ShortcutCapture, ModifiersAloneKeepCapturingAndEscapeKeepsTheOldKey) {
    click(16);
    for (std::uint32_t key : {vk::shift, vk::control, vk::menu, vk::lwin, vk::rwin}) {
        settings_key_down(state, key, {}, fx);
        EXPECT_TRUE(state.capture_row);
    }
    // Still one after five modifier keys: the IME is detached when capture starts, not on each
    // key, and is restored once when capture ends.
    EXPECT_EQ(fx.ime_detached, 1);
    settings_key_down(state, vk::escape, {}, fx);
    EXPECT_FALSE(state.capture_row);
    EXPECT_EQ(fx.ime_restored, 1);
    EXPECT_EQ(state.config.hotkey.screenshot_key, 0x70u);
    EXPECT_FALSE(state.dirty);
}

TEST_F(ShortcutCapture, PrintScreenArrivesAsKeyUpAndMouseButtonsTakeNoModifiers) {
    click(16);
    settings_key_down(state, vk::snapshot, {}, fx);  // Windows sends no key-down for it; ignore one anyway
    // Sets the capture by hand so that the key-up is tested whatever the key-down above did to it.
    // Row 0 is Screenshot, the row that receives the key below.
    state.capture_row = 0;
    settings_key_up(state, vk::snapshot, {}, fx);
    EXPECT_EQ(state.config.hotkey.screenshot_key, vk::snapshot);
    click(16);
    // The handler takes no modifiers, so the stored mask must be 0 beside the button's code.
    settings_mouse_key(state, 5, fx);
    EXPECT_EQ(state.config.hotkey.screenshot_key, 5u);
    EXPECT_EQ(state.config.hotkey.screenshot_modifiers, 0u);
}

TEST_F(ShortcutCapture, AnExistingDuplicateIsReported) {
    // Screenshot and Recapture both hold F1+Shift (a hand-edited file): recording that very binding again
    // on Recapture must name Screenshot rather than skip it as "the row itself".
    state.config.hotkey.screenshot_modifiers = 4;
    // Mask 4 on Screenshot now equals Recapture's default, and Recapture records the binding it
    // already holds.
    capture(18, 0x70, {true, false, false, false});
    ASSERT_EQ(fx.warnings.size(), 1u);
    EXPECT_NE(fx.warnings[0].find("Screenshot"), std::string::npos);
}

TEST_F(ShortcutCapture, ClearingAsksOnlyForTrayRows) {
    click(18, 2);  // Recapture: no question
    EXPECT_TRUE(fx.confirms.empty());
    // Key and modifiers are cleared together; a leftover mask would leave a half-set binding.
    EXPECT_EQ(state.config.hotkey.recapture_key, 0u);
    EXPECT_EQ(state.config.hotkey.recapture_modifiers, 0u);
    state.dirty = false;
    click(18, 2);  // unset: nothing
    EXPECT_FALSE(state.dirty);
    // The refusal comes first, because the key must survive it for the accepted attempt below to
    // have something to clear.
    fx.answer_yes = false;
    click(16, 2);
    ASSERT_EQ(fx.confirms.size(), 1u);
    EXPECT_NE(fx.confirms[0].find("“Screenshot”"), std::string::npos);
    EXPECT_EQ(state.config.hotkey.screenshot_key, 0x70u);
    fx.answer_yes = true;
    click(16, 2);
    EXPECT_EQ(state.config.hotkey.screenshot_key, 0u);
}

TEST_F(ShortcutCapture, ResetAllRestoresClearedKeys) {
    // Changes two cleared keys and one modifier mask across both structs; comparing whole structs
    // afterwards catches a field the reset would miss.
    state.config.hotkey.pin_key = 0;
    state.config.tool_keys.blur = 0;
    state.config.hotkey.modifiers = 6;
    click(ctl::reset_shortcuts);
    ASSERT_EQ(fx.confirms.size(), 1u);
    EXPECT_NE(fx.confirms[0].find("21"), std::string::npos);
    EXPECT_EQ(state.config.hotkey, HotkeyConfig{});
    EXPECT_EQ(state.config.tool_keys, ToolKeys{});
}

class FileNameBox : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        go_to(SettingsPage::Save);
        // Must come before the click, since the box takes its text from the config when it opens.
        state.config.quick_save.name = "shot";
        click(ctl::file_name);
        ASSERT_TRUE(state.text_edit);
    }
    // Gives the whole content of the box; call it only while text_edit is engaged, as it is
    // dereferenced unchecked.
    std::string text() { return text_box_slice(*state.text_edit, 0, state.text_edit->chars.size()); }
};

TEST_F(FileNameBox, TypingEditingAndCommit) {
    // The box opens with the caret behind the last of the four characters of "shot".
    EXPECT_EQ(state.text_edit->caret, 4u);
    EXPECT_FALSE(fx.ime_places.empty());
    // The loop also sends the literal's terminating zero. Of the seven characters only "_" and "1"
    // may arrive; tab, carriage return, 0x7f, 0x85 and the zero are dropped.
    for (char32_t c : U"_1\t\r\x7f\x85") settings_char(state, c, fx);
    EXPECT_EQ(text(), "shot_1");
    // Home and Delete turn "shot_1" into "hot_1", End and Backspace into "hot_", and Left puts the
    // caret before the underscore, where the IME text goes in.
    settings_key_down(state, vk::home, {}, fx);
    settings_key_down(state, vk::del, {}, fx);
    settings_key_down(state, vk::end, {}, fx);
    settings_key_down(state, vk::back, {}, fx);
    settings_key_down(state, vk::left, {}, fx);
    settings_ime_result(state, "截图", fx);
    EXPECT_EQ(text(), "hot截图_");
    // Enter commits as a key-down, which is why the carriage return sent as a character above had
    // no effect.
    settings_key_down(state, vk::enter, {}, fx);
    EXPECT_FALSE(state.text_edit);
    EXPECT_EQ(state.config.quick_save.name, "hot截图_");
    EXPECT_TRUE(state.dirty);
}

TEST_F(FileNameBox, PasteIsFilteredLikeTyping) {
    // The literal is split because a hex escape takes in all hex digits that follow: joined,
    // "\x1bd" would be read as one escape. The line break, tab and escape are dropped, leaving
    // "abcd".
    fx.clipboard =
        "a\r\nb\tc\x1b"
        "d";
    settings_key_down(state, vk::v, {false, true, false, false}, fx);
    EXPECT_EQ(text(), "shotabcd");
    // V without Ctrl is no paste (the character comes as WM_CHAR).
    settings_key_down(state, vk::v, {}, fx);
    EXPECT_EQ(text(), "shotabcd");
}

TEST_F(FileNameBox, AClickElsewhereCommitsAndBlankMeansTheDefault) {
    // Four backspaces empty "shot", so the box holds a single space; it counts as blank and the
    // commit stores no name instead of " ".
    for (int i = 0; i < 4; ++i) settings_key_down(state, vk::back, {}, fx);
    settings_char(state, U' ', fx);
    // The sidebar click is what commits: leaving the page closes the box and writes its text to
    // the config.
    go_to(SettingsPage::General);
    EXPECT_FALSE(state.text_edit);
    EXPECT_EQ(state.config.quick_save.name, std::nullopt);
}

TEST_F(FileNameBox, ClosingCommitsTheTypedName) {
    settings_char(state, U'X', fx);
    // Closing the window is a commit path of its own, with no Enter and no click beforehand.
    settings_closing(state, fx);
    EXPECT_EQ(state.config.quick_save.name, "shotX");
}

TEST_F(SettingsClicks, AutostartToggleRunsOffTheWindowAndWarnsWhenItHadNoEffect) {
    state.autostart_status.reset();
    click(ctl::start_with_windows);  // not known yet: nothing to toggle from
    EXPECT_TRUE(fx.toggles.empty());
    // The status arrives through its handler, and from then on the switch has a value to toggle
    // from.
    settings_autostart_status(state, AutostartStatus{}, fx);
    click(ctl::start_with_windows);
    click(ctl::start_with_windows);  // a second press while the first runs is ignored
    // The first click sets autostart_busy, which holds off further presses until
    // settings_autostart_done clears it.
    ASSERT_EQ(fx.toggles.size(), 1u);
    EXPECT_TRUE(state.autostart_busy);
    const AutostartStatus failed = AutostartStatus::error_of(SettingsText::AutostartTaskChangeFailed);
    // Takes the status before the toggle and the one after it. The later one is stored even when
    // it is an error, and the earlier one tells that enabling was attempted.
    settings_autostart_done(state, AutostartStatus{}, failed, fx);
    EXPECT_FALSE(state.autostart_busy);
    EXPECT_EQ(state.autostart_status, failed);
    ASSERT_EQ(fx.warnings.size(), 1u);
    // rfind with position 0 compares at the start only, so a result of 0 means the text begins
    // with this prefix.
    EXPECT_EQ(fx.warnings[0].rfind("Auto-start could not be enabled:\n", 0), 0u);
    EXPECT_NE(fx.warnings[0].find(autostart_status_text(failed)), std::string::npos);
    settings_autostart_done(state, AutostartStatus{}, AutostartStatus{AutostartStatus::Kind::Installed}, fx);
    // The count stays at one because the status did change to Installed this time.
    EXPECT_EQ(fx.warnings.size(), 1u);
}

TEST_F(SettingsClicks, AboutPageLinksUpdateButtonAndFeedbackToast) {
    go_to(SettingsPage::About);
    click(ctl::link_site);
    click(ctl::link_project);
    click(ctl::link_licenses);
    EXPECT_EQ(fx.webs, (std::vector<std::string>{std::string(kProjectSiteUrl), std::string(kProjectPageUrl),
                                                 std::string(kLicensesUrl)}));
    for (const std::string& url : fx.webs) EXPECT_EQ(url.rfind("https://", 0), 0u);
    click(ctl::update_button);
    EXPECT_EQ(fx.update_presses, 1);
    // A running download makes the button inert; the state is put back below so the rest of the
    // test starts idle.
    state.update = UpdateState::downloading("1.3.0", 40);
    click(ctl::update_button);  // busy: nothing
    EXPECT_EQ(fx.update_presses, 1);
    state.update = {};

    fx.clipboard_ok = false;
    click(ctl::about_header);
    EXPECT_EQ(state.status_toast, "Could not copy system info");
    fx.clipboard_ok = true;
    click(ctl::about_header);
    EXPECT_EQ(state.status_toast, "System info copied");
    // One timer for each toast, the failure included, so that both messages go away by themselves.
    EXPECT_EQ(fx.toast_timers, 2);
    // The toast's link opens the feedback page and takes the toast away.
    const SettingsLayout l = layout_current_page(state);
    // The toast sits relative to the page's height, so its link must be located from a fresh
    // layout.
    const IRect link = status_toast_link_rect(state, status_toast_rect(state, l.height));
    settings_click(state, link.x + link.width / 2, link.y + link.height / 2, fx);
    EXPECT_EQ(fx.webs.back(), kFeedbackUrl);
    EXPECT_FALSE(state.status_toast);
    click(ctl::about_header);
    // The second way out for a toast: the timer takes it away without opening a page.
    settings_toast_timer(state, fx);
    EXPECT_FALSE(state.status_toast);
}

TEST_F(SettingsClicks, SavePageFolderButtonsAndTooltip) {
    go_to(SettingsPage::Save);
    fx.picked_folder = "D:\\Shots";
    click(ctl::save_folder);
    EXPECT_EQ(state.config.quick_save.dir, "D:\\Shots");
    fx.picked_folder.reset();
    click(ctl::save_folder);  // cancelled: unchanged
    EXPECT_EQ(state.config.quick_save.dir, "D:\\Shots");
    click(ctl::open_save_folder);
    ASSERT_EQ(fx.infos.size(), 1u);
    // The message carries the folder's path, and a missing folder is reported instead of opened,
    // so folders_opened gains its first entry only after folder_present is set.
    EXPECT_EQ(fx.infos[0].rfind("Folder does not exist yet: D:\\Shots\n", 0), 0u);
    fx.folder_present = true;
    click(ctl::open_save_folder);
    EXPECT_EQ(fx.folders_opened, std::vector<std::string>{"D:\\Shots"});
    click(ctl::variables);
    EXPECT_TRUE(state.variables_tip_open);
    click(ctl::quick_save_notify);  // the next click only closes the tooltip
    EXPECT_FALSE(state.variables_tip_open);
    // Notify starts on; had the click reached the switch as well, it would now be off.
    EXPECT_TRUE(state.config.quick_save.notify);
}

TEST_F(SettingsClicks, HoverRepaintsOnlyOnChange) {
    const SettingsControl* c = control(ctl::window_snap);
    ASSERT_NE(c, nullptr);
    // The point lies on the label, so hovering covers more than the value box. The next move, 1 px
    // further, stays on the same control and must not repaint.
    settings_mouse_move(state, c->label_rect.x + 40, c->label_rect.y + 5, fx);
    EXPECT_EQ(fx.repaints, 1);
    EXPECT_EQ(state.hover.control.tag, ctl::window_snap);
    settings_mouse_move(state, c->label_rect.x + 41, c->label_rect.y + 6, fx);
    EXPECT_EQ(fx.repaints, 1);
    // With 44 px tabs y is 3 * 44 + 4 = 136, just inside tab 3. Dropping the control and marking
    // the tab happen in one move and cost one repaint.
    settings_mouse_move(state, 10, settings_t(44, 1) * 3 + 4, fx);
    EXPECT_EQ(state.hover.tab, 3);
    EXPECT_TRUE(state.hover.control.is_none());
    EXPECT_EQ(fx.repaints, 2);
    settings_mouse_leave(state, fx);
    EXPECT_FALSE(state.hover.tab);
    EXPECT_EQ(fx.repaints, 3);
    settings_mouse_leave(state, fx);  // nothing was hovered any more
    EXPECT_EQ(fx.repaints, 3);
}

}  // namespace
}  // namespace velmora
