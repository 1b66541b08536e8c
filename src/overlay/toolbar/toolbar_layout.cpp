// toolbar_layout.cpp: the toolbar's rows, the bar's placement, the hit test and the shown properties.
#include "overlay/toolbar/toolbar_layout.h"

#include <algorithm>
#include <cmath>

#include "common/num.h"
#include "i18n/texts.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"

namespace velmora {

namespace {

// Turns the overlay state into a finished ToolbarLayout in surface pixels and answers questions
// about it. toolbar_context condenses the state into a few flags and label widths; place_toolbar
// then lays both rows into one button vector at row-relative coordinates, sizes the bar, picks its
// place around the selection and shifts the buttons there. Hit testing and the rectangle lookups
// read that finished layout, with the scale and label widths stored in it. Label widths are cached
// in the state, so they are measured again only after a change of scale or language.
int S(float k, float s) { return scaled_px(k, s); }

// A running row of buttons: x advances by each button's width and the gap.
struct RowBuilder {
    // Invariant: x is the left edge of the next button. After a push it already stands one gap
    // past the last button's right edge, which is why group breaks add only the difference and the
    // row width takes one gap off again.
    std::vector<ToolbarButton>& out;
    int row_height;
    int gap;
    int x;

    void push(int w, int h, ToolbarCommand command) {
        // Centres the button in the row: a 22 px button in a 34 px row gets y = 6. The y is
        // relative to the row's top until place_toolbar shifts it.
        out.push_back({IRect{x, (row_height - h) / 2, w, h}, command});
        x += w + gap;
    }
};

std::optional<ToolbarCommand> item_command(ToolbarItem item) {
    switch (item.tag) {
        case ToolbarItemTag::Move:
            return toolbar_command(kCmdClearTool);
        case ToolbarItemTag::Tool:
            return toolbar_command(kCmdSelectTool, item.tool_index);
        case ToolbarItemTag::Color:
            return toolbar_command(kCmdSelectColorSlot, 0, item.color_slot);
        case ToolbarItemTag::Fill:
            return toolbar_command(kCmdToggleFill);
        case ToolbarItemTag::LineStyle:
            return toolbar_command(kCmdLineStyleMenu);
        case ToolbarItemTag::Undo:
            return toolbar_command(kCmdUndo);
        case ToolbarItemTag::Redo:
            return toolbar_command(kCmdRedo);
        case ToolbarItemTag::TextRow:
            // The text row is no button but a switch: place_toolbar asks whether it is shown
            // before adding the property row, and lay_out_main_row skips an item without a
            // command.
            return std::nullopt;
        case ToolbarItemTag::Pin:
            return toolbar_command(kCmdPin);
        case ToolbarItemTag::Longshot:
            return toolbar_command(kCmdLongShot);
        case ToolbarItemTag::Copy:
            return toolbar_command(kCmdCopy);
        case ToolbarItemTag::Save:
            return toolbar_command(kCmdSaveAs);
        case ToolbarItemTag::QuickSave:
            return toolbar_command(kCmdQuickSave);
    }
    return std::nullopt;
}

// Main-row buttons at row coordinates; the separators; the row's width (0 without buttons).
int lay_out_main_row(const ToolbarContext& context, float s, std::vector<ToolbarButton>& buttons,
                     std::vector<int>& separators) {
    const int pad = S(5, s), gap = S(4, s), group_gap = S(9, s), row_h = S(34, s);
    const int side = S(26, s), color = S(22, s);
    RowBuilder row{buttons, row_h, gap, pad};
    bool any = false;
    // `any` lasts across groups while `first_in_group` starts anew, so a group whose items are
    // hidden leaves neither a separator nor a double space, and none comes before the first
    // visible button.
    for (std::size_t g = 0; g < toolbar_group_count; ++g) {
        bool first_in_group = true;
        for (const ToolbarItem& item : toolbar_group_items(static_cast<ToolbarGroup>(g))) {
            if (!toolbar_item_shown(context, item)) continue;
            const std::optional<ToolbarCommand> command = item_command(item);
            if (!command) continue;
            if (first_in_group && any) {
                // Widens the gap already added to a group gap. With a gap of 4 and a group gap of
                // 9, a button ending at 31 left x at 35, and the next group starts at 40. The
                // stored separator is that left edge; the painter works out the line's place from
                // it.
                row.x += group_gap - gap;
                separators.push_back(row.x);
            }
            first_in_group = false;
            any = true;
            int w = side, h = side;
            if (item.tag == ToolbarItemTag::Color) w = h = color;
            // Twice as wide because the button holds a line sample and a chevron side by side.
            if (item.tag == ToolbarItemTag::LineStyle) w = 2 * side;
            row.push(w, h, *command);
        }
    }
    // row.x - gap is the last button's right edge. One 26 px button with pad 5 and gap 4 leaves x
    // at 35, so the width is 5 + 35 - 4 = 36, with equal padding at both ends.
    return any ? pad + row.x - gap : 0;
}

int lay_out_property_row(const ToolbarContext& context, float s, std::vector<ToolbarButton>& buttons) {
    const int pad = S(5, s), gap = S(4, s), group_gap = S(9, s), side = S(26, s);
    RowBuilder row{buttons, S(30, s), gap, pad};
    // Widens the space as in the main row but records no separator; the painter finds the property
    // row's lines through the buttons' commands.
    const auto group = [&] { row.x += group_gap - gap; };
    if (context.row_kind == PropertyRowKind::Text) {
        row.push(S(132, s), side, toolbar_command(kCmdFontList));
        group();
        row.push(side, side, toolbar_command(kCmdToggleBold));
        row.push(side, side, toolbar_command(kCmdToggleItalic));
        group();
        row.push(side, side, toolbar_command(kCmdFontSizeDown));
        row.push(S(34, s), side, toolbar_command(kCmdFontSizeValue));
        row.push(side, side, toolbar_command(kCmdFontSizeUp));
    } else {
        // Both watermark kinds come here, and so would None: the caller must ask for a row only
        // when the kind is a real one.
        const int chip = S(38, s), track = S(75, s);
        const ToolbarLabelMetrics& labels = context.labels;
        row.push(chip, side, toolbar_command(kCmdWatermarkSource, 0));
        row.push(chip, side, toolbar_command(kCmdWatermarkSource, 1));
        group();
        row.push(chip, side, toolbar_command(kCmdWatermarkTiling, 0));
        row.push(chip, side, toolbar_command(kCmdWatermarkTiling, 1));
        group();
        // Leaves room for text that is no button: the label ends one gap left of the track and the
        // value starts one gap right of it. With x = 100, a label of 50 and a gap of 4 the track
        // starts at 154; its 75 px bring x to 233, where a 35 px value runs to 268.
        row.x += gap + labels.opacity_label;
        row.push(track, side, toolbar_command(kCmdOpacitySlider));
        row.x += labels.value + gap;
        if (context.row_kind == PropertyRowKind::WatermarkTiled) {
            // One gap lies between label and track; the other gap and S(6) set this label apart
            // from the opacity value before it.
            row.x += labels.spacing_label + S(6, s) + 2 * gap;
            row.push(track, side, toolbar_command(kCmdSpacingSlider));
            row.x += gap + labels.value;
        }
        row.push(chip, side, toolbar_command(kCmdPickWatermarkImage));
    }
    return pad + row.x - gap;
}

void offset_buttons(std::span<ToolbarButton> buttons, int dx, int dy) {
    for (ToolbarButton& b : buttons) b.rect.x += dx, b.rect.y += dy;
}

bool is_watermark(const Annotation* a) { return a && a->kind() == AnnotationKind::Watermark; }

}  // namespace

bool toolbar_command_eq(const ToolbarCommand& a, const ToolbarCommand& b) {
    if (a.code != b.code) return false;
    // These codes stand for several buttons or menu rows each, so the argument or slot is part of
    // their identity. For the rest the code alone names the button, whatever the other fields
    // hold.
    switch (a.code) {
        case kCmdSelectTool:
        case kCmdSetLineStyle:
        case kCmdSetBadgeMark:
        case kCmdWatermarkSource:
        case kCmdWatermarkTiling:
            return a.arg == b.arg;
        case kCmdSelectColorSlot:
            return a.slot == b.slot;
        default:
            return true;
    }
}

// ---- Context ----------------------------------------------------------------------------------------

PropertyRowKind property_row_kind(const OverlayState& state) {
    const auto tool_is = [&](AnnotationKind k) { return state.tool == static_cast<std::uint8_t>(k); };
    // The order decides: the Text tool or an open editor wins over the selection, and a selected
    // Text wins over the Watermark tool.
    if (tool_is(AnnotationKind::Text) || state.text_editor) return PropertyRowKind::Text;
    const Annotation* selected = selected_annotation(state);
    if (selected) {
        if (selected->kind() == AnnotationKind::Text) return PropertyRowKind::Text;
        // With the Watermark tool active, another kind of selected object still gets the watermark
        // row; current_watermark_settings then falls back to the session's defaults.
        if (!tool_is(AnnotationKind::Watermark) && !is_watermark(selected)) return PropertyRowKind::None;
    } else if (!tool_is(AnnotationKind::Watermark)) {
        return PropertyRowKind::None;
    }
    return current_watermark_settings(state).tiled ? PropertyRowKind::WatermarkTiled
                                                   : PropertyRowKind::WatermarkSingle;
}

ToolbarContext toolbar_context(const OverlayState& state) {
    ToolbarContext c;
    // The context borrows this list through a span, so it must not be used after the list is gone.
    c.hidden = state.hidden_toolbar_items;
    c.row_kind = property_row_kind(state);
    c.show_move_item = !state.pin_edit;
    c.show_output_items = !state.pin_edit;
    c.suppressed = state.selection_drag.kind != kSelectionDragNone;
    // Other rows have no slider labels, so their widths stay 0 and no text is measured.
    if (c.row_kind == PropertyRowKind::WatermarkSingle || c.row_kind == PropertyRowKind::WatermarkTiled)
        c.labels = toolbar_label_metrics(state, state.ui_scale);
    return c;
}

bool toolbar_item_shown(const ToolbarContext& context, ToolbarItem item) {
    // The user's hidden list comes first, then the mode. Copy, save and quick save do not depend
    // on show_output_items, so they stay available in a pin edit.
    if (!toolbar_item_visible(context.hidden, item)) return false;
    switch (item.tag) {
        case ToolbarItemTag::Move:
            return context.show_move_item;
        case ToolbarItemTag::Pin:
        case ToolbarItemTag::Longshot:
            return context.show_output_items;
        default:
            return true;
    }
}

int slider_label_width(TextPainter& text, float scale, std::string_view label) {
    const TextSize size = text.measure(label, text.ui_font(13 * scale));
    return sat_cast<int>(std::ceil(size.width)) + S(2, scale);
}

ToolbarLabelMetrics measure_toolbar_labels(TextPainter& text, float scale) {
    const TextStyle font = text.ui_font(13 * scale);
    // Both sliders share one value width, taken from the readings at their upper ends, so the row
    // does not shift while a value changes.
    const float value = std::max(text.measure("100%", font).width, text.measure("3.00", font).width);
    return {slider_label_width(text, scale, overlay_text(OverlayText::OpacityLabel)),
            slider_label_width(text, scale, overlay_text(OverlayText::SpacingLabel)),
            sat_cast<int>(std::ceil(value)) + S(2, scale)};
}

ToolbarLabelMetrics toolbar_label_metrics(const OverlayState& state, float scale) {
    // The state is const here, yet its cache is written: a call may change it. The language is
    // part of the key because the labels are translated. The text engine is dereferenced only on a
    // miss.
    ToolbarLabelWidths& cache = state.toolbar_labels;
    const UiLanguage lang = current_ui_language();
    if (!cache.measured || cache.scale != scale || cache.language != lang) {
        const ToolbarLabelMetrics m = measure_toolbar_labels(*state.text, scale);
        cache.opacity_label = m.opacity_label;
        cache.spacing_label = m.spacing_label;
        cache.value = m.value;
        cache.scale = scale;
        cache.language = lang;
        cache.measured = true;
    }
    return {cache.opacity_label, cache.spacing_label, cache.value};
}

// ---- Placement --------------------------------------------------------------------------------------

std::optional<ToolbarLayout> place_toolbar(IRect sel, int surface_w, int surface_h,
                                           const ToolbarContext& context, float s,
                                           std::optional<IRect> monitor) {
    if (context.suppressed) return std::nullopt;
    ToolbarLayout layout;
    layout.scale = s;
    layout.gap = S(4, s);
    layout.opacity_label_width = context.labels.opacity_label;
    layout.spacing_label_width = context.labels.spacing_label;
    layout.value_width = context.labels.value;

    const int main_w = lay_out_main_row(context, s, layout.buttons, layout.separators);
    // Marks where the main row ends in the shared vector. It must be read before the property row
    // appends its buttons, since the two parts are shifted by different amounts below.
    const std::size_t main_count = layout.buttons.size();
    const bool row_wanted = context.row_kind != PropertyRowKind::None &&
                            toolbar_item_shown(context, ToolbarItem::plain(ToolbarItemTag::TextRow));
    const int row_w = row_wanted ? lay_out_property_row(context, s, layout.buttons) : 0;
    const bool has_main = main_count > 0;
    if (!has_main && !row_wanted) return std::nullopt;

    const int main_h = S(34, s), row_h = S(30, s), gap = layout.gap;
    const int bar_w = std::max(main_w, row_wanted ? row_w : 0);
    // With both rows at scale 1: 34 + 3 + 30 = 67. A row that stands alone gives the bar its own
    // height.
    const int bar_h = has_main && row_wanted ? main_h + S(3, s) + row_h : (has_main ? main_h : row_h);

    const IRect m = monitor.value_or(IRect{0, 0, surface_w, surface_h});
    const int mright = m.x + m.width, mbottom = m.y + m.height;
    // Follows the selection's left edge within the monitor's margins. On a 1920 px monitor with
    // gap 4 a 400 px bar stops at 1516. The outer max keeps the upper bound from falling below the
    // lower one, as std::clamp requires; a bar too wide for the monitor starts at the left margin
    // and runs over on the right.
    const int x =
        std::clamp(sel.x, m.x + gap, std::max(std::max(m.x + gap + 1, mright - gap) - bar_w, m.x + gap));
    const int top = m.y + S(2, s);
    const int bottom_limit = std::max(top + 1, mbottom - gap);
    // Never above `top`, even when the bar is taller than the monitor, so the final clamp has
    // valid bounds.
    const int lowest = std::max(top, bottom_limit - bar_h);
    const bool label_shown = context.show_output_items;
    const int label_h = S(28, s), label_gap = S(8, s);
    const bool label_below = label_shown && size_label_below(sel, surface_h, bar_h, label_h, label_gap);
    // For a selection ending at 500 the bar starts at 508, or at 536 when the size label takes the
    // place between them.
    int y = sel.y + sel.height + label_gap + (label_below ? label_h : 0);
    // A pin edit's surface is the edit area, made to hold the bar below the image with one margin under
    // it, which is where `lowest` puts it: there the bar fits below when it reaches no lower than that.
    const bool pin_edit = !context.show_move_item && !context.show_output_items;
    if (y + bar_h + (pin_edit ? 0 : gap) > bottom_limit) {
        // Here the size label needs its own room above the selection, so the bar goes above both:
        // for a 34 px bar and a selection at 500, 500 - (28 + 34 + 16) = 422. Without room for
        // that it drops to the lowest place, where it may cover the selection.
        if (label_shown && !label_below) {
            y = sel.y - (label_h + bar_h + 2 * label_gap);
            if (y < top) y = lowest;
        } else {
            y = std::max(sel.y - label_gap - bar_h, top);
        }
    }
    // Also covers selections that reach past the monitor, where neither branch above has checked
    // both limits.
    y = std::clamp(y, top, lowest);

    layout.bar = {x, y, bar_w, bar_h};
    layout.main_row = {x, y, main_w, has_main ? main_h : 0};
    layout.property_row_shown = row_wanted;
    layout.row_kind = static_cast<std::uint8_t>(row_wanted ? context.row_kind : PropertyRowKind::None);
    // Anchored to the bar's bottom, which serves both cases: offset 37 below a main row in a 67 px
    // bar, offset 0 when it is alone. The button shift below uses the same term.
    layout.property_row = row_wanted ? IRect{x, y + bar_h - row_h, row_w, row_h} : IRect{};
    const std::span<ToolbarButton> all(layout.buttons);
    offset_buttons(all.first(main_count), x, y);
    offset_buttons(all.subspan(main_count), x, y + bar_h - row_h);
    for (int& sx : layout.separators) sx += x;
    return layout;
}

std::optional<ToolbarLayout> place_toolbar_for_selection(const OverlayState& state, IRect selection) {
    return place_toolbar(selection, static_cast<int>(state.image_width), static_cast<int>(state.image_height),
                         toolbar_context(state), state.ui_scale, monitor_rect_of(state, selection));
}

ToolbarCommand toolbar_hit_test(const ToolbarLayout& layout, IPoint p) {
    for (const ToolbarButton& b : layout.buttons) {
        if (!rect_contains(b.rect, p)) continue;
        // The Number button holds two targets. On a 26 px button at x = 100 the corner square
        // starts at 117; a point inside it opens the menu, one elsewhere on the button selects the
        // tool.
        if (b.command.code == kCmdSelectTool &&
            b.command.arg == static_cast<std::uint8_t>(AnnotationKind::Number)) {
            const int corner = S(9, layout.scale);
            const IRect chevron{b.rect.x + b.rect.width - corner, b.rect.y + b.rect.height - corner, corner,
                                corner};
            if (rect_contains(chevron, p)) return toolbar_command(kCmdBadgeMarkMenu);
        }
        return b.command;
    }
    return toolbar_command(kToolbarHitNone);
}

std::optional<IRect> toolbar_button_rect(const ToolbarLayout& layout, const ToolbarCommand& command) {
    for (const ToolbarButton& b : layout.buttons)
        if (toolbar_command_eq(b.command, command)) return b.rect;
    return std::nullopt;
}

std::optional<IRect> slider_hit_rect(const OverlayState& state, std::uint8_t slider) {
    if (!state.toolbar) return std::nullopt;
    const ToolbarLayout& t = *state.toolbar;
    const std::uint8_t code = slider == 0 ? kCmdOpacitySlider : kCmdSpacingSlider;
    const std::optional<IRect> track = toolbar_button_rect(t, toolbar_command(code));
    if (!track) return std::nullopt;
    // Mirrors the spaces draw_value_slider leaves around the track. A 75 px track at 154 with a
    // label of 50 and a value of 35 gives a rectangle from 100, 168 px wide.
    const int four = S(4, t.scale);
    const int left = four + (slider == 0 ? t.opacity_label_width : t.spacing_label_width);
    const int right = four + t.value_width;
    return IRect{track->x - left, track->y, track->width + left + right, track->height};
}

// ---- What applies -----------------------------------------------------------------------------------

TextStyleShown current_text_style(const OverlayState& state) {
    // An open editor comes first because its values are the ones being edited. The family is
    // copied into a string, so the result does not depend on the editor's lifetime.
    if (state.text_editor) {
        const TextEditor& e = *state.text_editor;
        return {std::string(text_of(e.font_family)), e.font_size, e.bold, e.italic};
    }
    if (const Annotation* a = selected_annotation(state)) {
        if (const auto* t = a->as<TextData>())
            return {std::string(text_of(t->font_family)), t->font_size, t->bold, t->italic};
    }
    return {std::string(text_of(state.default_font)), state.text_size, state.bold, state.italic};
}

WatermarkSettingsShown current_watermark_settings(const OverlayState& state) {
    if (const Annotation* a = selected_annotation(state)) {
        if (const auto* w = a->as<WatermarkData>()) {
            // Content is tested before it is dereferenced; a watermark without content counts as
            // text.
            const bool image = w->content && std::holds_alternative<WatermarkImage>(*w->content);
            return {w->opacity, w->spacing, image, w->tiled};
        }
    }
    return {state.watermark_opacity, state.watermark_spacing, state.watermark_is_image,
            state.watermark_tiled};
}

}  // namespace velmora
