// Reading configuration text: accepted forms, rejected values, legacy keys and migrations, and keeping a
// copy of a rejected file.
#include "config/config_load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "common/debug_log.h"
#include "config_test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// One text and the record it must give. A case with neither expect nor rejected says that the text
// is accepted and still leaves the defaults.
struct Case {
    const char* what;
    std::string text;
    // Applied to a default record to give the expected one; empty: the defaults.
    std::function<void(Config&)> expect;
    // Set when the text is refused. The expected record is then normally the defaults, but expect
    // still applies, since a legacy switch can survive a refusal.
    bool rejected = false;
};

// Compares the whole record with a default one changed by expect, so a value that leaks into an
// unrelated field fails too. Loading from text has no file to copy, hence no backup in any case.
void check(const Case& c) {
    SCOPED_TRACE(c.what);
    const LoadedConfig got = load_config_text_checked(c.text);
    Config want;
    // Calling an empty std::function throws, so cases without changes skip it.
    if (c.expect) c.expect(want);
    EXPECT_EQ(got.config, want) << c.text;
    EXPECT_EQ(got.rejected.has_value(), c.rejected) << got.rejected.value_or("(taken)");
    EXPECT_FALSE(got.backup);
}

TEST(ConfigLoad, NothingToRead) {
    // Blank text is accepted, even with the ideographic space U+3000, which TOML does not count as
    // white space. Text that is not UTF-8 or not TOML is refused as a whole: a valid theme line
    // before the bad byte is lost, and so is a legacy switch when the text cannot be parsed.
    const Case cases[] = {
        {"empty", ""},
        {"white space only", " \t\r\n\n  \xE3\x80\x80\n"},
        {"comments only", "# nothing here\n"},
        {"a BOM and a key", "\xEF\xBB\xBFtheme = \"dark\"\n",
         [](Config& c) { c.theme = ThemeSetting::Dark; }},
        {"CR LF lines", "theme = \"dark\"\r\nkey_hints = false\r\n",
         [](Config& c) {
             c.theme = ThemeSetting::Dark;
             c.key_hints = false;
         }},
        {"not UTF-8", "theme = \"dark\"\nlast_save_dir = \"\xFF\"\n", {}, true},
        {"not TOML", "theme = \n", {}, true},
        {"not TOML, legacy switch ignored", "auto_check_update = false\ntheme = = 1\n", {}, true},
    };
    for (const Case& c : cases) check(c);
}

TEST(ConfigLoad, ScalarValues) {
    // Types are strict: 1 is not a boolean and 83.0 is not an integer. Two keys are lenient about
    // words: an unknown language or update mode leaves the default without a refusal, although a
    // value that is not a string still rejects the text.
    const Case cases[] = {
        {"booleans", "hotkey_warned = true\nwindow_snap = false\nconfirm_cancel = false\n",
         [](Config& c) {
             c.hotkey_warned = true;
             c.window_snap = false;
             c.confirm_cancel = false;
         }},
        {"boolean as integer", "window_snap = 1\n", {}, true},
        {"u32 limits", "longshot_max_height = 4294967295\n[hotkey]\npin_key = 0\n",
         [](Config& c) {
             // The largest unsigned 32-bit value is taken; one more, 4294967296, is refused and
             // does not wrap to 0.
             c.longshot_max_height = 4294967295u;
             c.hotkey.pin_key = 0;
         }},
        {"height 0 stays", "longshot_max_height = 0\n", [](Config& c) { c.longshot_max_height = 0; }},
        {"u32 too large", "longshot_max_height = 4294967296\n", {}, true},
        {"u32 negative", "[tool_keys]\nrect = -1\n", {}, true},
        {"u32 as float", "[hotkey]\nsave_key = 83.0\n", {}, true},
        {"u32 as string", "[hotkey]\nsave_key = \"83\"\n", {}, true},
        {"colour index beyond the row", "color_index = 9223372036854775807\n",
         [](Config& c) { c.color_index = 9223372036854775807u; }},
        {"colour index negative", "color_index = -1\n", {}, true},
        {"texts of every string form",
         "last_save_ext = \"\"\nlast_save_dir = 'C:\\Users\\me'\nskipped_version = \"\"\"\n1.2\"\"\"\n"
         "[quick_save]\ndir = '''D:\\a'''\nname = \"s\\u00E9\"\n",
         [](Config& c) {
             // An empty string is a value of its own and is taken as it stands.
             c.last_save_ext = "";
             // Single quotes make a TOML literal string, so its backslashes are not escapes.
             c.last_save_dir = "C:\\Users\\me";
             // TOML drops a line break directly after the opening triple quotes, so the text
             // starts at the 1.
             c.skipped_version = "1.2";
             c.quick_save.dir = "D:\\a";
             c.quick_save.name = "s\xC3\xA9";
         }},
        {"text as integer", "last_save_dir = 5\n", {}, true},
        {"language region tags", "language = \"zh-TW\"\n",
         [](Config& c) { c.language = LanguageSetting::ZhHant; }},
        {"language unknown", "language = \"de\"\n"},
        {"language as integer", "language = 3\ntheme = \"dark\"\n", {}, true},
        {"update mode capitalised", "update_mode = \"Notify\"\n"},
        {"update mode word", "update_mode = \"notify\"\n",
         [](Config& c) { c.update_mode = UpdateMode::Notify; }},
        {"update mode as table", "update_mode = { off = {} }\n", {}, true},
        {"unknown keys of any shape",
         "future = { a = [1, 2.5, { b = 1979-05-27 }] }\n[hotkey]\nchord = \"x\"\npin_key = 9\n",
         [](Config& c) { c.hotkey.pin_key = 9; }},
    };
    for (const Case& c : cases) check(c);
}

