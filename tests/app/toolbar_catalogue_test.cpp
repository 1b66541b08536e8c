// The toolbar item catalogue: groups, ids and labels in order, and hiding or showing items in the
// configuration's hidden list.
#include "app/toolbar_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

using G = ToolbarGroup;
using T = ToolbarItemTag;

// One expected catalogue entry. The tests below match rows by position, so rows must stay in
// display order with each group's rows together.
struct Row {
    G group;
    ToolbarItem item;
    std::string_view id;
    std::string_view label_en;
};
// The whole catalogue in display order.
const Row expected[] = {
    {G::Tools, ToolbarItem::plain(T::Move), "tool.move", "Move"},
    {G::Tools, ToolbarItem::tool(0), "tool.rect", "Rect"},
    {G::Tools, ToolbarItem::tool(1), "tool.arrow", "Arrow"},
    {G::Tools, ToolbarItem::tool(2), "tool.text", "Text"},
    {G::Tools, ToolbarItem::tool(3), "tool.highlight", "Marker"},
    {G::Tools, ToolbarItem::tool(4), "tool.blur", "Blur"},
    {G::Tools, ToolbarItem::tool(5), "tool.glow", "Spotlight"},
    {G::Tools, ToolbarItem::tool(6), "tool.number", "Number"},
    {G::Tools, ToolbarItem::tool(7), "tool.line", "Line"},
    {G::Tools, ToolbarItem::tool(8), "tool.ellipse", "Ellipse"},
    {G::Tools, ToolbarItem::tool(9), "tool.freehand", "Freehand"},
    {G::Tools, ToolbarItem::tool(10), "tool.watermark", "Watermark"},
    {G::Colors, ToolbarItem::color(0), "color.1", "Color 1"},
    {G::Colors, ToolbarItem::color(1), "color.2", "Color 2"},
    {G::Colors, ToolbarItem::color(2), "color.3", "Gradient"},
    {G::Edit, ToolbarItem::plain(T::Fill), "edit.fill", "Fill"},
    {G::Edit, ToolbarItem::plain(T::LineStyle), "edit.line", "Stroke"},
    {G::Edit, ToolbarItem::plain(T::Undo), "edit.undo", "Undo"},
    {G::Edit, ToolbarItem::plain(T::Redo), "edit.redo", "Redo"},
    {G::Edit, ToolbarItem::plain(T::TextRow), "edit.text_row", "Font row"},
    {G::Output, ToolbarItem::plain(T::Pin), "output.pin", "Pin"},
    {G::Output, ToolbarItem::plain(T::Longshot), "output.longshot", "Long shot"},
    {G::Files, ToolbarItem::plain(T::Copy), "file.copy", "Copy"},
    {G::Files, ToolbarItem::plain(T::Save), "file.save", "Save"},
    {G::Files, ToolbarItem::plain(T::QuickSave), "file.quicksave", "Quick save"},
};

TEST(ToolbarCatalogue, ItemsIdsAndLabelsInDisplayOrder) {
    // Both sizes are asserted, not just expected, because the loop indexes the catalogue with the
    // table's positions and would read past its end if it were shorter.
    ASSERT_EQ(std::size(expected), toolbar_item_count);
    ASSERT_EQ(toolbar_catalogue().size(), toolbar_item_count);
    // The cursor carries the walk's progress between calls, and a default one starts at the first
    // item. index_in_group is counted by hand beside it as the reference.
    ToolbarLayoutCursor cursor;
    std::size_t index_in_group = 0;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Row& r = expected[i];
        // The count restarts when the group differs from the row before: tool.watermark is row 11
        // with index 11, and color.1 is row 12 with index 0. The i > 0 test keeps the first row
        // from reading before the array.
        if (i > 0 && expected[i - 1].group != r.group) index_in_group = 0;
        EXPECT_EQ(toolbar_catalogue()[i], r.item) << i;
        EXPECT_EQ(toolbar_item_id(r.item), r.id) << i;
        EXPECT_EQ(toolbar_item_label(r.item, UiLanguage::En), r.label_en) << i;
        const auto entry = next_toolbar_layout_item(cursor);
        // Must stop the test here, since the next lines dereference the entry.
        ASSERT_TRUE(entry.has_value()) << i;
        EXPECT_EQ(entry->group, r.group) << i;
        EXPECT_EQ(entry->index_in_group, index_in_group) << i;
        EXPECT_EQ(entry->item, r.item) << i;
        ++index_in_group;
    }
    // Asked twice because a finished cursor has to stay finished and not start over.
    EXPECT_FALSE(next_toolbar_layout_item(cursor).has_value());
    EXPECT_FALSE(next_toolbar_layout_item(cursor).has_value());
}

TEST(ToolbarCatalogue, GroupsHaveTheirItemsAndLabels) {
    struct Case {
        G group;
        std::size_t count;
        std::string_view label_en;
    };
    const Case cases[] = {{G::Tools, 12, "Tools"},
                          {G::Colors, 3, "Colors"},
                          {G::Edit, 5, "Edit"},
                          {G::Output, 2, "Output"},
                          {G::Files, 3, "Files"}};
    // Runs on across the groups, so their lists joined in this order must equal the whole table:
    // Colors starts at 12, Edit at 15, Output at 20 and Files at 22.
    std::size_t at = 0;
    for (const Case& c : cases) {
        const auto items = toolbar_group_items(c.group);
        // A wrong count ends the test before expected[at++] can run past the table; the counts add
        // up to its 25 rows.
        ASSERT_EQ(items.size(), c.count) << c.label_en;
        for (ToolbarItem item : items) EXPECT_EQ(item, expected[at++].item) << c.label_en;
        EXPECT_EQ(ui_text_lang(UiLanguage::En, toolbar_group_label_id(c.group)), c.label_en);
    }
    // A value that matches none of the groups gives an empty list.
    EXPECT_TRUE(toolbar_group_items(static_cast<G>(5)).empty());
}

