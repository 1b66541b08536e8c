// The settings window's model outside events: the merge of its edits into the running configuration,
// the shortcut table's fields, paths shortened from the left, the file-name preview and the caret view.
#include <gtest/gtest.h>

#include "i18n/texts.h"
#include "settings/panel/controls/link_button.h"
#include "settings/panel/controls/text_box.h"
#include "settings/panel/savepage/save_page.h"
#include "settings/settings_state.h"
#include "settings/shortcut_table.h"
#include "support/fixed_text.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;
using testing::ScopedTextEngine;

// Two copies drift apart from one starting point, and the merge must take the window's fields from
// one and all the others from the other.
TEST(SettingsApply, OnlyTheWindowsFieldsAreTakenFromItsCopy) {
    Config opened;  // the copy the window took when it opened
    Config running = opened;
    // While the window is open, the overlay relays a swatch, a colour slot, a line style, a badge mark and
    // a picker format; the pins' border is toggled; a save dialog remembers a folder; a version is skipped.
    running.swatch_colors[1] = Rgba{1, 2, 3, 255};
    running.color_index = 7;
    running.line_style = LineStyle::DashDot;
    running.badge_mark = BadgeMark::Cross;
    running.picker_format = ColorTextFormat::Hsl;
    running.pin_border = false;
    running.last_save_dir = "C:\\x";
    running.last_save_ext = "jpg";
    running.skipped_version = "1.3.0";
    running.hotkey_warned = true;
    // Starts from the opening copy, so its colour slot, line style and the other relayed fields
    // are stale. Copying the whole edited configuration over the running one would undo the
    // changes above, such as color_index 7.
    Config edited = opened;
    edited.language = LanguageSetting::Ja;
    edited.window_snap = false;
    edited.hotkey.screenshot_key = 0x71;
    edited.tool_keys.blur = 'B';
    edited.toolbar.hide("edit.undo");
    edited.quick_save.name = "n";
    edited.quick_save.dir = "d";
    edited.quick_save.format = SaveFormat::Webp;
    edited.ui_scale = UiScaleSetting::Scale175;
    edited.theme = ThemeSetting::Dark;
    edited.update_mode = UpdateMode::Off;

    const Config merged = merge_settings_edits(running, edited);
    // Built on the running configuration, with only the window's edits repeated on top.
    Config expected = running;
    expected.language = LanguageSetting::Ja;
    expected.window_snap = false;
    expected.hotkey.screenshot_key = 0x71;
    expected.tool_keys.blur = 'B';
    expected.toolbar.hide("edit.undo");
    expected.quick_save.name = "n";
    expected.quick_save.dir = "d";
    expected.quick_save.format = SaveFormat::Webp;
    expected.ui_scale = UiScaleSetting::Scale175;
    expected.theme = ThemeSetting::Dark;
    expected.update_mode = UpdateMode::Off;
    // Compares whole configurations, so a field taken from the wrong side fails the test even if
    // it is not named here. A new setting of the window has to be added to the edits and to the
    // expectation.
    EXPECT_EQ(merged, expected);
}

