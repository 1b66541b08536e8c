// Writing the configuration: the exact default file, string and array forms, save-then-load round trips,
// and the atomic replacement of the file.
#include "config/config_save.h"

#include <gtest/gtest.h>

#include "config/config_load.h"
#include "config/config_path.h"
#include "config/file_io.h"
#include "config_test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The exact bytes expected for a default Config, used by the text test and by the file tests
// below. Plain keys come before the first table header, because in TOML a key after a header
// belongs to that table. Optional fields that are unset, such as last_save_dir, get no line at
// all. The text ends with a newline after the last key.
constexpr std::string_view kDefaultFile = R"(language = "auto"
theme = "follow"
hotkey_warned = false
pin_position = "original"
double_click_action = "copy"
window_snap = true
control_snap = true
key_hints = true
color_picker = true
pin_border = true
ui_scale = "auto"
swatch_colors = [
    [
    229,
    57,
    53,
    255,
],
    [
    251,
    140,
    0,
    255,
],
]
color_index = 0
line_style = "solid"
badge_mark = "num"
picker_format = "hex"
confirm_cancel = true
name_style = "datetime"
longshot_max_height = 30000
update_mode = "silent"

[hotkey]
screenshot_key = 112
screenshot_modifiers = 0
pin_key = 114
pin_modifiers = 0
recapture_key = 112
recapture_modifiers = 4
border_key = 114
border_modifiers = 2
longshot_key = 83
save_key = 83
save_modifiers = 2
quick_save_key = 83
quick_save_modifiers = 1
fullscreen_key = 70
last_area_key = 82

[tool_keys]
rect = 49
arrow = 50
text = 51
blur = 52
highlight = 53
glow = 54
number = 55
line = 56
ellipse = 57
freehand = 48
move_key = 86
watermark = 87

[toolbar]
hidden = []

[quick_save]
format = "png"
on_exist = "rename"
notify = true
also_copy = false
)";

// Any change to a default, to the order of the keys or to the layout fails here, and kDefaultFile
// must then be updated with it.
TEST(ConfigSave, DefaultFileByteForByte) { EXPECT_EQ(config_to_toml_text(Config{}), kDefaultFile); }

// Loads a file with old and unknown keys and writes it again. The old auto_check_update = true
// comes back as update_mode = "notify", while the other keys that the record does not hold
// disappear.
TEST(ConfigSave, OptionalTextsAndLegacyKeys) {
    Config c = load_config_text(
        "auto_check_update = true\nmystery = 1\nlast_save_ext = \"\"\nlast_save_dir = "
        "'C:\\Users\\me\\Pictures'\n"
        "skipped_version = \"1.4.0\"\n[hotkey]\nmodifiers = 2\n[quick_save]\ndir = \"d\"\ntemplate = "
        "\"x\\\\y\"\n");
    const std::string text = config_to_toml_text(c);
    // The searched text spans several lines, so it pins the order of the keys as well as their
    // values. last_save_ext is set but empty and is still written, unlike an unset optional.
    EXPECT_NE(
        text.find("\nlast_save_ext = \"\"\nlast_save_dir = 'C:\\Users\\me\\Pictures'\nlongshot_max_height = "
                  "30000\nupdate_mode = \"notify\"\nskipped_version = \"1.4.0\"\n\n[hotkey]\n"),
        std::string::npos)
        << text;
    // format follows dir directly, which shows that the old template key was not carried over into
    // name.
    EXPECT_NE(text.find("[quick_save]\ndir = \"d\"\nformat = "), std::string::npos) << text;
    // The newline before "modifiers =" matters: without it the search would also hit the end of
    // "screenshot_modifiers =" and similar keys.
    for (const char* gone : {"auto_check_update", "mystery", "\nmodifiers =", "template"}) {
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    }
}

TEST(ConfigSave, HiddenListLayout) {
    Config c;
    // Cuts out the value of hidden, up to the blank line before [quick_save]. This works because
    // hidden is the last key of [toolbar] and that table comes right before [quick_save].
    const auto line_of = [&] {
        const std::string text = config_to_toml_text(c);
        const std::size_t from = text.find("hidden = ");
        return text.substr(from, text.find("\n\n[quick_save]") - from);
    };
    EXPECT_EQ(line_of(), "hidden = []");
    c.toolbar.hidden = {"tool.blur"};
    EXPECT_EQ(line_of(), "hidden = [\"tool.blur\"]");
    c.toolbar.hidden = {"tool.blur", "color.1"};
    // From two entries on, the array is spread out with one entry per line, four spaces of indent
    // and a trailing comma. None or one stays on a single line.
    EXPECT_EQ(line_of(), "hidden = [\n    \"tool.blur\",\n    \"color.1\",\n]");
}

