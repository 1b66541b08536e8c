// The two palettes and how a theme setting picks one.
#include "app/theme.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Theme, SettingAndSystemValueChooseThePalette) {
    // The system value matters for Follow alone: Light stays light with 0, and Dark stays dark
    // with 1. For Follow, anything but 1 gives dark, including no value at all.
    const struct {
        ThemeSetting setting;
        std::optional<std::uint32_t> apps_use_light_theme;
        bool dark;
    } cases[] = {
        {ThemeSetting::Light, std::nullopt, false}, {ThemeSetting::Light, 0u, false},
        {ThemeSetting::Dark, std::nullopt, true},   {ThemeSetting::Dark, 1u, true},
        {ThemeSetting::Follow, 1u, false},          {ThemeSetting::Follow, 0u, true},
        {ThemeSetting::Follow, 2u, true},            // only exactly 1 is light
        {ThemeSetting::Follow, std::nullopt, true},  // value missing or unreadable
    };
    for (const auto& c : cases) {
        // The message prints 99 for a missing value, a number that no row uses.
        EXPECT_EQ(theme_is_dark_for(c.setting, c.apps_use_light_theme), c.dark)
            << static_cast<int>(c.setting) << " " << c.apps_use_light_theme.value_or(99);
    }
}

TEST(Theme, PalettesAreTheTwoConstants) {
    // Addresses are compared, not colours, so theme_palette must return a reference to the
    // constant itself; a copy with equal colours would fail.
    EXPECT_EQ(&theme_palette(true), &kDarkPalette);
    EXPECT_EQ(&theme_palette(false), &kLightPalette);
    // The fourteen slots in their order, as packed words (R in the low byte).
    const auto packed = [](const ThemePalette& p) {
        // The order here must match the two lists below. A slot added or moved in one place shifts
        // every later comparison.
        return std::array<std::uint32_t, 14>{
            pack_rgba(p.fill),      pack_rgba(p.border),         pack_rgba(p.icon),
            pack_rgba(p.dim_icon),  pack_rgba(p.separator),      pack_rgba(p.accent),
            pack_rgba(p.active),    pack_rgba(p.swatch_border),  pack_rgba(p.marker_icon),
            pack_rgba(p.text),      pack_rgba(p.secondary_text), pack_rgba(p.hover),
            pack_rgba(p.switch_on), pack_rgba(p.switch_off)};
    };
    // In 0xFFE8731A the low byte gives R = 0x1A. Accent (sixth) and switch_on (thirteenth) share
    // this word in both palettes, while active (seventh) differs between them in its top byte
    // alone: 0x28 here, 0x5A in the dark one.
    EXPECT_EQ(packed(kLightPalette),
              (std::array<std::uint32_t, 14>{0xF6F8F8F8, 0x2D000000, 0xEB282828, 0x41282828, 0x19000000,
                                             0xFFE8731A, 0x28E8731A, 0x3C000000, 0xDC007CA6, 0xFF282828,
                                             0xFF787878, 0x0A000000, 0xFFE8731A, 0xFFB4B4B4}));
    EXPECT_EQ(packed(kDarkPalette),
              (std::array<std::uint32_t, 14>{0xF0202020, 0x3CFFFFFF, 0xEBFFFFFF, 0x46FFFFFF, 0x28FFFFFF,
                                             0xFFE8731A, 0x5AE8731A, 0x78000000, 0xA000E6FF, 0xEBFFFFFF,
                                             0xFF969696, 0x12FFFFFF, 0xFFE8731A, 0xFF787878}));
}

}  // namespace
}  // namespace velmora
