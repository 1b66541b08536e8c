// The settings window's layout: metrics of the t(k) rule, every page and section at four scales in the
// four languages (no control overlaps another, nothing leaves the panel, no label runs into its value
// part), chip columns, a fixed window height, and the drop-down options.
#include "settings/panel/settings_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "settings/panel/controls/link_button.h"
#include "settings/panel/settings_paint.h"
#include "settings/settings_interaction.h"
#include "settings/shortcut_table.h"
#include "settings_fixture.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;
using testing::ScopedTextEngine;

constexpr UiLanguage kLanguages[] = {UiLanguage::ZhHans, UiLanguage::ZhHant, UiLanguage::En, UiLanguage::Ja};
// At 1.15 most products are not whole numbers, so this scale exercises the truncation in
// settings_t, while 1.0 and 2.0 give whole sizes.
constexpr float kScales[] = {1.0f, 1.15f, 1.5f, 2.0f};

// Edges are inclusive: a rectangle that ends exactly on the outer edge is still inside. An empty
// rectangle is tested by its position, so one at the origin fails against an area that starts
// further right.
bool inside(IRect inner, IRect outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}
// The comparisons are strict, so rectangles that only share an edge do not overlap: x 0 to 10 and
// x 10 to 20 are neighbours, not a collision.
bool overlap(IRect a, IRect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
std::string where(SettingsPage page, ShortcutSection section, float scale, UiLanguage lang) {
    return "page " + std::to_string(int(page)) + " section " + std::to_string(int(section)) + " scale " +
           std::to_string(scale) + " language " + std::to_string(int(lang));
}

TEST(SettingsMetrics, SizesAreTruncated32BitFloatProducts) {
    EXPECT_EQ(settings_t(20, 1.15f), 23);  // 20 x 1.15f rounds up to 23 in float; a double product gives 22
    EXPECT_EQ(settings_t(720, 1.0f), 720);
    // 1 x 0.5 is 0.5, which truncates to 0, so a caller cannot count on a visible size at small
    // scales.
    EXPECT_EQ(settings_t(1, 0.5f), 0);  // no minimum of 1
    const SettingsMetrics m = settings_metrics(1.5f);
    EXPECT_EQ(m.width, 1080);
    // The left edge is a sum of two sizes that are scaled separately, 222 in total, which is 1.5
    // times the 148 px the note test below expects at scale 1.
    EXPECT_EQ(m.left, 186 + 36);
}

TEST(SettingsLayout, WindowSizeAtScalesOneAndTwo) {
    FixedTextEngine engine(8, 18);
    ScopedTextEngine scoped(engine);
    LanguageGuard lang(UiLanguage::En);
    const SettingsLayout one = layout_settings_pages(SettingsPage::General, 1.0f, ShortcutSection::Capture);
    // The height has only a lower bound here, 552 at scale 1 and twice that at scale 2, while the
    // width is exact.
    EXPECT_GE(one.height, 552);
    EXPECT_EQ(settings_metrics(1.0f).width, 720);
    const SettingsLayout two = layout_settings_pages(SettingsPage::General, 2.0f, ShortcutSection::Capture);
    EXPECT_GE(two.height, 1104);
    EXPECT_EQ(settings_metrics(2.0f).width, 1440);
}

// Run once with narrow glyphs and once with glyphs wide enough that labels must be shortened.
class EveryPage : public ::testing::TestWithParam<float> {};

// Checks the geometry of one computed layout per page, section, scale and language. The fixed
// engine ignores the font size, so glyphs keep their width at every scale and scale 1, with the
// narrowest panel, leaves labels the least room.
TEST_P(EveryPage, NoOverlapNothingOutsideAndLabelsFit) {
    FixedTextEngine engine(GetParam(), 20);
    ScopedTextEngine scoped(engine);
    for (UiLanguage lang : kLanguages) {
        LanguageGuard guard(lang);
        for (float scale : kScales) {
            // Starts over for each scale and language, because the height must be equal only among
            // the pages of one such pair; -1 means that no page has been laid out yet.
            std::int32_t height = -1;
            for (std::uint8_t p = 0; p < settings_page_count; ++p) {
                for (std::uint8_t sec = 0; sec < shortcut_section_count; ++sec) {
                    // The casts rely on the enumerators of both enums running from 0 without holes
                    // up to their counts.
                    const auto page = static_cast<SettingsPage>(p);
                    const auto section = static_cast<ShortcutSection>(sec);
                    // The section matters only on the shortcuts page, so other pages are laid out
                    // once, with section 0.
                    if (page != SettingsPage::Shortcuts && sec > 0) continue;
                    SCOPED_TRACE(where(page, section, scale, lang));
                    SettingsState state;
                    state.page = page;
                    state.section = section;
                    state.scale = scale;
                    const SettingsLayout layout = layout_current_page(state);
                    // The first page laid out sets the reference, and later pages and shortcut
                    // sections must match it.
                    if (height < 0) height = layout.height;
                    EXPECT_EQ(layout.height, height) << "the window height changes with the page";
                    const SettingsMetrics m = settings_metrics(scale);
                    const IRect panel{0, 0, m.width, layout.height};
                    const IRect content{m.sidebar, 0, m.width - m.sidebar, layout.height};
                    // Holds pointers into layout.controls for the pairwise checks below, so they
                    // are valid only during this iteration.
                    std::vector<const SettingsControl*> rows;
                    for (const SettingsControl& c : layout.controls) {
                        EXPECT_TRUE(inside(c.row_rect, panel));
                        // Sidebar tabs lie left of the content area, so they are held to the panel
                        // bounds alone.
                        if (c.kind == SettingsControlKind::SidebarTab) continue;
                        EXPECT_TRUE(inside(c.label_rect, content)) << int(c.id.tag);
                        EXPECT_TRUE(inside(c.row_rect, content)) << int(c.id.tag);
                        if (c.kind == SettingsControlKind::SectionTab) {
                            // The strip is dereferenced on the next line, so its absence has to
                            // end the test instead of merely being recorded.
                            ASSERT_TRUE(layout.section_strip);
                            EXPECT_TRUE(inside(c.row_rect, *layout.section_strip));
                            continue;
                        }
                        rows.push_back(&c);
                        // label_rect spans the whole cell of a control, with the value part inside
                        // it, which is why a label's text needs its own limit check further down.
                        EXPECT_TRUE(inside(c.value_rect, c.label_rect)) << int(c.id.tag);
                        // A width of 0 means the control has no extra part, and such a rectangle
                        // need not lie inside the cell.
                        if (c.extra_rect.width) {
                            EXPECT_TRUE(inside(c.extra_rect, c.label_rect));
                        }
                        EXPECT_FALSE(overlap(c.value_rect, c.extra_rect));
                        if (c.kind == SettingsControlKind::Button) {
                            // The button is sized from its text, which depends on the update
                            // state, so the state is passed along with the control.
                            EXPECT_TRUE(inside(link_button_rect(scale, c, state.update), c.value_rect));
                        }
                        if (c.kind == SettingsControlKind::Dropdown) {
                            // The closed box is sized from the option currently shown, so a long
                            // option is what could push it out of the value part.
                            EXPECT_TRUE(
                                inside(dropdown_box_rect(scale, c, dropdown_current_text(state, c.id.tag)),
                                       c.value_rect));
                        }
                        // The fitted text may be a shortened form of the label. Its x plus its
                        // measured width must not pass the limit: ten glyphs of 15 px starting at
                        // x 160 need a limit of at least 310. An empty text has nothing to
                        // measure.
                        const FittedLabel label = fit_control_label(state, c);
                        if (!label.text.empty()) {
                            EXPECT_LE(float(label.x) + measure_text(label.text, ui_font(16 * scale)).width,
                                      float(label.limit))
                                << "label " << label.text << " runs into control " << int(c.id.tag)
                                << "'s value";
                        }
                    }
                    // Starting j at i + 1 visits each pair once and keeps a control from being
                    // compared with itself.
                    for (std::size_t i = 0; i < rows.size(); ++i)
                        for (std::size_t j = i + 1; j < rows.size(); ++j) {
                            EXPECT_FALSE(overlap(rows[i]->label_rect, rows[j]->label_rect))
                                << int(rows[i]->id.tag) << " and " << int(rows[j]->id.tag);
                            EXPECT_FALSE(overlap(rows[i]->row_rect, rows[j]->row_rect))
                                << int(rows[i]->id.tag) << " and " << int(rows[j]->id.tag);
                        }
                    // The footer is not in the list of controls, so the pairwise check above
                    // cannot see a row running into it.
                    if (page == SettingsPage::About) {
                        const IRect footer = about_footer_rect(scale, layout.height);
                        for (const SettingsControl* c : rows)
                            EXPECT_FALSE(overlap(c->row_rect, footer)) << int(c->id.tag);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GlyphWidths, EveryPage, ::testing::Values(8.0f, 15.0f));

// Recomputes the room a chip needs and checks that the column count is the largest that fits,
// between 2 and 5.
TEST(SettingsLayout, ChipColumnsShrinkWithLongLabelsButNeverBelowTwo) {
    LanguageGuard lang(UiLanguage::En);
    // Five is the upper limit, so the first result is compared with it. Glyphs grow on each pass,
    // so later results may only stay equal or fall.
    std::int32_t previous = 5;
    // Each glyph width at its own scale: the per-language cache would otherwise answer for an earlier one.
    int n = 0;
    for (float glyph : {2.0f, 6.0f, 9.0f, 12.0f, 16.0f, 30.0f, 200.0f}) {
        FixedTextEngine engine(glyph, 20);
        ScopedTextEngine scoped(engine);
        const float scale = 1.3f + 0.01f * float(++n);
        const std::int32_t columns = toolbar_chip_columns(scale);
        SCOPED_TRACE(glyph);
        EXPECT_LE(columns, previous);
        EXPECT_GE(columns, 2);
        previous = columns;
        float widest = 0;
        for (const ToolbarItem& item : toolbar_catalogue())
            widest = std::max(
                widest, measure_text(toolbar_item_label(item, UiLanguage::En), ui_font(16 * scale)).width);
        const SettingsMetrics m = settings_metrics(scale);
        const std::int32_t available = m.width - m.left - m.pad, gap = settings_t(8, scale);
        // A chip needs its text plus fixed parts that are each truncated on their own. At scale
        // 1.31 these are 2 x 7 + 47 = 61 px on top of the widest label.
        const float need = widest + float(2 * settings_t(6, scale) + settings_t(36, scale));
        // c columns share what c - 1 gaps leave, in integer division: with 700 px available and a
        // gap of 10, three columns get 680 / 3 = 226 px each.
        auto holds = [&](std::int32_t c) { return float((available - (c - 1) * gap) / c) >= need; };
        // Two columns are used even when the labels do not fit them, so a result of 2 is checked
        // for fit only if two columns really hold.
        if (columns > 2 || holds(2)) {
            EXPECT_TRUE(holds(columns));
        }
        // One more column must not fit, otherwise the count was too cautious. At 5 there is no
        // larger count to try.
        if (columns < 5) {
            EXPECT_FALSE(holds(columns + 1));
        }
    }
    // At the last scale the panel is 986 px wide, so half of it is less than three glyphs of 200
    // px, which forces the minimum.
    EXPECT_EQ(previous, 2);
}

TEST(SettingsLayout, ToolbarChipsAreGroupedInAGridWithGapsThatHitNothing) {
    FixedTextEngine engine(8, 18);
    ScopedTextEngine scoped(engine);
    LanguageGuard lang(UiLanguage::En);
    SettingsState state;
    state.page = SettingsPage::Toolbar;
    const SettingsLayout layout = layout_current_page(state);
    int headers = 0, chips = 0;
    const SettingsControl* first = nullptr;
    const SettingsControl* second = nullptr;
    for (const SettingsControl& c : layout.controls) {
        if (c.kind == SettingsControlKind::Label) ++headers;
        // Both tests are needed, as a toggle counts as a chip only when its id says so.
        if (c.kind == SettingsControlKind::Toggle && c.id.is_chip()) {
            ++chips;
            if (!first)
                first = &c;
            else if (!second)
                second = &c;
        }
    }
    EXPECT_EQ(headers, 5);
    EXPECT_EQ(chips, 25);
    ASSERT_TRUE(first && second);
    // The gap probe below is horizontal, so it makes sense only if the first two chips share a
    // grid row.
    ASSERT_EQ(first->label_rect.y, second->label_rect.y);
    // Four pixels past the first chip's right edge; the assertion after it makes sure the point
    // lies before the second chip and so really is in the gap.
    const int gap_x = first->label_rect.x + first->label_rect.width + 4;
    ASSERT_LT(gap_x, second->label_rect.x);
    EXPECT_FALSE(hit_test_control(state, layout, gap_x, first->label_rect.y + 5));
    const auto hit = hit_test_control(state, layout, second->label_rect.x + 2, second->label_rect.y + 5);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(control_id_eq(hit->id, second->id));
    // Row height: 362 x scale spread over the grid rows, clamped to [t(32), t(46)].
    EXPECT_GE(first->label_rect.height, 32);
    EXPECT_LE(first->label_rect.height, 46);
}

TEST(SettingsLayout, ShortcutRowsFillTwoColumnsInTableOrder) {
    FixedTextEngine engine(8, 18);
    ScopedTextEngine scoped(engine);
    LanguageGuard lang(UiLanguage::En);
    SettingsState state;
    state.page = SettingsPage::Shortcuts;
    state.section = ShortcutSection::Tools;
    const SettingsLayout layout = layout_current_page(state);
    std::vector<const SettingsControl*> boxes;
    for (const SettingsControl& c : layout.controls)
        if (c.kind == SettingsControlKind::HotkeyBox) boxes.push_back(&c);
    // Has to stop the test on a wrong count, because the boxes are indexed directly below.
    ASSERT_EQ(boxes.size(), 12u);
    EXPECT_EQ(boxes[0]->id.tag, 25);     // Move
    EXPECT_EQ(boxes[4]->label, "Blur");  // the Blur row comes before Marker
    EXPECT_EQ(boxes[0]->label_rect.y, boxes[1]->label_rect.y);
    EXPECT_LT(boxes[0]->label_rect.x, boxes[1]->label_rect.x);
    // Rows are filled from left to right, so index 2 opens the second line, 46 px below the first.
    EXPECT_EQ(boxes[2]->label_rect.y, boxes[0]->label_rect.y + 46);
    EXPECT_EQ(boxes[0]->value_rect.width, 100);
    EXPECT_EQ(boxes[0]->extra_rect.x - (boxes[0]->value_rect.x + 100), 8);
}

TEST(SettingsDropdowns, OptionsAndCurrentIndex) {
    LanguageGuard lang(UiLanguage::En);
    Config c;
    EXPECT_EQ(dropdown_options(ctl::language).size(), 5u);
    EXPECT_EQ(dropdown_options(ctl::language)[3], "English");
    EXPECT_EQ(dropdown_current_index(c, ctl::update_mode), 2u);  // silent
    c.update_mode = static_cast<UpdateMode>(9);                  // no option: shown as silent
    EXPECT_EQ(dropdown_current_index(c, ctl::update_mode), 2u);
    // An unknown language falls back to the first option, whereas an unknown update mode falls
    // back to index 2.
    c.language = static_cast<LanguageSetting>(9);
    EXPECT_EQ(dropdown_current_index(c, ctl::language), 0u);
    EXPECT_TRUE(dropdown_choose(c, ctl::save_format, 2));
    EXPECT_EQ(c.quick_save.format, SaveFormat::Webp);
    EXPECT_FALSE(dropdown_choose(c, ctl::on_exist, 2));
    // Choosing an option also replaces the invalid value 9 stored above.
    EXPECT_TRUE(dropdown_choose(c, ctl::update_mode, 0));
    EXPECT_EQ(c.update_mode, UpdateMode::Off);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The text has to fit between x 212 and 696.5, which is room for 40 glyphs of 12 px, so the 52
// glyphs of the note need two lines.
TEST(SettingsPaint, ALongShortcutNoteWrapsOntoASecondLineInsteadOfBeingCut) {
    FixedTextEngine engine(12, 18);
    ScopedTextEngine scoped(engine);
    LanguageGuard lang(UiLanguage::En);
    SettingsState state;
    state.page = SettingsPage::Shortcuts;
    const SettingsLayout layout = layout_current_page(state);
    Result<Canvas> canvas = Canvas::create(720, layout.height);
    ASSERT_TRUE(canvas);
    paint_settings_panel(*canvas, state, layout, nullptr);
    const std::string note(settings_text(SettingsText::UnmodifiedKeysWarning));  // 52 glyphs: 624 px
    std::string joined;
    int lines = 0;
    for (const auto& call : engine.drawn) {
        // Keeps only draws that are pieces of the note. An empty string is found in any text, and
        // a very short label could occur in the note by chance, hence the minimum of 8 bytes.
        if (call.text.empty() || note.find(call.text) == std::string::npos || call.text.size() < 8) continue;
        ++lines;
        // The space at the line break is not part of either drawn piece, so it is put back here to
        // compare with the note.
        joined += (joined.empty() ? "" : " ") + call.text;
        // Counts code points, not bytes, since the engine gives each code point one 12 px cell.
        EXPECT_LE(call.x + 12 * float(decode_code_points(call.text).size()), 696.5f) << call.text;
        EXPECT_GE(call.x, 148 + 4 * 12 + 16) << call.text;
    }
    EXPECT_EQ(lines, 2);
    // Together with the line count this shows that no word was dropped, shortened or drawn twice.
    EXPECT_EQ(joined, note);
}

}  // namespace
}  // namespace velmora
