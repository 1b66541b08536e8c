// settings_ids.h: the pages, sections, control kinds and control ids of the settings window, shared by its
// layout, painting, shortcut table and interactions.
#pragma once

#include <cstdint>

#include "app/toolbar_catalogue.h"

namespace velmora {

enum class SettingsPage : std::uint8_t {
    General = 0,
    Toolbar = 1,
    Shortcuts = 2,
    Save = 3,
    Appearance = 4,
    About = 5
};
inline constexpr std::uint8_t settings_page_count = 6;

enum class ShortcutSection : std::uint8_t { Capture = 0, Output = 1, Tools = 2 };
inline constexpr std::uint8_t shortcut_section_count = 3;

enum class SettingsControlKind : std::uint8_t {
    Toggle = 0,
    Label = 1,  // a toolbar group header
    HotkeyBox = 2,
    Radio = 3,
    InfoText = 4,
    AboutHeader = 5,
    Link = 6,
    Button = 7,
    SupportBlock = 8,
    TextBox = 9,
    Dropdown = 10,
    SidebarTab = 11,
    SectionTab = 12,
};

// The tag bytes of the fixed controls. Tags 0-12 are toolbar chips (the item's own tag), 73 a toolbar group
// header, 255 none.
namespace ctl {
inline constexpr std::uint8_t start_with_windows = 13;
inline constexpr std::uint8_t confirm_cancel = 14;
inline constexpr std::uint8_t language = 15;
// 16-36: the shortcut rows (shortcut_table.h).
inline constexpr std::uint8_t shortcut_note = 37;
inline constexpr std::uint8_t reset_shortcuts = 38;
inline constexpr std::uint8_t pin_position = 39;
inline constexpr std::uint8_t double_click = 40;
inline constexpr std::uint8_t window_snap = 41;
inline constexpr std::uint8_t control_snap = 42;
inline constexpr std::uint8_t key_hints = 43;
inline constexpr std::uint8_t color_picker = 44;
inline constexpr std::uint8_t open_log_folder = 45;
inline constexpr std::uint8_t theme_follow = 46;
inline constexpr std::uint8_t theme_light = 47;
inline constexpr std::uint8_t theme_dark = 48;
inline constexpr std::uint8_t scale_auto = 49;  // 49-54: ui_scale = tag - 49
inline constexpr std::uint8_t scale_200 = 54;
inline constexpr std::uint8_t about_header = 55;
inline constexpr std::uint8_t link_site = 56;
inline constexpr std::uint8_t link_project = 57;
inline constexpr std::uint8_t link_licenses = 58;
inline constexpr std::uint8_t update_button = 59;
inline constexpr std::uint8_t feedback = 60;  // the header's feedback link
inline constexpr std::uint8_t update_mode = 61;
inline constexpr std::uint8_t support_block = 62;
inline constexpr std::uint8_t quick_save_notify = 63;
inline constexpr std::uint8_t quick_save_also_copy = 64;
inline constexpr std::uint8_t save_folder = 65;
inline constexpr std::uint8_t file_name = 66;
inline constexpr std::uint8_t save_format = 67;
inline constexpr std::uint8_t on_exist = 68;
inline constexpr std::uint8_t preview = 69;
inline constexpr std::uint8_t open_save_folder = 70;
inline constexpr std::uint8_t variables = 71;
inline constexpr std::uint8_t group_header = 73;
inline constexpr std::uint8_t none = 255;
}  // namespace ctl

// Which control a record stands for: a fixed control by its tag, a toolbar chip by its catalogue item, a
// group header by its group.
struct SettingsControlId {
    std::uint8_t tag = ctl::none;
    ToolbarItem item{};      // chips (tags 0-12)
    std::uint8_t group = 0;  // group headers (tag 73)

    static constexpr SettingsControlId fixed(std::uint8_t tag) { return {tag, {}, 0}; }
    static constexpr SettingsControlId chip(ToolbarItem item) {
        return {static_cast<std::uint8_t>(item.tag), item, 0};
    }
    static constexpr SettingsControlId header(ToolbarGroup g) {
        return {ctl::group_header, {}, static_cast<std::uint8_t>(g)};
    }
    bool is_chip() const { return tag <= 12; }
    bool is_none() const { return tag == ctl::none; }
};

// Chips compare by tag and, for tools, the tool byte and, for colours, the slot; headers by group; every
// other control by its tag alone.
bool control_id_eq(const SettingsControlId& a, const SettingsControlId& b);

}  // namespace velmora
