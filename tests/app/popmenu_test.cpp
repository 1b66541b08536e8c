// The tray's popup menu without a window: metrics, layout and hit tests at 100, 150 and 200 % in the four
// languages (fixed metrics and real glyphs), placement in the work area, keys, mouse and the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/popmenu/popup_menu.h"
#include "i18n/texts.h"
#include "render/text_freetype_linux.h"
#include "support/fixed_text.h"
#include "support/language_guard.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;
using testing::ScopedTextEngine;

constexpr UiLanguage kLanguages[] = {UiLanguage::ZhHans, UiLanguage::ZhHant, UiLanguage::En, UiLanguage::Ja};
// 1.5 is the scale where truncation shows: the 9 px gap becomes 13.5 and is cut to 13.
constexpr float kScales[] = {1.0f, 1.5f, 2.0f};

// Stands in for the window: the menu logic asks for repaints and for closing only through this
// interface, so the counters show how often it did.
struct RecordingEffects final : PopupMenuEffects {
    int repaints = 0;
    int closes = 0;
    void repaint() override { ++repaints; }
    void close() override { ++closes; }
};

// Counts code points, not bytes. A Chinese or Japanese character usually takes three bytes in
// UTF-8, so s.size() would overstate the width of those texts.
std::size_t code_points(std::string_view s) { return decode_code_points(s).size(); }

// Sets the current UI language and leaves it set, so the tests that call this hold a
// LanguageGuard. The text engine ends with this function; the returned state must already carry
// every size and position that hit tests, keys and mouse handling use.
PopupMenuState english_menu(float scale = 1) {
    set_current_ui_language(UiLanguage::En);
    FixedTextEngine text;
    return make_popup_menu_state(tray_menu_items(), kLightPalette, scale, text);
}

// ---- Items and metrics -------------------------------------------------------------------------------

TEST(PopupMenu, ItemsAreTheFourCommandsInTheCurrentLanguage) {
    // The current language is shared by all tests in the process, and the loop below changes it.
    LanguageGuard guard;
    for (UiLanguage lang : kLanguages) {
        set_current_ui_language(lang);
        const std::vector<PopupMenuItem> items = tray_menu_items();
        // The expected texts name their language explicitly while tray_menu_items() reads the
        // current one, so equality proves that the menu follows a language change. The flag that
        // is true for Settings puts the separator gap above that row.
        const std::vector<PopupMenuItem> expected = {
            {std::string(ui_text_lang(lang, AppText::TrayScreenshot)), CMD_SCREENSHOT, false},
            {std::string(ui_text_lang(lang, AppText::TrayPinFromClipboard)), CMD_PIN_CLIPBOARD, false},
            {std::string(ui_text_lang(lang, AppText::TraySettings)), CMD_SETTINGS, true},
            {std::string(ui_text_lang(lang, AppText::TrayExit)), CMD_EXIT, false},
        };
        EXPECT_EQ(items, expected);
        // The comparison above would still pass if a text were empty in the table itself, as both
        // sides read the same source.
        for (const PopupMenuItem& item : items) EXPECT_FALSE(item.text.empty());
    }
}

// The base values 18, 34 and 9 (pad, row, gap) are multiplied by the scale and cut, not rounded:
// at 1.75 they are 31.5, 59.5 and 15.75, giving 31, 59 and 15. NaN must give 0 and a huge scale
// must stop at INT32_MAX, because converting such a float straight to an integer is undefined in
// C++.
TEST(PopupMenu, MetricsAreTruncatedFloatProducts) {
    struct Case {
        float scale;
        PopupMenuMetrics expected;
    };
    const Case cases[] = {
        {1.0f, {18, 34, 9}},
        {1.25f, {22, 42, 11}},
        {1.5f, {27, 51, 13}},
        {1.75f, {31, 59, 15}},
        {2.0f, {36, 68, 18}},
        {0.0f, {0, 0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0}},
        {1e30f, {INT32_MAX, INT32_MAX, INT32_MAX}},
    };
    for (const Case& c : cases) EXPECT_EQ(popup_menu_metrics(c.scale), c.expected) << c.scale;
}

// ---- Layout and hit tests ----------------------------------------------------------------------------

