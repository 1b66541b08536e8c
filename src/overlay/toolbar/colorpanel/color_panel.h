// color_panel.h: the colour panel for the two swatch colours: its geometry and hit test, the HSV
// maths, opening it from a swatch button, presses, drags and releases that change the swatch (and the
// selected annotation), the relay of the swatch pair, and its painting.
#pragma once

#include <array>
#include <optional>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"

namespace velmora {

inline constexpr std::array<Rgba, 12> kColorPanelPresets = {
    Rgba{0xFF, 0xFF, 0xFF, 255}, Rgba{0x00, 0x00, 0x00, 255}, Rgba{0x9E, 0x9E, 0x9E, 255},
    Rgba{0xE5, 0x39, 0x35, 255}, Rgba{0xFB, 0x8C, 0x00, 255}, Rgba{0xFD, 0xD8, 0x35, 255},
    Rgba{0x43, 0xA0, 0x47, 255}, Rgba{0x00, 0xAC, 0xC1, 255}, Rgba{0x1E, 0x88, 0xE5, 255},
    Rgba{0x8E, 0x24, 0xAA, 255}, Rgba{0xD8, 0x1B, 0x60, 255}, Rgba{0x6D, 0x4C, 0x41, 255},
};

// The panel's rectangle for a swatch button: S(208) wide, centred on the button, above the bar or below
// it when there is no room above, kept S(4) inside `bounds` (the button's monitor).
IRect color_panel_rect(IRect button, IRect bar, IRect bounds, float scale);

IRect hue_bar_rect(const ColorPanel& panel);
IRect sv_square_rect(const ColorPanel& panel);
IRect swatch_rect(const ColorPanel& panel, int index);

enum class ColorPanelPart : std::uint8_t { None, HueBar, Square, Preset };
struct ColorPanelHit {
    ColorPanelPart part = ColorPanelPart::None;
    int preset = 0;
    bool operator==(const ColorPanelHit&) const = default;
};
ColorPanelHit colorpanel_hit_test(const ColorPanel& panel, IPoint p);
// Hue, or saturation and value, from a point, by the part being dragged.
void drag_color_panel(ColorPanel& panel, IPoint p);

// Opaque RGBA of a hue (degrees, any value), saturation and value (clamped to 0..1).
Rgba hsv_to_rgba(float hue, float saturation, float value);
Rgba color_panel_rgb(const ColorPanel& panel);

// The swatch pair goes to the main window, which keeps it in the configuration.
void publish_swatch_colors(const std::array<Rgba, 2>& colors);

// Opens the panel for swatch slot 0 or 1 of this toolbar button (a panel already open closes first).
void open_color_panel(OverlayState& state, OverlayEffects& fx, std::uint32_t slot, IRect button);
// Closes an open panel (ending its drag and hover) and repaints what it covered.
void close_color_panel(OverlayState& state, OverlayEffects& fx);

// A press while the panel is open: true when the panel took it (inside the panel); outside it closes.
bool color_panel_press(OverlayState& state, OverlayEffects& fx, IPoint p);
// A pointer move: true when the panel took it (a drag, or hovering over the panel).
bool color_panel_move(OverlayState& state, OverlayEffects& fx, IPoint p);
// The release that ends a drag: true when there was one.
bool color_panel_release(OverlayState& state, OverlayEffects& fx);

void paint_color_panel_into(const OverlayState& state, Canvas& canvas);

}  // namespace velmora