TEST(ConfigLoad, EnumerationWords) {
    // A choice is either a word or a table with exactly one key, the word, holding an empty table
    // or array. Anything more inside, such as a number or a second key, is refused. Words are
    // matched exactly, so "Light" fails, and unlike an unknown language a wrong word here rejects
    // the whole text.
    const Case cases[] = {
        {"plain words",
         "theme = \"dark\"\npin_position = \"center\"\ndouble_click_action = \"pin\"\nui_scale = \"175\"\n"
         "line_style = \"dash_dot\"\nbadge_mark = \"cross\"\npicker_format = \"hsl\"\nname_style = \"date\"\n"
         "[quick_save]\nformat = \"webp\"\non_exist = \"overwrite\"\n",
         [](Config& c) {
             c.theme = ThemeSetting::Dark;
             c.pin_position = PinPosition::Center;
             c.double_click_action = DoubleClickAction::Pin;
             c.ui_scale = UiScaleSetting::Scale175;
             c.line_style = LineStyle::DashDot;
             c.badge_mark = BadgeMark::Cross;
             c.picker_format = ColorTextFormat::Hsl;
             c.name_style = NameStyle::Date;
             // Choices inside a record follow the same rules as those at the root.
             c.quick_save.format = SaveFormat::Webp;
             c.quick_save.on_exist = OnExist::Overwrite;
         }},
        {"inline table holding an empty table", "theme = { light = {} }\n",
         [](Config& c) { c.theme = ThemeSetting::Light; }},
        {"inline table holding an empty array", "line_style = { dashed = [] }\n",
         [](Config& c) { c.line_style = LineStyle::Dashed; }},
        {"standard table", "[badge_mark.check]\n", [](Config& c) { c.badge_mark = BadgeMark::Check; }},
        {"table form inside a record", "[quick_save]\nformat = { jpg = {} }\n",
         [](Config& c) { c.quick_save.format = SaveFormat::Jpg; }},
        {"table with no key", "theme = {}\n", {}, true},
        {"table with two keys", "theme = { light = {}, dark = {} }\n", {}, true},
        {"table holding a value", "theme = { light = 1 }\n", {}, true},
        {"table holding a filled array", "theme = { light = [1] }\n", {}, true},
        {"table with an unknown word", "theme = { blue = {} }\n", {}, true},
        {"capitalised word", "theme = \"Light\"\n", {}, true},
        {"ui scale as integer", "ui_scale = 125\n", {}, true},
        {"jpeg is not a word", "[quick_save]\nformat = \"jpeg\"\n", {}, true},
        {"word as array", "theme = [\"dark\"]\n", {}, true},
    };
    for (const Case& c : cases) check(c);
}

