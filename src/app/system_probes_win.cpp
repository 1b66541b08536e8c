// system_probes_win.cpp: token elevation, the theme registry value, monitor DPI and geometry.
#include "app/system_probes_win.h"

#include "app/ui_scale.h"
#include "common/handles_win.h"

namespace velmora {

// Answers each question with fresh system calls and turns failures into a default the caller can
// use. The theme and scale answers are split: the code here gathers the raw values, and
// theme_is_dark_for, fixed_ui_scale and auto_ui_scale turn them into a decision. Only the
// looked-up DPI function is kept between calls.
bool process_elevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    const UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = sizeof(elevation);
    return GetTokenInformation(raw, TokenElevation, &elevation, sizeof(elevation), &size) &&
           elevation.TokenIsElevated != 0;
}

std::optional<std::uint32_t> read_apps_use_light_theme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // The flag above already rejects other registry types; a missing value ends here too.
    if (status != ERROR_SUCCESS || size != sizeof(value)) return std::nullopt;
    return value;
}

bool theme_is_dark(ThemeSetting theme) {
    // Only "follow" needs the registry; the others must not depend on it.
    if (theme != ThemeSetting::Follow) return theme_is_dark_for(theme, std::nullopt);
    return theme_is_dark_for(theme, read_apps_use_light_theme());
}

namespace {

// GetDpiForMonitor lives in shcore.dll, which the program does not link: it is looked up once, from the
// system folder only.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

GetDpiForMonitorFn get_dpi_for_monitor() {
    // The static is initialised once, even with several threads asking, and a failed lookup is
    // remembered as null. The library is never freed, so the pointer stays valid.
    static const GetDpiForMonitorFn fn = [] {
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!shcore) return GetDpiForMonitorFn{nullptr};
        return reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    }();
    return fn;
}

constexpr int kMdtEffectiveDpi = 0;

float measured_ui_scale() {
    POINT cursor{};
    // Without a pointer position there is no monitor to measure, so the scale stays neutral.
    if (!GetCursorPos(&cursor)) return 1.0f;
    HMONITOR monitor = monitor_from_point(cursor.x, cursor.y);
    if (!monitor) return 1.0f;
    UINT dpi_x = 96;
    UINT dpi_y = 96;
    const GetDpiForMonitorFn dpi_for = get_dpi_for_monitor();
    if (!dpi_for || FAILED(dpi_for(monitor, kMdtEffectiveDpi, &dpi_x, &dpi_y))) return 1.0f;
    MONITORINFO info{};
    // GetMonitorInfoW reads this size to tell which structure it was given and fails without it.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return 1.0f;
    // Size is the difference of the edges, since a monitor left of the primary has negative
    // coordinates: left -1920 and right 0 give 1920.
    return auto_ui_scale(dpi_x, info.rcMonitor.right - info.rcMonitor.left,
                         info.rcMonitor.bottom - info.rcMonitor.top);
}

}  // namespace

float ui_scale_factor(std::uint8_t option) {
    // A fixed option returns before any monitor is queried.
    if (const std::optional<float> fixed = fixed_ui_scale(option)) return *fixed;
    return measured_ui_scale();
}

// Nearest rather than exact, so a point outside all monitors still gets one.
HMONITOR monitor_from_point(int x, int y) { return MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST); }

RECT monitor_work_area(int x, int y) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (HMONITOR monitor = monitor_from_point(x, y); monitor && GetMonitorInfoW(monitor, &info))
        return info.rcWork;
    // This fallback is the whole primary screen, so the taskbar's area is included.
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace velmora
