// shortcut_table.cpp: the shortcut rows and their field accessors.
#include "settings/shortcut_table.h"

#include <array>

namespace velmora {
namespace {

// Ties every shortcut row to its configuration fields by position: an index into this table is
// also the index into the pointer list in key_field and the case number in modifier_field.
// Reading, storing and conflict checks all reach the Config through those two helpers, so a row
// added, removed or moved here needs the same change in both. Ids do not follow the index (row 0
// has id 16, row 1 has id 18), so a control id must pass through shortcut_row_by_id before it
// serves as a row. Nothing is cached; the caller owns the Config.
constexpr std::array<ShortcutRow, shortcut_row_count> kRows{{
    {16, SettingsText::ShortcutScreenshot, ShortcutSection::Capture, ShortcutKind::KeyWithModifiers, true},
    {18, SettingsText::ShortcutRecapture, ShortcutSection::Capture, ShortcutKind::KeyWithModifiers, false},
    {23, SettingsText::ShortcutFullscreen, ShortcutSection::Capture, ShortcutKind::PlainKey, false},
    {24, SettingsText::ShortcutLastArea, ShortcutSection::Capture, ShortcutKind::PlainKey, false},
    {19, SettingsText::ShortcutSave, ShortcutSection::Output, ShortcutKind::OverlayKeyWithModifiers, false},
    {20, SettingsText::ShortcutQuickSave, ShortcutSection::Output, ShortcutKind::OverlayKeyWithModifiers,
     false},
    {17, SettingsText::ItemPin, ShortcutSection::Output, ShortcutKind::KeyWithModifiers, true},
    {21, SettingsText::ShortcutPinBorder, ShortcutSection::Output, ShortcutKind::KeyWithModifiers, false},
    {22, SettingsText::ShortcutLongshot, ShortcutSection::Output, ShortcutKind::PlainKey, false},
    {25, SettingsText::ItemMove, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {26, SettingsText::ItemRect, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {27, SettingsText::ItemArrow, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {28, SettingsText::ItemText, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {29, SettingsText::ItemBlur, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {30, SettingsText::ItemMarker, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {31, SettingsText::ItemSpotlight, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {32, SettingsText::ItemNumber, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {33, SettingsText::ItemLine, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {34, SettingsText::ItemEllipse, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {35, SettingsText::ItemFreehand, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
    {36, SettingsText::ItemWatermark, ShortcutSection::Tools, ShortcutKind::PlainKey, false},
}};

// Where each row's key lives (hotkey block or tool keys) and, for rows that have one, its modifier field
// (always in the hotkey block). One template serves the reading and the writing side.
template <typename C>
auto* key_field(C& c, std::size_t row) {
    auto& h = c.hotkey;
    auto& t = c.tool_keys;
    // The order must match kRows: row 6 (id 17) is the pin key and row 9 (id 25) the first one
    // from the tool keys. A const Config yields pointers to const, so the reading side cannot
    // write through them.
    std::array keys{&h.screenshot_key, &h.recapture_key, &h.fullscreen_key, &h.last_area_key, &h.save_key,
                    &h.quick_save_key, &h.pin_key,       &h.border_key,     &h.longshot_key,  &t.move_key,
                    &t.rect,           &t.arrow,         &t.text,           &t.blur,          &t.highlight,
                    &t.glow,           &t.number,        &t.line,           &t.ellipse,       &t.freehand,
                    &t.watermark};
    // A row past the end gives null, which shortcut_get reads as 0 and shortcut_set ignores.
    return row < keys.size() ? keys[row] : nullptr;
}

template <typename C>
auto* modifier_field(C& c, std::size_t row) {
    auto& h = c.hotkey;
    // The cases are exactly the rows whose kind is not PlainKey; changing a row's kind means
    // changing this switch too.
    switch (row) {
        case 0:
            return &h.screenshot_modifiers;
        case 1:
            return &h.recapture_modifiers;
        case 4:
            return &h.save_modifiers;
        case 5:
            return &h.quick_save_modifiers;
        case 6:
            return &h.pin_modifiers;
        case 7:
            return &h.border_modifiers;
        default:
            // The cast gives null the same pointer type as the other returns, which the deduced
            // return type requires.
            return static_cast<decltype(&h.screenshot_modifiers)>(nullptr);
    }
}

}  // namespace

std::span<const ShortcutRow> shortcut_rows() { return kRows; }

// The results are table indices, not control ids: Capture gives 0 to 3, Output 4 to 8 and Tools 9
// to 20.
std::vector<std::size_t> shortcut_rows_in_section(ShortcutSection section) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i].section == section) out.push_back(i);
    return out;
}

std::optional<std::size_t> shortcut_row_by_id(const SettingsControlId& id) {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (control_id_eq(id, SettingsControlId::fixed(kRows[i].id))) return i;
    return std::nullopt;
}

ShortcutBinding shortcut_get(const Config& config, std::size_t row) {
    const std::uint32_t* key = key_field(config, row);
    const std::uint32_t* mods = modifier_field(config, row);
    return {key ? *key : 0, mods ? *mods : 0};
}

void shortcut_set(Config& config, std::size_t row, ShortcutBinding binding) {
    // A row without a modifier field drops the modifiers, so storing {77, 2} in row 9 reads back
    // as {77, 0}.
    if (std::uint32_t* key = key_field(config, row)) *key = binding.key;
    if (std::uint32_t* mods = modifier_field(config, row)) *mods = binding.modifiers;
}

void reset_all_shortcuts(Config& config) {
    // Whole blocks are replaced, so members of them that no row edits return to their defaults as
    // well.
    config.hotkey = HotkeyConfig{};
    config.tool_keys = ToolKeys{};
}

std::optional<std::size_t> shortcut_conflict(const Config& config, std::size_t capturing,
                                             ShortcutBinding binding) {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // The capturing row is skipped by its index: a row that merely holds the same binding is another
        // row, and a duplicate it already holds must be reported.
        if (i == capturing) continue;
        const ShortcutBinding other = shortcut_get(config, i);
        // Key 0 means unassigned, so cleared rows do not clash with each other.
        if (other.key == 0 || other.key != binding.key) continue;
        // Other kinds need an equal modifier mask. If plain-key row 9 holds key 77, then {77, 0}
        // conflicts with it and {77, 2} does not.
        if (kRows[i].kind == ShortcutKind::PlainKey ? binding.modifiers == 0
                                                    : other.modifiers == binding.modifiers)
            return i;
    }
    return std::nullopt;
}

}  // namespace velmora
