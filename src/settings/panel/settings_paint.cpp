// settings_paint.cpp: the settings window's frame.
#include "settings/panel/settings_paint.h"

#include <algorithm>
#include <cmath>

#include "common/env.h"
#include "common/num.h"
#include "i18n/texts.h"
#include "render/draw.h"
#include "render/paint.h"
#include "render/text.h"
#include "settings/panel/controls/link_button.h"
#include "settings/panel/controls/text_box.h"
#include "settings/panel/savepage/save_page.h"
#include "settings/settings_interaction.h"
#include "settings/shortcut_table.h"
#include "update/update_settings.h"

namespace velmora {
namespace {

using K = SettingsControlKind;

// Forces full alpha, so the window background and the pop-ups filled with this colour hide
// whatever was drawn before them, even when the palette's fill is translucent.
Rgba opaque(Rgba c) {
    c.a = 255;
    return c;
}

// Takes the top of the text line as y, which is what centred_y returns. Callers that need bold
// text, or a font they also measure with, call draw_text themselves.
void draw_label_text(Canvas& canvas, float x, float y, std::string_view text, float size, Rgba color) {
    draw_text(canvas, x, y, text, ui_font(size), color);
}

// y of a one-line text of `size` centred in a row.
float centred_y(IRect r, float size) { return float(r.y) + (float(r.height) - 1.2f * size) / 2; }

std::string_view link_value_text(std::uint8_t tag) {
    switch (tag) {
        case ctl::link_site:
            return kProjectSiteUrl.substr(8);
        case ctl::link_project:
            return kProjectPageUrl.substr(8);
        default:
            return settings_text(SettingsText::ViewLicenseList);
    }
}

// The index is the control's position in layout.controls. It counts only while hover.control names
// a control, so a leftover index can't light up a row after the pointer has left.
bool hovered(const SettingsState& state, std::size_t index) {
    return !state.hover.control.is_none() && state.hover.index == index;
}

// The left edge of what a row draws in its value box; the label must end before it.
std::int32_t value_part_left(const SettingsState& state, const SettingsControl& c) {
    // These widths repeat what the draw functions use: 36 for the switch in draw_toggle, 14 for
    // the ring in draw_control, and the shared rect helpers for boxes and buttons. Change both
    // places together, or labels will run under the value part or be cut too early.
    const float s = state.scale;
    const IRect v = c.value_rect;
    switch (c.kind) {
        case K::Toggle:
            return v.x + v.width - settings_t(36, s);
        case K::Radio:
            return v.x + v.width - settings_t(14, s);
        case K::HotkeyBox:
            return v.x;
        case K::Dropdown:
            // The box depends on the text of the current choice, so choosing another option can
            // also change how much of the label fits.
            return dropdown_box_rect(s, c, dropdown_current_text(state, c.id.tag)).x;
        case K::Button:
            return link_button_rect(s, c, state.update).x;
        case K::AboutHeader:
            return feedback_link_rect(s, c).x;
        case K::Link:
            // The text width is rounded up, so the limit never falls to the right of where the
            // link text starts.
            return v.x + v.width -
                   sat_cast<std::int32_t>(
                       std::ceil(measure_text(link_value_text(c.id.tag), ui_font(16 * s)).width));
        case K::TextBox:
        case K::InfoText:
            if (c.id.tag == ctl::shortcut_note) return v.x + v.width;  // its text follows the label
            return v.x;
        default:
            // Kinds with no value part listed here let the label use its whole rectangle.
            return c.label_rect.x + c.label_rect.width;
    }
}

}  // namespace

// Two rows take their label from the config on every call, because the label names the current
// choice and changes when the switch is flipped. The other rows use the label stored at layout
// time.
std::string control_label_text(const SettingsState& state, const SettingsControl& c) {
    if (c.id.tag == ctl::pin_position)
        return std::string(settings_text(state.config.pin_position == PinPosition::Center
                                             ? SettingsText::PinAtScreenCenter
                                             : SettingsText::PinAtOriginalPosition));
    if (c.id.tag == ctl::double_click)
        return std::string(settings_text(state.config.double_click_action == DoubleClickAction::Pin
                                             ? SettingsText::DoubleClickPins
                                             : SettingsText::DoubleClickCopies));
    return c.label;
}

// Cuts the label to the space left of the value part, less a gap of 8 scaled pixels. At scale 1, a
// switch in a value box ending at x 696 starts at 660, so the limit is 652; a label starting at
// 160 then has 492 pixels. The limit is returned too, since draw_about_header uses it to decide
// whether the version fits.
FittedLabel fit_control_label(const SettingsState& state, const SettingsControl& c) {
    FittedLabel out;
    out.x = c.label_rect.x + c.padding;
    out.limit = value_part_left(state, c) - settings_t(8, state.scale);
    const std::string text = control_label_text(state, c);
    out.text = text.empty()
                   ? text
                   : ellipsize_end(text_engine(), text, ui_font(16 * state.scale), float(out.limit - out.x));
    return out;
}

// Derives the switch position from the config on each paint; nothing is stored in the control.
// Toolbar chips are tested first because they are identified by id.item and not by a tag. A tag
// with no case here shows as off.
bool toggle_is_on(const SettingsState& state, const SettingsControl& c) {
    const Config& cfg = state.config;
    if (c.id.is_chip()) return toolbar_item_visible(cfg.toolbar.hidden, c.id.item);
    switch (c.id.tag) {
        case ctl::confirm_cancel:
            return cfg.confirm_cancel;
        case ctl::quick_save_notify:
            return cfg.quick_save.notify;
        case ctl::quick_save_also_copy:
            return cfg.quick_save.also_copy;
        case ctl::start_with_windows:
            // The switch stays off while there is no autostart status yet, as well as for a status
            // other than Installed.
            return state.autostart_status && state.autostart_status->kind == AutostartStatus::Kind::Installed;
        // The label names the current choice; the switch is on for the choice the row is named after.
        case ctl::pin_position:
            return cfg.pin_position == PinPosition::Original;
        case ctl::double_click:
            return cfg.double_click_action == DoubleClickAction::Copy;
        case ctl::window_snap:
            return cfg.window_snap;
        case ctl::control_snap:
            return cfg.control_snap;
        case ctl::key_hints:
            return cfg.key_hints;
        case ctl::color_picker:
            return cfg.color_picker;
        default:
            return false;
    }
}

bool radio_is_selected(const SettingsState& state, std::uint8_t tag) {
    switch (tag) {
        case ctl::theme_follow:
            return state.config.theme == ThemeSetting::Follow;
        case ctl::theme_light:
            return state.config.theme == ThemeSetting::Light;
        case ctl::theme_dark:
            return state.config.theme == ThemeSetting::Dark;
        default:
            // The scale tags must be consecutive and in the same order as the values of ui_scale,
            // because the offset from scale_auto is compared with the stored value. For example,
            // scale_auto gives 0 and the next tag gives 1. Tags outside the range are not
            // selected.
            return tag >= ctl::scale_auto && tag <= ctl::scale_200 &&
                   static_cast<std::uint8_t>(state.config.ui_scale) == tag - ctl::scale_auto;
    }
}

namespace {

// Draws the switch at the right end of v, centred vertically. At scale 1 the pill is 36 by 18 and
// the knob 14 wide, so the knob's centre lies 9 pixels from the pill's left edge when off (2 + 7)
// and 27 when on (36 - 2 - 7).
void draw_toggle(Canvas& canvas, const ThemePalette& p, float s, IRect v, bool on) {
    const std::int32_t w = settings_t(36, s), h = settings_t(18, s), knob = settings_t(14, s);
    const IRect pill{v.x + v.width - w, v.y + (v.height - h) / 2, w, h};
    fill_rounded_rect(canvas, pill, float(h) / 2, on ? p.switch_on : p.switch_off);
    const float cx =
        on ? float(pill.x + pill.width - 2) - float(knob) / 2 : float(pill.x + 2) + float(knob) / 2;
    Path knob_path;
    knob_path.add_circle({cx, float(pill.y) + float(pill.height) / 2}, float(knob) / 2);
    fill_path(canvas, knob_path, Paint::solid({255, 255, 255, 255}));
}

// Draws a group's title with a three-state box after it: an outline when all its items are hidden,
// a tick when all are visible, and a bar when they are mixed.
void draw_group_header(Canvas& canvas, const SettingsState& state, const SettingsControl& c, bool hover) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const float size = 14 * s;
    const float x = float(c.label_rect.x + c.padding);
    draw_label_text(canvas, x, centred_y(c.row_rect, size), c.label, size, p.secondary_text);
    const std::int32_t box = settings_t(16, s);
    // The box follows the measured end of the title at a gap of 10 scaled pixels, so its position
    // shifts with the language and is not a fixed column.
    const IRect r{sat_cast<std::int32_t>(x + measure_text(c.label, ui_font(size)).width) + settings_t(10, s),
                  c.row_rect.y + (c.row_rect.height - box) / 2, box, box};
    const ToolbarGroupState g =
        toolbar_group_state(state.config.toolbar.hidden, static_cast<ToolbarGroup>(c.id.group));
    if (g == ToolbarGroupState::AllHidden) {
        stroke_rounded_rect(canvas, r, 4 * s, hover ? p.text : p.secondary_text);
        return;
    }
    fill_rounded_rect(canvas, r, 4 * s, p.accent);
    const Rgba white{255, 255, 255, 255};
    // The tick's points are fractions of the box side, so it scales with the box. With a side of
    // 16 it runs from about (4.2, 8.3) through (7.0, 11.2) to (12.2, 5.1), relative to the box's
    // corner.
    if (g == ToolbarGroupState::AllVisible) {
        Path mark;
        const float u = float(box);
        mark.move_to({float(r.x) + 0.26f * u, float(r.y) + 0.52f * u});
        mark.line_to({float(r.x) + 0.44f * u, float(r.y) + 0.70f * u});
        mark.line_to({float(r.x) + 0.76f * u, float(r.y) + 0.32f * u});
        Stroke st;
        st.width = std::max(2 * s, 1.0f);
        st.cap = LineCap::Round;
        st.join = LineJoin::Round;
        stroke_path(canvas, mark, Paint::solid(white), st);
    } else {
        // The lower bound of 1 keeps the bar from vanishing at small scales, where the cast would
        // cut 3 x scale to 0. At scale 1 the bar is 8 by 3, placed 4 pixels right of and 6 below
        // the box's corner.
        const std::int32_t bar_h = sat_cast<std::int32_t>(std::max(3 * s, 1.0f));
        const IRect bar{r.x + sat_cast<std::int32_t>(0.25f * float(box)), r.y + (box - bar_h) / 2,
                        sat_cast<std::int32_t>(0.5f * float(box)), bar_h};
        fill_rounded_rect(canvas, bar, 1, white);
    }
}

// Shows the row's shortcut, or the prompt for a key while this row is capturing. An id that
// belongs to no shortcut row draws nothing, because the binding is looked up by row number.
void draw_hotkey_box(Canvas& canvas, const SettingsState& state, const SettingsControl& c, bool hover) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const std::optional<std::size_t> row = shortcut_row_by_id(c.id);
    if (!row) return;
    // Row is known to hold a value by now, so this is true only for the row whose key is being
    // captured.
    const bool capturing = state.capture_row == row;
    fill_rounded_rect(canvas, c.value_rect, 6 * s, capturing ? p.active : p.fill,
                      capturing ? p.accent : p.border);
    const ShortcutBinding b = shortcut_get(state.config, *row);
    std::string text;
    Rgba color = p.text;
    if (capturing) {
        text = settings_text(SettingsText::PressAKey);
        color = p.accent;
    } else {
        text = shortcut_text(b.key, b.modifiers, state.key_chars);
        // A key of 0 means that no key is bound. The text is then drawn in the secondary colour,
        // and the clear icon below is dimmed.
        if (b.key == 0) color = p.secondary_text;
    }
    text =
        ellipsize_end(text_engine(), text, ui_font(16 * s), float(c.value_rect.width - 2 * settings_t(4, s)));
    draw_text_centered(text_engine(), canvas, c.value_rect, text, ui_font(16 * s), color);
    // The clear button's rectangle is part of the layout at all times but is painted only for the
    // hovered or capturing row. Its space is kept free, so nothing shifts when it appears.
    if (capturing || hover) {
        stroke_rounded_rect(canvas, c.extra_rect, 6 * s, p.border);
        // The icon's own box keeps a margin inside the outline, as the toolbar's icons do.
        const std::int32_t in = settings_t(8, s);
        // The margin is taken off both sides: at scale 1 a button 30 pixels wide leaves an icon of
        // 14.
        const IRect icon{c.extra_rect.x + in, c.extra_rect.y + in, c.extra_rect.width - 2 * in,
                         c.extra_rect.height - 2 * in};
        draw_icon_in_rect(canvas, IconId::Close, icon, b.key == 0 ? p.dim_icon : p.icon);
    }
}

