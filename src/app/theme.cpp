// theme.cpp: palette choice.
#include "app/theme.h"

namespace velmora {

// Picks one of two constant palettes and settles the light-or-dark question without system calls.
const ThemePalette& theme_palette(bool dark) { return dark ? kDarkPalette : kLightPalette; }

bool theme_is_dark_for(ThemeSetting theme, std::optional<std::uint32_t> apps_use_light_theme) {
    switch (theme) {
        case ThemeSetting::Light:
            return false;
        case ThemeSetting::Dark:
            return true;
        case ThemeSetting::Follow:
            break;
    }
    // An empty optional never equals 1, so it counts as dark.
    return apps_use_light_theme != 1u;
}

}  // namespace velmora
