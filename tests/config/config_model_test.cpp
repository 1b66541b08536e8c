// The configuration record: defaults, toolbar hide/show, enumeration words, folder and file location.
#include <gtest/gtest.h>

#include "common/rgba.h"
#include "config/config.h"
#include "config/config_load.h"
#include "config/config_path.h"
#include "config_test_support.h"

namespace velmora {
namespace {

// Several of these numbers also stand in kDefaultFile in config_save_test.cpp, for example 112 for
// screenshot_key and 48 for freehand, so a changed default has to be changed in both places.
TEST(ConfigModel, DefaultsOfAFreshInstallation) {
    const Config c;
    EXPECT_EQ(c.language, LanguageSetting::Auto);
    EXPECT_EQ(c.theme, ThemeSetting::Follow);
    EXPECT_EQ(c.hotkey.screenshot_key, 112u);
    EXPECT_EQ(c.hotkey.recapture_modifiers, 4u);
    EXPECT_EQ(c.hotkey.border_modifiers, 2u);
    EXPECT_EQ(c.hotkey.quick_save_modifiers, 1u);
    EXPECT_EQ(c.hotkey.last_area_key, 82u);
    EXPECT_EQ(c.tool_keys.freehand, 48u);
    EXPECT_EQ(c.tool_keys.move_key, 86u);
    EXPECT_EQ(c.tool_keys.watermark, 87u);
    EXPECT_EQ(c.swatch_colors[0], (Rgba{229, 57, 53, 255}));
    EXPECT_EQ(c.swatch_colors[1], (Rgba{251, 140, 0, 255}));
    EXPECT_EQ(c.longshot_max_height, 30000u);
    EXPECT_TRUE(c.quick_save.notify);
    EXPECT_FALSE(c.quick_save.also_copy);
    // Each operand is tested for being set, not for its text, so a single field that holds even an
    // empty string makes the whole expression true and fails the check.
    EXPECT_FALSE(c.quick_save.dir || c.quick_save.name || c.last_save_dir || c.skipped_version);
    EXPECT_TRUE(c.toolbar.hidden.empty());
}

TEST(ConfigModel, HideAppendsOnceAndShowRemovesEveryCopy) {
    ToolbarConfig t;
    t.hide("tool.blur");
    t.hide("tool.rect");
    t.hide("tool.blur");
    EXPECT_EQ(t.hidden, (std::vector<std::string>{"tool.blur", "tool.rect"}));

    // The list is assigned directly because hide() would not add the second "tool.blur".
    t.hidden = {"tool.blur", "Tool.Rect", "tool.blur", "x.unknown"};  // duplicates edited in by hand
    t.show("tool.blur");
    EXPECT_EQ(t.hidden, (std::vector<std::string>{"Tool.Rect", "x.unknown"}));
    // "Tool.Rect" is no match for "tool.rect", so both entries stay. The call also shows that
    // showing an id that is not in the list changes nothing.
    t.show("tool.rect");  // case matters
    EXPECT_EQ(t.hidden.size(), 2u);
}

// Each enumeration is walked by casting 0, 1, 2 and so on, which relies on its values being
// contiguous from zero. The loop bound is the number of values covered, so a new enumerator is
// tested only once its bound is raised or it moves to another loop.
TEST(ConfigModel, EveryWordParsesBackToItsValue) {
    for (int i = 0; i < 3; ++i) {
        const auto t = static_cast<ThemeSetting>(i);
        EXPECT_EQ(parse_theme(config_word(t)), t);
        EXPECT_EQ(parse_line_style(config_word(static_cast<LineStyle>(i))), static_cast<LineStyle>(i));
        EXPECT_EQ(parse_badge_mark(config_word(static_cast<BadgeMark>(i))), static_cast<BadgeMark>(i));
        EXPECT_EQ(parse_picker_format(config_word(static_cast<ColorTextFormat>(i))),
                  static_cast<ColorTextFormat>(i));
        EXPECT_EQ(parse_name_style(config_word(static_cast<NameStyle>(i))), static_cast<NameStyle>(i));
        EXPECT_EQ(parse_save_format(config_word(static_cast<SaveFormat>(i))), static_cast<SaveFormat>(i));
        EXPECT_EQ(parse_update_mode(config_word(static_cast<UpdateMode>(i))), static_cast<UpdateMode>(i));
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parse_pin_position(config_word(static_cast<PinPosition>(i))), static_cast<PinPosition>(i));
        EXPECT_EQ(parse_double_click_action(config_word(static_cast<DoubleClickAction>(i))),
                  static_cast<DoubleClickAction>(i));
        EXPECT_EQ(parse_on_exist(config_word(static_cast<OnExist>(i))), static_cast<OnExist>(i));
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(parse_ui_scale(config_word(static_cast<UiScaleSetting>(i))),
                  static_cast<UiScaleSetting>(i));
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(parse_language(config_word(static_cast<LanguageSetting>(i))),
                  static_cast<LanguageSetting>(i));
    }
    // Only a cast makes these; the writer must still produce a word the reader takes.
    EXPECT_EQ(config_word(static_cast<ThemeSetting>(9)), "follow");
    // 200 lies outside the six values walked above and gets the word "auto", which parse_ui_scale
    // accepts, so a stray value still gives a readable file.
    EXPECT_EQ(config_word(static_cast<UiScaleSetting>(200)), "auto");
}

// The parsers neither trim, fold case nor accept near spellings. A word that does not match
// exactly gives nullopt, which leaves the choice of a fallback to the caller.
TEST(ConfigModel, WordParsersAreExact) {
    EXPECT_EQ(parse_theme("Light"), std::nullopt);
    EXPECT_EQ(parse_theme(" light"), std::nullopt);
    EXPECT_EQ(parse_save_format("jpeg"), std::nullopt);
    EXPECT_EQ(parse_ui_scale("125"), UiScaleSetting::Scale125);
    EXPECT_EQ(parse_ui_scale("125%"), std::nullopt);
    EXPECT_EQ(parse_line_style("dash_dot"), LineStyle::DashDot);
    EXPECT_EQ(parse_line_style("dash-dot"), std::nullopt);
}

// Unlike the parsers above, these two have an answer for every string. An unknown language becomes
// Auto and an unknown update mode becomes Silent.
TEST(ConfigModel, LanguageAndUpdateModeMapEveryString) {
    const std::pair<const char*, LanguageSetting> langs[] = {
        {"zh-Hans", LanguageSetting::ZhHans}, {"zh-CN", LanguageSetting::ZhHans},
        {"zh-SG", LanguageSetting::ZhHans},   {"zh", LanguageSetting::ZhHans},
        {"zh-Hant", LanguageSetting::ZhHant}, {"zh-TW", LanguageSetting::ZhHant},
        {"zh-HK", LanguageSetting::ZhHant},   {"zh-MO", LanguageSetting::ZhHant},
        {"en", LanguageSetting::En},          {"ja", LanguageSetting::Ja},
        {"auto", LanguageSetting::Auto},      {"de", LanguageSetting::Auto},
        {"ZH-CN", LanguageSetting::Auto},     {"en-US", LanguageSetting::Auto},
        {"", LanguageSetting::Auto},
    };
    // Matching is on the whole tag and no region is stripped: "zh-TW" is listed as an alias, while
    // "en-US" is not reduced to "en" and ends as Auto.
    for (const auto& [s, want] : langs) EXPECT_EQ(parse_language(s), want) << s;

    // A word in the wrong case takes the fallback, not the nearest meaning: "Off" gives Silent,
    // and only "off" turns updates off.
    const std::pair<const char*, UpdateMode> modes[] = {
        {"off", UpdateMode::Off},       {"notify", UpdateMode::Notify}, {"silent", UpdateMode::Silent},
        {"Notify", UpdateMode::Silent}, {"Off", UpdateMode::Silent},    {"", UpdateMode::Silent},
    };
    for (const auto& [s, want] : modes) EXPECT_EQ(parse_update_mode(s), want) << s;
}

// A list of three or more yields its second and third colours, so {a, b, c, d} becomes {b, c}. A
// list of exactly two is kept as it is.
TEST(ConfigModel, SwatchListsReduceToAPair) {
    const Rgba a{1, 2, 3, 4}, b{5, 6, 7, 8}, c{9, 10, 11, 12}, d{13, 14, 15, 16};
    EXPECT_EQ(reduce_swatch_colors({}), kDefaultSwatchColors);
    // One colour is not enough for a pair. It is discarded and both defaults are used, with no
    // mixing of the two.
    EXPECT_EQ(reduce_swatch_colors(std::vector<Rgba>{a}), kDefaultSwatchColors);
    EXPECT_EQ(reduce_swatch_colors(std::vector<Rgba>{a, b}), (std::array<Rgba, 2>{a, b}));
    EXPECT_EQ(reduce_swatch_colors(std::vector<Rgba>{a, b, c}), (std::array<Rgba, 2>{b, c}));
    EXPECT_EQ(reduce_swatch_colors(std::vector<Rgba>{a, b, c, d}), (std::array<Rgba, 2>{b, c}));
}

// A false result means the entry is dropped. Only the exact ids "color.4" and "color.5" are
// refused here; another case or another suffix after "color." is kept.
TEST(ConfigModel, OnlyUnshownColourSlotsAreDroppedFromTheHiddenList) {
    EXPECT_FALSE(keep_hidden_entry("color.4"));
    EXPECT_FALSE(keep_hidden_entry("color.5"));
    EXPECT_TRUE(keep_hidden_entry("color.3"));  // the Gradient item stays hidable
    EXPECT_TRUE(keep_hidden_entry("color.1"));
    EXPECT_TRUE(keep_hidden_entry("Color.4"));
    EXPECT_TRUE(keep_hidden_entry("color.unused"));
}

// Red 0x11 fills bits 0 to 7, green 0x22 the next eight, blue 0x33 the next, and alpha 0x44 the
// top byte, which gives 0x44332211. The checks run at compile time, so both functions must stay
// constexpr, and a wrong byte order breaks the build instead of failing a run.
TEST(ConfigModel, RgbaPacksRedIntoTheLowByte) {
    constexpr Rgba c{0x11, 0x22, 0x33, 0x44};
    static_assert(pack_rgba(c) == 0x44332211u);
    static_assert(unpack_rgba(0x44332211u) == c);
}

// The environment is passed in as a lookup function, so the test needs no change to the real
// process environment.
TEST(ConfigPath, FolderUnderAppDataOrTheCurrentDirectory) {
    namespace fs = std::filesystem;
    EXPECT_EQ(config_dir(test::fake_env({{"APPDATA", "/home/u/roaming"}})),
              fs::path("/home/u/roaming") / "velmora");
    EXPECT_EQ(config_path(test::fake_env({{"APPDATA", "/r"}})), fs::path("/r") / "velmora" / "config.toml");
    // Unset, or (as the lookup reports it) not valid Unicode.
    EXPECT_EQ(config_path(test::fake_env({})), fs::path(".") / "velmora" / "config.toml");
    // The escapes spell two characters of three UTF-8 bytes each. The result is compared as UTF-8
    // text and not as a path, so a lossy conversion on the way would show.
    const std::string unicode = "/home/\xE7\x94\xA8\xE6\x88\xB7";  // 用户
    EXPECT_EQ(path_to_utf8(config_dir(test::fake_env({{"APPDATA", unicode}}))), unicode + "/velmora");
}

}  // namespace
}  // namespace velmora