// Right-aligns a path in the value box. It is shortened first and the shortened text is measured,
// since aligning by the full text's width would start it too far left.
void draw_path_text(Canvas& canvas, const ThemePalette& p, float s, const SettingsControl& c,
                    const std::string& text) {
    const TextStyle font = ui_font(15 * s);
    const std::string shown = shorten_path_left(text, float(c.value_rect.width), font);
    const float w = measure_text(shown, font).width;
    draw_text(canvas, float(c.value_rect.x + c.value_rect.width) - w, centred_y(c.label_rect, 15 * s), shown,
              font, p.secondary_text);
}

// Has two modes. Without an edit in progress it shows the file name template from the config;
// during an edit it shows the part of the edited text that is in view, with a caret. The accent
// border marks the second mode.
void draw_text_box(Canvas& canvas, const SettingsState& state, const SettingsControl& c) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const IRect box = c.value_rect;
    fill_rounded_rect(canvas, box, 6 * s, p.fill, state.text_edit ? p.accent : p.border);
    const TextStyle font = ui_font(15 * s);
    const float inner = float(box.width - 2 * settings_t(8, s));
    const float x = float(box.x + settings_t(8, s));
    const float y = centred_y(box, 15 * s);
    if (!state.text_edit) {
        const std::string name = quick_save_name_template(state.config.quick_save);
        draw_text(canvas, x, y, shorten_path_left(name, inner, font), font, p.text);
        return;
    }
    const TextEdit& edit = *state.text_edit;
    // The view is the range of characters that fits the box. It is given 8 pixels less than the
    // inner width, which leaves room for a caret standing after the last visible character.
    const TextBoxView view = text_box_view(edit, inner - 8, 15 * s);
    draw_text(canvas, x, y, text_box_slice(edit, view.begin, view.end), font, p.text);
    // The caret's offset is the width of the text between the start of the view and the caret, not
    // from the start of the whole text, which may be scrolled out of view. A caret at the start of
    // the view gets offset 0.
    const float caret_x =
        x + (edit.caret > view.begin ? measure_text(text_box_slice(edit, view.begin, edit.caret), font).width
                                     : 0);
    Painter painter(canvas);
    // The rectangle is given by its left, top, right and bottom edges, not by a width and height.
    painter.fill_rect({caret_x, float(box.y) + 6 * s, caret_x + 1.5f * s, float(box.y + box.height) - 6 * s},
                      Paint::solid(p.text));
}

