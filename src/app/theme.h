// theme.h: the two colour sets of the program's own-drawn surfaces (tray menu, overlay, long screenshot,
// settings window) and the choice between them. The registry read that "follow" needs is system_probes_win.
#pragma once

#include <cstdint>
#include <optional>

#include "common/rgba.h"
#include "config/config.h"

namespace velmora {

// Fourteen straight-alpha colours; the parts that draw refer to them by these role names.
struct ThemePalette {
    Rgba fill;            // backgrounds of menus, toolbar, panels, tooltips
    Rgba border;          // 1-pixel outlines of those backgrounds, slider tracks
    Rgba icon;            // toolbar icons
    Rgba dim_icon;        // icons and colour buttons that do not apply
    Rgba separator;       // separator lines
    Rgba accent;          // active icons, selected option labels
    Rgba active;          // background of the active tool or chosen option
    Rgba swatch_border;   // outlines of colour swatches
    Rgba marker_icon;     // the marker tool's icon
    Rgba text;            // texts
    Rgba secondary_text;  // secondary texts such as paths
    Rgba hover;           // background of the row or button under the pointer
    Rgba switch_on;       // track of a switched-on toggle
    Rgba switch_off;      // track of a switched-off toggle
};

inline constexpr ThemePalette kLightPalette{
    .fill = {0xF8, 0xF8, 0xF8, 246},
    .border = {0x00, 0x00, 0x00, 45},
    .icon = {0x28, 0x28, 0x28, 235},
    .dim_icon = {0x28, 0x28, 0x28, 65},
    .separator = {0x00, 0x00, 0x00, 25},
    .accent = {0x1A, 0x73, 0xE8, 255},
    .active = {0x1A, 0x73, 0xE8, 40},
    .swatch_border = {0x00, 0x00, 0x00, 60},
    .marker_icon = {0xA6, 0x7C, 0x00, 220},
    .text = {0x28, 0x28, 0x28, 255},
    .secondary_text = {0x78, 0x78, 0x78, 255},
    .hover = {0x00, 0x00, 0x00, 10},
    .switch_on = {0x1A, 0x73, 0xE8, 255},
    .switch_off = {0xB4, 0xB4, 0xB4, 255},
};

inline constexpr ThemePalette kDarkPalette{
    .fill = {0x20, 0x20, 0x20, 240},
    .border = {0xFF, 0xFF, 0xFF, 60},
    .icon = {0xFF, 0xFF, 0xFF, 235},
    .dim_icon = {0xFF, 0xFF, 0xFF, 70},
    .separator = {0xFF, 0xFF, 0xFF, 40},
    .accent = {0x1A, 0x73, 0xE8, 255},
    .active = {0x1A, 0x73, 0xE8, 90},
    .swatch_border = {0x00, 0x00, 0x00, 120},
    .marker_icon = {0xFF, 0xE6, 0x00, 160},
    .text = {0xFF, 0xFF, 0xFF, 235},
    .secondary_text = {0x96, 0x96, 0x96, 255},
    .hover = {0xFF, 0xFF, 0xFF, 18},
    .switch_on = {0x1A, 0x73, 0xE8, 255},
    .switch_off = {0x78, 0x78, 0x78, 255},
};

// The dark or the light constant; everything that draws keeps a reference to one of the two.
const ThemePalette& theme_palette(bool dark);

// Light or dark for a theme setting. `apps_use_light_theme` is the system's "AppsUseLightTheme" value when
// it could be read as a 4-byte DWORD, none otherwise; "follow" is light only when it is exactly 1, so a
// system that does not have the value (older Windows) gets the dark palette.
bool theme_is_dark_for(ThemeSetting theme, std::optional<std::uint32_t> apps_use_light_theme);

}  // namespace velmora
