// color_panel.cpp: the colour panel's geometry, HSV maths, input and painting.
#include "overlay/toolbar/colorpanel/color_panel.h"

#include <algorithm>
#include <cmath>

#include "app/relay_slots.h"
#include "common/num.h"
#include "editor/document.h"
#include "overlay/color_text.h"
#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"
#include "overlay/selection_state.h"
#include "overlay/textinput/text_editor.h"
#include "render/draw.h"
#include "render/paint.h"

namespace velmora {

namespace {

// Turns pointer input on the panel into one of the two swatch colours, and keeps the selected
// annotation in step with it. The hue, saturation and value stored in the panel are the working
// colour, and the swatch is derived from them. Hit testing, dragging and painting take their
// rectangles from the same functions, all based on the panel's rect and scale. Opening loads the
// swatch into the panel, a press starts a drag or takes a preset, moves update the colour live,
// and the release publishes the pair and commits the document edit that the press began.
int S(const ColorPanel& p, float k) { return scaled_px(k, p.scale); }

// Alpha is left out on purpose: panel colours are opaque, while an annotation keeps an alpha of
// its own.
bool same_rgb(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The slot is capped at 1 so that it cannot index past the pair.
Rgba& current_swatch(OverlayState& state) {
    return state.swatch_colors[std::min<std::uint32_t>(state.color_slot, 1)];
}

// The selected annotation shows the panel's colour while it is dragged. A gradient would hide the new
// colour (it is drawn instead of it), so the gradient goes, as a preset click makes it go.
void show_on_selected(OverlayState& state, OverlayEffects& fx, Rgba color) {
    Annotation* a = selected_annotation(state);
    // Blur and glow annotations are not recoloured by the panel.
    if (!a || a->kind() == AnnotationKind::Blur || a->kind() == AnnotationKind::Glow) return;
    const Rgba old = a->style.color;
    if (same_rgb(old, color) && !a->style.gradient) return;
    // The area is taken before the style changes, so the repaint is told what the annotation
    // covered beforehand.
    const std::optional<IRect> area = selected_object_area(state);
    a->style.color = Rgba{color.r, color.g, color.b, old.a};
    a->style.gradient.reset();
    repaint_object_change(state, fx, area);
}

void repaint_panel(const OverlayState& state, OverlayEffects& fx) {
    fx.repaint(grow_rect(state.color_panel.rect, 2));
    // A text being typed is shown in the swatch colour it will be committed with.
    if (state.text_editor) fx.repaint(grow_rect(editor_box(state, *state.text_editor), 2));
}

void repaint_bar(const OverlayState& state, OverlayEffects& fx) {
    if (state.toolbar) fx.repaint(grow_rect(state.toolbar->bar, 2));
}

// Must run after the panel's hue, saturation or value has changed, as it derives the swatch from
// them. It updates the screen and the selected annotation but does not publish the pair: during a
// drag that waits for the release.
void set_from_panel(OverlayState& state, OverlayEffects& fx) {
    const Rgba c = color_panel_rgb(state.color_panel);
    current_swatch(state) = c;
    show_on_selected(state, fx, c);
    repaint_panel(state, fx);
    repaint_bar(state, fx);
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------------------------------

IRect color_panel_rect(IRect button, IRect bar, IRect b, float s) {
    const auto Sc = [s](float k) { return scaled_px(k, s); };
    const int w = Sc(208);
    // From top to bottom: the hue bar, the square and two preset rows, with five gaps of 8 around
    // and between them. At scale 1 that is 14 + 104 + 48 + 40 = 206.
    const int h = Sc(14) + Sc(104) + 2 * Sc(24) + 5 * Sc(8);
    const int m = Sc(4);
    const int left = b.x + m, top = b.y + m;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires. In bounds narrower than the panel, the left margin wins.
    const int x = std::clamp(button.x + (button.width - w) / 2, left, std::max(left, b.x + b.width - w - m));
    int y = bar.y - h - Sc(6);
    // Below the bar, the bottom limit may pull the panel up over the bar when neither side has
    // room. At scale 1, a bar at y 200 and 40 high gives 200 - 206 - 6 = -12 above, so in bounds
    // starting at 0 with enough height the panel goes to 246.
    if (y < top) y = std::min(bar.y + bar.height + Sc(6), std::max(top, b.y + b.height - m - h));
    return {x, y, w, h};
}

IRect hue_bar_rect(const ColorPanel& p) {
    const int g = S(p, 8);
    return {p.rect.x + g, p.rect.y + g, p.rect.width - 2 * g, S(p, 14)};
}

IRect sv_square_rect(const ColorPanel& p) {
    const IRect bar = hue_bar_rect(p);
    const int g = S(p, 8);
    return {bar.x, bar.y + bar.height + g, p.rect.width - 2 * g, S(p, 104)};
}

IRect swatch_rect(const ColorPanel& p, int i) {
    const IRect sq = sv_square_rect(p);
    const int g = S(p, 8), cell = S(p, 24);
    // Six columns; the space left over is split evenly at both sides. At scale 1: 208 - 6 * 24 - 7
    // * 8 = 8, so the first cell starts 8 + 4 = 12 from the panel's edge, and the last one ends 12
    // from the other.
    const int x = p.rect.x + g + (p.rect.width - 6 * cell - 7 * g) / 2 + (i % 6) * (cell + g);
    const int y = sq.y + sq.height + g + (i / 6) * (cell + g);
    return {x, y, cell, cell};
}

// The gaps between the parts give None even though they lie inside the panel; a press there is
// still taken.
ColorPanelHit colorpanel_hit_test(const ColorPanel& p, IPoint pt) {
    if (!rect_contains(p.rect, pt)) return {};
    if (rect_contains(hue_bar_rect(p), pt)) return {ColorPanelPart::HueBar, 0};
    if (rect_contains(sv_square_rect(p), pt)) return {ColorPanelPart::Square, 0};
    for (int i = 0; i < static_cast<int>(kColorPanelPresets.size()); ++i)
        if (rect_contains(swatch_rect(p, i), pt)) return {ColorPanelPart::Preset, i};
    return {};
}

// The point may lie outside the part: the clamps hold the result at the nearest edge, so a drag
// can leave the bar or the square and go on. The max(1, ...) divisors guard against a zero size.
void drag_color_panel(ColorPanel& p, IPoint pt) {
    if (p.drag == ColorPanelDrag::Hue) {
        const IRect bar = hue_bar_rect(p);
        // A point 48 pixels into a 192 pixel bar gives 90 degrees. The right end stores 360 rather
        // than 0, so the marker stays there, while the colour is the same red.
        p.hue =
            std::clamp(static_cast<float>(pt.x - bar.x) / static_cast<float>(std::max(1, bar.width)) * 360.0f,
                       0.0f, 360.0f);
    } else if (p.drag == ColorPanelDrag::SaturationValue) {
        const IRect sq = sv_square_rect(p);
        p.saturation = std::clamp(static_cast<float>(pt.x - sq.x) / static_cast<float>(std::max(1, sq.width)),
                                  0.0f, 1.0f);
        // Value runs upwards, from 1 at the top edge to 0 at the bottom: 26 pixels down a 104
        // pixel square gives 0.75.
        p.value = std::clamp(
            1.0f - static_cast<float>(pt.y - sq.y) / static_cast<float>(std::max(1, sq.height)), 0.0f, 1.0f);
    }
}

// ---- Colour maths -----------------------------------------------------------------------------------

Rgba hsv_to_rgba(float hue, float saturation, float value) {
    // A hue that is not a finite number counts as 0 (red), so a grey stays grey.
    float h = std::isfinite(hue) ? std::fmod(hue, 360.0f) : 0.0f;
    // fmod keeps the sign of its argument, so -30 becomes 330 here.
    if (h < 0) h += 360.0f;
    h /= 60.0f;
    const float s = std::clamp(saturation, 0.0f, 1.0f), v = std::clamp(value, 0.0f, 1.0f);
    // c is the spread between the largest and smallest channel, x the middle channel's share, and
    // m the amount added to all three. Hue 30, saturation 0.5 and value 0.8 give c = 0.4, x = 0.2
    // and m = 0.4, so the channels are 0.8, 0.6 and 0.4, or 204, 153 and 102.
    const float c = s * v;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = v - c;
    float r = 0, g = 0, b = 0;
    // Each case is one 60 degree sector and says which channels receive c and x; the third stays 0
    // until m is added.
    switch (static_cast<int>(std::floor(h))) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        // Sector 5. A tiny negative hue can round up to exactly 6 after the wrap and lands here
        // too; x is then 0, so the result is still red.
        default:
            r = c, b = x;
            break;
    }
    // Clamping comes before the narrowing cast, so a rounding overshoot cannot wrap round to a
    // small byte.
    const auto ch = [m](float k) {
        return static_cast<std::uint8_t>(std::clamp(round_to<int>((k + m) * 255.0f), 0, 255));
    };
    return Rgba{ch(r), ch(g), ch(b), 255};
}

Rgba color_panel_rgb(const ColorPanel& p) { return hsv_to_rgba(p.hue, p.saturation, p.value); }

void publish_swatch_colors(const std::array<Rgba, 2>& colors) {
    relay_slots().pending_swatch_colors.put(colors);
}

// ---- Opening and closing ----------------------------------------------------------------------------

void open_color_panel(OverlayState& state, OverlayEffects& fx, std::uint32_t slot, IRect button) {
    if (slot > 1 || !state.toolbar) return;
    // Closing first repaints the old rectangle before it is overwritten below, as the new button
    // may place the panel elsewhere.
    close_color_panel(state, fx);
    state.color_slot = slot;
    relay_slots().pending_color_index.put(state.color_slot);
    const Hsv hsv = rgb_to_hsv(state.swatch_colors[slot]);
    const IRect image{0, 0, static_cast<int>(state.image_width), static_cast<int>(state.image_height)};
    // Kept on the button's monitor: the capture may hold areas no monitor shows.
    const IRect bounds = monitor_rect_of(state, button).value_or(image);
    ColorPanel& p = state.color_panel;
    p.open = true;
    p.hovered_preset.reset();
    p.drag = ColorPanelDrag::None;
    // The scale is stored together with the rectangle made from it, since the part rectangles are
    // later worked out from this pair and not from the current UI scale.
    p.scale = state.ui_scale;
    // Only the panel is loaded here; the swatch is not written back, so opening alone changes no
    // colour.
    p.hue = hsv.hue;
    p.saturation = hsv.saturation;
    p.value = hsv.value;
    p.rect = color_panel_rect(button, state.toolbar->bar, bounds, state.ui_scale);
    repaint_panel(state, fx);
    repaint_bar(state, fx);
}

// A document edit begun by a press is not ended here. color_panel_release still finds
// object_color_edit set and commits it.
void close_color_panel(OverlayState& state, OverlayEffects& fx) {
    if (!state.color_panel.open) return;
    state.color_panel.open = false;
    state.color_panel.drag = ColorPanelDrag::None;
    state.color_panel.hovered_preset.reset();
    fx.repaint(grow_rect(state.color_panel.rect, 2));
}

// ---- Input ------------------------------------------------------------------------------------------

bool color_panel_press(OverlayState& state, OverlayEffects& fx, IPoint pt) {
    ColorPanel& p = state.color_panel;
    if (!p.open) return false;
    // The press outside is reported as not taken, so the caller can still act on it.
    if (!rect_contains(p.rect, pt)) {
        close_color_panel(state, fx);
        return false;
    }
    const ColorPanelHit hit = colorpanel_hit_test(p, pt);
    switch (hit.part) {
        case ColorPanelPart::None:
            return true;
        case ColorPanelPart::HueBar:
        case ColorPanelPart::Square: {
            // The drag kind must be set before drag_color_panel, which uses it to choose what to
            // change. The press itself already picks the colour under the pointer.
            p.drag =
                hit.part == ColorPanelPart::HueBar ? ColorPanelDrag::Hue : ColorPanelDrag::SaturationValue;
            drag_color_panel(p, pt);
            // The edit has to begin before set_from_panel recolours the annotation, because the
            // release compares the annotation with the state held from this moment.
            if (const Annotation* a = selected_annotation(state)) {
                state.object_color_edit = ObjectColorEdit{a->style.color};
                document_begin_edit(state.document);
            }
            set_from_panel(state, fx);
            return true;
        }
        case ColorPanelPart::Preset: {
            // The panel takes the preset's HSV so that both markers move to it, and the swatch is
            // read back from the panel to keep the two in agreement. No drag starts, so the pair
            // is published here and not on the release.
            const Hsv hsv = rgb_to_hsv(kColorPanelPresets[static_cast<std::size_t>(hit.preset)]);
            p.hue = hsv.hue;
            p.saturation = hsv.saturation;
            p.value = hsv.value;
            current_swatch(state) = color_panel_rgb(p);
            publish_swatch_colors(state.swatch_colors);
            // This call is given no colour, so the swatch must already hold the new one.
            apply_style_to_selected(state, fx);
            repaint_panel(state, fx);
            repaint_bar(state, fx);
            return true;
        }
    }
    return true;
}

bool color_panel_move(OverlayState& state, OverlayEffects& fx, IPoint pt) {
    ColorPanel& p = state.color_panel;
    if (!p.open) return false;
    if (p.drag != ColorPanelDrag::None) {
        const float h = p.hue, s = p.saturation, v = p.value;
        drag_color_panel(p, pt);
        // A pointer sliding beyond a clamped edge changes nothing and so causes no repaint.
        if (h != p.hue || s != p.saturation || v != p.value) set_from_panel(state, fx);
        return true;
    }
    if (!rect_contains(p.rect, pt)) return false;
    // Hover is tracked only outside a drag. Moving onto a gap, the bar or the square clears it.
    const ColorPanelHit hit = colorpanel_hit_test(p, pt);
    const std::optional<std::uint8_t> hovered = hit.part == ColorPanelPart::Preset
                                                    ? std::optional(static_cast<std::uint8_t>(hit.preset))
                                                    : std::nullopt;
    if (hovered != p.hovered_preset) {
        p.hovered_preset = hovered;
        repaint_panel(state, fx);
    }
    return true;
}

bool color_panel_release(OverlayState& state, OverlayEffects& fx) {
    const bool dragging = state.color_panel.drag != ColorPanelDrag::None;
    // A pending annotation edit counts even without a drag, because closing the panel resets the
    // drag but leaves the edit open.
    if (!dragging && !state.object_color_edit) return false;
    state.color_panel.drag = ColorPanelDrag::None;
    publish_swatch_colors(state.swatch_colors);
    if (state.object_color_edit) {
        // Changed when the selected annotation's style differs from what the edit began with (its
        // colour, or a gradient the drag dropped).
        bool changed = false;
        const Annotation* a = selected_annotation(state);
        const auto& pending = state.document.pending;
        // The index is checked against the pending list before use. Without a matching entry the
        // edit counts as unchanged, but the commit below still runs.
        if (a && pending && *state.selected_object < pending->size())
            changed = !((*pending)[*state.selected_object].style == a->style);
        document_commit(state.document, changed);
        state.object_color_edit.reset();
    }
    repaint_bar(state, fx);
    return true;
}

// ---- Painting ---------------------------------------------------------------------------------------

void paint_color_panel_into(const OverlayState& state, Canvas& canvas) {
    const ColorPanel& p = state.color_panel;
    if (!p.open) return;
    const ThemePalette& theme = *state.theme;
    const float c = p.scale;
    fill_rounded_rect(canvas, p.rect, 6 * c, theme.fill, theme.border);

    const IRect bar = hue_bar_rect(p);
    const RectF barf{float(bar.x), float(bar.y), float(bar.x + bar.width), float(bar.y + bar.height)};
    std::vector<GradientStop> hues;
    const Rgba stops[] = {{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 255, 255},
                          {0, 0, 255, 255}, {255, 0, 255, 255}, {255, 0, 0, 255}};
    // The seven stops are 60 degrees apart, matching the linear mapping in drag_color_panel:
    // green, k = 2, sits at 1/3 of the bar, which is 120 degrees.
    for (int k = 0; k < 7; ++k) hues.push_back({float(k) / 6.0f, stops[k]});
    fill_rect_gradient(canvas, bar, PointF{barf.left, barf.top}, PointF{barf.right, barf.top},
                       std::move(hues));

    const IRect sq = sv_square_rect(p);
    const RectF sqf{float(sq.x), float(sq.y), float(sq.x + sq.width), float(sq.y + sq.height)};
    {
        // The pure hue is the base and must be painted first, since the two gradients blend over
        // it.
        Painter painter(canvas);
        painter.fill_rect(sqf, Paint::solid(hsv_to_rgba(p.hue, 1, 1)));
    }
    // White fading out to the right gives saturation, then black growing downwards gives value.
    // For red, the centre becomes (255, 128, 128) and then (128, 64, 64), as hsv_to_rgba(0, 0.5,
    // 0.5) gives.
    fill_rect_gradient(canvas, sq, PointF{sqf.left, sqf.top}, PointF{sqf.right, sqf.top},
                       {{0, Rgba{255, 255, 255, 255}}, {1, Rgba{255, 255, 255, 0}}});
    fill_rect_gradient(canvas, sq, PointF{sqf.left, sqf.top}, PointF{sqf.left, sqf.bottom},
                       {{0, Rgba{0, 0, 0, 0}}, {1, Rgba{0, 0, 0, 255}}});

    // Hue marker.
    const int mw = S(p, 3), one = S(p, 1);
    // Centred on the hue, but kept whole inside the bar at both ends.
    const int mx = std::clamp(bar.x + round_to<int>(p.hue / 360.0f * float(bar.width)) - mw / 2, bar.x,
                              bar.x + bar.width - mw);
    fill_rounded_rect(canvas, IRect{mx, bar.y + one, mw, bar.height - 2 * one}, 1.5f * c,
                      Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 140});
    // Square marker.
    const float rx = sqf.left + float(sq.width) * p.saturation,
                ry = sqf.top + (1 - p.value) * float(sq.height);
    // The dark ring is wider than the white one drawn over it, so a thin dark edge stays visible
    // on light colours.
    stroke_circle(canvas, rx, ry, 5 * c, Rgba{0, 0, 0, 160}, 3 * c);
    stroke_circle(canvas, rx, ry, 5 * c, Rgba{255, 255, 255, 255}, 2 * c);

    const Rgba now = color_panel_rgb(p);
    for (int i = 0; i < static_cast<int>(kColorPanelPresets.size()); ++i) {
        const IRect r = swatch_rect(p, i);
        const Rgba preset = kColorPanelPresets[static_cast<std::size_t>(i)];
        fill_rounded_rect(canvas, r, 4 * c, preset, theme.swatch_border);
        // The match is by colour, not by which preset was clicked, so a dragged colour can also
        // mark one. The hovered and the current preset can be outlined at the same time.
        if ((p.hovered_preset && *p.hovered_preset == i) || same_rgb(preset, now))
            stroke_rounded_rect(canvas, r, 4 * c, theme.accent);
    }
}

}  // namespace velmora