TEST(ConfigLoad, SwatchColoursAndHiddenList) {
    // The record holds two colours. Fewer than two in the text give the defaults without a
    // refusal, and a third pushes out the first. A colour needs four integers from 0 to 255; what
    // follows the fourth is not checked, so even a string there passes.
    const Case cases[] = {
        {"two colours", "swatch_colors = [[1, 2, 3, 4], [5, 6, 7, 8]]\n",
         [](Config& c) {
             c.swatch_colors = {Rgba{1, 2, 3, 4}, Rgba{5, 6, 7, 8}};
         }},
        {"three colours keep the second and third",
         "swatch_colors = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 9, 9, 9]]\n",
         [](Config& c) {
             // Of three colours the last two count, so [1, 2, 3, 4] is the one left out.
             c.swatch_colors = {Rgba{5, 6, 7, 8}, Rgba{9, 9, 9, 9}};
         }},
        {"one colour gives the defaults", "swatch_colors = [[1, 2, 3, 4]]\n"},
        {"no colour gives the defaults", "swatch_colors = []\n"},
        {"five numbers give the first four", "swatch_colors = [[1, 2, 3, 4, 99], [0, 0, 0, 255, \"x\"]]\n",
         [](Config& c) {
             // The surplus 99 and "x" are ignored, where a missing fourth number would be refused.
             c.swatch_colors = {Rgba{1, 2, 3, 4}, Rgba{0, 0, 0, 255}};
         }},
        {"three numbers", "swatch_colors = [[1, 2, 3], [5, 6, 7, 8]]\n", {}, true},
        {"channel above 255", "swatch_colors = [[1, 2, 256, 4], [5, 6, 7, 8]]\n", {}, true},
        {"channel negative", "swatch_colors = [[1, 2, -1, 4], [5, 6, 7, 8]]\n", {}, true},
        {"channel as float", "swatch_colors = [[1, 2, 3.0, 4], [5, 6, 7, 8]]\n", {}, true},
        {"colour as a number", "swatch_colors = [16777215, [5, 6, 7, 8]]\n", {}, true},
        {"not an array", "swatch_colors = \"red\"\n", {}, true},
        {"hidden ids in order",
         "[toolbar]\nhidden = [\"tool.text\", \"Tool.Rect\", \"x.future\", \"color.3\"]\n",
         [](Config& c) {
             // Ids are kept in their order and letter case, and unknown ones are kept too. color.3
             // stays, while color.4 and color.5 are removed in the case after this one.
             c.toolbar.hidden = {"tool.text", "Tool.Rect", "x.future", "color.3"};
         }},
        {"unshown colour slots removed", "[toolbar]\nhidden = [\"color.5\", \"tool.blur\", \"color.4\"]\n",
         [](Config& c) { c.toolbar.hidden = {"tool.blur"}; }},
        {"hidden with a number", "[toolbar]\nhidden = [\"tool.blur\", 3]\n", {}, true},
        {"hidden as a string", "[toolbar]\nhidden = \"tool.blur\"\n", {}, true},
    };
    for (const Case& c : cases) check(c);
}

