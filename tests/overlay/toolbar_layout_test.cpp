// toolbar_layout_test.cpp: the toolbar's rows and bar placement at four scales with fixed-metrics text,
// hidden items, pin-edit mode, the above/below choice, two monitors of unequal height, the hit test,
// and pop-ups and tooltips kept on the monitor of their anchor.
#include "overlay/toolbar/toolbar_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/num.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/dropdown_menu.h"
#include "overlay/toolbar/tip/tooltip.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

ToolbarContext plain_context(PropertyRowKind row = PropertyRowKind::None) {
    ToolbarContext c;
    c.row_kind = row;
    return c;
}

std::vector<ToolbarCommand> commands_of(const ToolbarLayout& t) {
    std::vector<ToolbarCommand> out;
    for (const ToolbarButton& b : t.buttons) out.push_back(b.command);
    return out;
}

const ToolbarButton& button(const ToolbarLayout& t, ToolbarCommand c) {
    for (const ToolbarButton& b : t.buttons)
        if (toolbar_command_eq(b.command, c)) return b;
    static const ToolbarButton none{};
    ADD_FAILURE() << "no button with code " << int(c.code);
    return none;
}

// Every catalogue item shown: 12 tools, 3 colours, fill, line style, undo, redo, pin, long shot and the
// three file buttons; the numbers follow from S(k) = max(1, round(k s)) for the metrics of the bar.
TEST(ToolbarLayout, MainRowAtFourScales) {
    struct Case {
        float scale;
        int main_width, bar_height;
        std::vector<int> separators;  // relative to the bar
        int line_style_width;
    } cases[] = {
        {1.0f, 760, 34, {370, 453, 604, 669}, 52},
        {1.25f, 961, 43, {468, 573, 764, 846}, 66},
        {1.5f, 1143, 51, {556, 681, 908, 1006}, 78},
        {2.0f, 1520, 68, {740, 906, 1208, 1338}, 104},
    };
    const IRect sel{100, 100, 400, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const auto t = place_toolbar(sel, 4000, 2000, plain_context(), c.scale, std::nullopt);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->buttons.size(), 24u);  // the text-row item has no button
        EXPECT_EQ(t->bar, (IRect{100, 400 + scaled_px(8, c.scale), c.main_width, c.bar_height}));
        EXPECT_EQ(t->main_row, (IRect{t->bar.x, t->bar.y, c.main_width, c.bar_height}));
        EXPECT_FALSE(t->property_row_shown);
        EXPECT_EQ(t->row_kind, 2);
        std::vector<int> seps;
        for (int x : t->separators) seps.push_back(x - t->bar.x);
        EXPECT_EQ(seps, c.separators);
        // The first button of each group after the first stands at its separator.
        EXPECT_EQ(button(*t, toolbar_command(kCmdSelectColorSlot, 0, 0)).rect.x, t->separators[0]);
        EXPECT_EQ(button(*t, toolbar_command(kCmdCopy)).rect.x, t->separators[3]);
        // Colour buttons are smaller and centred in the row.
        const IRect color = button(*t, toolbar_command(kCmdSelectColorSlot, 0, 1)).rect;
        EXPECT_EQ(color.height, scaled_px(22, c.scale));
        EXPECT_EQ(color.y - t->bar.y, (c.bar_height - color.height) / 2);
        EXPECT_EQ(button(*t, toolbar_command(kCmdLineStyleMenu)).rect.width, c.line_style_width);
        EXPECT_EQ(t->buttons.front().command, toolbar_command(kCmdClearTool));
        EXPECT_EQ(t->buttons.front().rect.x, t->bar.x + scaled_px(5, c.scale));
    }
}

TEST(ToolbarLayout, TextRowIsASecondRowUnderTheMainRow) {
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        const auto t = place_toolbar({100, 100, 400, 300}, 4000, 2000, plain_context(PropertyRowKind::Text),
                                     s, std::nullopt);
        ASSERT_TRUE(t);
        const int k = int(s);
        EXPECT_EQ(t->bar.height, (34 + 3 + 30) * k);
        EXPECT_TRUE(t->property_row_shown);
        EXPECT_EQ(t->row_kind, 3);
        EXPECT_EQ(t->property_row, (IRect{t->bar.x, t->bar.y + 37 * k, 310 * k, 30 * k}));
        EXPECT_EQ(button(*t, toolbar_command(kCmdFontList)).rect,
                  (IRect{t->bar.x + 5 * k, t->bar.y + 39 * k, 132 * k, 26 * k}));
        EXPECT_EQ(button(*t, toolbar_command(kCmdToggleBold)).rect.x, t->bar.x + 146 * k);
        EXPECT_EQ(button(*t, toolbar_command(kCmdFontSizeValue)).rect,
                  (IRect{t->bar.x + 241 * k, t->bar.y + 39 * k, 34 * k, 26 * k}));
    }
}

