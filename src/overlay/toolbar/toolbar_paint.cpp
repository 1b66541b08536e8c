// toolbar_paint.cpp: the toolbar, its menus, the font list and the property-row controls drawn.
#include "overlay/toolbar/toolbar_paint.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "common/num.h"
#include "i18n/texts.h"
#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"
#include "overlay/selection_state.h"
#include "overlay/toolbar/dropdown_menu.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "render/color.h"
#include "render/paint.h"

namespace velmora {

namespace {

// Draws the toolbar and its popups from the state without changing it. paint_toolbar_bar copies
// the stored layout, shifts the copy into the canvas's pixels and only then binds it, with the
// palette and the text engine, into a context; the context holds references and lives no longer
// than that call. paint_button then picks the drawing by command code, after the hover background.
// The menus and the font list take no origin: they draw at the rectangles kept in the state, at
// the state's UI scale, and return at once while closed.
struct Ctx {
    Canvas& canvas;
    const OverlayState& state;
    const ToolbarLayout& layout;  // in the canvas's pixels
    const ThemePalette& p;
    TextPainter& text;
    float t;  // the layout's scale
    int S(float k) const { return scaled_px(k, t); }
};

Rgba with_alpha(Rgba c, std::uint8_t a) { return Rgba{c.r, c.g, c.b, a}; }

// Draws a "v" centred on c; dx and dy are half its extents, so 2.2 and 1.3 give a mark 4.4 wide
// and 2.6 tall before the stroke's width.
void chevron(Canvas& canvas, PointF c, float dx, float dy, float width, Rgba color) {
    Path path;
    path.move_to({c.x - dx, c.y - dy});
    path.line_to({c.x, c.y + dy});
    path.line_to({c.x + dx, c.y - dy});
    Stroke stroke;
    stroke.width = width;
    stroke.cap = LineCap::Round;
    stroke.join = LineJoin::Round;
    stroke_path(canvas, path, Paint::solid(color), stroke);
}

bool hovered(const OverlayState& st, const ToolbarCommand& c) {
    // The stored command counts only while hovered_item is below kHoverNone, so one left over from
    // an earlier hover lights nothing.
    return st.hovered_item < kHoverNone && toolbar_command_eq(c, st.hovered_command);
}

void separator(const Ctx& c, int x, IRect row) {
    const int gap = c.layout.gap;
    // x is the left edge of the button after the break, so the line goes back into the space
    // before it: with x = 40 and a gap of 4 it stands at 37. It is inset by 7 at each end, 20 px
    // long in a 34 px row.
    fill_vertical_line(c.canvas, x - gap / 2 - 1, row.y + c.S(7), row.height - c.S(14), c.p.separator);
}

void paint_tool(const Ctx& c, IRect r, std::uint8_t n) {
    const OverlayState& st = c.state;
    const auto number = static_cast<std::uint8_t>(AnnotationKind::Number);
    // The Number button also looks active while its mark menu is open, even if another tool is
    // selected.
    const bool active = n == st.tool || (n == number && st.badge_mark_menu.open);
    if (active) fill_rounded_rect(c.canvas, r, 5, c.p.active);
    const float cx = float(r.x) + float(r.width) / 2, cy = float(r.y) + float(r.height) / 2;
    if (n == number) {
        const Rgba color = active ? c.p.accent : c.p.icon;
        // Moved up and left by one scaled pixel, away from the chevron in the bottom-right corner.
        draw_number_tool_glyph(c.canvas, &c.text, {cx - c.t, cy - c.t}, 8 * c.t, st.badge_mark, color,
                               contrast_color(color));
        // Centres the chevron in the same S(9) square that toolbar_hit_test gives to the mark
        // menu; change both together. For a right edge at 126 the centre is at 121.5.
        const float k = float(c.S(9));
        const PointF at{float(r.x + r.width) - k + k / 2, float(r.y + r.height) - k + k / 2 + 0.5f * c.t};
        chevron(c.canvas, at, 2.2f * c.t, 1.3f * c.t, std::max(1.3f * c.t, 1.0f), color);
        return;
    }
    // The tools' icons follow one place behind the tool numbers, so AnnotationKind and IconId must
    // keep the same order.
    const auto icon = static_cast<IconId>(n + 1);
    if (n == static_cast<std::uint8_t>(AnnotationKind::Highlight)) {
        // The highlighter keeps its marker colour in both states; being active shows in full
        // opacity, not in another colour.
        const Rgba m = c.p.marker_icon;
        draw_icon_in_rect(c.canvas, icon, r, active ? with_alpha(m, 255) : m);
        return;
    }
    draw_icon_in_rect(c.canvas, icon, r, active ? c.p.icon : c.p.dim_icon);
}

void paint_color_slot(const Ctx& c, IRect button, std::uint64_t slot) {
    const OverlayState& st = c.state;
    const int inset = c.S(2);
    // The swatch is smaller than its button: 22 px minus 2 on each side leaves 18, with room
    // around it for the shadow.
    const IRect r{button.x + inset, button.y + inset, button.width - 2 * inset, button.height - 2 * inset};
    // The shadow marks the current slot. It is drawn first so that the swatch covers its middle.
    if (slot == st.color_slot) draw_soft_shadow(c.canvas, r, 4 * c.t, Rgba{0, 0, 0, 255}, c.t);
    // The first two slots are plain colours, and the test also bounds the index into
    // swatch_colors. Any later slot gets the gradient swatch below.
    if (slot < 2) {
        fill_rounded_rect(c.canvas, r, 4 * c.t, st.swatch_colors[slot], c.p.swatch_border);
        return;
    }
    const std::optional<Path> path = build_rounded_rect_path(r, 4 * c.t);
    if (!path) return;
    const PointF center{float(r.x) + float(r.width) / 2, float(r.y) + float(r.height) / 2};
    // Half the diagonal, so the gradient reaches its rim colour exactly at the corners: about 12.7
    // for an 18 px square.
    const float radius = std::hypot(float(r.width), float(r.height)) / 2;
    // The rim takes the palette's first colour where a gradient can be used, and the dim icon
    // colour otherwise, as a sign that the slot has no effect now. The palette must not be empty.
    const Rgba rim = gradient_applies(st.tool, selected_annotation(st)) ? st.palette.front() : c.p.dim_icon;
    fill_path(c.canvas, *path, Paint::radial(center, radius, {{0, Rgba{255, 255, 255, 255}}, {1, rim}}));
    Stroke outline;
    outline.width = 1;
    stroke_path(c.canvas, *path, Paint::solid(c.p.swatch_border), outline);
}

void paint_line_style_button(const Ctx& c, IRect r) {
    const OverlayState& st = c.state;
    const bool applies = line_style_applies(st.tool, selected_annotation(st), st.fill);
    const bool solid = st.line_style == LineStyle::Solid;
    if (applies && !solid) fill_rounded_rect(c.canvas, r, 5 * c.t, c.p.active);
    // Three states: dim when the style has no effect on the current tool or object, the normal
    // icon colour for a solid line, the accent for another style.
    const Rgba color = !applies ? c.p.dim_icon : (solid ? c.p.icon : c.p.accent);
    // The sample leaves the right S(9) free for the chevron, which is centred 6.5 scaled pixels
    // from the right edge.
    draw_line_sample(c.canvas, IRect{r.x, r.y, r.width - c.S(9), r.height}, st.line_style, color, c.t);
    const PointF at{float(r.x + r.width) - 6.5f * c.t, float(r.y) + float(r.height) / 2};
    chevron(c.canvas, at, 2.6f * c.t, 1.5f * c.t, std::max(1.4f * c.t, 1.0f), color);
}

void paint_font_button(const Ctx& c, IRect r) {
    const bool open = c.state.font_list.open;
    if (open) fill_rounded_rect(c.canvas, r, 5 * c.t, c.p.active);
    const TextStyle font = c.text.ui_font(13 * c.t);
    const std::string name =
        ellipsize_end(c.text, current_text_style(c.state).family, font, float(r.width - c.S(12)));
    const TextSize size = c.text.measure(name, font);
    c.text.draw(c.canvas, float(r.x + c.S(6)), float(r.y) + (float(r.height) - size.height) / 2, name, font,
                open ? c.p.accent : c.p.text, {});
}

void paint_button(const Ctx& c, const ToolbarButton& b) {
    const OverlayState& st = c.state;
    const IRect r = b.rect;
    // Comes before the button's own drawing, so an active background and the icon lie on top of
    // it.
    if (hovered(st, b.command)) fill_rounded_rect(c.canvas, r, 5 * c.t, c.p.hover);
    const IconButtonColors colors{c.p.icon, c.p.accent, c.p.active};
    const auto icon = [&](IconId id, Rgba color) { draw_icon_in_rect(c.canvas, id, r, color); };
    switch (b.command.code) {
        case kCmdSelectTool:
            return paint_tool(c, r, b.command.arg);
        case kCmdClearTool: {
            const bool active = st.tool == kNoTool;
            if (active) fill_rounded_rect(c.canvas, r, 5, c.p.active);
            return icon(IconId::Move, active ? c.p.icon : c.p.dim_icon);
        }
        case kCmdSelectColorSlot:
            return paint_color_slot(c, r, b.command.slot);
        case kCmdToggleFill: {
            const bool applies = fill_applies(st.tool, selected_annotation(st));
            // The fill setting may be on while the current tool or object cannot use it; the
            // button then stays dim, without a background.
            if (applies && st.fill) fill_rounded_rect(c.canvas, r, 5 * c.t, c.p.active);
            return icon(IconId::FillSwitch, !applies ? c.p.dim_icon : (st.fill ? c.p.accent : c.p.icon));
        }
        case kCmdLineStyleMenu:
            return paint_line_style_button(c, r);
        case kCmdUndo:
            // An empty history dims the icon, but the button keeps its place and still answers the
            // hit test.
            return icon(IconId::Undo, st.document.undo.empty() ? c.p.dim_icon : c.p.icon);
        case kCmdRedo:
            return icon(IconId::Redo, st.document.redo.empty() ? c.p.dim_icon : c.p.icon);
        case kCmdPin:
            return icon(IconId::Pin, c.p.icon);
        case kCmdLongShot:
            return icon(IconId::LongShot, c.p.icon);
        case kCmdCopy:
            return icon(IconId::Copy, c.p.icon);
        case kCmdSaveAs:
            return icon(IconId::SaveAs, c.p.icon);
        case kCmdQuickSave:
            return icon(IconId::QuickSave, c.p.icon);
        case kCmdFontList:
            return paint_font_button(c, r);
        case kCmdToggleBold:
            return draw_icon_button(c.canvas, IconId::Bold, r, current_text_style(st).bold, colors, c.t);
        case kCmdToggleItalic:
            return draw_icon_button(c.canvas, IconId::Italic, r, current_text_style(st).italic, colors, c.t);
        case kCmdFontSizeDown:
            return icon(IconId::Minus, c.p.icon);
        case kCmdFontSizeUp:
            return icon(IconId::Plus, c.p.icon);
        case kCmdFontSizeValue: {
            // Rounded for display only: a size of 23.6 reads "24" while the stored size stays as
            // it is.
            const std::string value = fmt::format("{}", round_to<int>(current_text_style(st).size));
            return draw_text_centered(c.text, c.canvas, r, value, c.text.ui_font(13 * c.t), c.p.text);
        }
        case kCmdWatermarkSource:
        case kCmdWatermarkTiling:
        case kCmdPickWatermarkImage: {
            const WatermarkSettingsShown w = current_watermark_settings(st);
            const std::uint8_t a = b.command.arg;
            bool selected = false;
            OverlayText label = OverlayText::WatermarkPickImage;
            if (b.command.code == kCmdWatermarkSource) {
                label = a ? OverlayText::WatermarkImage : OverlayText::WatermarkText;
                // Compares the chip's argument with the current setting, so exactly one chip of
                // each pair is selected: with a text watermark, argument 0 matches and 1 does not.
                // The pick-image chip passes neither test and is never selected.
                selected = (a != 0) == w.image;
            } else if (b.command.code == kCmdWatermarkTiling) {
                label = a ? OverlayText::WatermarkTile : OverlayText::WatermarkSingle;
                selected = (a != 0) == w.tiled;
            }
            return draw_option_chip(c.canvas, r, selected, overlay_text(label), c.p, c.t, c.text);
        }
        case kCmdOpacitySlider: {
            // The reading is a rounded percentage, so 0.4 shows "40%". Like the spacing's two
            // decimals, it has to fit the value width that measure_toolbar_labels reserves from
            // "100%" and "3.00".
            const float v = current_watermark_settings(st).opacity;
            return draw_value_slider(c.canvas, r, overlay_text(OverlayText::OpacityLabel), v, 0.05f, 1,
                                     fmt::format("{}%", round_to<int>(v * 100)), c.p, c.t, c.text);
        }
        case kCmdSpacingSlider: {
            const float v = current_watermark_settings(st).spacing;
            return draw_value_slider(c.canvas, r, overlay_text(OverlayText::SpacingLabel), v, 1, 3,
                                     fmt::format("{:.2f}", v), c.p, c.t, c.text);
        }
        default:
            return;
    }
}

// Property-row separators stand before the first button with each of these commands.
void paint_row_separators(const Ctx& c, const ToolbarLayout& t) {
    // The layout's separator list covers the main row only, so these lines are placed by looking
    // up buttons. A command that is not in the row gives no line.
    if (!t.property_row_shown) return;
    const bool text_row = t.row_kind == static_cast<std::uint8_t>(PropertyRowKind::Text);
    const ToolbarCommand before[2] = {
        text_row ? toolbar_command(kCmdToggleBold) : toolbar_command(kCmdWatermarkSource, 1),
        text_row ? toolbar_command(kCmdFontSizeDown) : toolbar_command(kCmdWatermarkTiling, 0)};
    for (const ToolbarCommand& cmd : before)
        if (const auto r = toolbar_button_rect(t, cmd)) separator(c, r->x, t.property_row);
}

}  // namespace

void paint_toolbar_bar(Canvas& canvas, const OverlayState& state, TextPainter& text, IPoint origin) {
    if (!state.toolbar) return;
    // A copy, because the stored layout must stay in surface pixels for the hit test. With an
    // origin at 480, a bar at 500 is drawn at 20.
    ToolbarLayout t = *state.toolbar;
    const auto move = [&](IRect& r) { r.x -= origin.x, r.y -= origin.y; };
    move(t.bar);
    move(t.main_row);
    move(t.property_row);
    for (ToolbarButton& b : t.buttons) move(b.rect);
    for (int& x : t.separators) x -= origin.x;
    // Built after the shift, since it refers to the moved copy. The theme pointer must be set.
    const Ctx c{canvas, state, t, *state.theme, text, t.scale};
    fill_rounded_rect(canvas, t.bar, 7 * t.scale, c.p.fill, c.p.border);
    for (int x : t.separators) separator(c, x, t.main_row);
    paint_row_separators(c, t);
    // Only the buttons that reach into the canvas: the frame repaints parts of the bar, and laying out
    // the labels of the others would cost more than the part itself.
    const IRect canvas_rect{0, 0, canvas.width(), canvas.height()};
    for (const ToolbarButton& b : t.buttons) {
        // Grown because drawing can spill over the button's edge, as the current colour's shadow
        // does; testing the bare rectangle would leave such a rim unpainted in a partial repaint.
        IRect reach = grow_rect(b.rect, c.S(8));
        if (b.command.code == kCmdOpacitySlider || b.command.code == kCmdSpacingSlider) {
            // A slider's label and value lie outside its button. Without this wider reach, a
            // repaint that touches only the text would skip the slider and leave the text missing.
            const int left = c.S(4) + (b.command.code == kCmdOpacitySlider ? t.opacity_label_width
                                                                           : t.spacing_label_width);
            reach.x -= left;
            reach.width += left + c.S(4) + t.value_width;
        }
        if (rects_overlap(reach, canvas_rect)) paint_button(c, b);
    }
}

// A menu's box and its rows, each with the current row's and the hovered row's background; `sample`
// draws row i in the given colour (the accent for the current row).
template <typename DrawRow>
void paint_menu_rows(Canvas& canvas, const OverlayState& state, const DropdownMenu& menu, int current,
                     DrawRow&& sample) {
    const ThemePalette& p = *state.theme;
    const float m = state.ui_scale;
    fill_rounded_rect(canvas, menu.rect, 7 * m, p.fill, p.border);
    for (int i = 0; i < kMenuRows; ++i) {
        const IRect row = menu_row_rect(menu, i, m);
        // The current row keeps its active background under the pointer; the hover colour is for
        // the other rows. Rows are matched by index, so the enum behind a menu must count from 0
        // in row order.
        if (i == current) {
            fill_rounded_rect(canvas, row, 5 * m, p.active);
        } else if (menu.hovered_row == i) {
            fill_rounded_rect(canvas, row, 5 * m, p.hover);
        }
        // Called after the background, so the sample is drawn over it.
        sample(i, row, i == current ? p.accent : p.icon);
    }
}

void paint_line_style_menu_popup(Canvas& canvas, const OverlayState& state) {
    const DropdownMenu& menu = state.line_style_menu;
    if (!menu.open) return;
    const float m = state.ui_scale;
    // The style's numeric value is the current row's index, and the callback turns each row index
    // back into a style.
    paint_menu_rows(canvas, state, menu, int(state.line_style), [&](int i, IRect row, Rgba color) {
        draw_line_sample(canvas, row, static_cast<LineStyle>(i), color, m);
    });
}

void paint_badge_mark_menu_popup(Canvas& canvas, const OverlayState& state, TextPainter& text) {
    const DropdownMenu& menu = state.badge_mark_menu;
    if (!menu.open) return;
    paint_menu_rows(canvas, state, menu, int(state.badge_mark), [&](int i, IRect row, Rgba color) {
        const PointF center{float(row.x) + float(row.width) / 2, float(row.y) + float(row.height) / 2};
        // Sized from the row's height, so the glyph follows the menu's scale without a factor of
        // its own.
        draw_number_tool_glyph(canvas, &text, center, 0.36f * float(row.height), static_cast<BadgeMark>(i),
                               color, contrast_color(color));
    });
}

void paint_font_list_popup(Canvas& canvas, const OverlayState& state, TextEngine& text) {
    const FontListPopup& list = state.font_list;
    if (!list.open) return;
    const ThemePalette& p = *state.theme;
    const float f = state.ui_scale;
    fill_rounded_rect(canvas, list.rect, 6 * f, p.fill, p.border);
    // Fetched only for an open list, since a closed one has returned above.
    const std::span<const std::string> families = system_font_list(text);
    const std::string current = current_text_style(state).family;
    const std::size_t rows = font_list_visible_rows(list.rect.height, f).rows;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::optional<FontListRow> row = font_list_row_rect(list, families, i, f);
        // A list shorter than the visible rows ends here, before any drawing for the missing row.
        if (!row) break;
        // Both backgrounds may apply to one row; the current family's is drawn second and lies on
        // top of the hover.
        if (list.hovered_row == row->index) fill_rounded_rect(canvas, row->rect, 4 * f, p.hover);
        const bool is_current = row->family == current;
        if (is_current) fill_rounded_rect(canvas, row->rect, 4 * f, p.active);
        // Each family is shown in its own face.
        const TextStyle font{std::string(row->family), 14 * f, false, false};
        const std::string name =
            ellipsize_end(text, row->family, font, float(row->rect.width - scaled_px(12, f)));
        const TextSize size = text.measure(name, font);
        text.draw(canvas, float(row->rect.x + scaled_px(6, f)),
                  float(row->rect.y) + (float(row->rect.height) - size.height) / 2, name, font,
                  is_current ? p.accent : p.text, {});
    }
}