// With fixed metrics every code point is 10 px wide whatever the font, so the widths are exact.
TEST(PopupMenu, LayoutAtEveryScaleAndLanguage) {
    LanguageGuard guard;
    FixedTextEngine text(10, 20);
    for (UiLanguage lang : kLanguages) {
        set_current_ui_language(lang);
        const std::vector<PopupMenuItem> items = tray_menu_items();
        std::size_t longest = 0;
        for (const PopupMenuItem& item : items) longest = std::max(longest, code_points(item.text));
        for (float s : kScales) {
            const PopupMenuMetrics m = popup_menu_metrics(s);
            const PopupMenuLayout layout = layout_popup_menu(items, s, text);
            // The gap comes before the third row, so it shifts rows 2 and 3 but not 1. At 1.5 (row
            // 51, gap 13) the tops are 0, 51, 115 and 166, and the height is 217.
            const std::vector<std::int32_t> tops = {0, m.row, 2 * m.row + m.gap, 3 * m.row + m.gap};
            EXPECT_EQ(layout.item_tops, tops) << s;
            EXPECT_EQ(layout.height, 4 * m.row + m.gap) << s;
            // The 150 px minimum is not scaled. A text of 20 code points at scale 1 needs 200 + 2
            // * 18 = 236 px and wins over it; a short one leaves the menu at 150.
            EXPECT_EQ(layout.width, std::max<std::int32_t>(150, std::int32_t(longest) * 10 + 2 * m.pad)) << s;
            // The layout keeps the font it measured with, 14 times the scale (21 at 1.5), so that
            // drawing can use the same one.
            EXPECT_EQ(layout.font, text.ui_font(14 * s));
            EXPECT_EQ(layout.font.family, ui_font_family(lang));
        }
    }
    // The sizes the menu must have at 96 and 144 DPI.
    set_current_ui_language(UiLanguage::En);
    EXPECT_EQ(layout_popup_menu(tray_menu_items(), 1.0f, text).height, 145);
    EXPECT_EQ(layout_popup_menu(tray_menu_items(), 1.5f, text).height, 217);
}

// An empty item still takes a full row. The second one has the separator flag, so its top is 34 +
// 9 = 43 and the height 43 + 34 = 77; with no text the width falls back to the minimum.
TEST(PopupMenu, EmptyTextsAreNotMeasuredAndKeepTheirRow) {
    FixedTextEngine text(10, 20);
    const std::vector<PopupMenuItem> items = {{"", CMD_SCREENSHOT, false}, {"", CMD_EXIT, true}};
    const PopupMenuLayout layout = layout_popup_menu(items, 1.0f, text);
    EXPECT_EQ(layout.width, 150);
    EXPECT_EQ(layout.item_tops, (std::vector<std::int32_t>{0, 43}));
    EXPECT_EQ(layout.height, 77);
}

// A measurer whose widths grow with the font size and differ by family: measuring with any font but the
// drawn one gives a different width, which a text-only fake could not show.
struct SizeAwareText final : TextPainter {
    // One entry for each call, so the test can check both the fonts and the number of calls.
    std::vector<TextStyle> measured;
    std::vector<TextStyle> drawn;
    TextSize measure(std::string_view s, const TextStyle& font) override {
        measured.push_back(font);
        const float per_glyph = font.size * (font.family == "Segoe UI" ? 0.55f : 1.0f);
        // The extra 0.3 keeps widths off whole pixels, so a layout that cuts instead of rounding
        // up would be too narrow. Four code points of Segoe UI at size 14 measure 4 * 7.7 + 0.3 =
        // 31.1 px.
        return {float(code_points(s)) * per_glyph + 0.3f, font.size * 1.33f};
    }
    void draw(Canvas&, float, float, std::string_view, const TextStyle& font, Rgba, const Affine&) override {
        drawn.push_back(font);
    }
    // The qualification matters: a plain ui_font(size) would find this member again and recurse
    // without end.
    TextStyle ui_font(float size) override { return velmora::ui_font(size); }
};