// Watermark row: the spacing slider only when tiled; the slider gaps reserve the measured label widths
// (fixed metrics: 10 px per character, so "Opacity" is 70 + S(2) and "100%" 40 + S(2)).
TEST(ToolbarLayout, WatermarkRowReservesTheSliderLabels) {
    set_current_ui_language(UiLanguage::En);
    OverlayFixture f;
    f.arm(AnnotationKind::Watermark);
    const ToolbarLabelMetrics labels = toolbar_label_metrics(f.state, 1.0f);
    EXPECT_EQ(labels.opacity_label, 72);
    EXPECT_EQ(labels.spacing_label, 72);
    EXPECT_EQ(labels.value, 42);
    ToolbarContext c = toolbar_context(f.state);
    EXPECT_EQ(c.row_kind, PropertyRowKind::WatermarkSingle);
    const auto single = place_toolbar({10, 10, 100, 100}, 4000, 2000, c, 1.0f, std::nullopt);
    ASSERT_TRUE(single);
    const int row_x = single->property_row.x;
    // Text, Image, gap, Single, Tile, gap: 5 + 2 x 42 + 5 + 2 x 42 + 5 = 183; the track after the gap and
    // the label; after the track its gap, the value and a gap.
    EXPECT_EQ(button(*single, toolbar_command(kCmdOpacitySlider)).rect.x - row_x, 183 + 4 + 72);
    EXPECT_EQ(button(*single, toolbar_command(kCmdPickWatermarkImage)).rect.x - row_x, 259 + 79 + 42 + 4);
    for (const ToolbarButton& b : single->buttons) EXPECT_NE(b.command.code, kCmdSpacingSlider);
    c.row_kind = PropertyRowKind::WatermarkTiled;
    const auto tiled = place_toolbar({10, 10, 100, 100}, 4000, 2000, c, 1.0f, std::nullopt);
    ASSERT_TRUE(tiled);
    const IRect spacing = button(*tiled, toolbar_command(kCmdSpacingSlider)).rect;
    EXPECT_EQ(spacing.x - row_x, 384 + 72 + 6 + 8);
    EXPECT_EQ(button(*tiled, toolbar_command(kCmdPickWatermarkImage)).rect.x - row_x, 470 + 79 + 4 + 42);
    EXPECT_EQ(tiled->row_kind, 1);
    // The slider hit area takes the label and the value text in.
    f.state.toolbar = tiled;
    const IRect opacity = button(*tiled, toolbar_command(kCmdOpacitySlider)).rect;
    EXPECT_EQ(slider_hit_rect(f.state, 0), (IRect{opacity.x - 76, opacity.y, 75 + 76 + 46, 26}));
}

TEST(ToolbarLayout, HiddenItemsLeaveNoGapAndNoSeparator) {
    std::vector<std::string> hidden = {"color.1", "color.2", "color.3"};
    ToolbarContext c = plain_context();
    c.hidden = hidden;
    auto t = place_toolbar({100, 100, 400, 300}, 4000, 2000, c, 1.0f, std::nullopt);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->separators.size(), 3u);
    EXPECT_EQ(button(*t, toolbar_command(kCmdToggleFill)).rect.x - t->bar.x, 370);  // where the colours were
    EXPECT_EQ(t->bar.width, 760 - 83);

    // Every main-row item hidden, the text row shown: the bar is the property row alone.
    hidden.clear();
    for (const ToolbarItem& item : toolbar_catalogue())
        if (item.tag != ToolbarItemTag::TextRow) hidden.emplace_back(toolbar_item_id(item));
    c.hidden = hidden;
    EXPECT_FALSE(place_toolbar({100, 100, 400, 300}, 4000, 2000, c, 1.0f, std::nullopt));
    c.row_kind = PropertyRowKind::Text;
    t = place_toolbar({100, 100, 400, 300}, 4000, 2000, c, 1.0f, std::nullopt);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->bar.height, 30);
    EXPECT_EQ(t->main_row.height, 0);
    EXPECT_EQ(t->property_row.y, t->bar.y);
    EXPECT_TRUE(t->separators.empty());
    // The text row hidden too: no toolbar at all.
    hidden.emplace_back("edit.text_row");
    c.hidden = hidden;
    EXPECT_FALSE(toolbar_item_shown(c, ToolbarItem::plain(ToolbarItemTag::TextRow)));
    EXPECT_FALSE(place_toolbar({100, 100, 400, 300}, 4000, 2000, c, 1.0f, std::nullopt));
}

