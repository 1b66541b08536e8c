// Save paths: every template token, environment expansion, blank settings, name checks, numbering and
// the default names and folders.
#include "output/save_paths.h"

#include <gtest/gtest.h>

#include <map>

#include "i18n/texts.h"
#include "output/codec_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Drives the path from quick-save settings to a file name: raw path, environment expansion, time
// tokens, extension, then the name check and the search for a free number. The tests avoid the
// machine's state by passing in a fixed time and a lookup backed by a map; the numbering test
// works on real files and on a predicate, and the last test reads the real clock. Expected error
// texts are fetched from the same text table the code uses.
EnvLookup fake_env(std::map<std::string, std::string> vars) {
    // The map is moved into the closure because the returned lookup is called after this function
    // has ended.
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        // An unset variable is reported as nullopt, which is distinct from one set to an empty
        // string; expansion leaves the reference as written for it.
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// 2026-03-05 09:04:07.123, local time taken as UTC for the milliseconds.
const FileNameTime kTime{{2026, 3, 5, 9, 4, 7}, 1772701447123};

TEST(SavePaths, ExpandsEveryTimeToken) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"$yyyy$", "2026"},
        {"$yy$", "26"},
        {"$MM$", "03"},
        {"$dd$", "05"},
        {"$HH$", "09"},
        {"$mm$", "04"},
        {"$ss$", "07"},
        {"$ts$", "1772701447123"},
        {"$yyyy$$yy$", "202626"},                  // the long year is replaced first
        {"$YYYY$-$Mm$-$DD$", "$YYYY$-$Mm$-$DD$"},  // tokens are case-sensitive
        {"$MM$$mm$", "0304"},                      // month and minute differ only by case
        {"a$ss$b$ss$", "a07b07"},                  // every occurrence
        {"$yyyy", "$yyyy"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_time_tokens(c.in, kTime), c.out) << c.in;
    // Years below 1000 keep four digits; the two-digit year is zero-padded.
    EXPECT_EQ(expand_time_tokens("$yyyy$ $yy$", FileNameTime{{905, 1, 1, 0, 0, 0}, 0}), "0905 05");
    // A default-constructed time still expands to a digit here, unlike the Timestamp default name,
    // which becomes empty for the same input.
    EXPECT_EQ(expand_time_tokens("$ts$", FileNameTime{}), "0");
}