TEST(PopupMenu, TextsAreMeasuredWithTheFontTheyAreDrawnWith) {
    LanguageGuard guard;
    for (UiLanguage lang : kLanguages) {
        set_current_ui_language(lang);
        for (float s : kScales) {
            SizeAwareText text;
            const PopupMenuState state = make_popup_menu_state(tray_menu_items(), kDarkPalette, s, text);
            Canvas canvas = *Canvas::create(state.width, state.height);
            draw_popup_menu(state, canvas, text);
            // One measurement for each item over layout and drawing together. This has to be
            // checked before the loop below, which calls measure() itself and adds entries.
            ASSERT_EQ(text.measured.size(), 4u);
            ASSERT_EQ(text.drawn.size(), 4u);
            for (const TextStyle& f : text.measured) EXPECT_EQ(f, text.drawn.front());
            for (const TextStyle& f : text.drawn) EXPECT_EQ(f, ui_font(14 * s));
            // Every text ends left of the right padding, rounded up to whole pixels.
            const PopupMenuMetrics m = popup_menu_metrics(s);
            for (const PopupMenuItem& item : state.items) {
                const float w = text.measure(item.text, state.font).width;
                EXPECT_LE(float(m.pad) + w, float(state.width - m.pad)) << item.text << " at " << s;
            }
        }
    }
}

// Rows are half-open ranges over the full menu width. At scale 1 they cover y 0 to 33, 34 to 67,
// 77 to 110 and 111 to 144; 68 to 76 is the gap and belongs to no row, and x = w or y = h is
// already outside. The cases probe the first and last pixel of these ranges.
TEST(PopupMenu, HitTestAtEveryScale) {
    LanguageGuard guard;
    for (float s : kScales) {
        const PopupMenuState state = english_menu(s);
        const PopupMenuMetrics m = popup_menu_metrics(s);
        const std::int32_t w = state.width, h = state.height, row = m.row, gap = m.gap;
        struct Case {
            std::int32_t x, y;
            std::optional<std::size_t> expected;
        };
        const Case cases[] = {
            {0, 0, 0},
            {w - 1, row - 1, 0},
            {w / 2, row, 1},
            {w / 2, 2 * row - 1, 1},
            {w / 2, 2 * row, std::nullopt},  // the gap above Settings...
            {w / 2, 2 * row + gap - 1, std::nullopt},
            {w / 2, 2 * row + gap, 2},
            {w / 2, 3 * row + gap, 3},
            {w - 1, h - 1, 3},
            {w / 2, h, std::nullopt},
            {-1, 5, std::nullopt},
            {w, 5, std::nullopt},
            {5, -1, std::nullopt},
        };
        for (const Case& c : cases)
            EXPECT_EQ(popup_menu_hit_test(state, c.x, c.y), c.expected) << s << ": " << c.x << "," << c.y;
    }
}

// ---- Real glyphs -------------------------------------------------------------------------------------

// Only the texts are painted (every other colour is transparent), on a canvas larger than the menu: ink
// beyond the menu's right border or outside a text's own row is a clipped item.
TEST(PopupMenu, NoTextIsClippedWithRealGlyphs) {
    TextEngine& ft = freetype_text_engine();
    // Without usable fonts no ink would appear and the checks below would fail for a reason
    // unrelated to the menu, so the test is skipped.
    if (freetype_resolved_family({"Segoe UI", 14}).empty() ||
        freetype_resolved_family({"Yu Gothic UI", 14}).empty()) {
        GTEST_SKIP() << "no Latin or CJK font files under /usr/share/fonts";
    }
    LanguageGuard guard;
    ThemePalette text_only = kLightPalette;
    text_only.fill = text_only.border = text_only.separator = text_only.hover = Rgba{0, 0, 0, 0};
    text_only.text = Rgba{0, 0, 0, 255};
    for (UiLanguage lang : kLanguages) {
        set_current_ui_language(lang);
        for (float s : kScales) {
            const PopupMenuState state = make_popup_menu_state(tray_menu_items(), text_only, s, ft);
            const PopupMenuMetrics m = popup_menu_metrics(s);
            // The extra 200 x 40 px catch text that runs over the right or bottom edge; on a
            // canvas of the menu's own size it would be cut off and go unnoticed.
            Canvas canvas = *Canvas::create(state.width + 200, state.height + 40);
            draw_popup_menu(state, canvas, ft);
            for (std::size_t i = 0; i < state.items.size(); ++i) {
                const int top = state.item_tops[i];
                // right is the last inked column within this item's row; -1 means no ink was
                // found.
                int inked = 0, right = -1;
                for (int y = 0; y < canvas.height(); ++y) {
                    for (int x = 0; x < canvas.width(); ++x) {
                        if (canvas.pixel(x, y).a == 0) continue;
                        const bool in_row = y >= top && y < top + m.row;
                        // Ink in the separator gap or below the last row belongs to no item and
                        // fails at once. Ink in another item's row is fine here and is left to
                        // that item's own pass.
                        const bool in_any_row = std::any_of(state.item_tops.begin(), state.item_tops.end(),
                                                            [&](int t) { return y >= t && y < t + m.row; });
                        EXPECT_TRUE(in_any_row) << "ink outside every row at " << x << "," << y;
                        if (!in_row) continue;
                        ++inked;
                        right = std::max(right, x);
                    }
                }
                // Needed for the check below to mean anything: a text that was never drawn leaves
                // right at -1 and would pass it.
                EXPECT_GT(inked, 20) << state.items[i].text << " was not drawn";
                // The border is the last column; the text must stay well inside it.
                EXPECT_LT(right, state.width - m.pad / 2) << state.items[i].text << " at " << s;
            }
        }
    }
}

