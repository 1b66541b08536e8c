// main_window_services_win.cpp: the pin-window check, the updater's entries, and the entries of the
// subsystems still to come.
#include "app/main_window_services_win.h"

#include "app/tray_win.h"

#include <string_view>
#include <utility>

#include "app/app_win.h"
#include "update/update_state.h"
#include "update/updater_win.h"

namespace velmora {

std::optional<HWND> live_pin_window(HWND candidate) {
    if (!candidate || !IsWindow(candidate)) return std::nullopt;
    DWORD process = 0;
    if (GetWindowThreadProcessId(candidate, &process) != GetCurrentThreadId() ||
        process != GetCurrentProcessId()) {
        return std::nullopt;
    }
    wchar_t name[32] = {};
    const int length = GetClassNameW(candidate, name, static_cast<int>(std::size(name)));
    if (std::wstring_view(name, length > 0 ? static_cast<size_t>(length) : 0) != L"velmora.pin")
        return std::nullopt;
    if (GetWindowLongPtrW(candidate, GWLP_USERDATA) == 0)
        return std::nullopt;  // created, state not stored yet
    return candidate;
}

namespace seam {

void show_tray_menu(AppState& state) { velmora::show_tray_menu(state); }
void open_settings_window(AppState&) {}
void pin_from_clipboard(HINSTANCE, PinPosition, bool) {}
void create_pin_from_block(AppState&, UniqueGlobal) {}
void toggle_all_pin_borders(AppState&) {}
bool start_pin_edit(AppState&, HWND) { return false; }
void replace_pin_image(AppState&, HWND, UniqueGlobal) {}
void show_pin_window(HWND) {}
void save_pin(AppState&, HWND) {}
void update_check_spawn(std::optional<std::string> skipped_version, bool silent) {
    velmora::update_check_spawn(std::move(skipped_version), silent);
}
std::optional<std::string> available_update_version() {
    const UpdateState state = update_get_state();
    if (state.kind != UpdateState::Kind::Available) return std::nullopt;
    return state.text;
}

}  // namespace seam
}  // namespace velmora
