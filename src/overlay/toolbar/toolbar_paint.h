// toolbar_paint.h: painting the toolbar and its pop-ups into the frame canvas: the bar with its
// separators and buttons in their hover, active and disabled states, the property-row chips and
// sliders, the line-style and badge-mark menus, the font list (each family in its own face) and the
// tooltip. The frame (frame.cpp) decides whether each piece is drawn; these only draw.
#pragma once

#include <string_view>

#include "app/theme.h"
#include "overlay/overlay_state.h"
#include "render/canvas.h"
#include "render/text.h"

namespace velmora {

// `origin` is where the canvas's top-left pixel lies in overlay pixels: the frame draws the bar into a
// small canvas over the part it repaints.
void paint_toolbar_bar(Canvas& canvas, const OverlayState& state, TextPainter& text, IPoint origin = {});
void paint_line_style_menu_popup(Canvas& canvas, const OverlayState& state);
void paint_badge_mark_menu_popup(Canvas& canvas, const OverlayState& state, TextPainter& text);
void paint_font_list_popup(Canvas& canvas, const OverlayState& state, TextEngine& text);

// A property-row chip: selected, a rounded background in the active colour and the label in accent;
// otherwise the label alone in the text colour.
void draw_option_chip(Canvas& canvas, IRect rect, bool selected, std::string_view label,
                      const ThemePalette& palette, float scale, TextPainter& text);
// A slider: the label right-aligned before the track, the value text after it, the track with its
// filled part and the knob at the value's place in [minimum, maximum].
void draw_value_slider(Canvas& canvas, IRect track, std::string_view label, float value, float minimum,
                       float maximum, std::string_view value_text, const ThemePalette& palette, float scale,
                       TextPainter& text);

}  // namespace velmora
