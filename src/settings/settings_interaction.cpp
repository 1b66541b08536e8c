// settings_interaction.cpp: hover, clicks, keys, the file-name box, shortcut capture and the toast.
#include "settings/settings_interaction.h"

#include <algorithm>

#include "common/env.h"
#include "common/num.h"
#include "i18n/texts.h"
#include "render/text.h"
#include "settings/panel/controls/link_button.h"
#include "settings/panel/controls/text_box.h"
#include "settings/panel/savepage/save_page.h"
#include "settings/shortcut_table.h"

namespace velmora {
namespace {

// Turns mouse, key, IME and timer events into changes to a SettingsState, and asks SettingsEffects
// for whatever reaches outside it, such as repaints, dialogs, the IME and opened pages. Mouse
// handlers rebuild the layout from the current page, scale and section, hit-test it, and pass a
// control hit to a dispatcher that switches on the control's tag. Edits go straight into
// state.config and set state.dirty; nothing here writes the config out. Three temporary modes in
// the state decide who gets input: the open drop-down, the file-name edit and the shortcut
// capture. Leaving capture goes through end_hotkey_capture so that the IME is restored.
bool contains(IRect r, std::int32_t x, std::int32_t y) {
    // Right and bottom edges are excluded, so touching rects never both match: x = 10 with width 5
    // covers 10 to 14. A rect with zero width or height contains nothing.
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// Relies on the enum order: Toggle (0) to Dropdown (10) are row controls, while SidebarTab (11)
// and SectionTab (12) are not. A new kind numbered above 10 would be neither hit-tested nor found
// by find_control.
bool is_row_kind(SettingsControlKind k) { return static_cast<std::uint8_t>(k) <= 10; }

// Looks up a fixed control by tag. Chips are skipped, so tags 0-12 find nothing, and the result is
// null when the current page does not contain the control. The pointer points into `layout`, so it
// must not outlive it.
const SettingsControl* find_control(const SettingsLayout& layout, std::uint8_t tag) {
    for (const SettingsControl& c : layout.controls)
        if (is_row_kind(c.kind) && !c.id.is_chip() && c.id.tag == tag) return &c;
    return nullptr;
}

}  // namespace

// Page, scale and section are the only inputs, so a layout taken before one of them changes no
// longer matches the state.
SettingsLayout layout_current_page(const SettingsState& state) {
    return layout_settings_pages(state.page, state.scale, state.section);
}

// Returns the first row control in layout order whose label_rect holds the point, with its index
// in layout.controls. That index is valid only for this same layout. The part is 2 for extra_rect,
// 1 for value_rect and 0 for the rest of the row.
std::optional<ControlHit> hit_test_control(const SettingsState& state, const SettingsLayout& layout,
                                           std::int32_t x, std::int32_t y) {
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const SettingsControl& c = layout.controls[i];
        if (!is_row_kind(c.kind) || !contains(c.label_rect, x, y)) continue;
        if (c.kind == SettingsControlKind::Button) {
            // A button reacts on its drawn shape alone; the rest of its row lets the search go on
            // to later controls.
            if (!contains(link_button_rect(state.scale, c, state.update), x, y)) continue;
        } else if (c.kind == SettingsControlKind::AboutHeader) {
            if (!contains(feedback_link_rect(state.scale, c), x, y)) continue;
            // The About header has no click of its own. Its link is reported under the feedback
            // tag, while the index still points at the header's record.
            return ControlHit{SettingsControlId::fixed(ctl::feedback), i, 1};
        }
        // extra_rect is tested first, so it wins where it overlaps value_rect. For a shortcut row
        // this decides between clearing (2) and starting a capture (1).
        const std::uint8_t part = contains(c.extra_rect, x, y) ? 2 : contains(c.value_rect, x, y) ? 1 : 0;
        return ControlHit{c.id, i, part};
    }
    return std::nullopt;
}

std::optional<ShortcutSection> hit_test_section_tab(const SettingsLayout& layout, std::int32_t x,
                                                    std::int32_t y) {
    // Tabs are matched by row_rect, not label_rect, and the control's index is taken directly as
    // the ShortcutSection value.
    for (const SettingsControl& c : layout.controls)
        if (c.kind == SettingsControlKind::SectionTab && contains(c.row_rect, x, y))
            return static_cast<ShortcutSection>(c.index);
    return std::nullopt;
}

std::string dropdown_current_text(const SettingsState& state, std::uint8_t id) {
    const std::vector<std::string> options = dropdown_options(id);
    const std::size_t i = dropdown_current_index(state.config, id);
    // An index beyond the option list gives an empty text instead of reading past the end.
    return i < options.size() ? options[i] : std::string();
}

IRect dropdown_box_rect(float s, const SettingsControl& control, std::string_view text) {
    // Measured with the arrow that is drawn after the text, so the text never runs past the box.
    const std::string shown = std::string(text) + "   ▾";
    const IRect v = control.value_rect;
    // The box hugs its text but stays inside value_rect, right-aligned and vertically centred. At
    // scale 1, a text 76 wide in a 200-wide value gives 24 + 76 = 100, so the box starts 100 from
    // the value's left edge.
    const std::int32_t w =
        std::min(sat_cast<std::int32_t>(24 * s + measure_text(shown, ui_font(15 * s)).width), v.width);
    const std::int32_t h = std::min(settings_t(30, s), v.height);
    return {v.x + v.width - w, v.y + (v.height - h) / 2, w, h};
}

// Works out where the open list lies, from the current state on each call. Gives nothing when no
// list is open or its control is not on the current page.
std::optional<DropdownPopup> dropdown_popup_rect(const SettingsState& state, const SettingsLayout& layout) {
    if (!state.open_dropdown) return std::nullopt;
    const std::uint8_t id = state.open_dropdown->id;
    const SettingsControl* c = find_control(layout, id);
    if (!c) return std::nullopt;
    const float s = state.scale;
    const SettingsMetrics m = settings_metrics(s);
    const IRect box = dropdown_box_rect(s, *c, dropdown_current_text(state, id));
    const std::vector<std::string> options = dropdown_options(id);
    // The list is at least as wide as its box, and grows to fit the widest option plus 14 units of
    // padding on each side.
    std::int32_t w = box.width;
    for (const std::string& o : options)
        w = std::max(w, 2 * settings_t(14, s) +
                            sat_cast<std::int32_t>(std::ceil(measure_text(o, ui_font(15 * s)).width)));
    // The list lines up with the box's right edge, then is kept inside the page padding. The inner
    // max keeps the upper bound from dropping below the lower one, which std::clamp requires: with
    // width 720, pad 20 and a list of 700, the bound would be 0 and is raised to 20.
    const std::int32_t x = std::clamp(box.x + box.width - w, m.pad, std::max(m.width - m.pad - w, m.pad));
    // The 5-unit inset and 30-unit rows must match those in hovered_option, or clicks would land
    // on the wrong option.
    const std::int32_t h =
        2 * settings_t(5, s) + static_cast<std::int32_t>(options.size()) * settings_t(30, s);
    std::int32_t y = box.y + box.height + settings_t(2, s);
    // When the list would run into the bottom padding it opens above the box instead, but no
    // higher than m.top.
    if (layout.height - m.pad < y + h) y = std::max(m.top, box.y - h - settings_t(2, s));
    return DropdownPopup{{x, y, w, h}, options.size()};
}

// Bottom-anchored and centred in the 720-unit window. Without a toast text the text width counts
// as 0, so callers check status_toast first, as toast_hit does.
IRect status_toast_rect(const SettingsState& state, std::int32_t height) {
    const float s = state.scale;
    const float text_w = state.status_toast ? measure_text(*state.status_toast, ui_font(14 * s)).width : 0;
    const float link_w =
        2 * 12 * s + measure_text(settings_text(SettingsText::OpenFeedbackPage), ui_font(13 * s)).width;
    // The three 14-unit gaps sit left of the text, between text and link, and right of the link.
    // At scale 1, a text of 100 and a link of 80 give 28 + 100 + 14 + 80 = 222.
    const auto w = sat_cast<std::int32_t>(std::ceil(2 * 14 * s + text_w + 14 * s + link_w));
    const auto h = sat_cast<std::int32_t>(40 * s);
    float bottom = float(height) - 12 * s;
    // On the About page the toast also has to stay 12 units above the footer.
    if (state.page == SettingsPage::About)
        bottom = std::min(bottom, float(about_footer_rect(s, height).y) - 12 * s);
    const std::int32_t width = settings_t(720, s);
    return {(width - w) / 2, sat_cast<std::int32_t>(bottom) - h, w, h};
}

IRect status_toast_link_rect(const SettingsState& state, IRect toast) {
    const float s = state.scale;
    // Must stay the same formula as the link width in status_toast_rect. In the 222-wide example
    // the link starts at 222 - 14 - 80 = 128, which leaves the 100 of text 14 on either side.
    const float link_w =
        2 * 12 * s + measure_text(settings_text(SettingsText::OpenFeedbackPage), ui_font(13 * s)).width;
    const auto w = sat_cast<std::int32_t>(std::ceil(link_w));
    const auto h = sat_cast<std::int32_t>(28 * s);
    return {toast.x + toast.width - sat_cast<std::int32_t>(14 * s) - w, toast.y + (toast.height - h) / 2, w,
            h};
}

namespace {

std::optional<std::size_t> hovered_option(const SettingsState& state, const SettingsLayout& layout,
                                          std::int32_t x, std::int32_t y) {
    const std::optional<DropdownPopup> popup = dropdown_popup_rect(state, layout);
    if (!popup) return std::nullopt;
    const std::int32_t inset = settings_t(5, state.scale);
    const std::int32_t row = settings_t(30, state.scale);
    const IRect r = popup->rect;
    if (x < r.x + inset || x >= r.x + r.width - inset || row <= 0) return std::nullopt;
    const std::int32_t top = r.y + inset;
    // Checked before dividing, because integer division rounds toward zero: 3 pixels above the
    // first row would give -3 / 30 = 0 and pick option 0.
    if (y < top) return std::nullopt;
    // With 30-pixel rows, a point 65 below the top gives 65 / 30 = 2, the third option. The bottom
    // inset can yield an index past the last option, which the next check rejects.
    const auto i = static_cast<std::size_t>((y - top) / row);
    if (i >= popup->options) return std::nullopt;
    return i;
}

bool toast_hit(const SettingsState& state, const SettingsLayout& layout, std::int32_t x, std::int32_t y) {
    return state.status_toast && contains(status_toast_rect(state, layout.height), x, y);
}

}  // namespace

// Builds the complete hover from scratch and compares it with the old one, so moving within the
// same target causes no repaint.
void settings_mouse_move(SettingsState& state, std::int32_t x, std::int32_t y, SettingsEffects& fx) {
    const SettingsLayout layout = layout_current_page(state);
    const SettingsMetrics m = settings_metrics(state.scale);
    SettingsHover next;
    // The toast hides the tabs and controls beneath it from hover, and an open drop-down does the
    // same for the controls, though not for the sidebar.
    if (!toast_hit(state, layout, x, y)) {
        if (x < m.sidebar) {
            // 5 is the last SettingsPage value, so this bound must grow with settings_page_count.
            // The y >= 0 test is needed because a small negative y would divide to tab 0.
            if (m.tab > 0 && y >= 0 && y / m.tab <= 5) next.tab = static_cast<std::uint8_t>(y / m.tab);
        } else if (!state.open_dropdown) {
            if (const std::optional<ControlHit> hit = hit_test_control(state, layout, x, y)) {
                next.control = hit->id;
                next.index = hit->index;
                next.part = hit->part;
            }
        }
    }
    if (const auto sec = hit_test_section_tab(layout, x, y)) next.section = static_cast<std::uint8_t>(*sec);
    next.option = hovered_option(state, layout, x, y);
    if (next.same_as(state.hover)) return;
    state.hover = next;
    fx.repaint();
}

void settings_mouse_leave(SettingsState& state, SettingsEffects& fx) {
    if (state.hover.same_as(SettingsHover{})) return;
    state.hover = {};
    fx.repaint();
}

// Ends the edit whether or not the commit reports a change; dirty is set only when it does. Does
// nothing when no edit is running.
void commit_text_box(SettingsState& state) {
    if (!state.text_edit) return;
    if (commit_text_edit(*state.text_edit, state.config.quick_save)) state.dirty = true;
    state.text_edit.reset();
}

void end_hotkey_capture(SettingsState& state, SettingsEffects& fx) {
    // The IME is restored only if a capture was running, so each restore pairs with the detach
    // made when the capture began. That makes it harmless to call from any path.
    if (!state.capture_row) return;
    state.capture_row.reset();
    fx.restore_ime();
}

// Stores the choice and applies it at once to the palette and the title bar. Choosing the current
// theme again does nothing.
void set_theme_choice(SettingsState& state, ThemeSetting theme, SettingsEffects& fx) {
    if (state.config.theme == theme) return;
    state.config.theme = theme;
    state.dirty = true;
    const bool dark = fx.theme_is_dark(theme);
    state.palette = &theme_palette(dark);
    fx.set_dark_title_bar(dark);
}

// Re-evaluates the theme for a config that follows the system, and returns true only when the
// palette changed. The config itself is untouched, so dirty is not set.
bool refresh_follow_theme(SettingsState& state, SettingsEffects& fx) {
    if (state.config.theme != ThemeSetting::Follow) return false;
    const bool dark = fx.theme_is_dark(ThemeSetting::Follow);
    const ThemePalette* next = &theme_palette(dark);
    // Compares addresses, so theme_palette must return the same object each time for the same dark
    // value.
    if (next == state.palette) return false;
    state.palette = next;
    fx.set_dark_title_bar(dark);
    return true;
}

namespace {

// Puts the IME window at the caret, just below the file-name box, by measuring the text before the
// caret in the 15-unit font. It has to run again after each caret move or insertion.
void place_text_box_ime(SettingsState& state, const SettingsLayout& layout, SettingsEffects& fx) {
    if (!state.text_edit) return;
    const SettingsControl* box = find_control(layout, ctl::file_name);
    if (!box) return;
    const std::string before = text_box_slice(*state.text_edit, 0, state.text_edit->caret);
    const float w = measure_text(before, ui_font(15 * state.scale)).width;
    fx.place_ime(box->value_rect.x + sat_cast<std::int32_t>(w) + settings_t(8, state.scale),
                 box->value_rect.y + box->value_rect.height);
}

void toggle_flag(bool& flag, SettingsState& state) {
    flag = !flag;
    state.dirty = true;
}

void clear_shortcut(SettingsState& state, std::size_t row, SettingsEffects& fx) {
    // Key 0 means the row has no shortcut, so there is nothing to clear and no question to ask.
    if (shortcut_get(state.config, row).key == 0) return;
    const ShortcutRow& r = shortcut_rows()[row];
    // Rows marked tray_reachable are cleared only after the user confirms; a refusal leaves both
    // shortcut and dirty flag as they were.
    if (r.tray_reachable) {
        const std::string text =
            settings_text_with(SettingsText::ConfirmClearTrayShortcut, {"name", settings_text(r.label)});
        if (!fx.confirm(text)) return;
    }
    shortcut_set(state.config, row, {});
    state.dirty = true;
}

// `hit` must come from the same `layout`, because its index is used unchecked.
void click_control(SettingsState& state, const SettingsLayout& layout, const ControlHit& hit,
                   SettingsEffects& fx) {
    const SettingsControl& c = layout.controls[hit.index];
    if (c.kind == SettingsControlKind::HotkeyBox) {
        const std::optional<std::size_t> row = shortcut_row_by_id(c.id);
        if (!row) return;
        if (hit.part == 1) {
            // A running capture is ended before the new one starts, so moving from one row to
            // another restores the IME and then detaches it again, keeping the calls paired.
            end_hotkey_capture(state, fx);
            state.capture_row = *row;
            fx.detach_ime();
        } else {
            end_hotkey_capture(state, fx);
            if (hit.part == 2) clear_shortcut(state, *row, fx);
        }
        return;
    }
    end_hotkey_capture(state, fx);
    if (hit.id.is_chip()) {
        std::vector<std::string>& hidden = state.config.toolbar.hidden;
        set_toolbar_item_visible(hidden, hit.id.item, !toolbar_item_visible(hidden, hit.id.item));
        state.dirty = true;
        return;
    }
    if (hit.id.tag == ctl::group_header) {
        const auto group = static_cast<ToolbarGroup>(hit.id.group);
        // The group is hidden only when all its items are visible. With 2 of 3 visible, the first
        // click shows all three and the next hides them.
        const bool hide =
            toolbar_group_state(state.config.toolbar.hidden, group) == ToolbarGroupState::AllVisible;
        for (const ToolbarItem& item : toolbar_group_items(group))
            set_toolbar_item_visible(state.config.toolbar.hidden, item, !hide);
        state.dirty = true;
        return;
    }
    Config& cfg = state.config;
    const std::uint8_t tag = hit.id.tag;
    switch (tag) {
        case ctl::reset_shortcuts: {
            const std::string text = fill_placeholders(settings_text(SettingsText::ConfirmResetShortcuts),
                                                       {{"count", std::to_string(shortcut_row_count)}});
            if (fx.confirm(text)) {
                reset_all_shortcuts(cfg);
                state.dirty = true;
            }
            return;
        }
        case ctl::start_with_windows:
            // Ignored until the status is known and while a toggle is running. The busy flag stays
            // set until settings_autostart_done clears it. The config is not changed, so dirty
            // stays as it is.
            if (state.autostart_status && !state.autostart_busy) {
                state.autostart_busy = true;
                fx.start_autostart_toggle(*state.autostart_status);
            }
            return;
        case ctl::confirm_cancel:
            return toggle_flag(cfg.confirm_cancel, state);
        case ctl::pin_position:
            cfg.pin_position =
                cfg.pin_position == PinPosition::Original ? PinPosition::Center : PinPosition::Original;
            state.dirty = true;
            return;
        case ctl::double_click:
            cfg.double_click_action = cfg.double_click_action == DoubleClickAction::Copy
                                          ? DoubleClickAction::Pin
                                          : DoubleClickAction::Copy;
            state.dirty = true;
            return;
        case ctl::window_snap:
            return toggle_flag(cfg.window_snap, state);
        case ctl::control_snap:
            return toggle_flag(cfg.control_snap, state);
        case ctl::key_hints:
            return toggle_flag(cfg.key_hints, state);
        case ctl::color_picker:
            return toggle_flag(cfg.color_picker, state);
        case ctl::quick_save_notify:
            return toggle_flag(cfg.quick_save.notify, state);
        case ctl::quick_save_also_copy:
            return toggle_flag(cfg.quick_save.also_copy, state);
        case ctl::theme_follow:
            return set_theme_choice(state, ThemeSetting::Follow, fx);
        case ctl::theme_light:
            return set_theme_choice(state, ThemeSetting::Light, fx);
        case ctl::theme_dark:
            return set_theme_choice(state, ThemeSetting::Dark, fx);
        case ctl::language:
        case ctl::update_mode:
        case ctl::save_format:
        case ctl::on_exist:
            if (state.open_dropdown && state.open_dropdown->id == tag) {
                state.open_dropdown.reset();
            } else {
                state.open_dropdown =
                    OpenDropdown{tag, dropdown_box_rect(state.scale, c, dropdown_current_text(state, tag))};
            }
            // The list now covers the page, so the row's hover highlight is dropped.
            state.hover = {};
            return;
        case ctl::open_log_folder:
            return fx.open_log_folder();
        case ctl::link_site:
            return fx.open_web(kProjectSiteUrl);
        case ctl::link_project:
            return fx.open_web(kProjectPageUrl);
        case ctl::link_licenses:
            return fx.open_web(kLicensesUrl);
        case ctl::update_button:
            if (!state.update.busy()) fx.press_update_button(cfg);
            return;
        case ctl::feedback:
            state.status_toast =
                std::string(settings_text(fx.copy_system_info(state) ? SettingsText::SystemInfoCopied
                                                                     : SettingsText::SystemInfoCopyFailed));
            fx.start_toast_timer();
            return;
        case ctl::save_folder:
            // Without a picked folder, the stored one is kept and dirty is not set.
            if (std::optional<std::string> picked = fx.pick_folder(resolve_save_folder(state, process_env))) {
                cfg.quick_save.dir = std::move(*picked);
                state.dirty = true;
            }
            return;
        case ctl::file_name:
            state.text_edit = begin_text_edit(cfg.quick_save);
            place_text_box_ime(state, layout, fx);
            return;
        case ctl::open_save_folder: {
            const std::string folder = quick_save_preview_folder(state, process_env);
            if (fx.folder_exists(folder))
                fx.open_folder(folder);
            else
                fx.inform(settings_text_with(SettingsText::SaveFolderMissing, {"dir", folder}));
            return;
        }
        case ctl::variables:
            state.variables_tip_open = !state.variables_tip_open;
            return;
        default:
            // Scale tags map to the setting by offset: tag 51 gives value 2. Tags with no action
            // here, such as the shortcut note, fall through and do nothing.
            if (tag >= ctl::scale_auto && tag <= ctl::scale_200) {
                const auto option = static_cast<UiScaleSetting>(tag - ctl::scale_auto);
                if (cfg.ui_scale != option) {
                    cfg.ui_scale = option;
                    // The scale changes every rect, so the hover and the open list, which belong
                    // to the old layout, are dropped with it.
                    state.scale = fx.ui_scale_factor(option);
                    state.hover = {};
                    state.open_dropdown.reset();
                    state.dirty = true;
                }
            }
            return;
    }
}

}  // namespace

// The order of the checks is the stacking order: toast, drop-down, variables tip, then the page.
// Each of the first three consumes the click, so it does not also act on what lies beneath.
void settings_click(SettingsState& state, std::int32_t x, std::int32_t y, SettingsEffects& fx) {
    const SettingsLayout layout = layout_current_page(state);
    const SettingsMetrics m = settings_metrics(state.scale);
    if (toast_hit(state, layout, x, y)) {
        const IRect toast = status_toast_rect(state, layout.height);
        if (contains(status_toast_link_rect(state, toast), x, y)) fx.open_web(kFeedbackUrl);
        state.status_toast.reset();
        return;
    }
    if (state.open_dropdown) {
        // Must run while open_dropdown is still set, since the list's rect is derived from it. A
        // click outside the options just closes the list.
        if (const std::optional<std::size_t> option = hovered_option(state, layout, x, y)) {
            const std::uint8_t id = state.open_dropdown->id;
            // Kept from before the choice, so language_changed fires only when the language really
            // differs.
            const LanguageSetting language = state.config.language;
            if (dropdown_choose(state.config, id, *option)) {
                state.dirty = true;
                if (id == ctl::language && state.config.language != language)
                    fx.language_changed(state.config.language);
            }
        }
        state.open_dropdown.reset();
        state.hover = {};
        return;
    }
    if (state.variables_tip_open) {
        state.variables_tip_open = false;
        return;
    }
    // Done before the page can change, so an unfinished file name is kept whatever the click goes
    // on to hit.
    commit_text_box(state);
    if (x < m.sidebar) {
        if (m.tab > 0 && y >= 0 && y / m.tab <= 5) {
            state.page = static_cast<SettingsPage>(y / m.tab);
            // capture_hotkey looks only at capture_row, so a capture left running would keep
            // taking keys for a row no longer shown.
            end_hotkey_capture(state, fx);
            state.hover = {};
        }
        return;
    }
    if (const std::optional<ShortcutSection> sec = hit_test_section_tab(layout, x, y);
        sec && *sec != state.section) {
        state.section = *sec;
        end_hotkey_capture(state, fx);
        state.hover = {};
        return;
    }
    const std::optional<ControlHit> hit = hit_test_control(state, layout, x, y);
    if (!hit) {
        end_hotkey_capture(state, fx);
        return;
    }
    click_control(state, layout, *hit, fx);
}

// Takes one key for the row being captured; without a capture it does nothing, so handlers can
// call it freely.
void capture_hotkey(SettingsState& state, std::uint32_t key, KeyMods mods, SettingsEffects& fx) {
    if (!state.capture_row) return;
    // A modifier alone does not finish the capture; it waits for the key pressed with it.
    if (key == vk::shift || key == vk::control || key == vk::menu || key == vk::lwin || key == vk::rwin)
        return;
    const std::size_t row = *state.capture_row;
    // Escape cancels and keeps the old shortcut, so it cannot itself be assigned here.
    if (key == vk::escape) {
        end_hotkey_capture(state, fx);
        fx.repaint();
        return;
    }
    std::uint32_t modifiers = 0;
    if (key != 4 && key != 5 && key != 6) {
        // Bits are Alt 1, Ctrl 2, Shift 4 and Win 8, so Ctrl+Shift gives 6. Keys 4, 5 and 6 are
        // stored without modifiers even if some are held.
        modifiers =
            (mods.shift ? 4u : 0u) | (mods.ctrl ? 2u : 0u) | (mods.alt ? 1u : 0u) | (mods.win ? 8u : 0u);
    }
    // Must come before the conflict check, so that the comparison uses the same value that would
    // be stored.
    if (shortcut_rows()[row].kind == ShortcutKind::PlainKey) modifiers = 0;
    if (const std::optional<std::size_t> other = shortcut_conflict(state.config, row, {key, modifiers})) {
        // On a conflict both rows keep their shortcuts. The capture is over and the redraw
        // requested before the warning appears.
        end_hotkey_capture(state, fx);
        fx.repaint();
        fx.warn(settings_text_with(SettingsText::KeyAlreadyUsed,
                                   {"name", settings_text(shortcut_rows()[*other].label)}));
        return;
    }
    shortcut_set(state.config, row, {key, modifiers});
    state.dirty = true;
    end_hotkey_capture(state, fx);
    fx.repaint();
}

void settings_key_down(SettingsState& state, std::uint32_t key, KeyMods mods, SettingsEffects& fx) {
    // A running edit takes every key, so none of them reaches the drop-down or a capture.
    if (state.text_edit) {
        TextEdit& edit = *state.text_edit;
        switch (key) {
            case vk::back:
                text_box_key(edit, TextBoxKey::Backspace);
                break;
            case vk::del:
                text_box_key(edit, TextBoxKey::Delete);
                break;
            case vk::left:
                text_box_key(edit, TextBoxKey::Left);
                break;
            case vk::right:
                text_box_key(edit, TextBoxKey::Right);
                break;
            case vk::home:
                text_box_key(edit, TextBoxKey::Home);
                break;
            case vk::end:
                text_box_key(edit, TextBoxKey::End);
                break;
            case vk::enter:
            case vk::escape:
                // Escape commits just as Enter does; it does not discard the edit. `edit` refers
                // into text_edit, which this call resets, so the function must return here.
                commit_text_box(state);
                fx.repaint();
                return;
            case vk::v:
                // Only Ctrl+V pastes. A plain V inserts nothing here, since typed characters
                // arrive through settings_char.
                if (mods.ctrl)
                    if (std::optional<std::string> text = fx.clipboard_text())
                        insert_into_text_box(edit, *text);
                break;
            default:
                return;
        }
        place_text_box_ime(state, layout_current_page(state), fx);
        fx.repaint();
        return;
    }
    if (key == vk::escape && state.open_dropdown) {
        state.open_dropdown.reset();
        fx.repaint();
        return;
    }
    capture_hotkey(state, key, mods, fx);
}

void settings_key_up(SettingsState& state, std::uint32_t key, KeyMods mods, SettingsEffects& fx) {
    if (state.text_edit) return;
    // Windows normally reports Print Screen on key-up only, so this is where it can be captured.
    // Other keys are ignored to avoid handling them twice.
    if (key == vk::snapshot) capture_hotkey(state, key, mods, fx);
}

void settings_char(SettingsState& state, char32_t c, SettingsEffects& fx) {
    if (!state.text_edit || !text_box_accepts(c)) return;
    insert_char_into_text_box(*state.text_edit, c);
    place_text_box_ime(state, layout_current_page(state), fx);
    fx.repaint();
}

void settings_ime_result(SettingsState& state, std::string_view text, SettingsEffects& fx) {
    if (!state.text_edit) return;
    insert_into_text_box(*state.text_edit, text);
    place_text_box_ime(state, layout_current_page(state), fx);
    fx.repaint();
}

void settings_ime_start(SettingsState& state, SettingsEffects& fx) {
    place_text_box_ime(state, layout_current_page(state), fx);
}

void settings_mouse_key(SettingsState& state, std::uint32_t key, SettingsEffects& fx) {
    if (state.text_edit) return;
    // Mouse buttons go through the same capture path as keys, with no modifiers passed.
    capture_hotkey(state, key, {}, fx);
}

void settings_toast_timer(SettingsState& state, SettingsEffects& fx) {
    // The toast may already have been dismissed by a click when the timer fires.
    if (!state.status_toast) return;
    state.status_toast.reset();
    fx.repaint();
}

void settings_autostart_status(SettingsState& state, const AutostartStatus& status, SettingsEffects& fx) {
    state.autostart_status = status;
    fx.repaint();
}

void settings_autostart_done(SettingsState& state, const AutostartStatus& before,
                             const AutostartStatus& after, SettingsEffects& fx) {
    // Clearing the flag lets the switch be clicked again, whether or not the change worked.
    state.autostart_busy = false;
    state.autostart_status = after;
    fx.repaint();
    const bool was_on = before.kind == AutostartStatus::Kind::Installed;
    const bool is_on = after.kind == AutostartStatus::Kind::Installed;
    // An unchanged state means the toggle failed. Installed before and after gives the disable
    // message; not installed both times gives the enable message.
    if (was_on != is_on) return;
    const SettingsText text =
        was_on ? SettingsText::AutostartDisableFailed : SettingsText::AutostartEnableFailed;
    fx.warn(fill_placeholders(settings_text(text), {{"reason", autostart_status_text(after)}}));
}

// The commit can still change the config and set dirty, so read dirty after this call, not before.
void settings_closing(SettingsState& state, SettingsEffects& fx) {
    end_hotkey_capture(state, fx);
    commit_text_box(state);
}

}  // namespace velmora
