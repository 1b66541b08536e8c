// toolbar_catalogue.cpp: the catalogue's item table, ids, labels and the hidden-list operations.
#include "app/toolbar_catalogue.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

using T = ToolbarItemTag;

// All groups in one array, so a group is a slice of it and the layout walk is a plain index.
constexpr std::array<ToolbarItem, toolbar_item_count> catalogue = {
    ToolbarItem::plain(T::Move),
    ToolbarItem::tool(0),
    ToolbarItem::tool(1),
    ToolbarItem::tool(2),
    ToolbarItem::tool(3),
    ToolbarItem::tool(4),
    ToolbarItem::tool(5),
    ToolbarItem::tool(6),
    ToolbarItem::tool(7),
    ToolbarItem::tool(8),
    ToolbarItem::tool(9),
    ToolbarItem::tool(10),
    ToolbarItem::color(0),
    ToolbarItem::color(1),
    ToolbarItem::color(2),
    ToolbarItem::plain(T::Fill),
    ToolbarItem::plain(T::LineStyle),
    ToolbarItem::plain(T::Undo),
    ToolbarItem::plain(T::Redo),
    ToolbarItem::plain(T::TextRow),
    ToolbarItem::plain(T::Pin),
    ToolbarItem::plain(T::Longshot),
    ToolbarItem::plain(T::Copy),
    ToolbarItem::plain(T::Save),
    ToolbarItem::plain(T::QuickSave),
};

// A run of catalogue entries, from first up to but not including first + count, with the group's
// label.
struct GroupSlice {
    std::size_t first;
    std::size_t count;
    SettingsText label;
};
// Indexed by the ToolbarGroup value, so the rows keep the enumeration's order. Each slice starts
// where the one before it ends: Edit covers 15 to 19 and Output starts at 20. The layout walk
// depends on that, because it compares only the ends. Adding an item to a group means raising its
// count and every later first.
constexpr std::array<GroupSlice, toolbar_group_count> groups = {{
    {0, 12, SettingsText::GroupTools},
    {12, 3, SettingsText::GroupColors},
    {15, 5, SettingsText::GroupEdit},
    {20, 2, SettingsText::GroupOutput},
    {22, 3, SettingsText::GroupFiles},
}};
// Ties the last slice's end, 22 + 3 = 25, to the catalogue size. The inner boundaries are not
// compared, so they have to be kept in step by hand.
static_assert(groups.back().first + groups.back().count == toolbar_item_count);

// Tool ids in annotation-kind order (rect, arrow, text, highlight, blur, glow, ...).
constexpr std::array<std::string_view, toolbar_tool_count> tool_ids = {
    "tool.rect",   "tool.arrow", "tool.text",    "tool.highlight", "tool.blur",      "tool.glow",
    "tool.number", "tool.line",  "tool.ellipse", "tool.freehand",  "tool.watermark",
};
// The catalogue offers slots 0 to 2 only; the ids for slots 3 and 4 are available to callers that
// build such items themselves.
constexpr std::array<std::string_view, 5> color_ids = {"color.1", "color.2", "color.3", "color.4", "color.5"};

}  // namespace

// These strings are what the hidden list stores, so changing one makes entries saved under the old
// id stop matching and their items show again.
std::string_view toolbar_item_id(ToolbarItem item) {
    switch (item.tag) {
        case T::Move:
            return "tool.move";
        case T::Tool:
            // Index 10 gives "tool.watermark"; 11 is already past the table.
            return item.tool_index < tool_ids.size() ? tool_ids[item.tool_index] : "tool.unknown";
        case T::Color:
            // Slots count from 0 and ids from 1, so slot 2 is "color.3".
            return item.color_slot < color_ids.size() ? color_ids[item.color_slot] : "color.unused";
        case T::Fill:
            return "edit.fill";
        case T::LineStyle:
            return "edit.line";
        case T::Undo:
            return "edit.undo";
        case T::Redo:
            return "edit.redo";
        case T::TextRow:
            return "edit.text_row";
        case T::Pin:
            return "output.pin";
        case T::Longshot:
            return "output.longshot";
        case T::Copy:
            return "file.copy";
        case T::Save:
            return "file.save";
        case T::QuickSave:
            return "file.quicksave";
    }
    // Reached only by a tag value outside the enumeration.
    return "";
}