TEST(SavePaths, ExpandsEnvironmentVariables) {
    // YEAR holds a token rather than plain text, so that the order of the two expansions shows in
    // the last check.
    const EnvLookup env = fake_env({{"USERPROFILE", "C:\\Users\\ann"}, {"TEMP", "T"}, {"YEAR", "$yyyy$"}});
    struct Case {
        const char* in;
        const char* out;
    };
    // In %UNSET%TEMP% the name UNSET is not found, so %UNSET is copied as it stands and scanning
    // resumes at the second percent sign. That sign opens %TEMP%, which gives T, hence %UNSETT. An
    // empty name, as in %%, is kept literally.
    const Case cases[] = {
        {"%USERPROFILE%\\x", "C:\\Users\\ann\\x"},
        {"%NOPE%", "%NOPE%"},
        {"%%", "%%"},
        {"100%%", "100%%"},
        {"%UNSET%TEMP%", "%UNSETT"},  // the closing % of an unset name may open the next reference
        {"%TEMP%%TEMP%", "TT"},
        {"50%", "50%"},
        {"%TEMP", "%TEMP"},
        {"a%TEMP%b", "aTb"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_env_vars(c.in, env), c.out) << c.in;
    // Variables are expanded first, so a token inside a value is expanded too.
    EXPECT_EQ(build_quick_save_path("%YEAR%\\a", kTime, "png", env), "2026\\a.png");
}

TEST(SavePaths, BuildsTheQuickSavePathFromTheSettings) {
    const EnvLookup env = fake_env({{"USERPROFILE", "C:\\Users\\ann"}});
    struct Case {
        std::optional<std::string> dir, name;
        SaveFormat format;
        const char* path;
    };
    const Case cases[] = {
        {"D:\\Shots\\", std::nullopt, SaveFormat::Png, "D:\\Shots\\velmora_2026-03-05_09-04-07.png"},
        {"D:\\Shots/\\", "  ", SaveFormat::Jpg, "D:\\Shots\\velmora_2026-03-05_09-04-07.jpg"},
        {"   ", "x", SaveFormat::Webp, "C:\\Users\\ann\\Pictures\\velmora\\x.webp"},
        {std::nullopt, "$ts$", SaveFormat::Png, "C:\\Users\\ann\\Pictures\\velmora\\1772701447123.png"},
        {" D:\\a", " b ", SaveFormat::Png, " D:\\a\\ b .png"},  // non-blank settings are used as written
        {"\t\u3000", "n", SaveFormat::Png, "C:\\Users\\ann\\Pictures\\velmora\\n.png"},
    };
    for (const Case& c : cases) {
        QuickSaveConfig config;
        config.dir = c.dir;
        config.name = c.name;
        config.format = c.format;
        // quick_save_raw_path gets no time and no lookup, so tokens and variables are still
        // unexpanded in its result. The fake profile folder can appear in the default path only
        // through the expansion done by build_quick_save_path.
        EXPECT_EQ(build_quick_save_path(quick_save_raw_path(config), kTime,
                                        save_format_extension(config.format), env),
                  c.path);
    }
}

TEST(SavePaths, ChecksTheFileNameOnly) {
    struct Case {
        const char* path;
        std::optional<std::string> error;
    };
    const std::string controls(settings_text(SettingsText::FileNameControlCharacters));
    // The message quotes the file name alone, without its folder, so each expected text is built
    // from the last path component.
    auto bad = [](const char* name) {
        return settings_text_with(SettingsText::FileNameInvalidCharacters, {"name", name});
    };
    const Case cases[] = {
        {"C:\\x\\shot.png", std::nullopt},  // the colon of the drive is in the folder part
        {"C:\\x\\a:b.png", bad("a:b.png")},
        {"C:/x/a<b.png", bad("a<b.png")},
        {"x\\a>b", bad("a>b")},
        {"x\\a\"b", bad("a\"b")},
        {"x\\a|b", bad("a|b")},
        {"x\\a?b", bad("a?b")},
        {"x\\a*b", bad("a*b")},
        {"x\\a\tb.png", controls},
        {"x\\a\x1f.png", controls},
        {"x\\a?\x01", bad("a?\x01")},  // the character rule is checked first
        {"dir<>\\ok.png", std::nullopt},
    };
    // A case without an error must pass. For the others the ASSERT comes first, because error()
    // may be read only from a failed result.
    for (const Case& c : cases) {
        auto r = check_quick_save_name(c.path);
        if (!c.error) {
            EXPECT_TRUE(r) << c.path;
        } else {
            ASSERT_FALSE(r) << c.path;
            EXPECT_EQ(r.error(), *c.error) << c.path;
        }
    }
}

TEST(SavePaths, NumbersTheFirstFreeName) {
    const fs::path dir = test::scratch_folder("numbering", VELMORA_TEST_OUT);
    test::write_file(dir / "shot.png", "");
    test::write_file(dir / "shot-1.png", "");
    // shot.png and shot-1.png exist, and numbering starts at 1, so 2 is the first free number.
    auto next = next_free_numbered_path(dir / "shot.png");
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, dir / "shot-2.png");
    EXPECT_EQ(numbered_path(dir / "a.b.jpg", 12), dir / "a.b-12.jpg");
    // A name whose only dot is the leading one has no extension for std::filesystem: the whole of
    // .png is the stem and the number goes at the end. In a.b.jpg only .jpg counts as the
    // extension.
    EXPECT_EQ(numbered_path(dir / ".png", 3), dir / ".png-3");
    EXPECT_EQ(numbered_path(dir / "plain", 1), dir / "plain-1");

    // All 9999 taken: the text names the stem.
    auto all_taken = next_free_numbered_path(dir / "shot.png", [](const fs::path&) { return true; });
    ASSERT_FALSE(all_taken);
    EXPECT_EQ(all_taken.error(), settings_text_with(SettingsText::TooManySameNamedFiles, {"stem", "shot"}));
    // The predicate calls each name taken except shot-9999.png, so the search has to reach its
    // upper limit, which is itself a usable number.
    auto last_free = first_free_number(dir / "shot.png",
                                       [](const fs::path& p) { return p.filename() != "shot-9999.png"; });
    ASSERT_TRUE(last_free);
    EXPECT_EQ(*last_free, 9999u);
}

TEST(SavePaths, DefaultNamesAndFolders) {
    EXPECT_EQ(default_file_name(NameStyle::Timestamp, kTime), "1772701447123");
    // A zero time gives no usable timestamp, and the empty string lets the caller see that.
    EXPECT_EQ(default_file_name(NameStyle::Timestamp, FileNameTime{}), "");
    EXPECT_EQ(default_file_name(NameStyle::Date, kTime), "velmora-20260305");
    EXPECT_EQ(default_file_name(NameStyle::Datetime, kTime), "velmora-20260305-090407");

    EXPECT_EQ(default_save_dir(fake_env({{"USERPROFILE", "/home/ann"}})),
              fs::path("/home/ann/Pictures/velmora"));
    // Without USERPROFILE the folder is relative to the current directory instead of being an
    // error.
    EXPECT_EQ(default_save_dir(fake_env({})), fs::path("./Pictures/velmora"));
    EXPECT_EQ(path_or_default_save_dir(fs::path("/x"), fake_env({})), fs::path("/x"));
    EXPECT_EQ(path_or_default_save_dir(std::nullopt, fake_env({})), fs::path("./Pictures/velmora"));
}

TEST(SavePaths, ListsTheVariablesForTheSettingsWindow) {
    const auto vars = file_name_variables();
    // Eight time tokens, as in ExpandsEveryTimeToken, plus the %VAR% form. A token added to the
    // list changes this count.
    ASSERT_EQ(vars.size(), 9u);
    EXPECT_EQ(vars.front().token, "$yyyy$");
    EXPECT_EQ(vars.front().description, SettingsText::VarYear4);
    EXPECT_EQ(vars.back().token, "%VAR%");
    EXPECT_EQ(vars.back().description, SettingsText::VarEnvironment);
}

TEST(SavePaths, TakesTheClockOnce) {
    const FileNameTime t = now_for_file_name();
    EXPECT_GE(t.local.year, 2024);
    EXPECT_GE(t.local.month, 1);
    EXPECT_LE(t.local.month, 12);
    // The bound lies in November 2023 when read as milliseconds; a value in seconds would be about
    // a thousand times smaller and fail.
    EXPECT_GT(t.unix_ms, 1700000000000ull);
}

}  // namespace
}  // namespace velmora
