// system_probes_win.h: questions the program asks the system about itself and its screen: elevation, the
// system's light or dark app theme, the UI scale factor, and the monitor under a point. None keeps state
// and each has a fallback instead of an error, so any thread may ask.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "app/theme.h"
#include "config/config.h"

namespace velmora {

// True only when the process token says it runs elevated; any failure gives false.
bool process_elevated();

// "AppsUseLightTheme" under HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize, when it
// reads as a 4-byte DWORD; read at each call.
std::optional<std::uint32_t> read_apps_use_light_theme();
// Whether the dark palette is used for a theme setting ("follow" reads the registry now).
bool theme_is_dark(ThemeSetting theme);

// The factor of a `ui_scale` option byte; auto (and any byte that is no option) measures the monitor under
// the mouse pointer. Every failure on the way gives 1.0; the result is always within [1, 3].
float ui_scale_factor(std::uint8_t option);
inline float ui_scale_factor(UiScaleSetting option) {
    return ui_scale_factor(static_cast<std::uint8_t>(option));
}

// The monitor nearest to a screen point.
HMONITOR monitor_from_point(int x, int y);
// That monitor's work area; the primary screen's size from (0, 0) when the system cannot tell.
RECT monitor_work_area(int x, int y);

}  // namespace velmora