TEST(ConfigLoad, RecordsAsTablesOrArrays) {
    // A record can be a table or an array whose elements fill the fields by position. Missing
    // trailing fields keep their defaults and surplus elements are not read, so a string in
    // thirteenth place does no harm. Reordering the fields of a record would therefore change what
    // such arrays mean.
    const Case cases[] = {
        {"inline table", "hotkey = { pin_key = 5, pin_modifiers = 8 }\n",
         [](Config& c) {
             c.hotkey.pin_key = 5;
             c.hotkey.pin_modifiers = 8;
         }},
        {"dotted keys", "tool_keys.rect = 65\n", [](Config& c) { c.tool_keys.rect = 65; }},
        {"hotkey array, missing trailing fields default", "hotkey = [113, 2, 115]\n",
         [](Config& c) {
             // The three numbers are the screenshot key, its modifiers and the pin key, in that
             // order. The fourth field, the pin modifiers, is absent and keeps its default.
             c.hotkey.screenshot_key = 113;
             c.hotkey.screenshot_modifiers = 2;
             c.hotkey.pin_key = 115;
         }},
        {"tool keys array, surplus ignored",
         "tool_keys = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, \"surplus\"]\n",
         [](Config& c) { c.tool_keys = ToolKeys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; }},
        {"toolbar array", "toolbar = [[\"tool.rect\", \"color.4\"]]\n",
         [](Config& c) { c.toolbar.hidden = {"tool.rect"}; }},
        {"quick save array in declaration order",
         "quick_save = [\"D:\\\\q\", \"n\", { jpg = {} }, \"overwrite\", false, true, \"T:\\\\t\"]\n",
         [](Config& c) {
             // Seven values for seven fields, with the format given in its table form to show that
             // nested values are read the same way inside an array.
             c.quick_save.dir = "D:\\q";
             c.quick_save.name = "n";
             c.quick_save.format = SaveFormat::Jpg;
             c.quick_save.on_exist = OnExist::Overwrite;
             c.quick_save.notify = false;
             c.quick_save.also_copy = true;
             c.quick_save.template_ = "T:\\t";  // kept: dir and name are there
         }},
        {"empty array", "hotkey = []\n"},
        {"array element of a wrong type", "hotkey = [112, \"Ctrl\"]\n", {}, true},
        {"record as a string", "hotkey = \"F1\"\n", {}, true},
        {"record as a number", "quick_save = 1\n", {}, true},
        {"array of tables", "[[hotkey]]\npin_key = 1\n", {}, true},
        {"one bad nested value rejects everything", "theme = \"dark\"\n[hotkey]\npin_key = -5\n", {}, true},
    };
    for (const Case& c : cases) check(c);
}

TEST(ConfigLoad, Migrations) {
    // Older keys are turned into current ones after reading. The legacy switch sets the update
    // mode only when update_mode is absent: even the unknown word "Off" counts as present, so the
    // switch is ignored and the default stays. The switch also outlives a refused record, provided
    // that the text itself is valid TOML.
    const Case cases[] = {
        {"legacy switch off", "auto_check_update = false\n",
         [](Config& c) { c.update_mode = UpdateMode::Off; }},
        {"legacy switch on", "auto_check_update = true\n",
         [](Config& c) { c.update_mode = UpdateMode::Notify; }},
        {"update mode present decides", "auto_check_update = false\nupdate_mode = \"silent\"\n"},
        {"update mode of any string decides", "auto_check_update = true\nupdate_mode = \"Off\"\n"},
        {"legacy switch survives a rejected record", "auto_check_update = false\ntheme = \"blue\"\n",
         [](Config& c) { c.update_mode = UpdateMode::Off; }, true},
        {"legacy switch of a wrong type", "auto_check_update = \"no\"\n", {}, true},
        {"shared modifiers", "[hotkey]\nmodifiers = 2\n",
         [](Config& c) {
             // The shared value is copied to both actions because neither has modifiers of its
             // own.
             c.hotkey.modifiers = 2;
             c.hotkey.screenshot_modifiers = 2;
             c.hotkey.pin_modifiers = 2;
         }},
        {"shared modifiers with one already set", "[hotkey]\nmodifiers = 2\npin_modifiers = 1\n",
         [](Config& c) {
             // One action with its own modifiers is enough to stop the copying: the screenshot
             // modifiers keep their default and do not become 2.
             c.hotkey.modifiers = 2;
             c.hotkey.pin_modifiers = 1;
         }},
        {"template split", "[quick_save]\ntemplate = '  D:\\Shots\\shot_$yyyy$  '\n",
         [](Config& c) {
             // The template is trimmed and then split at its last separator into folder and name.
             // The template field itself ends up as in a default record, so nothing is left to
             // split again.
             c.quick_save.dir = "D:\\Shots";
             c.quick_save.name = "shot_$yyyy$";
         }},
        {"template of a root-level name", "[quick_save]\ntemplate = '\\shot'\n",
         [](Config& c) { c.quick_save.name = "shot"; }},
        {"template of a folder", "[quick_save]\ntemplate = 'D:\\Shots\\'\n",
         [](Config& c) { c.quick_save.dir = "D:\\Shots"; }},
        {"template with forward slashes", "[quick_save]\ntemplate = \"a/b\\\\c/d\"\n",
         [](Config& c) {
             // Both slashes count as separators. In a/b\c/d the last one is the slash before d,
             // and the earlier ones stay in the folder unchanged.
             c.quick_save.dir = "a/b\\c";
             c.quick_save.name = "d";
         }},
        {"template without a separator", "[quick_save]\ntemplate = \"\\tshot\\n\"\n",
         [](Config& c) { c.quick_save.name = "shot"; }},
        {"blank template is dropped", "[quick_save]\ntemplate = \" \\u3000 \"\n"},
        {"template beside a name is kept", "[quick_save]\nname = \"n\"\ntemplate = \"D:\\\\x\\\\y\"\n",
         [](Config& c) {
             // A name that is already there prevents the split, which would otherwise have
             // replaced "n" with "y". The template is kept as written.
             c.quick_save.name = "n";
             c.quick_save.template_ = "D:\\x\\y";
         }},
    };
    for (const Case& c : cases) check(c);
}