// Tool labels are found by offset from ItemRect, so those text ids must follow each other in
// annotation-kind order, as tool_ids does.
SettingsText toolbar_item_label_id(ToolbarItem item) {
    using S = SettingsText;
    switch (item.tag) {
        case T::Move:
            return S::ItemMove;
        case T::Tool:
            // An index that is no annotation kind gets the group's name rather than another tool's label.
            return item.tool_index < toolbar_tool_count ? text_id_offset(S::ItemRect, item.tool_index)
                                                        : S::GroupTools;
        case T::Color:
            // The third slot is labelled as the gradient, and slots from 3 up share one general
            // label.
            switch (item.color_slot) {
                case 0:
                    return S::ItemColor1;
                case 1:
                    return S::ItemColor2;
                case 2:
                    return S::ItemGradient;
                default:
                    return S::ItemColor;
            }
        case T::Fill:
            return S::ItemFill;
        case T::LineStyle:
            return S::ItemStroke;
        case T::Undo:
            return S::ItemUndo;
        case T::Redo:
            return S::ItemRedo;
        case T::TextRow:
            return S::ItemFontRow;
        case T::Pin:
            return S::ItemPin;
        case T::Longshot:
            return S::ItemLongshot;
        case T::Copy:
            return S::ItemCopy;
        case T::Save:
            return S::ItemSave;
        case T::QuickSave:
            return S::ItemQuickSave;
    }
    return S::ItemMove;
}

std::string_view toolbar_item_label(ToolbarItem item, UiLanguage lang) {
    return ui_text_lang(lang, toolbar_item_label_id(item));
}

std::span<const ToolbarItem> toolbar_group_items(ToolbarGroup group) {
    const auto g = static_cast<std::size_t>(group);
    // An enumeration variable can hold a number that is no enumerator, so the index is checked
    // before use.
    if (g >= groups.size()) return {};
    // The span refers to the constant table and stays valid for the whole run. Colors, for
    // example, gives the 3 items from index 12.
    return std::span<const ToolbarItem>(catalogue).subspan(groups[g].first, groups[g].count);
}

SettingsText toolbar_group_label_id(ToolbarGroup group) {
    const auto g = static_cast<std::size_t>(group);
    return g < groups.size() ? groups[g].label : SettingsText::GroupTools;
}

std::span<const ToolbarItem> toolbar_catalogue() { return catalogue; }

bool toolbar_item_visible(std::span<const std::string> hidden, ToolbarItem item) {
    const std::string_view id = toolbar_item_id(item);
    // An empty list makes every item visible.
    return std::none_of(hidden.begin(), hidden.end(), [&](const std::string& h) { return h == id; });
}

ToolbarGroupState toolbar_group_state(std::span<const std::string> hidden, ToolbarGroup group) {
    const std::span<const ToolbarItem> items = toolbar_group_items(group);
    // Counts over the group's items, not over the hidden list, so unknown or repeated entries
    // there cannot distort the result.
    const auto visible = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [&](ToolbarItem item) { return toolbar_item_visible(hidden, item); }));
    // Tested before the zero case: a number that is no group has no items, and 0 equal to 0
    // reports AllVisible.
    if (visible == items.size()) return ToolbarGroupState::AllVisible;
    if (visible == 0) return ToolbarGroupState::AllHidden;
    return ToolbarGroupState::SomeHidden;
}

void set_toolbar_item_visible(std::vector<std::string>& hidden, ToolbarItem item, bool visible) {
    // The id views a string literal, not an entry of the list, so erasing or appending below
    // cannot invalidate it.
    const std::string_view id = toolbar_item_id(item);
    if (visible) {
        std::erase_if(hidden, [&](const std::string& h) { return h == id; });
    } else if (toolbar_item_visible(hidden, item)) {
        hidden.emplace_back(id);
    }
}

std::optional<ToolbarLayoutEntry> next_toolbar_layout_item(ToolbarLayoutCursor& cursor) {
    // The position stops at the catalogue's size, so further calls keep giving none.
    if (cursor.position >= catalogue.size()) return std::nullopt;
    const std::size_t p = cursor.position++;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The first group whose end lies beyond p owns it. For p = 16 the ends 12 and 15 are
        // passed and 20 is not, so the entry is group Edit, index 16 - 15 = 1, the line style
        // item.
        if (p < groups[g].first + groups[g].count)
            return ToolbarLayoutEntry{static_cast<ToolbarGroup>(g), p - groups[g].first, catalogue[p]};
    }
    // Not reached while the last slice ends at the catalogue's size, which the static_assert
    // ensures.
    return std::nullopt;
}

}  // namespace velmora