// The box is sized by dropdown_box_rect from the current text, with the same arguments
// value_part_left uses, so the label ends before the box that is actually drawn.
void draw_dropdown(Canvas& canvas, const SettingsState& state, const SettingsControl& c) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const std::string current = dropdown_current_text(state, c.id.tag);
    const IRect box = dropdown_box_rect(s, c, current);
    const bool open = state.open_dropdown && state.open_dropdown->id == c.id.tag;
    fill_rounded_rect(canvas, box, 6 * s, p.fill, open ? p.accent : p.border);
    draw_text_centered(text_engine(), canvas, box, current + "   ▾", ui_font(15 * s),
                       open ? p.accent : p.text);
}

// Draws the name in bold, the version after it and the feedback link at the right. draw_control
// paints no hover background for this row, so only the link reacts to the pointer.
void draw_about_header(Canvas& canvas, const SettingsState& state, const SettingsControl& c) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const FittedLabel label = fit_control_label(state, c);
    TextStyle bold = ui_font(16 * s);
    bold.bold = true;
    const float y = centred_y(c.row_rect, 16 * s);
    draw_text(canvas, float(label.x), y, label.text, bold, p.text);
    const float name_w = measure_text(label.text, bold).width;
    const std::string version = std::string("v") + kCurrentVersion;
    // The version is left out when it would reach the limit of the label area. At scale 1, a name
    // at 160 that is 100 wide and a version 40 wide end at 308 (160 + 100 + 8 + 40), which must be
    // below the limit.
    if (float(label.x) + name_w + 8 * s + measure_text(version, ui_font(14 * s)).width < float(label.limit))
        draw_label_text(canvas, float(label.x) + name_w + 8 * s, centred_y(c.row_rect, 14 * s), version,
                        14 * s, p.secondary_text);
    const bool hover = state.hover.control.tag == ctl::feedback;
    draw_link_button(canvas, p, s, feedback_link_rect(s, c), settings_text(SettingsText::FeedbackLink), false,
                     hover);
}

