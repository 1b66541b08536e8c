// settings_interaction.h: the settings window's reactions to pointer and keyboard events: hover, clicks on
// every control, the file-name box, shortcut capture with its conflict check, drop-down lists and the
// toast. Everything that leaves the window (boxes, the shell, the clipboard, the task scheduler, the
// updater, the title and the IME) goes through `SettingsEffects`, which tests replace with a recording fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/panel/settings_layout.h"
#include "settings/settings_state.h"

namespace velmora {

class SettingsEffects {
  public:
    virtual ~SettingsEffects() = default;
    // A Yes/No warning box; true for Yes.
    virtual bool confirm(std::string_view text) = 0;
    virtual void warn(std::string_view text) = 0;
    virtual void inform(std::string_view text) = 0;
    // The web addresses and folders the page links open; failures are silent.
    virtual void open_web(std::string_view url) = 0;
    virtual bool folder_exists(std::string_view folder) = 0;
    virtual void open_folder(std::string_view folder) = 0;
    virtual void open_log_folder() = 0;
    // The folder dialog starting at `start`; none when cancelled or failed.
    virtual std::optional<std::string> pick_folder(std::string_view start) = 0;
    virtual std::optional<std::string> clipboard_text() = 0;
    // Builds the system information and puts it on the clipboard; false when the clipboard failed.
    virtual bool copy_system_info(const SettingsState& state) = 0;
    // Runs the toggle off the UI thread; the result comes back through settings_autostart_done.
    virtual void start_autostart_toggle(const AutostartStatus& current) = 0;
    virtual void press_update_button(const Config& config) = 0;
    // The language setting changed: resolve the UI language and retitle the window.
    virtual void language_changed(LanguageSetting language) = 0;
    virtual bool theme_is_dark(ThemeSetting theme) = 0;
    virtual void set_dark_title_bar(bool dark) = 0;
    virtual float ui_scale_factor(UiScaleSetting option) = 0;
    virtual void detach_ime() = 0;
    virtual void restore_ime() = 0;
    virtual void place_ime(std::int32_t x, std::int32_t y) = 0;
    virtual void start_toast_timer() = 0;
    // The window follows a new scale (after a click that changed it).
    virtual void relayout() = 0;
    virtual void repaint() = 0;
};

// Virtual keys the handlers know.
namespace vk {
inline constexpr std::uint32_t back = 0x08, tab = 0x09, enter = 0x0D, shift = 0x10, control = 0x11,
                               menu = 0x12, escape = 0x1B, end = 0x23, home = 0x24, left = 0x25, right = 0x27,
                               del = 0x2E, lwin = 0x5B, rwin = 0x5C, snapshot = 0x2C, v = 0x56;
}  // namespace vk

// Held modifier keys at the time of a key event.
struct KeyMods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool win = false;
};

SettingsLayout layout_current_page(const SettingsState& state);

struct ControlHit {
    SettingsControlId id;
    std::size_t index = 0;
    std::uint8_t part = 0;
};
std::optional<ControlHit> hit_test_control(const SettingsState& state, const SettingsLayout& layout,
                                           std::int32_t x, std::int32_t y);
std::optional<ShortcutSection> hit_test_section_tab(const SettingsLayout& layout, std::int32_t x,
                                                    std::int32_t y);

struct DropdownPopup {
    IRect rect;
    std::size_t options = 0;
};
// The value box a drop-down draws (right-aligned, as wide as its current text needs).
IRect dropdown_box_rect(float scale, const SettingsControl& control, std::string_view text);
std::string dropdown_current_text(const SettingsState& state, std::uint8_t id);
std::optional<DropdownPopup> dropdown_popup_rect(const SettingsState& state, const SettingsLayout& layout);
IRect status_toast_rect(const SettingsState& state, std::int32_t height);
IRect status_toast_link_rect(const SettingsState& state, IRect toast);

// The project's addresses.
inline constexpr std::string_view kProjectSiteUrl = "https://velmora.app";
inline constexpr std::string_view kProjectPageUrl = "https://github.com/velmora/velmora";
inline constexpr std::string_view kLicensesUrl = "https://github.com/velmora/velmora/blob/main/LICENSES.md";
inline constexpr std::string_view kFeedbackUrl = "https://github.com/velmora/velmora/issues/new";

void settings_mouse_move(SettingsState& state, std::int32_t x, std::int32_t y, SettingsEffects& fx);
// The pointer left the window: nothing stays highlighted.
void settings_mouse_leave(SettingsState& state, SettingsEffects& fx);
void settings_click(SettingsState& state, std::int32_t x, std::int32_t y, SettingsEffects& fx);
// WM_KEYDOWN / WM_SYSKEYDOWN.
void settings_key_down(SettingsState& state, std::uint32_t key, KeyMods mods, SettingsEffects& fx);
// WM_KEYUP / WM_SYSKEYUP: PrintScreen arrives only as a key-up.
void settings_key_up(SettingsState& state, std::uint32_t key, KeyMods mods, SettingsEffects& fx);
void settings_char(SettingsState& state, char32_t c, SettingsEffects& fx);
void settings_ime_result(SettingsState& state, std::string_view text, SettingsEffects& fx);
void settings_ime_start(SettingsState& state, SettingsEffects& fx);
// The middle (4) and side (5, 6) mouse buttons: a shortcut key while capturing.
void settings_mouse_key(SettingsState& state, std::uint32_t key, SettingsEffects& fx);
// Timer 1: the toast's time is up.
void settings_toast_timer(SettingsState& state, SettingsEffects& fx);
void settings_autostart_status(SettingsState& state, const AutostartStatus& status, SettingsEffects& fx);
// The toggle's worker finished: `before` is the status it started from.
void settings_autostart_done(SettingsState& state, const AutostartStatus& before,
                             const AutostartStatus& after, SettingsEffects& fx);
// The theme setting is "follow" and the system may have switched: true when the palette changed.
bool refresh_follow_theme(SettingsState& state, SettingsEffects& fx);
// Closing: capture ends, the box is committed.
void settings_closing(SettingsState& state, SettingsEffects& fx);

void capture_hotkey(SettingsState& state, std::uint32_t key, KeyMods mods, SettingsEffects& fx);
void end_hotkey_capture(SettingsState& state, SettingsEffects& fx);
void commit_text_box(SettingsState& state);
void set_theme_choice(SettingsState& state, ThemeSetting theme, SettingsEffects& fx);

}  // namespace velmora