// The form of quoting depends on the content. Plain text gets double quotes, a backslash or double
// quote moves it to single quotes, and text that mixes both quote marks or has a line break needs
// a triple-quoted form. Control characters are escaped, apart from the raw tab in single quotes.
TEST(ConfigSave, StringForms) {
    // Two details matter in the triple forms. With a line break in the text, a newline follows the
    // opening quotes, which a TOML reader drops, so "\nlead" shows two. A run of double quotes
    // must not close the string early, so of five in a row the third is escaped. The NUL case
    // passes its length, since the string would otherwise end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"png", R"("png")"},
        {"", R"("")"},
        {"a\tb", R"("a\tb")"},
        {"\xC3\xA9\xE4\xB8\xAD", "\"\xC3\xA9\xE4\xB8\xAD\""},
        {"C:\\Users\\me\\Pictures", R"('C:\Users\me\Pictures')"},
        {"C:\\a\tb", "'C:\\a\tb'"},  // literal strings keep the tab raw
        {"say \"hi\"", R"('say "hi"')"},
        {"it's \"x\"", R"("""it's "x"""")"},
        {"\"\"it's", R"("""""it's""")"},
        {"a\nb", "\"\"\"\na\nb\"\"\""},
        {"\nlead", "\"\"\"\n\nlead\"\"\""},
        {"C:\\it's", R"('''C:\it's''')"},
        {"C:\\it''", R"('''C:\it''''')"},
        {"a\\'''b", R"("a\\'''b")"},
        {"a\\\"'\n", "'''\na\\\"'\n'''"},
        {"a\\'''\n\"", "\"\"\"\na\\\\'''\n\"\"\"\""},
        {"q'''\"\"\"\"\"\n", "\"\"\"\nq'''\"\"\\\"\"\"\n\"\"\""},
        {"a\r\nb", "\"\"\"\na\\r\nb\"\"\""},
        {std::string("x\0y", 3), R"("x\u0000y")"},
        {"\x01\x08\x0C\x1F\x7F", R"("\u0001\b\f\u001F\u007F")"},
        {"\xC2\x85\xC2\xA0", "\"\\u0085\xC2\xA0\""},  // C1 controls are escaped, NBSP is not
        {"bad\xFFtail", "\"bad\xEF\xBF\xBDtail\""},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(toml_string_literal(text), want) << text;
}

// A record with values far from the defaults, for the round-trip and replacement tests. A new
// Config field should get an unusual value here, or a writer that forgets it goes unnoticed.
Config unusual_config() {
    Config c;
    c.language = LanguageSetting::Ja;
    c.theme = ThemeSetting::Dark;
    // The values are assigned by position, so reordering the fields of HotkeyConfig moves them to
    // other keys.
    c.hotkey = HotkeyConfig{5, 8, 6, 15, 0, 0, 4294967295u, 1, 65, 66, 2, 67, 3, 68, 69, 0};
    c.tool_keys.glow = 0;
    c.tool_keys.move_key = 77;
    c.hotkey_warned = true;
    c.pin_position = PinPosition::Center;
    c.double_click_action = DoubleClickAction::Pin;
    c.window_snap = false;
    c.control_snap = false;
    c.key_hints = false;
    c.color_picker = false;
    c.pin_border = false;
    c.ui_scale = UiScaleSetting::Scale200;
    c.swatch_colors = {Rgba{0, 0, 0, 0}, Rgba{255, 255, 255, 255}};
    // This is 2^63 - 1, the largest signed 64-bit integer and the largest color_index that the
    // writer stores unchanged.
    c.color_index = 9223372036854775807u;
    c.line_style = LineStyle::DashDot;
    c.badge_mark = BadgeMark::Check;
    c.picker_format = ColorTextFormat::Rgb;
    c.confirm_cancel = false;
    // "color.3" is chosen because keep_hidden_entry accepts it; "color.4" is refused by that
    // filter. The others cover non-ASCII text, a quote and a tab.
    c.toolbar.hidden = {"tool.blur", "color.3", "x.\xE6\x9C\xAA\xE6\x9D\xA5", "quote\"d", "tab\there"};
    c.name_style = NameStyle::Timestamp;
    c.quick_save.dir = "C:\\Users\\\xE5\xBC\xA0\xE4\xB8\x89\\Pictures\\'s\"";
    // Line breaks, both kinds of triple quotes and a final backslash together leave no form that
    // could hold the text without escapes.
    c.quick_save.name = "line1\nline2\r\n'''\"\"\"\\";
    c.quick_save.format = SaveFormat::Webp;
    c.quick_save.on_exist = OnExist::Overwrite;
    c.quick_save.notify = false;
    c.quick_save.also_copy = true;
    // Set but empty must come back as set, not as unset, for the records to compare equal.
    c.last_save_ext = "";
    // The length 12 keeps the NUL and the text after it: three letters, three control bytes, two
    // bytes for one C1 character, the NUL and three letters.
    c.last_save_dir = std::string("ctl\x01\x1B\x7F\xC2\x9F\0end", 12);
    c.longshot_max_height = 0;
    c.update_mode = UpdateMode::Off;
    c.skipped_version = "\xF0\x9F\x98\x80 1.2.3";
    return c;
}

TEST(ConfigSave, SaveThenLoadGivesTheSameRecord) {
    const Config configs[] = {Config{}, unusual_config()};
    for (const Config& c : configs) {
        const std::string text = config_to_toml_text(c);
        const LoadedConfig back = load_config_text_checked(text);
        EXPECT_FALSE(back.rejected) << back.rejected.value_or("") << "\n" << text;
        EXPECT_EQ(back.config, c) << text;
        // Writing the loaded record again must give the same text, so repeated load and save
        // cycles do not alter the file.
        EXPECT_EQ(config_to_toml_text(back.config), text);
    }
}

TEST(ConfigSave, UnwritableValuesStillGiveALoadableFile) {
    Config c;
    // 2^64 - 1 does not fit a signed 64-bit integer, so the writer lowers it to 2^63 - 1.
    c.color_index = 18446744073709551615u;
    // The byte C3 announces a two-byte character, but "(" cannot continue it. Only that byte
    // becomes U+FFFD, and the bracket survives.
    c.last_save_dir = "bad\xC3(";
    const LoadedConfig back = load_config_text_checked(config_to_toml_text(c));
    EXPECT_FALSE(back.rejected) << back.rejected.value_or("");
    EXPECT_EQ(back.config.color_index, 9223372036854775807u);
    EXPECT_EQ(back.config.last_save_dir, "bad\xEF\xBF\xBD(");
}

// ---- The file ------------------------------------------------------------------------------------------

TEST(ConfigSaveFile, CreatesTheFolderAndLeavesNoTemporaryFile) {
    // Neither "roaming" nor "deeper" is created by the test, so save_config has to make several
    // levels of folders.
    const fs::path appdata = test::scratch_dir() / "roaming" / "deeper";
    const EnvLookup env = test::fake_env({{"APPDATA", appdata.string()}});
    ASSERT_TRUE(save_config(Config{}, env));
    EXPECT_EQ(test::read_bytes(appdata / "velmora" / "config.toml"), kDefaultFile);
    EXPECT_FALSE(fs::exists(appdata / "velmora" / "config.toml.tmp"));

    const Config c = unusual_config();
    ASSERT_TRUE(save_config(c, env));
    EXPECT_EQ(load_config(env), c);
    // Counting the entries catches a leftover temporary file under whatever name; the check for
    // config.toml.tmp covers one name only.
    EXPECT_EQ(std::distance(fs::directory_iterator(appdata / "velmora"), fs::directory_iterator()), 1);
}

TEST(ConfigSaveFile, WhatOthersLeftInTheFolderNeitherBlocksNorIsTouched) {
    const fs::path appdata = test::scratch_dir();
    const EnvLookup env = test::fake_env({{"APPDATA", appdata.string()}});
    ASSERT_TRUE(save_config(Config{}, env));

    // The temporary file is created exclusively under a fresh name, so a leftover at a predictable name
    // (a crash of an older version, or something else's folder) changes nothing.
    fs::create_directory(appdata / "velmora" / "config.toml.tmp");
    ASSERT_TRUE(save_config(unusual_config(), env));
    EXPECT_EQ(load_config(env), unusual_config());
    EXPECT_TRUE(fs::is_directory(appdata / "velmora" / "config.toml.tmp"));
    // The two entries are config.toml and the folder planted above.
    EXPECT_EQ(std::distance(fs::directory_iterator(appdata / "velmora"), fs::directory_iterator()), 2);
}

TEST(ConfigSaveFile, ReadOnlyFileIsNotReplaced) {
    const fs::path appdata = test::scratch_dir();
    const EnvLookup env = test::fake_env({{"APPDATA", appdata.string()}});
    const fs::path file = appdata / "velmora" / "config.toml";
    ASSERT_TRUE(save_config(Config{}, env));
    // Only the file loses its write permission, not the folder. On POSIX systems a rename over a
    // file needs rights on the folder alone, so the refusal has to come from looking at the file
    // itself.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(save_config(unusual_config(), env));
    EXPECT_EQ(test::read_bytes(file), kDefaultFile);
    EXPECT_EQ(std::distance(fs::directory_iterator(appdata / "velmora"), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST(ConfigSaveFile, FolderThatCannotBeCreatedIsReportedNotThrown) {
    const fs::path dir = test::scratch_dir();
    // An ordinary file stands where the parent folder should be, so "velmora" cannot be created
    // below it.
    test::write_bytes(dir / "plain-file", "x");
    const Result<void> r =
        save_config(Config{}, test::fake_env({{"APPDATA", (dir / "plain-file").string()}}));
    EXPECT_FALSE(r);
}

TEST(ConfigSaveFile, ReplaceRenamesOverAnExistingFile) {
    const fs::path file = test::scratch_dir() / "f.txt";
    // The old content is longer than the new, so writing in place without truncation would leave a
    // visible tail.
    test::write_bytes(file, "old content that is longer");
    ASSERT_TRUE(replace_file_atomically(file, "new"));
    EXPECT_EQ(test::read_bytes(file), "new");
    // Empty content is a valid replacement: the file stays and becomes empty.
    ASSERT_TRUE(replace_file_atomically(file, ""));
    EXPECT_EQ(test::read_bytes(file), "");
}

}  // namespace
}  // namespace velmora