void draw_support_block(Canvas& canvas, const SettingsState& state, const SettingsControl& c,
                        const Canvas* image) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const float x = float(c.label_rect.x) + 24 * s;
    const std::int32_t side = sat_cast<std::int32_t>(150 * s);
    const float image_x = float(c.label_rect.x + c.label_rect.width) - float(side) - 24 * s;
    // With an image, the text stops 8 scaled pixels before it; without one, before the right edge.
    // At scale 1, for a label area from 148 to 696, the text starts at 172 and the image at 522,
    // giving 342 pixels of text with an image and 516 without.
    const float width = (image ? image_x : float(c.label_rect.x + c.label_rect.width)) - 8 * s - x;
    auto line = [&](std::string_view text, float y, float size, Rgba color) {
        draw_label_text(canvas, x, y, ellipsize_end(text_engine(), text, ui_font(size), width), size, color);
    };
    line(c.label, float(c.row_rect.y) + 12 * s, 16 * s, p.text);
    const SettingsText lines[] = {SettingsText::SupportLine1, SettingsText::SupportLine2,
                                  SettingsText::SupportLine3, SettingsText::SupportLine4};
    // The lines are spaced 1.7 times the font size apart: at scale 1 they start 46, 73.2, 100.4
    // and 127.6 pixels below the top of the row. The last two use the accent colour.
    for (int i = 0; i < 4; ++i)
        line(settings_text(lines[i]), float(c.row_rect.y) + 46 * s + float(i) * 1.7f * 16 * s, 16 * s,
             i < 2 ? p.secondary_text : p.accent);
    // The empty test also guards the divisions by the image's width and height below. The image is
    // stretched to a square whatever its proportions; one of 300 by 300 is drawn at factor 0.5 at
    // scale 1.
    if (image && !image->empty()) {
        const float fx = float(side) / float(image->width()), fy = float(side) / float(image->height());
        const float y = float(c.row_rect.y) + float(c.row_rect.height - side) / 2;
        draw_canvas(canvas, *image, Affine{fx, 0, 0, fy, image_x, y});
    }
}

