// The four text tables in four languages: completeness, placeholders kept by every translation, fixed
// wordings, untranslated key names, and the process-wide UI language.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/utf.h"
#include "i18n/texts.h"

namespace velmora {
namespace {

// Walks the stored UI texts by table, id and language and checks properties that must hold across
// translations, with English as the reference column. all_entries flattens the tables into a list
// through lookup, and the sweeping tests compare each entry with the English text of the same
// table and id, using placeholders and count_of. Other tests pin exact wordings, arithmetic on ids
// and lookups with values outside the enums. The last test changes the process-wide language,
// which the explicit-language lookups in the other tests do not depend on.
constexpr UiLanguage all_languages[] = {UiLanguage::ZhHans, UiLanguage::ZhHant, UiLanguage::En,
                                        UiLanguage::Ja};

// One stored text with where it came from, so a failure names the table, id and language.
struct Entry {
    TextTable table;
    // Zero-based position in its own table; the same number means a different text in another
    // table, so it identifies a text only together with the table.
    std::size_t id;
    UiLanguage lang;
    std::string_view text;
};

std::string where(const Entry& e) {
    return "table " + std::to_string(static_cast<int>(e.table)) + " id " + std::to_string(e.id) +
           " language " + std::to_string(static_cast<int>(e.lang));
}

// Turns a plain index back into the enum of its table, since the enum type is what selects the
// ui_text_lang overload. The index is not checked here; all_entries keeps it below text_count.
std::string_view lookup(UiLanguage lang, TextTable table, std::size_t id) {
    switch (table) {
        case TextTable::Settings:
            return ui_text_lang(lang, static_cast<SettingsText>(id));
        case TextTable::Overlay:
            return ui_text_lang(lang, static_cast<OverlayText>(id));
        case TextTable::App:
            return ui_text_lang(lang, static_cast<AppText>(id));
        case TextTable::Longshot:
            return ui_text_lang(lang, static_cast<LongshotText>(id));
    }
    // Reached only for a table value that matches none of the cases. Without a default label, a
    // compiler that warns about unhandled enumerators can point here when a table is added.
    return {};
}

std::vector<Entry> all_entries() {
    std::vector<Entry> out;
    for (TextTable table : {TextTable::Settings, TextTable::Overlay, TextTable::App, TextTable::Longshot})
        for (std::size_t id = 0; id < text_count(table); ++id)
            for (UiLanguage lang : all_languages) out.push_back({table, id, lang, lookup(lang, table, id)});
    return out;
}

// The "{word}" tokens of a text: what fill_placeholders would look for.
std::set<std::string> placeholders(std::string_view text) {
    std::set<std::string> keys;
    // The search resumes one past the brace just seen, not past the token, so a nested brace is
    // still tried: in {{e}} the brace at 0 is followed by another brace and gives nothing, and the
    // one at 1 gives the key e.
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        std::size_t end = open + 1;
        // The cast matters for the translated texts: bytes of multi-byte UTF-8 characters are
        // negative where char is signed, and std::isalnum is undefined for such values.
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        // A key needs a closing brace directly after its word characters and at least one such
        // character, so {} and an unclosed {name add nothing to the set.
        if (end < text.size() && text[end] == '}' && end > open + 1)
            keys.emplace(text.substr(open + 1, end - open - 1));
    }
    return keys;
}

// Counts occurrences that do not overlap, because each search starts after the previous match. The
// part must not be empty: the position would then never advance and the loop would not end.
std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(TextTables, EveryIdHasValidNonEmptyTextInEveryLanguage) {
    for (const Entry& e : all_entries()) {
        EXPECT_FALSE(e.text.empty()) << where(e);
        EXPECT_TRUE(is_valid_utf8(e.text)) << where(e);
        // Lookups hand out views of string literals; callers rely on the terminator for Win32 calls.
        EXPECT_EQ(e.text.data()[e.text.size()], '\0') << where(e);
    }
}

TEST(TextTables, TranslationsKeepPlaceholdersAndLineBreaks) {
    // The complete vocabulary of keys. A new placeholder has to be added here as well, which also
    // catches a key misspelt in the English text and copied into every translation, something the
    // comparison with English cannot see.
    const std::set<std::string> known_keys = {"actual",    "code",    "count", "dir",  "e",       "expected",
                                              "ext",       "feature", "from",  "hex",  "key",     "limit",
                                              "milestone", "n",       "name",  "path", "percent", "pin",
                                              "reason",    "shot",    "stem",  "to",   "version", "vk"};
    for (const Entry& e : all_entries()) {
        const std::string_view en = lookup(UiLanguage::En, e.table, e.id);
        // Sets are compared, so order and repetition are free: the Japanese
        // ConfirmClearTrayShortcut uses {name} once where the English one uses it twice, and both
        // give the set with just name.
        EXPECT_EQ(placeholders(e.text), placeholders(en)) << where(e) << ": " << e.text;
        for (const std::string& k : placeholders(e.text)) {
            EXPECT_TRUE(known_keys.contains(k)) << where(e) << " unknown key " << k;
        }
        // Line breaks are compared by number alone; their place in the sentence may differ between
        // languages.
        EXPECT_EQ(count_of(e.text, "\n"), count_of(en, "\n")) << where(e) << ": " << e.text;
    }
}

TEST(TextTables, KeyNamesAndFixedWordsStayUntranslated) {
    // A translation may move these around, never translate them.
    const std::string_view fixed[] = {"Ctrl+S", "Enter", "Esc",     "Shift",   "Ctrl/Alt", "%USERPROFILE%",
                                      "%TEMP%", ".png",  ".jpg",    ".webp",   "PNG",      "JPEG",
                                      "WebP",   "Unix",  "Velmora", "velmora", "100%",     "2026"};
    for (const Entry& e : all_entries()) {
        const std::string_view en = lookup(UiLanguage::En, e.table, e.id);
        // A word is required only where the English text of the same id has it. NoFramesCaptured
        // contains 100% in English, so its three translations must contain 100% too. The match is
        // case-sensitive, which is why Velmora and velmora are separate entries.
        for (std::string_view word : fixed) {
            if (en.find(word) != std::string_view::npos) {
                EXPECT_NE(e.text.find(word), std::string_view::npos) << where(e) << " lost " << word;
            }
        }
    }
}

TEST(TextTables, StoredWordingsAreExact) {
    struct Case {
        UiLanguage lang;
        // Filled while the array is built, from a lookup that names its language, so the current
        // UI language has no effect on these rows; lang is kept only for the failure message.
        std::string_view got;
        std::string_view want;
    };
    using L = UiLanguage;
    const Case cases[] = {
        {L::En, ui_text_lang(L::En, SettingsText::PageGeneral), "General"},
        {L::En, ui_text_lang(L::En, SettingsText::PressAKey), "Press a key…"},
        {L::En, ui_text_lang(L::En, SettingsText::ConfirmClearTrayShortcut),
         "After clearing “{name}”, {name} is only available from the tray menu.\nClear it?"},
        {L::En, ui_text_lang(L::En, SettingsText::SaveFolderMissing),
         "Folder does not exist yet: {dir}\nSave an image first, or click “Save location” to pick an "
         "existing "
         "folder."},
        {L::En, ui_text_lang(L::En, SettingsText::FileNameInvalidCharacters),
         "File name “{name}” contains characters Windows does not allow (< > : \" | ? *)."},
        {L::En, ui_text_lang(L::En, SettingsText::VarMonth), "Two-digit month 01–12"},
        {L::En, ui_text_lang(L::En, SettingsText::UiScale150), "UI scale · 150%"},
        {L::En, ui_text_lang(L::En, SettingsText::SupportLine3), "Scan with WeChat to support it —"},
        {L::En, ui_text_lang(L::En, SettingsText::ViewLicenseList), "View list ›"},
        {L::En, ui_text_lang(L::En, SettingsText::AutostartEnableFailed),
         "Auto-start could not be enabled:\n{reason}\n\nCommon causes: security software disabled the "
         "startup "
         "entry, or the program moved. Toggle it off and on again to rebuild it with the current path."},
        {L::En, ui_text_lang(L::En, SettingsText::AutostartTaskChangeFailed),
         "Could not create or remove the scheduled task (blocked by policy, or this account cannot manage "
         "tasks)"},
        {L::En, ui_text_lang(L::En, OverlayText::GradientSwatchTip),
         "#{from} → #{to} · double-click to switch"},
        {L::En, ui_text_lang(L::En, OverlayText::CopyFailed), "Copy failed: {e}"},
        {L::En, ui_text_lang(L::En, OverlayText::PinCopyFailed), "Copy failed: {e}"},
        {L::En, ui_text_lang(L::En, OverlayText::PinLimitReached),
         "Pin limit reached ({limit}).\nClose some pins and try again."},
        {L::En, ui_text_lang(L::En, OverlayText::ClipboardOpenFailed), "Cannot open the clipboard"},
        {L::En, ui_text_lang(L::En, AppText::TraySettings), "Settings..."},
        {L::En, ui_text_lang(L::En, AppText::FeatureNotImplemented),
         "“{feature}” is not implemented yet ({milestone})."},
        {L::En, ui_text_lang(L::En, AppText::NoExtension), "(no extension)"},
        {L::En, ui_text_lang(L::En, LongshotText::NoFramesCaptured),
         "No frames captured · set window opacity to 100%"},
        {L::En, ui_text_lang(L::En, LongshotText::ViewportSizeInvalid), "Invalid viewport size"},
        // The rows given in every language.
        {L::ZhHans, ui_text_lang(L::ZhHans, SettingsText::PageGeneral), "通用"},
        {L::ZhHant, ui_text_lang(L::ZhHant, SettingsText::PageGeneral), "一般"},
        {L::Ja, ui_text_lang(L::Ja, SettingsText::PageGeneral), "一般"},
        {L::ZhHans, ui_text_lang(L::ZhHans, SettingsText::LanguageFollowSystem), "跟随系统"},
        {L::ZhHant, ui_text_lang(L::ZhHant, SettingsText::LanguageFollowSystem), "跟隨系統"},
        {L::Ja, ui_text_lang(L::Ja, SettingsText::LanguageFollowSystem), "システムに従う"},
        {L::ZhHans, ui_text_lang(L::ZhHans, SettingsText::ConfirmClearTrayShortcut),
         "清除「{name}」热键后，只能从托盘菜单触发{name}。\n确定清除吗？"},
        {L::ZhHant, ui_text_lang(L::ZhHant, SettingsText::ConfirmClearTrayShortcut),
         "清除「{name}」快速鍵後，只能從系統匣選單觸發{name}。\n確定清除嗎？"},
        {L::Ja, ui_text_lang(L::Ja, SettingsText::ConfirmClearTrayShortcut),
         "「{name}」のショートカットを消すと、トレイメニューからのみ実行できます。\n消しますか？"},
        {L::ZhHans, ui_text_lang(L::ZhHans, AppText::TrayTooltip), "Velmora 雁拓"},
        {L::ZhHant, ui_text_lang(L::ZhHant, AppText::TrayTooltip), "Velmora 鴈拓"},
        {L::Ja, ui_text_lang(L::Ja, AppText::TrayTooltip), "Velmora"},
        {L::ZhHans, ui_text_lang(L::ZhHans, AppText::ScreenCaptureFailed), "抓屏失败：{e}"},
        {L::ZhHant, ui_text_lang(L::ZhHant, AppText::ScreenCaptureFailed), "抓取畫面失敗：{e}"},
        {L::Ja, ui_text_lang(L::Ja, AppText::ScreenCaptureFailed), "画面の取り込みに失敗しました：{e}"},
        {L::ZhHans, ui_text_lang(L::ZhHans, OverlayText::SavedToast), "已保存 {name} · 点击定位文件"},
        {L::ZhHant, ui_text_lang(L::ZhHant, OverlayText::SavedToast), "已儲存 {name} · 點擊定位檔案"},
        {L::Ja, ui_text_lang(L::Ja, OverlayText::SavedToast), "{name} を保存しました · クリックで場所を開く"},
        {L::ZhHans, ui_text_lang(L::ZhHans, LongshotText::ScrollHint),
         "滚轮滚动 · Enter 完成 · Ctrl+S 另存为"},
        {L::ZhHant, ui_text_lang(L::ZhHant, LongshotText::ScrollHint),
         "滾輪捲動 · Enter 完成 · Ctrl+S 另存為"},
        {L::Ja, ui_text_lang(L::Ja, LongshotText::ScrollHint), "スクロール · Enter で完了 · Ctrl+S で保存"},
        // The About header carries the Chinese product name like the tray tooltip.
        {L::ZhHans, ui_text_lang(L::ZhHans, SettingsText::AboutProductName), "Velmora 雁拓"},
        {L::ZhHant, ui_text_lang(L::ZhHant, SettingsText::AboutProductName), "Velmora 鴈拓"},
        {L::Ja, ui_text_lang(L::Ja, SettingsText::AboutProductName), "Velmora"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << "language " << static_cast<int>(c.lang);
}

// Callers may step from the first id of a run to its neighbours, which makes the order of the
// enumerators part of the contract. Inserting an id between ItemRect and the one four places on
// would make the first check read another label than Blur.
TEST(TextTables, RunsOfIdsStepByOffset) {
    EXPECT_EQ(ui_text_lang(UiLanguage::En, text_id_offset(SettingsText::ItemRect, 4)), "Blur");
    EXPECT_EQ(ui_text_lang(UiLanguage::En, text_id_offset(SettingsText::SectionCapture, 2)), "Tools");
    EXPECT_EQ(ui_text_lang(UiLanguage::En, text_id_offset(OverlayText::WatermarkSingle, 1)), "Tile");
    EXPECT_EQ(ui_text_lang(UiLanguage::En, text_id_offset(LongshotText::Undo, 3)), "Cancel");
    // A step past the table's end, even one that would wrap the id's byte, reads nothing.
    EXPECT_EQ(ui_text_lang(UiLanguage::En, text_id_offset(OverlayText::ClipboardOpenFailed, 1)), "");
    // 256 cut down to one byte is 0, so a sum made in the id's own byte would return ScrollHint
    // itself instead of nothing.
    EXPECT_EQ(ui_text_lang(UiLanguage::En, text_id_offset(LongshotText::ScrollHint, 256)), "");
}

TEST(TextTables, ValuesOutsideTheEnumsAreHarmless) {
    // The count is the first number that is no valid id, so this checks the exact edge of the
    // table, while 255 below lies far from it.
    EXPECT_EQ(ui_text_lang(UiLanguage::En, static_cast<SettingsText>(settings_text_count)), "");
    EXPECT_EQ(ui_text_lang(UiLanguage::En, static_cast<AppText>(255)), "");
    // An unknown language falls back to the English column, unlike an unknown id, which gives an
    // empty text.
    EXPECT_EQ(ui_text_lang(static_cast<UiLanguage>(9), AppText::TrayExit), "Exit");
}

TEST(TextTables, CurrentLanguageSelectsTheColumnOnEveryThread) {
    // The language is shared by the whole process, so the value found here is put back at the end;
    // otherwise later tests would inherit English. The checks in between are EXPECTs, which do not
    // leave the test early.
    const UiLanguage before = current_ui_language();
    set_current_ui_language(UiLanguage::Ja);
    EXPECT_EQ(settings_text(SettingsText::PageGeneral), "一般");
    EXPECT_EQ(app_text(AppText::ScreenCaptureFailed), "画面の取り込みに失敗しました：{e}");
    set_current_ui_language(UiLanguage::ZhHans);
    EXPECT_EQ(overlay_text(OverlayText::SavedToast), "已保存 {name} · 点击定位文件");
    std::string_view seen;
    // The language was set on the main thread and is read on another one, which a thread-local
    // setting would fail. The join comes before seen is read, so the write to it is complete.
    std::thread([&] { seen = longshot_text(LongshotText::ScrollHint); }).join();
    EXPECT_EQ(seen, "滚轮滚动 · Enter 完成 · Ctrl+S 另存为");
    set_current_ui_language(UiLanguage::En);
    EXPECT_EQ(ui_text(AppText::ScreenCaptureFailed), "Screen capture failed: {e}");
    // Looks the text up in the current language and fills it with one pair in a single call.
    EXPECT_EQ(settings_text_with(SettingsText::KeyCode, {"vk", "0x5b"}), "Key 0x5b");
    set_current_ui_language(before);
}

}  // namespace
}  // namespace velmora
