// settings_fixture.h: a settings state in English with fixed-metrics text, a recorder of the window's
// effects, and helpers that find a control on the current page and click it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "i18n/texts.h"
#include "settings/panel/controls/link_button.h"
#include "settings/settings_interaction.h"
#include "support/fixed_text.h"
#include "support/language_guard.h"

namespace velmora::testing {

// Stands in for the window behind the settings handlers: it answers their questions from canned
// fields and keeps what they ask for in lists and counters. A test sets those fields, sends input
// through the helpers of SettingsFixture, then reads state for what the handlers changed and fx
// for what they requested. The helpers share one path: lay out the page from the current state,
// take the centre of a rectangle and pass that point to settings_click.
class RecordingSettingsEffects final : public SettingsEffects {
  public:
    std::vector<std::string> confirms, warnings, infos, webs, folders_opened;
    bool answer_yes = true;
    bool folder_present = false;
    std::optional<std::string> picked_folder;
    std::optional<std::string> clipboard;
    bool clipboard_ok = true;
    std::vector<AutostartStatus> toggles;
    int update_presses = 0, log_folders = 0, toast_timers = 0, relayouts = 0, repaints = 0;
    std::vector<LanguageSetting> languages;
    bool dark_system = false;
    std::vector<bool> title_bars;
    int ime_detached = 0, ime_restored = 0;
    std::vector<std::pair<int, int>> ime_places;

    bool confirm(std::string_view t) override {
        confirms.emplace_back(t);
        return answer_yes;
    }
    void warn(std::string_view t) override { warnings.emplace_back(t); }
    void inform(std::string_view t) override { infos.emplace_back(t); }
    void open_web(std::string_view u) override { webs.emplace_back(u); }
    bool folder_exists(std::string_view) override { return folder_present; }
    void open_folder(std::string_view f) override { folders_opened.emplace_back(f); }
    void open_log_folder() override { ++log_folders; }
    std::optional<std::string> pick_folder(std::string_view) override { return picked_folder; }
    std::optional<std::string> clipboard_text() override { return clipboard; }
    bool copy_system_info(const SettingsState&) override { return clipboard_ok; }
    void start_autostart_toggle(const AutostartStatus& s) override { toggles.push_back(s); }
    void press_update_button(const Config&) override { ++update_presses; }
    void language_changed(LanguageSetting l) override { languages.push_back(l); }
    // Follow takes its answer from dark_system, so a test imitates a change of the system theme by
    // flipping that field.
    bool theme_is_dark(ThemeSetting t) override {
        return t == ThemeSetting::Dark || (t == ThemeSetting::Follow && dark_system);
    }
    void set_dark_title_bar(bool d) override { title_bars.push_back(d); }
    // The enumerator's number picks the factor in quarter steps from 1: number 3 gives 1 + 0.25 *
    // 2 = 1.5.
    float ui_scale_factor(UiScaleSetting o) override {
        return o == UiScaleSetting::Auto ? 1.0f : 1.0f + 0.25f * float(static_cast<int>(o) - 1);
    }
    void detach_ime() override { ++ime_detached; }
    void restore_ime() override { ++ime_restored; }
    void place_ime(std::int32_t x, std::int32_t y) override { ime_places.emplace_back(x, y); }
    void start_toast_timer() override { ++toast_timers; }
    void relayout() override { ++relayouts; }
    void repaint() override { ++repaints; }
};

class SettingsFixture : public ::testing::Test {
  protected:
    FixedTextEngine engine{8, 18};
    // Built from engine, so it must stay declared after it: members are constructed in order and
    // destroyed in reverse.
    ScopedTextEngine scoped{engine};
    LanguageGuard lang{UiLanguage::En};
    SettingsState state;
    RecordingSettingsEffects fx;

    void SetUp() override {
        state.autostart_status = AutostartStatus{};
        state.preview_time.local = {2026, 3, 4, 5, 6, 7};
        // The same moment as the local fields read as UTC: 18367 s past midnight is 5 h 6 min 7 s.
        state.preview_time.unix_ms = 1772600767000;
    }

    // The pointer leads into the layout member, so it is good only until the next control(),
    // click() or go_to_section(). Chips and kinds numbered above 10 are passed over even if their
    // tag matches; null means nothing matched.
    const SettingsControl* control(std::uint8_t tag) {
        layout = layout_current_page(state);
        for (const SettingsControl& c : layout.controls)
            if (static_cast<std::uint8_t>(c.kind) <= 10 && c.id.tag == tag && !c.id.is_chip()) return &c;
        return nullptr;
    }
    static std::pair<int, int> centre(IRect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    // Clicks where a user would: the button of a button row, the key box of a shortcut row (part 1), the
    // clear button (part 2), the value box of anything else.
    void click(std::uint8_t tag, int part = 1) {
        const SettingsControl* c = control(tag);
        // ASSERT leaves click() alone, not the calling test, which runs on with the failure
        // recorded.
        ASSERT_NE(c, nullptr) << "control " << int(tag) << " is not on page " << int(state.page);
        IRect r = part == 2 ? c->extra_rect : c->value_rect;
        if (c->kind == SettingsControlKind::Button) r = link_button_rect(state.scale, *c, state.update);
        if (c->kind == SettingsControlKind::AboutHeader) r = feedback_link_rect(state.scale, *c);
        const auto [x, y] = centre(r);
        settings_click(state, x, y, fx);
    }
    void go_to(SettingsPage page) {
        const SettingsMetrics m = settings_metrics(state.scale);
        // Tabs are stacked in enumerator order, so with 44 px tabs page 3 is hit at y = 3 * 44 +
        // 22 = 154.
        settings_click(state, m.sidebar / 2, static_cast<int>(page) * m.tab + m.tab / 2, fx);
        ASSERT_EQ(state.page, page);
    }
    void go_to_section(ShortcutSection section) {
        layout = layout_current_page(state);
        for (const SettingsControl& c : layout.controls)
            if (c.kind == SettingsControlKind::SectionTab && c.index == static_cast<std::uint8_t>(section)) {
                const auto [x, y] = centre(c.row_rect);
                settings_click(state, x, y, fx);
            }
        ASSERT_EQ(state.section, section);
    }

    SettingsLayout layout;
};

}  // namespace velmora::testing