// The note beside "Note": right-aligned; when it is too long for one line it wraps onto a second one
// (the row has room for two), and only a text longer than that is shortened.
void draw_shortcut_note(Canvas& canvas, const SettingsState& state, const SettingsControl& c,
                        const FittedLabel& label) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const TextStyle font = ui_font(16 * s);
    const float right = float(c.value_rect.x + c.value_rect.width);
    // Room is what remains between the end of the label, plus a gap of 16, and the right edge. At
    // scale 1, a label at 160 that is 40 wide with a right edge of 696 leaves 480 pixels. With no
    // room left, no note is drawn.
    const float room =
        right - (float(label.x) + measure_text(label.text, font).width + float(settings_t(16, s)));
    const std::string_view note = settings_text(SettingsText::UnmodifiedKeysWarning);
    auto draw_right = [&](const std::string& text, float y) {
        draw_text(canvas, right - measure_text(text, font).width, y, text, font, p.secondary_text);
    };
    if (room <= 0) return;
    if (measure_text(note, font).width <= room)
        return draw_right(std::string(note), centred_y(c.label_rect, 16 * s));
    const TextBlock block = text_engine().layout_block(note, font, room);
    const std::u32string points = decode_code_points(note);
    // The line bounds are used as positions in code points, not bytes, so the note is decoded
    // first. Cutting the UTF-8 string at these positions would split characters outside ASCII. A
    // temporary TextEdit lets text_box_slice do the cutting.
    auto slice = [&](std::size_t from, std::size_t to) {
        TextEdit part;
        part.chars = points;
        return text_box_slice(part, from, to);
    };
    // Covers a note that measures wider than the room but is not broken into two lines; it is
    // shortened on one line, and block.lines[1] is not touched.
    if (block.lines.size() < 2)
        return draw_right(ellipsize_end(text_engine(), note, font, room), centred_y(c.label_rect, 16 * s));
    const float line = 1.2f * 16 * s;
    // Centres the pair of lines as one block. At scale 1 each line takes 19.2 pixels, so in a
    // label area 46 high the first starts 3.8 below the top.
    const float top = float(c.label_rect.y) + (float(c.label_rect.height) - 2 * line) / 2;
    // Spaces and line breaks left at a break would count in the measured width and push the
    // right-aligned line away from the edge.
    auto trimmed = [](std::string t) {
        while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.pop_back();
        return t;
    };
    draw_right(trimmed(slice(block.lines[0].begin, block.lines[0].end)), top);
    // Takes everything from the second line's start to the end of the note, not just the second
    // line. If the note would need a third line, the text is then too wide and gets an ellipsis
    // instead of losing its end silently.
    const std::string rest = trimmed(slice(block.lines[1].begin, points.size()));
    draw_right(ellipsize_end(text_engine(), rest, font, room), top + line);
}

