// settings_state.h: the portable part of the open settings window: the edited configuration, the page and
// section, hover, the open drop-down, the file-name box, shortcut capture, the toast and the facts the
// window shows (auto-start status, update state, preview time, palette, scale). settings_window_win.cpp
// owns one per open window; the interaction handlers (settings_interaction.h) change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/autostart.h"
#include "app/key_names.h"
#include "app/theme.h"
#include "config/config.h"
#include "output/save_paths.h"
#include "render/geometry.h"
#include "settings/settings_ids.h"
#include "update/update_state.h"

namespace velmora {

struct SettingsHover {
    std::optional<std::uint8_t> tab;      // a sidebar page
    std::optional<std::uint8_t> section;  // a section tab of the Shortcuts page
    SettingsControlId control;            // none when no control is hovered
    std::size_t index = 0;                // the control's position in the layout
    std::uint8_t part = 0;                // 0 row, 1 value box, 2 extra button
    std::optional<std::size_t> option;    // a row of the open drop-down list
    bool same_as(const SettingsHover& o) const;
};

struct OpenDropdown {
    std::uint8_t id = 0;
    IRect box;  // the drop-down's value box when it was opened
};

// The file-name box while it is edited: code points and the caret before one of them (0..size).
struct TextEdit {
    std::u32string chars;
    std::size_t caret = 0;
};

struct SettingsState {
    Config config;  // the edited copy
    SettingsPage page = SettingsPage::General;
    ShortcutSection section = ShortcutSection::Capture;
    SettingsHover hover;
    std::optional<OpenDropdown> open_dropdown;
    std::optional<TextEdit> text_edit;
    std::optional<std::size_t> capture_row;  // the shortcut row waiting for a key
    bool variables_tip_open = false;
    std::optional<std::string> status_toast;
    // None until the worker that asks the task scheduler has answered: opening never waits for it.
    std::optional<AutostartStatus> autostart_status;
    bool autostart_busy = false;  // a toggle is running on its worker
    UpdateState update;           // refreshed from the updater before each paint
    FileNameTime preview_time;
    const ThemePalette* palette = &kLightPalette;
    float scale = 1;
    bool dirty = false;
    // The keyboard layout's characters for key names (MapVirtualKeyW in the window); without one,
    // letters and digits name themselves.
    KeyCharMap key_chars = [](std::uint32_t key) -> std::uint32_t {
        return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ? key : 0;
    };
};

// The running configuration after the settings window's edits: the fields the window edits come from
// `edited`, everything else (values other windows changed while it was open, such as the overlay's
// swatches, colour slot, line style, badge mark and picker format, the pins' border toggle, remembered save
// choices and the updater's skipped version) from `running`.
Config merge_settings_edits(const Config& running, const Config& edited);

}  // namespace velmora
