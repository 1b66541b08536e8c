// Key and shortcut display names.
#include "app/key_names.h"

#include <gtest/gtest.h>

#include "i18n/texts.h"

namespace velmora {
namespace {

// A US layout for the printable keys: letters map to upper case, digits to themselves.
uint32_t us_layout(uint32_t key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
    if (key == 0xBA) return ';';
    return 0;
}

TEST(KeyNames, TableAndMappedCharacters) {
    set_current_ui_language(UiLanguage::En);
    const struct {
        uint32_t key;
        const char* name;
    } cases[] = {
        {4, "Middle click"}, {27, "Esc"},  {37, "←"},          {112, "F1"},  {135, "F24"},
        {65, "A"},           {0xBA, ";"}, {255, "Key 0xff"}, {46, "Del"}, {145, "ScrollLock"},
    };
    for (const auto& c : cases) EXPECT_EQ(key_name(c.key, us_layout), c.name) << c.key;
    // A layout that reports a lower-case letter still shows it in upper case.
    EXPECT_EQ(key_name(81, [](uint32_t) { return uint32_t{'q'}; }), "Q");
    // A dead key sets the high bit; the low byte decides.
    EXPECT_EQ(key_name(0xDE, [](uint32_t) { return 0x80000000u | '^'; }), "^");
}

TEST(KeyNames, ShortcutTextOrdersModifiers) {
    set_current_ui_language(UiLanguage::En);
    EXPECT_EQ(shortcut_text(0, 2, us_layout), "Unset");
    EXPECT_EQ(shortcut_text(112, 15, us_layout), "Ctrl+Alt+Shift+Win+F1");
    EXPECT_EQ(shortcut_text(65, 6, us_layout), "Ctrl+Shift+A");
    EXPECT_EQ(shortcut_text(83, 1, us_layout), "Alt+S");
}

}  // namespace
}  // namespace velmora