TEST(ToolbarLayout, PinEditHasNoMoveOrOutputToOtherWindowsButtons) {
    ToolbarContext c = plain_context();
    c.show_move_item = false;
    c.show_output_items = false;
    const auto t = place_toolbar({100, 100, 400, 300}, 4000, 2000, c, 1.0f, std::nullopt);
    ASSERT_TRUE(t);
    for (const ToolbarCommand& cmd : commands_of(*t)) {
        EXPECT_NE(cmd.code, kCmdClearTool);
        EXPECT_NE(cmd.code, kCmdPin);
        EXPECT_NE(cmd.code, kCmdLongShot);
    }
    EXPECT_EQ(t->buttons.size(), 21u);
    // Suppressed while the selection is dragged.
    c.suppressed = true;
    EXPECT_FALSE(place_toolbar({100, 100, 400, 300}, 4000, 2000, c, 1.0f, std::nullopt));
}

TEST(ToolbarLayout, BelowAboveOrLowestInsideTheMonitor) {
    struct Case {
        const char* what;
        IRect sel;
        IRect monitor;
        bool label_shown;
        int y;
    } cases[] = {
        {"room below", {100, 100, 300, 200}, {0, 0, 800, 600}, true, 308},
        // The label goes above, the toolbar above the label's space.
        {"near the bottom, label above", {100, 400, 300, 180}, {0, 0, 800, 600}, true, 400 - (28 + 34 + 16)},
        {"near the bottom, no label", {100, 400, 300, 180}, {0, 0, 800, 600}, false, 400 - 8 - 34},
        // The label below the selection pushes the toolbar below the label.
        {"label below", {100, 20, 300, 200}, {0, 0, 800, 600}, true, 220 + 8 + 28},
        // Second monitor, lower and shorter than the surface: neither below nor above fits inside it.
        {"lowest on the monitor", {2000, 320, 400, 690}, {1920, 300, 1280, 720}, true, 1016 - 34},
        // Fits below on the surface but not on the selection's monitor: above instead.
        {"monitor bottom", {2000, 700, 400, 300}, {1920, 300, 1280, 720}, true, 700 - 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolbarContext ctx = plain_context();
        ctx.show_output_items = c.label_shown;
        const auto t = place_toolbar(c.sel, 3200, 1080, ctx, 1.0f, c.monitor);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->bar.y, c.y);
        EXPECT_GE(t->bar.y, c.monitor.y + 2);
        EXPECT_LE(t->bar.y + t->bar.height, c.monitor.y + c.monitor.height - 4);
    }
}

// Two monitors of unequal height, the second left of the first (a negative origin on the screen): the
// toolbar of a selection wider than its monitor stays S(4) inside that monitor.
TEST(ToolbarLayout, StaysInsideTheSelectionsMonitor) {
    OverlayFixture f(3200, 1080);
    f.state.origin = {-1280, -300};
    f.state.monitors = {IRect{0, 300, 1280, 720}, IRect{1280, 0, 1920, 1080}};
    f.state.selection = IRect{0, 400, 1400, 300};  // mostly on the left monitor, and wider
    const auto t = place_toolbar_for_selection(f.state, *f.state.selection);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->bar.x, 4);
    EXPECT_LE(t->bar.x + t->bar.width, 1280 - 4);
    f.state.selection = IRect{3000, 400, 150, 100};  // at the right edge of the right monitor
    const auto right = place_toolbar_for_selection(f.state, *f.state.selection);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->bar.x, 3200 - 4 - 760);
}

TEST(ToolbarLayout, HitTest) {
    const auto t = place_toolbar({100, 100, 400, 300}, 4000, 2000, plain_context(), 1.0f, std::nullopt);
    ASSERT_TRUE(t);
    const IRect number = button(*t, toolbar_command(kCmdSelectTool, 6)).rect;
    const IRect slot2 = button(*t, toolbar_command(kCmdSelectColorSlot, 0, 2)).rect;
    struct Case {
        IPoint p;
        ToolbarCommand want;
    } cases[] = {
        {{number.x + 3, number.y + 3}, toolbar_command(kCmdSelectTool, 6)},
        // The bottom-right S(9) square of the Number button opens the badge-mark menu.
        {{number.x + number.width - 9, number.y + number.height - 9}, toolbar_command(kCmdBadgeMarkMenu)},
        {{number.x + number.width - 10, number.y + number.height - 1}, toolbar_command(kCmdSelectTool, 6)},
        {{slot2.x, slot2.y}, toolbar_command(kCmdSelectColorSlot, 0, 2)},
        {{number.x + number.width, number.y + 5}, toolbar_command(kToolbarHitNone)},  // the gap after it
        {{t->bar.x + 1, t->bar.y + 1}, toolbar_command(kToolbarHitNone)},             // the padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        const ToolbarCommand got = toolbar_hit_test(*t, c.p);
        EXPECT_TRUE(toolbar_command_eq(got, c.want)) << int(got.code) << " arg " << int(got.arg);
        EXPECT_EQ(got.slot, c.want.slot);
    }
}

