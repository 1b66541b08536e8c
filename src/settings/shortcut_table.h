// shortcut_table.h: the 21 shortcut rows of the settings window's Shortcuts page: which configuration
// fields each row edits, its label and section, whether it takes modifiers, and the defaults of "Reset all".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "config/config.h"
#include "i18n/text_ids.h"
#include "settings/settings_ids.h"

namespace velmora {

enum class ShortcutKind : std::uint8_t { KeyWithModifiers = 0, PlainKey = 1, OverlayKeyWithModifiers = 2 };

struct ShortcutBinding {
    std::uint32_t key = 0;
    std::uint32_t modifiers = 0;
    bool operator==(const ShortcutBinding&) const = default;
};

struct ShortcutRow {
    std::uint8_t id;  // the control tag, 16-36
    SettingsText label;
    ShortcutSection section;
    ShortcutKind kind;
    bool tray_reachable;
};

inline constexpr std::size_t shortcut_row_count = 21;

// Every row in table order.
std::span<const ShortcutRow> shortcut_rows();
// The rows of one section in table order.
std::vector<std::size_t> shortcut_rows_in_section(ShortcutSection section);
// The row index whose id equals a control id, or none.
std::optional<std::size_t> shortcut_row_by_id(const SettingsControlId& id);

// (key, modifiers) of a row; modifiers 0 for rows without a modifier field.
ShortcutBinding shortcut_get(const Config& config, std::size_t row);
// Stores the key, and the modifiers for rows that have a modifier field.
void shortcut_set(Config& config, std::size_t row, ShortcutBinding binding);

// Every key and modifier field of the table and the legacy shared mask set to their defaults.
void reset_all_shortcuts(Config& config);

// The first row other than `capturing` that already holds (key, modifiers): plain-key rows hold only
// unmodified keys, rows with key 0 hold nothing.
std::optional<std::size_t> shortcut_conflict(const Config& config, std::size_t capturing,
                                             ShortcutBinding binding);

}  // namespace velmora
