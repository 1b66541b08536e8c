// Placeholder filling (order of pairs, no escaping, no re-expansion by a pair's own value) and the
// resolution of the UI language from the setting and the Windows UI language.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "i18n/texts.h"

namespace velmora {
namespace {

// Runs tables of inputs through two functions that get everything they need as arguments:
// fill_placeholders turns a text and a list of pairs into a string, and resolve_ui_language turns
// a setting and a Windows language id into a UiLanguage. The filling rows show one pass over the
// whole text per pair, in list order, so a later pair sees what earlier ones inserted. The
// language rows cover explicit settings, auto, and numbers that are no setting.
TEST(FillPlaceholders, Cases) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::vector<PlaceholderArg> args;
        std::string_view want;
    };
    // With the pairs a={b}, b=B the text {a} becomes {b} and then B; with the pairs swapped, b
    // finds nothing to fill and {b} stays in the result. In {{e}} the token found is the inner
    // {e}, so the outer braces survive around x.
    const Case cases[] = {
        {"one pair",
         "Screen capture failed: {e}",
         {{"e", "access denied"}},
         "Screen capture failed: access denied"},
        {"no pairs", "Screen capture failed: {e}", {}, "Screen capture failed: {e}"},
        {"every occurrence", "After “{name}”, {name}.", {{"name", "X"}}, "After “X”, X."},
        {"adjacent", "{n}{n}", {{"n", "ab"}}, "abab"},
        {"missing value stays", "{e} / {f}", {{"e", "1"}}, "1 / {f}"},
        {"pair without placeholder", "plain", {{"e", "1"}}, "plain"},
        {"empty value", "[{e}]", {{"e", ""}}, "[]"},
        {"no escaping", "{{e}}", {{"e", "x"}}, "{x}"},
        {"key is case-sensitive", "{E}", {{"e", "x"}}, "{E}"},
        {"later pair fills an earlier value", "{a}", {{"a", "{b}"}, {"b", "B"}}, "B"},
        {"earlier pair never fills a later value", "{a}", {{"b", "B"}, {"a", "{b}"}}, "{b}"},
        {"own value is not rescanned", "{a}", {{"a", "{a}{a}"}}, "{a}{a}"},
        {"repeated key: the first pair wins", "{e}", {{"e", "1"}, {"e", "2"}}, "1"},
        {"repeated key fills what the first value left", "{e}", {{"e", "{e}!"}, {"e", "2"}}, "2!"},
        {"utf-8 around and inside",
         "无法注册「{name}」快捷键（错误 {code}）。",
         {{"name", "截图"}, {"code", "1400"}},
         "无法注册「截图」快捷键（错误 1400）。"},
        {"braces only", "{}", {{"", "x"}}, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(fill_placeholders(c.text, c.args), c.want) << c.name;
}

TEST(FillPlaceholders, WorksOnStoredTexts) {
    EXPECT_EQ(fill_placeholders(ui_text_lang(UiLanguage::En, SettingsText::ConfirmClearTrayShortcut),
                                {{"name", "Pin"}}),
              "After clearing “Pin”, Pin is only available from the tray menu.\nClear it?");
    EXPECT_EQ(fill_placeholders(ui_text_lang(UiLanguage::En, AppText::UnsupportedImageFormat),
                                {{"ext", ui_text_lang(UiLanguage::En, AppText::NoExtension)}}),
              "Unsupported image format: (no extension) (use .png / .jpg / .webp)");
    const std::string err = "disk full";
    // The path pair runs first and puts its own {e} into the text; the e pair then fills that one
    // as well as the message's. A caller that needs a path kept verbatim has to list it last.
    EXPECT_EQ(fill_placeholders(ui_text_lang(UiLanguage::En, AppText::FileWriteFailed),
                                {{"path", "C:\\a{e}.png"}, {"e", err}}),
              "Failed to write C:\\adisk full.png: disk full");
}

TEST(ResolveUiLanguage, Table) {
    namespace ls = language_setting;
    struct Case {
        uint8_t setting;
        uint16_t langid;
        UiLanguage want;
    };
    // A Windows language id holds the primary language in its low ten bits and the sublanguage in
    // the upper six: 0x0C04 is Chinese (0x04) with sublanguage 3. Of the Chinese ids under auto,
    // sublanguages 1, 3, 5 and 0x1F give ZhHant and the others ZhHans.
    const Case cases[] = {
        // An explicit setting ignores the system.
        {ls::zh_hans, 0x0411, UiLanguage::ZhHans},
        {ls::zh_hant, 0x0804, UiLanguage::ZhHant},
        {ls::en, 0x0804, UiLanguage::En},
        {ls::ja, 0x0409, UiLanguage::Ja},
        // Auto follows the system's UI language.
        {ls::auto_detect, 0x0804, UiLanguage::ZhHans},  // China
        {ls::auto_detect, 0x1004, UiLanguage::ZhHans},  // Singapore
        {ls::auto_detect, 0x0004, UiLanguage::ZhHans},  // script-only zh-Hans
        {ls::auto_detect, 0x2004, UiLanguage::ZhHans},  // any other Chinese id
        {ls::auto_detect, 0x0404, UiLanguage::ZhHant},  // Taiwan
        {ls::auto_detect, 0x0C04, UiLanguage::ZhHant},  // Hong Kong SAR
        {ls::auto_detect, 0x1404, UiLanguage::ZhHant},  // Macao SAR
        {ls::auto_detect, 0x7C04, UiLanguage::ZhHant},  // script-only zh-Hant
        {ls::auto_detect, 0x0411, UiLanguage::Ja},
        {ls::auto_detect, 0x0811, UiLanguage::Ja},  // only the primary language counts
        {ls::auto_detect, 0x0407, UiLanguage::En},  // de-DE
        {ls::auto_detect, 0x0412, UiLanguage::En},  // ko-KR
        {ls::auto_detect, 0x0409, UiLanguage::En},
        {ls::auto_detect, 0x0000, UiLanguage::En},
        {ls::auto_detect, 0x0405, UiLanguage::En},  // cs-CZ
        // A number that is no setting behaves as auto.
        {5, 0x0411, UiLanguage::Ja},
        {255, 0x0C04, UiLanguage::ZhHant},
    };
    // The setting is widened to int because a uint8_t would stream as a character; std::hex comes
    // after it, so just the language id prints in hexadecimal.
    for (const Case& c : cases)
        EXPECT_EQ(resolve_ui_language(c.setting, c.langid), c.want)
            << "setting " << int{c.setting} << " langid " << std::hex << c.langid;
}

}  // namespace
}  // namespace velmora