TEST(ToolbarCatalogue, IdsAreUniqueAndLabelsTranslated) {
    // The set stores views, not copies, so the text behind each id has to outlive the loop step
    // that inserted it. insert reports false in second for an id already present.
    std::set<std::string_view> ids;
    for (ToolbarItem item : toolbar_catalogue()) {
        EXPECT_TRUE(ids.insert(toolbar_item_id(item)).second) << toolbar_item_id(item);
        for (UiLanguage lang : {UiLanguage::ZhHans, UiLanguage::ZhHant, UiLanguage::Ja})
            EXPECT_FALSE(toolbar_item_label(item, lang).empty());
    }
    // The loop accepts any text that is not empty; this pins one translation exactly.
    EXPECT_EQ(toolbar_item_label(ToolbarItem::color(2), UiLanguage::ZhHans), "渐变");
}

TEST(ToolbarCatalogue, ItemsOutsideTheCatalogue) {
    // Ids count from one where indexes count from zero, so color(3) is "color.4". Indexes 3 and 4
    // lie outside the catalogue yet keep ids of their own; 5 and the huge index below share
    // "color.unused".
    EXPECT_EQ(toolbar_item_id(ToolbarItem::color(3)), "color.4");
    EXPECT_EQ(toolbar_item_id(ToolbarItem::color(4)), "color.5");
    EXPECT_EQ(toolbar_item_id(ToolbarItem::color(5)), "color.unused");
    EXPECT_EQ(toolbar_item_id(ToolbarItem::color(4000000000u)), "color.unused");
    EXPECT_EQ(toolbar_item_label_id(ToolbarItem::color(3)), SettingsText::ItemColor);
    // tool(10) is the last tool in the catalogue, so 11 is the first index past it. Unknown tools
    // also get a label, the one of the group as a whole.
    EXPECT_EQ(toolbar_item_id(ToolbarItem::tool(11)), "tool.unknown");
    EXPECT_EQ(toolbar_item_label_id(ToolbarItem::tool(200)), SettingsText::GroupTools);
}

TEST(ToolbarCatalogue, HidingAndShowingEditTheHiddenList) {
    const ToolbarItem blur = ToolbarItem::tool(4);
    std::vector<std::string> hidden = {"future.item", "file.copy"};

    set_toolbar_item_visible(hidden, blur, false);
    // Hiding twice must not add a second copy. The new id goes to the end, behind the entries
    // already there.
    set_toolbar_item_visible(hidden, blur, false);
    EXPECT_EQ(hidden, (std::vector<std::string>{"future.item", "file.copy", "tool.blur"}));
    EXPECT_FALSE(toolbar_item_visible(hidden, blur));

    // Copies added by editing the file by hand go too; unknown entries and order stay.
    hidden = {"tool.blur", "future.item", "tool.blur", "file.copy", "tool.blur"};
    // All three copies have to go, as a single one left over would keep the item hidden.
    set_toolbar_item_visible(hidden, blur, true);
    EXPECT_EQ(hidden, (std::vector<std::string>{"future.item", "file.copy"}));
    EXPECT_TRUE(toolbar_item_visible(hidden, blur));

    set_toolbar_item_visible(hidden, blur, true);  // showing a visible item changes nothing
    EXPECT_EQ(hidden, (std::vector<std::string>{"future.item", "file.copy"}));
}

TEST(ToolbarCatalogue, VisibilityComparesIdsExactly) {
    // The first two entries differ from "tool.rect" by letter case and by a trailing space, so
    // neither hides it. The third hides color(3), although that item is not in the catalogue.
    const std::vector<std::string> hidden = {"Tool.Rect", "tool.rect ", "color.4"};
    EXPECT_TRUE(toolbar_item_visible(hidden, ToolbarItem::tool(0)));
    EXPECT_FALSE(toolbar_item_visible(hidden, ToolbarItem::color(3)));
    EXPECT_EQ(toolbar_group_state(hidden, G::Tools), ToolbarGroupState::AllVisible);
    // "color.4" is hidden but is not one of the group's three items, so it does not count towards
    // the group's state.
    EXPECT_EQ(toolbar_group_state(hidden, G::Colors), ToolbarGroupState::AllVisible);
}

TEST(ToolbarCatalogue, GroupState) {
    struct Case {
        std::vector<std::string> hidden;
        G group;
        ToolbarGroupState want;
    };
    // The state depends on how many of the group's own items are hidden, not on the length of the
    // list. The fourth row has five entries, but without the unknown id and the repeated "color.1"
    // they cover exactly the three colours, so the result is AllHidden. The fifth row hides
    // colours and asks about Edit, which stays AllVisible.
    const Case cases[] = {
        {{}, G::Colors, ToolbarGroupState::AllVisible},
        {{"color.3"}, G::Colors, ToolbarGroupState::SomeHidden},
        {{"color.1", "color.2", "color.3"}, G::Colors, ToolbarGroupState::AllHidden},
        {{"color.3", "color.1", "unknown", "color.2", "color.1"}, G::Colors, ToolbarGroupState::AllHidden},
        {{"color.1", "color.2", "color.3"}, G::Edit, ToolbarGroupState::AllVisible},
        {{"output.pin", "output.longshot"}, G::Output, ToolbarGroupState::AllHidden},
        {{"tool.move"}, G::Tools, ToolbarGroupState::SomeHidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbar_group_state(c.hidden, c.group), c.want) << static_cast<int>(c.group);
}

}  // namespace
}  // namespace velmora