// Paints one row from back to front: hover background, label, value part. Group headers, the
// support block and the About header draw their own text and return before the common label step,
// which would otherwise draw it twice.
void draw_control(Canvas& canvas, const SettingsState& state, const SettingsLayout& layout, std::size_t index,
                  const Canvas* support_image) {
    const SettingsControl& c = layout.controls[index];
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const bool hover = hovered(state, index);
    // These two kinds show the hover on the button or link itself, so the row stays plain.
    if (hover && c.kind != K::Button && c.kind != K::AboutHeader)
        fill_rounded_rect(canvas, c.row_rect, 6 * s, p.hover);
    if (c.kind == K::Label) return draw_group_header(canvas, state, c, hover);
    if (c.kind == K::SupportBlock) return draw_support_block(canvas, state, c, support_image);
    if (c.kind == K::AboutHeader) return draw_about_header(canvas, state, c);
    const FittedLabel label = fit_control_label(state, c);
    if (!label.text.empty())
        draw_label_text(canvas, float(label.x), centred_y(c.label_rect, 16 * s), label.text, 16 * s, p.text);
    switch (c.kind) {
        case K::Toggle:
            return draw_toggle(canvas, p, s, c.value_rect, toggle_is_on(state, c));
        case K::HotkeyBox:
            return draw_hotkey_box(canvas, state, c, hover);
        case K::Radio: {
            const std::int32_t d = settings_t(14, s);
            const IRect ring{c.value_rect.x + c.value_rect.width - d,
                             c.value_rect.y + (c.value_rect.height - d) / 2, d, d};
            const bool on = radio_is_selected(state, c.id.tag);
            stroke_rounded_rect(canvas, ring, float(d) / 2, on ? p.accent : p.secondary_text);
            if (on) {
                // The dot is inset equally on all sides to stay centred in the ring. For a ring of
                // 14 the inset is 3 (3.92 cut down) and the dot is 8 wide.
                const std::int32_t in = sat_cast<std::int32_t>(0.28f * float(d));
                const IRect dot{ring.x + in, ring.y + in, d - 2 * in, d - 2 * in};
                fill_rounded_rect(canvas, dot, float(dot.width) / 2, p.accent);
            }
            return;
        }
        case K::InfoText:
            if (c.id.tag == ctl::shortcut_note) {
                draw_shortcut_note(canvas, state, c, label);
            } else if (c.id.tag == ctl::save_folder) {
                // The folder and the preview are worked out at each paint from the state and the
                // process environment, so they follow a change of settings without a new label.
                draw_path_text(canvas, p, s, c, resolve_save_folder(state, process_env));
            } else if (c.id.tag == ctl::preview) {
                draw_path_text(canvas, p, s, c, quick_save_preview(state, process_env));
            }
            return;
        case K::Link: {
            const std::string_view text = link_value_text(c.id.tag);
            const TextStyle font = ui_font(16 * s);
            draw_text(canvas, float(c.value_rect.x + c.value_rect.width) - measure_text(text, font).width,
                      centred_y(c.value_rect, 16 * s), text, font, p.accent);
            return;
        }
        case K::Button: {
            const LinkRowText t = link_row_text(c.id.tag, state.update);
            const IRect r = link_button_rect(s, c, state.update);
            // A disabled button ignores both the hover and the highlight.
            if (!t.enabled) return draw_disabled_button(canvas, p, s, r, t.text);
            return draw_link_button(canvas, p, s, r, t.text, t.highlighted, hover);
        }
        case K::TextBox:
            return draw_text_box(canvas, state, c);
        case K::Dropdown:
            return draw_dropdown(canvas, state, c);
        default:
            return;
    }
}