// -5 does not fit an unsigned field. The message must contain the key, so that a user can find the
// line to correct; its other wording is left free.
TEST(ConfigLoad, RejectionNamesTheKey) {
    const LoadedConfig got = load_config_text_checked("[hotkey]\npin_key = -5\n");
    ASSERT_TRUE(got.rejected);
    EXPECT_NE(got.rejected->find("pin_key"), std::string::npos) << *got.rejected;
}

// ---- Files ---------------------------------------------------------------------------------------------

std::vector<std::string> captured_lines;
// Copies the line into a string, because the view may not outlive the call.
void capture_line(std::string_view line) { captured_lines.emplace_back(line); }

// Neither a missing nor a blank file holds settings worth keeping, so both give defaults with no
// refusal and no copy.
TEST(ConfigLoadFile, MissingAndBlankFilesAreNotCopied) {
    const fs::path dir = test::scratch_dir();
    const fs::path file = dir / "config.toml";
    LoadedConfig got = load_config_file(file);
    EXPECT_EQ(got.config, Config{});
    EXPECT_FALSE(got.rejected || got.backup);

    // The same path again, now with a file that exists but holds only white space.
    test::write_bytes(file, "\n  \n");
    got = load_config_file(file);
    EXPECT_FALSE(got.rejected || got.backup);
    EXPECT_FALSE(fs::exists(dir / "config.bad.toml"));
}