void draw_option_chip(Canvas& canvas, IRect rect, bool selected, std::string_view label,
                      const ThemePalette& p, float s, TextPainter& text) {
    // An unselected chip draws no background, so the hover fill from paint_button stays visible
    // beneath its label.
    if (selected) fill_rounded_rect(canvas, rect, 5 * s, p.active);
    draw_text_centered(text, canvas, rect, label, text.ui_font(13 * s), selected ? p.accent : p.text);
}

void draw_value_slider(Canvas& canvas, IRect r, std::string_view label, float value, float minimum,
                       float maximum, std::string_view value_text, const ThemePalette& p, float s,
                       TextPainter& text) {
    const TextStyle font = text.ui_font(13 * s);
    const float mid = float(r.y) + float(r.height) / 2;
    const TextSize ls = text.measure(label, font);
    // The label is right-aligned: its measured width is taken off so that it ends S(4) before the
    // track, inside the space the layout reserved. The value starts S(4) after the track.
    text.draw(canvas, float(r.x - scaled_px(4, s)) - ls.width, mid - ls.height / 2, label, font, p.text, {});
    const TextSize vs = text.measure(value_text, font);
    text.draw(canvas, float(r.x + r.width + scaled_px(4, s)), mid - vs.height / 2, value_text, font,
              p.secondary_text, {});
    // Truncated but never below one pixel, so the track stays visible at small scales; a scale of
    // 1.3 gives 5.
    const int th = std::max(1, static_cast<int>(4 * s));
    const IRect track{r.x, r.y + (r.height - th) / 2, r.width, th};
    fill_rounded_rect(canvas, track, 2 * s, p.border);
    const float span = maximum - minimum;
    // An empty range puts the knob at the start instead of dividing by zero, and a value outside
    // the range stops at an end. Opacity 0.4 between 0.05 and 1 gives about 0.37.
    const float f = span > 0 ? std::clamp((value - minimum) / span, 0.0f, 1.0f) : 0.0f;
    // Uses width - 1 so that the maximum lands on the track's last pixel. On a 75 px track a
    // fraction of 0.37 puts the centre about 27 px in, and the accent part is 27 px long.
    const float cx = float(r.x) + float(r.width - 1) * f;
    const int filled = std::max(round_to<int>(cx - float(r.x)), 0);
    if (filled > 0) fill_rounded_rect(canvas, IRect{r.x, track.y, filled, th}, 2 * s, p.accent);
    // Centred on the value and drawn last, over the end of the accent part. At either end of the
    // range about half of it reaches past the track.
    const IRect knob{round_to<int>(cx - 5.5f * s), round_to<int>(mid - 5.5f * s), round_to<int>(11 * s),
                     round_to<int>(11 * s)};
    fill_rounded_rect(canvas, knob, 5.5f * s, p.text, p.accent);
}

}  // namespace velmora