// Draws both tab kinds: sidebar tabs fill their full rectangle and carry an accent strip at the
// left, while section tabs are rounded and inset within the strip. In both, the current tab's look
// takes precedence over the hover.
void draw_tabs(Canvas& canvas, const SettingsState& state, const SettingsControl& c) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    if (c.kind == K::SidebarTab) {
        const bool current = static_cast<std::uint8_t>(state.page) == c.index;
        if (current) {
            fill_rounded_rect(canvas, c.row_rect, 0, p.active);
            fill_rounded_rect(canvas, {c.row_rect.x, c.row_rect.y, 3, c.row_rect.height}, 0, p.accent);
        } else if (state.hover.tab == c.index) {
            fill_rounded_rect(canvas, c.row_rect, 0, p.hover);
        }
        // The page index is used directly as a SettingsText value, so the first texts must be the
        // page names in page order. The page title in paint_settings_panel relies on the same
        // rule. At scale 1, a tab 124 wide leaves 98.4 pixels for the name.
        const std::string name =
            ellipsize_end(text_engine(), settings_text(static_cast<SettingsText>(c.index)), ui_font(16 * s),
                          float(c.row_rect.width) - 2 * 16.8f * s + 8 * s);
        draw_label_text(canvas, 16.8f * s,
                        float(c.row_rect.y) + (float(c.row_rect.height) - 1.2f * 16 * s) / 2, name, 16 * s,
                        current ? p.accent : p.text);
        return;
    }
    const std::int32_t in = settings_t(3, s);
    const IRect r{c.row_rect.x + in, c.row_rect.y + in, c.row_rect.width - 2 * in,
                  c.row_rect.height - 2 * in};
    const bool current = static_cast<std::uint8_t>(state.section) == c.index;
    const bool hover = state.hover.section == c.index;
    if (current)
        fill_rounded_rect(canvas, r, 6 * s, p.active, p.accent);
    else if (hover)
        fill_rounded_rect(canvas, r, 6 * s, p.hover);
    draw_text_centered(text_engine(), canvas, r, c.label, ui_font(15 * s),
                       current ? p.accent
                       : hover ? p.text
                               : p.secondary_text);
}

// Places the tooltip by the variables button, which is looked up in the current layout. If the
// page shown has no such button, nothing is drawn even while the tip is marked open.
void draw_variables_tooltip(Canvas& canvas, const SettingsState& state, const SettingsLayout& layout) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const SettingsControl* button = nullptr;
    for (const SettingsControl& c : layout.controls)
        if (c.kind == K::Button && c.id.tag == ctl::variables) button = &c;
    if (!button) return;
    const IRect r = variables_tooltip_rect(s, button->label_rect, layout.height);
    fill_rounded_rect(canvas, r, 8 * s, opaque(p.fill), p.border);
    const std::int32_t m = settings_t(12, s);
    const std::vector<std::string> rows = variables_tooltip_rows();
    // Rows are 20 scaled pixels apart after a margin of 12, so at scale 1 the third row starts 52
    // pixels below the tooltip's top.
    for (std::size_t i = 0; i < rows.size(); ++i)
        draw_label_text(
            canvas, float(r.x + m), float(r.y + m + static_cast<std::int32_t>(i) * settings_t(20, s)),
            ellipsize_end(text_engine(), rows[i], ui_font(14 * s), float(r.width - 2 * m)), 14 * s, p.text);
}

void draw_dropdown_list(Canvas& canvas, const SettingsState& state, const SettingsLayout& layout) {
    // The later reads through state.open_dropdown depend on this returning a rectangle only while
    // a drop-down is open. Keep that condition if the function changes.
    const std::optional<DropdownPopup> popup = dropdown_popup_rect(state, layout);
    if (!popup) return;
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const IRect r = popup->rect;
    fill_rounded_rect(canvas, r, 8 * s, opaque(p.fill), p.border);
    const std::vector<std::string> options = dropdown_options(state.open_dropdown->id);
    const std::size_t current = dropdown_current_index(state.config, state.open_dropdown->id);
    const std::int32_t in = settings_t(5, s), row = settings_t(30, s);
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Options are 30 scaled pixels high below an inset of 5, so at scale 1 the option with
        // index 3 starts 95 pixels below the top. Hit-testing of options has to agree with these
        // numbers.
        const IRect o{r.x + in, r.y + in + static_cast<std::int32_t>(i) * row, r.width - 2 * in, row};
        if (i == current)
            fill_rounded_rect(canvas, o, 5 * s, p.active);
        else if (state.hover.option == i)
            fill_rounded_rect(canvas, o, 5 * s, p.hover);
        draw_label_text(canvas, float(r.x) + 14 * s, centred_y(o, 15 * s), options[i], 15 * s,
                        i == current ? p.accent : p.text);
    }
}