// ---- Placement -------------------------------------------------------------------------------------

TEST(PopupMenu, OpensUpAndLeftOfThePointerInsideTheWorkArea) {
    struct Case {
        MenuPoint cursor;
        std::int32_t w, h;
        MenuArea area;
        MenuPoint expected;
    };
    const MenuArea screen{0, 0, 1920, 1040};  // a taskbar 40 px high below
    // The pointer ends up 8 px inside the menu's bottom-right corner: 1000 - 150 + 8 = 858 and 600
    // - 145 + 8 = 463. The result is then kept inside the area: for the pointer at y 1060, 923
    // becomes 1040 - 145 = 895. Left and top win over right and bottom when the menu does not fit.
    // The last two rows use an area left of the origin, where the limit is its own left edge,
    // -1920, and not 0.
    const Case cases[] = {
        {{1000, 600}, 150, 145, screen, {858, 463}},
        {{1900, 1060}, 150, 145, screen, {1758, 895}},  // on the taskbar: kept above it
        {{1919, 1079}, 217, 217, screen, {1703, 823}},
        {{3, 2}, 150, 145, screen, {0, 0}},
        {{100, 100}, 3000, 2000, screen, {0, 0}},  // larger than the area: its top-left corner
        {{-200, 300}, 150, 145, MenuArea{-1920, 0, 0, 1080}, {-342, 163}},
        {{-1915, 5}, 150, 145, MenuArea{-1920, 0, 0, 1080}, {-1920, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popup_menu_position(c.cursor, c.w, c.h, c.area), c.expected)
            << c.cursor.x << "," << c.cursor.y;
    }
}

// ---- Keys ---------------------------------------------------------------------------------------------

TEST(PopupMenu, VirtualKeys) {
    // The left and right arrows, Tab and Space map to Other, which popup_menu_key() leaves without
    // effect.
    const std::pair<std::uint32_t, MenuKey> cases[] = {
        {0x0D, MenuKey::Enter}, {0x1B, MenuKey::Escape}, {0x26, MenuKey::Up},    {0x28, MenuKey::Down},
        {0x25, MenuKey::Other}, {0x27, MenuKey::Other},  {0x09, MenuKey::Other}, {0x20, MenuKey::Other},
    };
    for (const auto& [vk, key] : cases) EXPECT_EQ(menu_key_from_virtual_key(vk), key) << vk;
}

TEST(PopupMenu, KeyboardNavigation) {
    LanguageGuard guard;
    using K = MenuKey;
    struct Case {
        std::vector<MenuKey> keys;
        std::optional<std::size_t> highlight;  // none: no highlight
        std::optional<std::uint16_t> picked;
        // Counts moves, not changes: Down then Up gives 2 although the highlight stays on row 0,
        // and five times Down gives 5 although it stops on row 3. The pointer differs here, as it
        // repaints only on a change.
        int repaints;
        int closes;
    };
    // For example, Up, Down, Down, Enter goes to rows 0, 1 and 2 with three repaints, then picks
    // Settings and closes once without another repaint. Escape closes with nothing picked and
    // leaves the highlight as it was; Enter without a highlight does not even close.
    const Case cases[] = {
        {{K::Down}, 0, {}, 1, 0},  // from no highlight both start at the first row
        {{K::Up}, 0, {}, 1, 0},
        {{K::Down, K::Up}, 0, {}, 2, 0},  // Up on the first row stays there
        {{K::Down, K::Down, K::Down}, 2, {}, 3, 0},
        {{K::Down, K::Down, K::Down, K::Down, K::Down}, 3, {}, 5, 0},  // and Down on the last
        {{K::Enter}, {}, {}, 0, 0},                                    // Enter without a highlight
        {{K::Down, K::Enter}, 0, CMD_SCREENSHOT, 1, 1},
        {{K::Down, K::Down, K::Enter}, 1, CMD_PIN_CLIPBOARD, 2, 1},
        {{K::Up, K::Down, K::Down, K::Enter}, 2, CMD_SETTINGS, 3, 1},
        {{K::Down, K::Down, K::Down, K::Down, K::Enter}, 3, CMD_EXIT, 4, 1},
        {{K::Escape}, {}, {}, 0, 1},
        {{K::Down, K::Escape}, 0, {}, 1, 1},
        {{K::Other}, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        PopupMenuState state = english_menu();
        RecordingEffects fx;
        for (MenuKey k : c.keys) popup_menu_key(state, k, fx);
        // The index only means something while has_highlight is set, so both are folded into one
        // optional before comparing.
        EXPECT_EQ(state.has_highlight ? std::optional(state.highlight) : std::nullopt, c.highlight);
        EXPECT_EQ(state.picked, c.picked);
        EXPECT_EQ(fx.repaints, c.repaints);
        EXPECT_EQ(fx.closes, c.closes);
    }
}

// ---- Mouse --------------------------------------------------------------------------------------------

TEST(PopupMenu, PointerMovesHighlightAndRepaintOnlyOnChange) {
    LanguageGuard guard;
    // At scale 1 the rows start at y 0, 34, 77 and 111, with the gap at 68 to 76 and the end at
    // 145; the coordinates below are chosen from these.
    PopupMenuState state = english_menu();
    RecordingEffects fx;
    popup_menu_mouse_move(state, 20, 40, fx);  // row 1
    EXPECT_TRUE(state.has_highlight);
    EXPECT_EQ(state.highlight, 1u);
    popup_menu_mouse_move(state, 60, 50, fx);  // same row
    EXPECT_EQ(fx.repaints, 1);
    // Losing the highlight is a change too, so it needs a repaint to clear the old row.
    popup_menu_mouse_move(state, 20, 70, fx);  // the separator gap
    EXPECT_FALSE(state.has_highlight);
    EXPECT_EQ(fx.repaints, 2);
    popup_menu_mouse_move(state, -30, 70, fx);  // outside: still nothing, no repaint
    EXPECT_EQ(fx.repaints, 2);
    popup_menu_mouse_move(state, 20, 140, fx);  // Exit
    EXPECT_EQ(state.highlight, 3u);
    popup_menu_mouse_move(state, 20, 400, fx);  // below the menu (the capture reports it)
    EXPECT_FALSE(state.has_highlight);
    // Four changes in six moves: onto row 1, into the gap, onto Exit and off the menu.
    EXPECT_EQ(fx.repaints, 4);
    // Moving outside never dismisses the menu; that takes a button press, Escape or deactivation.
    EXPECT_EQ(fx.closes, 0);
}

TEST(PopupMenu, ButtonsPickOrDismiss) {
    LanguageGuard guard;
    enum class Call { Down, DoubleClick, Deactivated };
    struct Case {
        Call call;
        MenuButton button;
        std::int32_t x, y;
        std::optional<std::uint16_t> picked;
        int closes;
    };
    // A left press always closes, and picks first if it lands on a row; y 144 is the last pixel of
    // Exit. Other buttons close only from outside. A double click acts on a row alone: in the gap
    // or outside it neither picks nor closes. Deactivation closes without a pick, and the button
    // and position in its row are fillers.
    const Case cases[] = {
        {Call::Down, MenuButton::Left, 20, 10, CMD_SCREENSHOT, 1},
        {Call::Down, MenuButton::Left, 20, 90, CMD_SETTINGS, 1},
        {Call::Down, MenuButton::Left, 20, 144, CMD_EXIT, 1},
        {Call::Down, MenuButton::Left, 20, 70, {}, 1},    // the gap
        {Call::Down, MenuButton::Left, -5, 10, {}, 1},    // outside, left of the menu
        {Call::Down, MenuButton::Left, 20, 500, {}, 1},   // outside, below
        {Call::Down, MenuButton::Right, 20, -40, {}, 1},  // any button outside dismisses
        {Call::Down, MenuButton::Middle, 900, 10, {}, 1},
        {Call::Down, MenuButton::Right, 20, 10, {}, 0},  // other buttons inside do nothing
        {Call::Down, MenuButton::Extra, 20, 10, {}, 0},
        {Call::DoubleClick, MenuButton::Left, 20, 40, CMD_PIN_CLIPBOARD, 1},
        {Call::DoubleClick, MenuButton::Left, 20, 70, {}, 0},
        {Call::DoubleClick, MenuButton::Left, -5, 10, {}, 0},
        {Call::Deactivated, MenuButton::Left, 0, 0, {}, 1},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, since a pick from an earlier one would otherwise remain in
        // state.picked.
        PopupMenuState state = english_menu();
        RecordingEffects fx;
        switch (c.call) {
            case Call::Down:
                popup_menu_button_down(state, c.button, c.x, c.y, fx);
                break;
            case Call::DoubleClick:
                popup_menu_double_click(state, c.x, c.y, fx);
                break;
            case Call::Deactivated:
                popup_menu_deactivated(state, fx);
                break;
        }
        EXPECT_EQ(state.picked, c.picked) << c.x << "," << c.y;
        EXPECT_EQ(fx.closes, c.closes) << c.x << "," << c.y;
        // A press either closes the menu or does nothing, so no new frame is requested.
        EXPECT_EQ(fx.repaints, 0);
    }
}

// ---- Frame --------------------------------------------------------------------------------------------

TEST(PopupMenu, FrameDrawsBackgroundSeparatorHighlightAndTexts) {
    LanguageGuard guard;
    for (float s : kScales) {
        for (const ThemePalette* palette : {&kLightPalette, &kDarkPalette}) {
            set_current_ui_language(UiLanguage::En);
            FixedTextEngine text(10, 20);
            PopupMenuState state = make_popup_menu_state(tray_menu_items(), *palette, s, text);
            const PopupMenuMetrics m = popup_menu_metrics(s);
            // Set directly, without going through the input functions, so that only drawing is
            // under test. The last row is used because the first must stay plain as the reference.
            state.has_highlight = true;
            state.highlight = 3;
            Canvas canvas = *Canvas::create(state.width, state.height);
            draw_popup_menu(state, canvas, text);

            EXPECT_EQ(canvas.pixel(0, 0).a, 0) << "rounded corner";
            // The reference background: halfway into the right padding of row 0, clear of text,
            // separator and highlight.
            const PremulPixel plain = canvas.pixel(state.width - m.pad / 2, m.row / 2);
            EXPECT_GT(plain.a, 200);
            // At scale 1 this is 77 - 9 / 2 = 73 and at 1.5 it is 115 - 13 / 2 = 109, with integer
            // division.
            const int separator_y = state.item_tops[2] - m.gap / 2;
            EXPECT_NE(canvas.pixel(state.width - m.pad - 1, separator_y), plain) << "separator at " << s;
            // The line must not grow downwards with the scale: the pixel right below it is
            // background at 200 % too.
            EXPECT_EQ(canvas.pixel(state.width - m.pad - 1, separator_y + 1), plain);
            EXPECT_EQ(canvas.pixel(m.pad - 1, separator_y), plain) << "the separator starts at pad";
            // The same column as the reference pixel, so only the highlight can make the two
            // differ.
            const PremulPixel hovered = canvas.pixel(state.width - m.pad / 2, state.item_tops[3] + m.row / 2);
            EXPECT_NE(hovered, plain) << "highlighted row";

            // Each text at (pad, t + (row - trunc(1.2 x 14 s)) / 2) in the menu's font.
            ASSERT_EQ(text.drawn.size(), 4u);
            // The height the text is centred by, cut to whole pixels: 16 at scale 1, so the text
            // starts (34 - 16) / 2 = 9 px below the row's top; 25 at 1.5, giving (51 - 25) / 2 =
            // 13.
            const int box = int(1.2f * 14 * s);
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(text.drawn[i].x, float(m.pad));
                // The division is done in integers before the conversion to float, so texts start
                // on whole pixels: at scale 2, (68 - 33) / 2 is 17 and not 17.5.
                EXPECT_EQ(text.drawn[i].y, float(state.item_tops[i] + (m.row - box) / 2));
                EXPECT_EQ(text.drawn[i].style, state.font);
                EXPECT_EQ(text.drawn[i].text, state.items[i].text);
            }
        }
    }
}

}  // namespace
}  // namespace velmora
