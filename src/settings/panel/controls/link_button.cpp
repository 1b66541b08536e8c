// link_button.cpp: button texts, placement and drawing.
#include "settings/panel/controls/link_button.h"

#include <algorithm>

#include "common/num.h"
#include "i18n/texts.h"
#include "render/paint.h"
#include "render/text.h"

namespace velmora {

// Supplies the settings window's buttons with their text and state, their rectangle and their
// painting. Both rect functions measure the text at 15 * s and leave placement to
// place_link_button. The drawing functions use that same font size, so a change to it must be made
// in all of them or the text no longer matches its button.
LinkRowText link_row_text(std::uint8_t id, const UpdateState& update) {
    auto fixed = [](SettingsText t) { return LinkRowText{std::string(settings_text(t)), true, false}; };
    switch (id) {
        case ctl::reset_shortcuts:
            return fixed(SettingsText::ResetAllShortcuts);
        case ctl::variables:
            return fixed(SettingsText::TemplateVariables);
        case ctl::open_save_folder:
            return fixed(SettingsText::OpenSaveFolder);
        case ctl::open_log_folder:
            return fixed(SettingsText::OpenLogFolder);
        case ctl::update_button: {
            using K = UpdateState::Kind;
            const bool highlighted = update.kind == K::Available || update.kind == K::Failed;
            return {update_state_text(update), !update.busy(), highlighted};
        }
        default:
            // An id without a button gets an empty text, but enabled keeps its default of true.
            return {};
    }
}

IRect place_link_button(IRect value, float text_width, float s) {
    const std::int32_t min_w = settings_t(90, s);
    const std::int32_t want = sat_cast<std::int32_t>(2 * 16 * s + text_width);
    // The lower bound is itself limited to the box width, because std::clamp is undefined when the
    // low bound exceeds the high one. With min_w 90, a wanted 72 becomes 90, or 80 in a box 80
    // wide.
    const std::int32_t w = std::clamp(want, std::min(min_w, value.width), std::max(value.width, 0));
    const std::int32_t h = settings_t(30, s);
    return {value.x + value.width - w, value.y + (value.height - h) / 2, w, h};
}

IRect link_button_rect(float s, const SettingsControl& control, const UpdateState& update) {
    const LinkRowText t = link_row_text(control.id.tag, update);
    return place_link_button(control.value_rect, measure_text(t.text, ui_font(15 * s)).width, s);
}

IRect feedback_link_rect(float s, const SettingsControl& header) {
    return place_link_button(
        header.value_rect, measure_text(settings_text(SettingsText::FeedbackLink), ui_font(15 * s)).width, s);
}

void draw_link_button(Canvas& canvas, const ThemePalette& p, float s, IRect rect, std::string_view text,
                      bool highlighted, bool hovered) {
    const bool lit = highlighted || hovered;
    Rgba fill = p.fill;
    // The lit state has its own colour; otherwise the palette's fill is made opaque here, while
    // draw_disabled_button keeps the palette's alpha.
    fill.a = 255;
    fill_rounded_rect(canvas, rect, 6 * s, lit ? p.active : fill, lit ? p.accent : p.border);
    draw_text_centered(text_engine(), canvas, rect, text, ui_font(15 * s), lit ? p.accent : p.text);
}

void draw_disabled_button(Canvas& canvas, const ThemePalette& p, float s, IRect rect, std::string_view text) {
    fill_rounded_rect(canvas, rect, 6 * s, p.fill, p.border);
    draw_text_centered(text_engine(), canvas, rect, text, ui_font(15 * s), p.secondary_text);
}

}  // namespace velmora
