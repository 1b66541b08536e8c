// link_button.h: the settings window's push buttons ("Reset all", "Open folder", the update button, ...):
// their text and state, their placement inside a value box, and their drawing.
#pragma once

#include <cstdint>
#include <string>

#include "app/theme.h"
#include "render/canvas.h"
#include "render/geometry.h"
#include "settings/panel/settings_layout.h"
#include "update/update_state.h"

namespace velmora {

struct LinkRowText {
    std::string text;
    bool enabled = true;
    bool highlighted = false;
};
// The button of a control: fixed texts for the page buttons, the update state's text for the update button.
LinkRowText link_row_text(std::uint8_t id, const UpdateState& update);

// Right-aligned in the value box: width clamp(trunc(32 x scale + text width), t(90), value width), t(30)
// high, centred vertically.
IRect place_link_button(IRect value, float text_width, float scale);
IRect link_button_rect(float scale, const SettingsControl& control, const UpdateState& update);
IRect feedback_link_rect(float scale, const SettingsControl& header);

void draw_link_button(Canvas& canvas, const ThemePalette& palette, float scale, IRect rect,
                      std::string_view text, bool highlighted, bool hovered);
// The update button while an operation runs: an outline and the text in the secondary colour.
void draw_disabled_button(Canvas& canvas, const ThemePalette& palette, float scale, IRect rect,
                          std::string_view text);

}  // namespace velmora