void draw_toast(Canvas& canvas, const SettingsState& state, const SettingsLayout& layout) {
    if (!state.status_toast) return;
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    const IRect r = status_toast_rect(state, layout.height);
    // Two fills are needed: the opaque one hides the page underneath, and the tint with its accent
    // border goes on top, so a translucent active colour doesn't let the controls show through.
    fill_rounded_rect(canvas, r, 8 * s, opaque(p.fill));
    fill_rounded_rect(canvas, r, 8 * s, p.active, p.accent);
    draw_label_text(canvas, float(r.x) + 14 * s, centred_y(r, 14 * s), *state.status_toast, 14 * s, p.accent);
    const IRect link = status_toast_link_rect(state, r);
    fill_rounded_rect(canvas, link, 6 * s, p.accent);
    draw_text_centered(text_engine(), canvas, link, settings_text(SettingsText::OpenFeedbackPage),
                       ui_font(13 * s), {255, 255, 255, 255});
}

}  // namespace

// Paints a whole frame from the state and the layout, changing neither. state.palette must not be
// null, and the layout must be built for the same page, section and scale as the state, because
// hover indexes and tab positions refer to it. support_image may be null.
void paint_settings_panel(Canvas& canvas, const SettingsState& state, const SettingsLayout& layout,
                          const Canvas* support_image) {
    const ThemePalette& p = *state.palette;
    const float s = state.scale;
    canvas.fill(opaque(p.fill));
    // The strip goes first, since the section tabs are drawn on top of it.
    if (layout.section_strip) fill_rounded_rect(canvas, *layout.section_strip, 8 * s, p.fill, p.border);
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const SettingsControl& c = layout.controls[i];
        if (c.kind == K::SidebarTab || c.kind == K::SectionTab)
            draw_tabs(canvas, state, c);
        else
            draw_control(canvas, state, layout, i, support_image);
    }
    // 148 is the content column, 124 for the sidebar plus 24 of padding. The lower bound of 4
    // keeps the title off the window's top edge at small scales.
    draw_label_text(canvas, 148 * s, std::max(12 * s, 4.0f),
                    settings_text(static_cast<SettingsText>(state.page)), 20 * s, p.text);
    // The separator takes the last pixel column of the sidebar, x 123 at scale 1. It is drawn
    // after the tabs, whose backgrounds would otherwise cover it.
    fill_vertical_line(canvas, settings_t(124, s) - 1, 0, layout.height, p.separator);
    // The note appears only when every item of the Files group is hidden; one visible item is
    // enough to remove it.
    if (state.page == SettingsPage::Toolbar &&
        toolbar_group_state(state.config.toolbar.hidden, ToolbarGroup::Files) == ToolbarGroupState::AllHidden)
        draw_label_text(canvas, 148 * s, float(layout.height) - 26 * s,
                        settings_text(SettingsText::CopySaveHiddenNote), 14 * s, p.secondary_text);
    if (state.page == SettingsPage::About) {
        const IRect footer = about_footer_rect(s, layout.height);
        fill_rounded_rect(canvas, {footer.x, footer.y, footer.width, 1}, 0, p.separator);
        const std::string text = ellipsize_end(text_engine(), settings_text(SettingsText::FreeOfChargeFooter),
                                               ui_font(13 * s), float(footer.width));
        draw_text_centered(text_engine(), canvas, footer, text, ui_font(13 * s), p.secondary_text);
    }
    // The overlays come last because they lie over the controls. Their order decides what wins
    // where they overlap: the drop-down list covers the tooltip, and the toast covers both.
    if (state.variables_tip_open) draw_variables_tooltip(canvas, state, layout);
    draw_dropdown_list(canvas, state, layout);
    draw_toast(canvas, state, layout);
}

}  // namespace velmora
