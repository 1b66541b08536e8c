// Frames of the settings window: every page in the light and the dark palette at scale 1 with
// fixed-metrics glyphs, against the golden PNGs under tests/data/golden/settings (VELMORA_UPDATE_GOLDEN=1
// rewrites them), each with probes whose colours follow from the drawing rules; and the list, toast and
// tooltip drawn above the controls.
#include <gtest/gtest.h>

#include <string>

#include "render/golden.h"
#include "settings/panel/settings_paint.h"
#include "settings/settings_interaction.h"
#include "settings_fixture.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;
using testing::ScopedTextEngine;

PremulPixel opaque_pixel(Rgba c) { return premultiply(Rgba{c.r, c.g, c.b, 255}); }

// A colour over the opaque fill colour, as a source-over blend lays it down.
PremulPixel over_fill(Rgba top, Rgba fill) {
    auto mix = [&](std::uint8_t t, std::uint8_t f) {
        return std::uint8_t((t * top.a + f * (255 - top.a) + 127) / 255);
    };
    return {mix(top.r, fill.r), mix(top.g, fill.g), mix(top.b, fill.b), 255};
}

bool near(PremulPixel a, PremulPixel b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

class SettingsGolden : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SettingsGolden, PageFrame) {
    const auto [page_number, dark] = GetParam();
    FixedTextEngine engine(8, 18);
    ScopedTextEngine scoped(engine);
    LanguageGuard lang(UiLanguage::En);
    SettingsState state;
    state.page = static_cast<SettingsPage>(page_number);
    state.palette = dark ? &kDarkPalette : &kLightPalette;
    state.autostart_status = AutostartStatus{};
    state.preview_time.local = {2026, 3, 4, 5, 6, 7};
    state.config.quick_save.dir = "C:\\Users\\someone\\Pictures\\Screenshots\\velmora\\archive";
    state.config.toolbar.hide("edit.undo");
    state.config.hotkey.recapture_key = 0;
    const SettingsLayout layout = layout_current_page(state);
    Result<Canvas> canvas = Canvas::create(settings_t(720, 1), layout.height);
    ASSERT_TRUE(canvas);
    paint_settings_panel(*canvas, state, layout, nullptr);

    const ThemePalette& p = *state.palette;
    const Rgba fill{p.fill.r, p.fill.g, p.fill.b, 255};
    // Background, sidebar separator at x = 123, the current tab's accent bar at its left edge and its
    // active-coloured body.
    EXPECT_TRUE(near(canvas->pixel(700, layout.height - 3), opaque_pixel(p.fill)));
    EXPECT_TRUE(near(canvas->pixel(123, layout.height - 3), over_fill(p.separator, fill)));
    const int tab_mid = page_number * 44 + 22;
    EXPECT_TRUE(near(canvas->pixel(1, tab_mid), opaque_pixel(p.accent)));
    EXPECT_TRUE(near(canvas->pixel(100, tab_mid), over_fill(p.active, fill)));
    if (state.page == SettingsPage::General) {
        // The second row's switch is on: its track 4 px inside the left end is the switch-on colour;
        // the first row's (auto-start not installed) is off.
        EXPECT_TRUE(near(canvas->pixel(696 - 36 + 4, 40 + 46 + 23), opaque_pixel(p.switch_on)));
        EXPECT_TRUE(near(canvas->pixel(696 - 4, 40 + 23), opaque_pixel(p.switch_off)));
    }

    const std::string name =
        std::string("settings/page") + std::to_string(page_number) + (dark ? "_dark" : "_light") + ".png";
    testing::expect_matches_golden_in("golden", *canvas, name);
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsGolden,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Bool()));

// The layers above the controls: the open language list over the General page with a toast at the
// bottom, and the variables tooltip of the Save page.
TEST(SettingsGoldenOverlays, DropdownToastAndTooltip) {
    FixedTextEngine engine(8, 18);
    ScopedTextEngine scoped(engine);
    LanguageGuard lang(UiLanguage::En);
    SettingsState state;
    state.palette = &kLightPalette;
    state.autostart_status = AutostartStatus{};
    state.config.language = LanguageSetting::En;
    SettingsLayout layout = layout_current_page(state);
    for (const SettingsControl& c : layout.controls)
        if (c.id.tag == ctl::language && c.kind == SettingsControlKind::Dropdown)
            state.open_dropdown = OpenDropdown{ctl::language, c.value_rect};
    state.status_toast = "System info copied";
    Result<Canvas> canvas = Canvas::create(720, layout.height);
    ASSERT_TRUE(canvas);
    paint_settings_panel(*canvas, state, layout, nullptr);
    const auto popup = dropdown_popup_rect(state, layout);
    ASSERT_TRUE(popup);
    const Rgba fill{kLightPalette.fill.r, kLightPalette.fill.g, kLightPalette.fill.b, 255};
    // The current option (English, the fourth) sits on the active colour, 2 px inside its row's left end.
    const int option_y = popup->rect.y + 5 + 3 * 30 + 15;
    EXPECT_TRUE(near(canvas->pixel(popup->rect.x + 5 + 2, option_y), over_fill(kLightPalette.active, fill)));
    // The list is opaque: the row under it does not show through between its options' texts.
    EXPECT_TRUE(near(canvas->pixel(popup->rect.x + popup->rect.width - 8, popup->rect.y + 5 + 15),
                     opaque_pixel(fill)));
    const IRect toast = status_toast_rect(state, layout.height);
    const IRect link = status_toast_link_rect(state, toast);
    EXPECT_TRUE(
        near(canvas->pixel(link.x + 3, link.y + link.height / 2), opaque_pixel(kLightPalette.accent)));
    EXPECT_EQ(toast.y + toast.height, layout.height - 12);
    testing::expect_matches_golden_in("golden", *canvas, "settings/general_dropdown_toast.png");

    SettingsState save;
    save.page = SettingsPage::Save;
    save.palette = &kDarkPalette;
    save.variables_tip_open = true;
    layout = layout_current_page(save);
    Result<Canvas> tip = Canvas::create(720, layout.height);
    ASSERT_TRUE(tip);
    paint_settings_panel(*tip, save, layout, nullptr);
    testing::expect_matches_golden_in("golden", *tip, "settings/save_variables_tooltip.png");
}

}  // namespace
}  // namespace velmora
