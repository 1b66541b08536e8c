// settings_paint.h: drawing the whole settings window into a canvas of t(720) x the layout height:
// background, sidebar, page title, every control, and the tooltip, drop-down list and toast above them.
#pragma once

#include <string>

#include "render/canvas.h"
#include "settings/panel/settings_layout.h"
#include "settings/settings_state.h"

namespace velmora {

// A label as it is drawn: the text (shortened with "…" when the row leaves too little room) and the
// horizontal span it may take.
struct FittedLabel {
    std::string text;
    std::int32_t x = 0;
    std::int32_t limit = 0;  // the label ends before this x
};
// The label text of a row control: the General page's pin and double-click rows name the current choice.
std::string control_label_text(const SettingsState& state, const SettingsControl& control);
FittedLabel fit_control_label(const SettingsState& state, const SettingsControl& control);

// Whether a switch is on: a chip's item is visible, a boolean field is set, auto-start is installed.
bool toggle_is_on(const SettingsState& state, const SettingsControl& control);
bool radio_is_selected(const SettingsState& state, std::uint8_t tag);

// `support_image` is the decoded support picture, or null when there is none.
void paint_settings_panel(Canvas& canvas, const SettingsState& state, const SettingsLayout& layout,
                          const Canvas* support_image);

}  // namespace velmora