TEST(ToolbarLayout, CommandEquality) {
    EXPECT_TRUE(toolbar_command_eq(toolbar_command(kCmdSelectTool, 3), toolbar_command(kCmdSelectTool, 3)));
    EXPECT_FALSE(toolbar_command_eq(toolbar_command(kCmdSelectTool, 3), toolbar_command(kCmdSelectTool, 4)));
    EXPECT_FALSE(toolbar_command_eq(toolbar_command(kCmdSelectColorSlot, 0, 1),
                                    toolbar_command(kCmdSelectColorSlot, 0, 2)));
    // Codes without an argument ignore stray fields.
    EXPECT_TRUE(toolbar_command_eq(toolbar_command(kCmdCopy, 7, 9), toolbar_command(kCmdCopy)));
}

// ---- Pop-ups and tooltips on the monitor of their anchor --------------------------------------------

TEST(ToolbarPopups, MenusOpenAboveOrBelowTheirButtonInsideTheMonitor) {
    const IRect monitor{1280, 0, 1920, 1080};
    // A button at the top of the monitor: no room above, the menu goes below.
    DropdownMenu m = toolbar_menu_layout({1500, 6, 52, 26}, 96, monitor, 1.0f);
    EXPECT_TRUE(m.open);
    EXPECT_EQ(m.rect, (IRect{1500 + 26 - 48, 6 + 26 + 2, 96, 8 + 78}));
    // Otherwise above.
    m = toolbar_menu_layout({1500, 500, 52, 26}, 96, monitor, 1.0f);
    EXPECT_EQ(m.rect.y, 500 - 86 - 2);
    // Near the right edge: shifted left to stay S(4) inside.
    m = toolbar_menu_layout({3190, 500, 26, 26}, 72, monitor, 2.0f);
    EXPECT_EQ(m.rect.x, 3200 - 144 - 8);
    // At the left edge of a monitor right of another, the menu stays on its own monitor.
    m = toolbar_menu_layout({1281, 500, 26, 26}, 96, monitor, 1.0f);
    EXPECT_EQ(m.rect.x, 1284);
    // Rows: the top padding belongs to row 0; the bottom padding to none.
    EXPECT_EQ(menu_row_at(m, {m.rect.x + 5, m.rect.y}, 1.0f), 0);
    EXPECT_EQ(menu_row_at(m, {m.rect.x + 5, m.rect.y + 4 + 26}, 1.0f), 1);
    EXPECT_EQ(menu_row_at(m, {m.rect.x + 5, m.rect.y + 4 + 78}, 1.0f), std::nullopt);
    EXPECT_EQ(menu_row_at(m, {m.rect.x - 1, m.rect.y + 10}, 1.0f), std::nullopt);
    EXPECT_EQ(menu_row_rect(m, 2, 1.0f), (IRect{m.rect.x + 1, m.rect.y + 4 + 52, 94, 26}));
}

TEST(ToolbarPopups, TooltipBelowItsButtonOrAboveInsideTheMonitor) {
    FixedTextEngine text{10, 20};
    const IRect monitor{1280, 300, 1920, 720};  // the surface reaches 60 px further down
    // "Copy · Ctrl+C" is 13 characters: 130 + 20 wide, 20 + 10 high.
    const IRect below = layout_tooltip({1500, 400, 26, 34}, "Copy · Ctrl+C", monitor, 1.0f, text);
    EXPECT_EQ(below, (IRect{1500 + 13 - 75, 440, 150, 30}));
    const IRect above = layout_tooltip({1500, 960, 26, 34}, "Copy · Ctrl+C", monitor, 1.0f, text);
    EXPECT_EQ(above.y, 960 - 30 - 6);
    // Kept inside the monitor on the left, not only inside the surface.
    EXPECT_EQ(layout_tooltip({1282, 400, 26, 34}, "Copy · Ctrl+C", monitor, 1.0f, text).x, 1284);
}

// Where the colour panel would open for a swatch button: above the bar, below it without room, inside
// the button's monitor.
TEST(ToolbarPopups, ColourPanelRectangleStaysOnTheButtonsMonitor) {
    const IRect monitor{1280, 0, 1920, 1080};
    EXPECT_EQ(color_panel_rect({1290, 500, 22, 22}, {1285, 496, 760, 34}, monitor, 1.0f),
              (IRect{1284, 496 - 206 - 6, 208, 206}));
    EXPECT_EQ(color_panel_rect({1600, 14, 22, 22}, {1285, 10, 760, 34}, monitor, 1.0f).y, 10 + 34 + 6);
}

}  // namespace
}  // namespace velmora::testing