TEST(ShortcutTable, RowsEditTheirFieldsByName) {
    // The three sections add up to the whole table: 4 + 5 + 12 = 21.
    EXPECT_EQ(shortcut_rows().size(), 21u);
    EXPECT_EQ(shortcut_rows_in_section(ShortcutSection::Capture).size(), 4u);
    EXPECT_EQ(shortcut_rows_in_section(ShortcutSection::Output).size(), 5u);
    EXPECT_EQ(shortcut_rows_in_section(ShortcutSection::Tools).size(), 12u);
    struct Case {
        std::uint8_t id;
        // Captureless lambdas convert to this function pointer type, and each returns the address
        // of the key that the row with this id must edit.
        std::uint32_t* (*field)(Config&);
        bool has_modifiers;
    };
    const Case cases[] = {
        {29, [](Config& c) { return &c.tool_keys.blur; }, false},
        {30, [](Config& c) { return &c.tool_keys.highlight; }, false},
        {31, [](Config& c) { return &c.tool_keys.glow; }, false},
        {25, [](Config& c) { return &c.tool_keys.move_key; }, false},
        {21, [](Config& c) { return &c.hotkey.border_key; }, true},
        {22, [](Config& c) { return &c.hotkey.longshot_key; }, false},
        {17, [](Config& c) { return &c.hotkey.pin_key; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        Config config;
        // The lookup is dereferenced unchecked, so each id in the table above must belong to a
        // row.
        const std::size_t row = *shortcut_row_by_id(SettingsControlId::fixed(c.id));
        shortcut_set(config, row, {0x99, 3});
        // Reads the named field directly and not through shortcut_get, because a row bound to the
        // wrong field would still read back its own value.
        EXPECT_EQ(*c.field(config), 0x99u);
        // The same modifiers, 3, are passed to each row; a row without modifiers drops them and
        // reports 0.
        EXPECT_EQ(shortcut_get(config, row).modifiers, c.has_modifiers ? 3u : 0u);
    }
    // An id without a row gives an empty result, not some default row.
    EXPECT_FALSE(shortcut_row_by_id(SettingsControlId::fixed(37)));
}

TEST(SavePage, ShortenPathLeftKeepsTheLongestTailThatFits) {
    FixedTextEngine engine(10, 20);
    ScopedTextEngine scoped(engine);
    const TextStyle font{"Fixed Sans", 15};
    struct Case {
        const char* text;
        float width;
        const char* shown;
    };
    // Glyphs are 10 px wide and the ellipsis counts as one. The 11 glyphs of the first path need
    // 110 px; at 100 px the ellipsis leaves room for 9, and at 99 px for only 8, so the backslash
    // goes too. The last case shows that the cut falls between code points, not bytes.
    const Case cases[] = {
        {"C:\\Pictures", 110, "C:\\Pictures"},  // fits exactly
        {"C:\\Pictures", 100, "…\\Pictures"},
        {"C:\\Pictures", 99, "…Pictures"},
        {"C:\\Pictures", 10, "…"},
        {"C:\\Pictures", 5, "…"},
        {"D:\\照片\\截图", 50, "…片\\截图"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" in ") + std::to_string(c.width));
        const std::string shown = shorten_path_left(c.text, c.width, font);
        // A lone ellipsis is returned even when it does not fit, as with 10 px of text in a width
        // of 5, so the width is not checked for it.
        if (std::string(c.shown) != "…") {
            EXPECT_LE(measure_text(shown, font).width, c.width);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(SavePage, PreviewUsesTheOpeningTimeTheFormatAndTheEnvironment) {
    SettingsState state;
    // A fixed time with one-digit parts makes the result repeatable and shows the padding: month 3
    // becomes 03.
    state.preview_time.local = {2026, 3, 4, 5, 6, 7};
    state.config.quick_save.dir = "%PICS%\\velmora\\";
    // Placeholders are case-sensitive: MM is the month, 03, and mm the minute, 06. The underscores
    // outside the dollar signs are kept as they are.
    state.config.quick_save.name = "shot_$yyyy$$MM$$dd$_$HH$$mm$$ss$";
    state.config.quick_save.format = SaveFormat::Jpg;
    // Stands in for the process environment, so the result does not depend on the machine running
    // the test.
    const EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
        if (name == "PICS") return "C:\\Users\\a\\Pictures";
        return std::nullopt;
    };
    EXPECT_EQ(quick_save_preview(state, env), "C:\\Users\\a\\Pictures\\velmora\\shot_20260304_050607.jpg");
    // The preview folder loses the trailing backslash of the setting, while the resolved save
    // folder below keeps it.
    EXPECT_EQ(quick_save_preview_folder(state, env), "C:\\Users\\a\\Pictures\\velmora");
    EXPECT_EQ(resolve_save_folder(state, env), "C:\\Users\\a\\Pictures\\velmora\\");
}

// The view is a half-open range of ten glyphs, and a caret equal to its end still counts as
// visible.
TEST(FileNameBoxView, TheCaretStaysInView) {
    FixedTextEngine engine(10, 20);
    ScopedTextEngine scoped(engine);
    TextEdit edit;
    edit.chars = U"abcdefghijklmnopqrstuvwxyz";
    edit.caret = edit.chars.size();
    TextBoxView v = text_box_view(edit, 100, 15);  // ten glyphs fit
    EXPECT_EQ(v.begin, 16u);
    EXPECT_EQ(v.end, 26u);
    edit.caret = 0;
    v = text_box_view(edit, 100, 15);
    EXPECT_EQ(v.begin, 0u);
    EXPECT_EQ(v.end, 10u);
    edit.caret = 13;
    v = text_box_view(edit, 100, 15);
    // The caret sits at the right edge of the view, so it begins at 13 - 10 = 3. With the caret at
    // 0 the start stays at 0.
    EXPECT_EQ(v.begin, 3u);
    EXPECT_EQ(v.end, 13u);
}

TEST(LinkButtons, UpdateButtonFollowsTheUpdateState) {
    // The language is global state and is restored by hand at the end. The checks between are
    // EXPECTs, which do not return early, so the restoring call is reached.
    const UiLanguage saved = current_ui_language();
    set_current_ui_language(UiLanguage::En);
    struct Case {
        UpdateState state;
        const char* text;
        bool enabled;
        bool highlighted;
    };
    const Case cases[] = {
        {UpdateState::idle(), "Check for updates", true, false},
        {UpdateState::checking(), "Checking…", false, false},
        {UpdateState::up_to_date(), "Up to date", true, false},
        {UpdateState::available("1.3.0"), "Update to v1.3.0", true, true},
        {UpdateState::downloading("1.3.0", 42), "Downloading 42%", false, false},
        {UpdateState::installing("1.3.0"), "Installing…", false, false},
        {UpdateState::failed("boom"), "Retry", true, true},
    };
    // The button is disabled while a check, download or installation runs, and highlighted when an
    // update is available or the last attempt failed.
    for (const Case& c : cases) {
        const LinkRowText t = link_row_text(ctl::update_button, c.state);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.enabled, c.enabled) << c.text;
        EXPECT_EQ(t.highlighted, c.highlighted) << c.text;
    }
    // The other link rows do not follow the update state: the text is the same although a check is
    // running.
    EXPECT_EQ(link_row_text(ctl::reset_shortcuts, UpdateState::checking()).text, "Reset all");
    // Placement: at least t(90) wide, never wider than the value box, right-aligned and centred.
    EXPECT_EQ(place_link_button({400, 100, 260, 46}, 10, 1), (IRect{570, 108, 90, 30}));
    // 500 px of text would need 532 with its padding of 32, so the width is cut to the 260 of the
    // box and the button starts at the box's left edge.
    EXPECT_EQ(place_link_button({400, 100, 260, 46}, 500, 1), (IRect{400, 108, 260, 30}));
    // 100 + 32 = 132 px wide, so x is 400 + 260 - 132 = 528, and y is 100 + (46 - 30) / 2 = 108.
    EXPECT_EQ(place_link_button({400, 100, 260, 46}, 100, 1), (IRect{528, 108, 132, 30}));
    set_current_ui_language(saved);
}

}  // namespace
}  // namespace velmora
