// toolbar_catalogue.h: the fixed catalogue of the 25 overlay toolbar items in five groups, the
// configuration id under which a hidden item is stored, each item's label, and item/group visibility.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/text_ids.h"
#include "i18n/texts.h"

namespace velmora {

enum class ToolbarItemTag : uint8_t {
    Move = 0,
    Tool = 1,   // tool_index is the annotation kind
    Color = 2,  // color_slot is the colour slot
    Fill = 3,
    LineStyle = 4,
    Undo = 5,
    Redo = 6,
    TextRow = 7,
    Pin = 8,
    Longshot = 9,
    Copy = 10,
    Save = 11,
    QuickSave = 12,
};

// A small tagged value. Fields the tag does not use are 0, so items compare equal by value; build items
// with the factories below to keep it so.
struct ToolbarItem {
    ToolbarItemTag tag = ToolbarItemTag::Move;
    uint8_t tool_index = 0;   // annotation kind 0 (rect) to 10 (watermark); tag Tool only
    uint32_t color_slot = 0;  // 0-based colour slot; tag Color only

    static constexpr ToolbarItem plain(ToolbarItemTag t) { return {t, 0, 0}; }
    static constexpr ToolbarItem tool(uint8_t kind) { return {ToolbarItemTag::Tool, kind, 0}; }
    static constexpr ToolbarItem color(uint32_t slot) { return {ToolbarItemTag::Color, 0, slot}; }

    friend constexpr bool operator==(const ToolbarItem&, const ToolbarItem&) = default;
};

// The number of annotation kinds that have a tool button.
inline constexpr uint8_t toolbar_tool_count = 11;

enum class ToolbarGroup : uint8_t {
    Tools = 0,
    Colors = 1,
    Edit = 2,
    Output = 3,
    Files = 4,
};
inline constexpr std::size_t toolbar_group_count = 5;
inline constexpr std::size_t toolbar_item_count = 25;

// The configuration id ("tool.rect", "color.3", ...). Colour slots above 4 give "color.unused" and tool
// indices that are no annotation kind give "tool.unknown"; neither names a catalogue item.
std::string_view toolbar_item_id(ToolbarItem item);
SettingsText toolbar_item_label_id(ToolbarItem item);
std::string_view toolbar_item_label(ToolbarItem item, UiLanguage lang);

// The group's items in display order; empty for a number that is no group.
std::span<const ToolbarItem> toolbar_group_items(ToolbarGroup group);
SettingsText toolbar_group_label_id(ToolbarGroup group);
// Every catalogue item: the groups in order, each group's items in order.
std::span<const ToolbarItem> toolbar_catalogue();

// `hidden` is ToolbarConfig.hidden: ids in the order they were hidden. Comparison is exact and
// case-sensitive; entries that name no catalogue item are kept and ignored.
bool toolbar_item_visible(std::span<const std::string> hidden, ToolbarItem item);

enum class ToolbarGroupState : uint8_t {
    AllVisible = 0,
    SomeHidden = 1,
    AllHidden = 2,
};
ToolbarGroupState toolbar_group_state(std::span<const std::string> hidden, ToolbarGroup group);

// Showing removes every entry equal to the item's id (duplicates from hand edits too), keeping the order
// of the rest; hiding appends the id unless it is already there.
void set_toolbar_item_visible(std::vector<std::string>& hidden, ToolbarItem item, bool visible);

// Walks the catalogue for the settings page: start with a default cursor and call until none.
struct ToolbarLayoutCursor {
    std::size_t position = 0;
};
struct ToolbarLayoutEntry {
    ToolbarGroup group;
    std::size_t index_in_group;
    ToolbarItem item;
};
std::optional<ToolbarLayoutEntry> next_toolbar_layout_item(ToolbarLayoutCursor& cursor);

}  // namespace velmora