TEST(ConfigLoadFile, ValidFileIsTakenAndLeftAlone) {
    const fs::path dir = test::scratch_dir();
    const fs::path file = dir / "config.toml";
    const std::string text = "theme = \"dark\"\nunknown = 1\n";
    test::write_bytes(file, text);
    const LoadedConfig got = load_config_file(file);
    EXPECT_EQ(got.config.theme, ThemeSetting::Dark);
    EXPECT_FALSE(got.rejected || got.backup);
    // An unknown key is ignored and stays in the file: loading does not rewrite what it read.
    EXPECT_EQ(test::read_bytes(file), text);
    // The one entry is config.toml itself, so a successful load leaves no copy or temporary file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The copy rules; the debug lines they write are checked below, in a process started with VELMORA_DEBUG.
void expect_rejected_files_copied_aside_once_per_content() {
    // A void function, as ASSERT_TRUE returns from the function it stands in. A failed check here
    // ends this function but not its caller, which goes on with its own steps.
    const fs::path dir = test::scratch_dir();
    const fs::path file = dir / "config.toml";
    // Valid TOML with an unknown word, so the refusal comes from the value and not from parsing.
    const std::string first = "theme = \"blue\"\n";
    test::write_bytes(file, first);

    LoadedConfig got = load_config_file(file);
    EXPECT_EQ(got.config, Config{});
    ASSERT_TRUE(got.rejected);
    // Stops before the optional is read below, which would be undefined if it were empty.
    ASSERT_TRUE(got.backup);
    EXPECT_EQ(*got.backup, dir / "config.bad.toml");
    EXPECT_EQ(test::read_bytes(dir / "config.bad.toml"), first);
    EXPECT_EQ(test::read_bytes(file), first);  // loading never writes the file itself

    // The same broken file at the next start: the copy is there already.
    got = load_config_file(file);
    // The path is still reported although nothing new is written: the contents are compared first,
    // and a match reuses the existing copy. Without that, each start with the same broken file
    // would add another one.
    EXPECT_EQ(got.backup, dir / "config.bad.toml");
    EXPECT_FALSE(fs::exists(dir / "config.bad-1.toml"));

    // A different broken file never replaces the earlier copy.
    const std::string second = "theme = [\n";
    test::write_bytes(file, second);
    got = load_config_file(file);
    // config.bad.toml is taken by other content, so the name gets a number, counting up from 1.
    EXPECT_EQ(got.backup, dir / "config.bad-1.toml");
    EXPECT_EQ(test::read_bytes(dir / "config.bad.toml"), first);
    EXPECT_EQ(test::read_bytes(dir / "config.bad-1.toml"), second);

    // C0 AF is not valid UTF-8. The copy must hold the raw bytes, since replacing the bad ones
    // would lose what the user had.
    const std::string not_utf8 = "theme = \"\xC0\xAF\"\n";
    test::write_bytes(file, not_utf8);
    got = load_config_file(file);
    EXPECT_EQ(got.backup, dir / "config.bad-2.toml");
    EXPECT_EQ(test::read_bytes(dir / "config.bad-2.toml"), not_utf8);
}

TEST(ConfigLoadFile, RejectedFileIsCopiedAsideOncePerContent) { expect_rejected_files_copied_aside_once_per_content(); }

// Registered to run with VELMORA_DEBUG set (tests/CMakeLists.txt): the flag is read once per process.
TEST(ConfigLoadDebugLines, RejectedFileCopiesAreLogged) {
    ASSERT_TRUE(debug_enabled()) << "this test runs with VELMORA_DEBUG set";
    // The list is shared by the whole process, so lines from earlier use must not count.
    captured_lines.clear();
    set_log_sink(capture_line);
    expect_rejected_files_copied_aside_once_per_content();
    // Removed before the checks below, so a failing assertion cannot leave the sink in place for
    // later tests.
    set_log_sink(nullptr);
    // Four loads write one line each: the first copy, the repeat that finds it, and the two
    // further copies.
    ASSERT_EQ(captured_lines.size(), 4u);
    EXPECT_NE(captured_lines[0].find("copied it to"), std::string::npos) << captured_lines[0];
    EXPECT_TRUE(captured_lines[0].starts_with("[velmora] config: ")) << captured_lines[0];
    // The second line belongs to the repeated load, which reuses the copy.
    EXPECT_NE(captured_lines[1].find("the same content is kept"), std::string::npos) << captured_lines[1];
}

TEST(ConfigLoadFile, UnreadableFileGivesDefaultsAndNoCrash) {
    const fs::path dir = test::scratch_dir();
    const fs::path file = dir / "config.toml";
    // The path exists but cannot be read as a file, which is different from a missing file: the
    // load reports a refusal.
    fs::create_directory(file);  // a folder where the file should be
    const LoadedConfig got = load_config_file(file);
    EXPECT_EQ(got.config, Config{});
    EXPECT_TRUE(got.rejected);
    // A failed copy leaves backup empty and does not stop the load, which still returns the
    // defaults.
    EXPECT_FALSE(got.backup);  // a folder cannot be copied as a file
}

TEST(ConfigLoadFile, StartUpLoadReadsUnderAppData) {
    const fs::path dir = test::scratch_dir();
    fs::create_directories(dir / "velmora");
    test::write_bytes(dir / "velmora" / "config.toml", "pin_border = false\n");
    // The environment is passed in, so the test does not touch the real one. The path is built
    // from APPDATA, the velmora folder and config.toml, and this form returns the record alone,
    // without the refusal or the backup.
    const Config c = load_config(test::fake_env({{"APPDATA", dir.string()}}));
    EXPECT_FALSE(c.pin_border);
}

}  // namespace
}  // namespace velmora
