// palette.cpp: gradient palette generation in OKLCh and the style application to the selected object.
#include "overlay/palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/document.h"
#include "overlay/selection_state.h"
#include "render/color.h"

namespace velmora {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Alpha is left out because the plain colour path of apply_style_to_selected keeps the object's
// own alpha, so a difference in alpha alone is no change.
bool same_rgb(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

// Two paths: a nearly grey base gives a lightness ramp, and a coloured base gives one full turn of
// hue in which every entry gets its own lightness and chroma. On the coloured path only the hue of
// the base matters; its lightness and chroma are not used.
Palette gradient_palette(Rgba base, std::uint32_t step) {
    const Oklch lch = oklab_to_oklch(srgb_to_oklab(base));
    const float n = static_cast<float>(step);
    Palette out{};
    if (lch.C < 0.02f) {
        // A grey base keeps its own faint chroma and hue and becomes a lightness ramp.
        const float w = 0.05f * std::sin(1.3f * n);
        const float c = std::max(lch.C, 0.0f);
        const float a = c * std::cos(lch.h * kDegToRad), b = c * std::sin(lch.h * kDegToRad);
        for (int i = 0; i < 8; ++i) {
            const float t = static_cast<float>(i) / 7.0f;
            // At step 0 the wave is zero, so a base of lightness 0.6 runs from 0.6 down to 0.4.
            // The wave fades out with t, so the last entry is the same at every step.
            const float L = std::clamp((1 - t) * w + lch.L - 0.2f * t, 0.0f, 1.0f);
            out[i] = oklab_to_srgb_mapped({L, a, b});
        }
        return out;
    }
    // The start hue moves by 45 degrees per step, 360 * n reduced first so a large step keeps precision.
    const float h0 = std::fmod(45.0f * static_cast<float>(step % 8u), 360.0f) + lch.h;
    const float d = (step % 2u == 1u) ? -1.0f : 1.0f;
    for (int i = 0; i < 8; ++i) {
        // Dividing by 7 makes the last entry a full 360 degrees from the first, so both have the
        // same hue and the gradient closes. Neighbours lie about 51 degrees apart.
        const float hue = h0 + d * (static_cast<float>(i) / 7.0f * 360.0f);
        const float hr = hue * kDegToRad;
        // Lightness peaks at 0.88 for hue 90 and stays at 0.8 from 180 to 360.
        const float L = std::min(std::max(std::cos(hr - 90.0f * kDegToRad), 0.0f) * 0.08f + 0.8f, 0.96f);
        const float ch = std::cos(hr), sh = std::sin(hr);
        // Binary search for the largest chroma sRGB can show at this lightness and hue. `low` only
        // moves to values that passed the gamut test, and 18 halvings narrow 0.5 to about
        // 0.000002.
        float low = 0, high = 0.5f;
        for (int round = 0; round < 18; ++round) {
            const float mid = (low + high) / 2;
            if (in_srgb_gamut(oklab_to_linear_srgb({L, mid * ch, mid * sh}))) low = mid;
            else high = mid;
        }
        out[i] = oklab_to_srgb_mapped({L, 0.92f * low * ch, 0.92f * low * sh});
    }
    return out;
}

void regenerate_gradient_palette(OverlayState& state) {
    state.palette_round += 1;
    state.palette = gradient_palette(state.palette_seed, state.palette_round);
}

AnnotationStyle apply_gradient_palette(const AnnotationStyle& style, const Palette& palette) {
    AnnotationStyle out = style;
    GradientColors colours{};
    // The loop runs over the gradient's size but indexes the palette, so a gradient must not hold
    // more than 8 colours.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = palette[i];
        colours[i].a = style.color.a;
    }
    out.gradient = colours;
    out.color = colours[0];
    return out;
}

bool style_eq(const AnnotationStyle& a, const AnnotationStyle& b) {
    if (!(a.width == b.width)) return false;  // NaN is never equal
    return a.color == b.color && a.gradient == b.gradient && a.line_style == b.line_style;
}

// A new kind gets no gradient until it is listed here.
bool kind_takes_gradient(AnnotationKind kind) {
    switch (kind) {
    case AnnotationKind::Rect:
    case AnnotationKind::Arrow:
    case AnnotationKind::Number:
    case AnnotationKind::Line:
    case AnnotationKind::Ellipse:
    case AnnotationKind::Freehand: return true;
    default: return false;
    }
}

// A selected object decides alone, whatever tool is armed. Without one, the range test comes
// before the cast, so tool ids that are not annotation kinds give false.
bool gradient_applies(std::uint8_t tool, const Annotation* selected) {
    if (selected) return kind_takes_gradient(selected->kind());
    return tool == kNoTool || (tool < kAnnotationKindCount && kind_takes_gradient(static_cast<AnnotationKind>(tool)));
}

// Here the armed tool comes first: with Rect armed the answer is true even if an arrow is
// selected.
bool fill_applies(std::uint8_t tool, const Annotation* selected) {
    if (tool == static_cast<std::uint8_t>(AnnotationKind::Rect) ||
        tool == static_cast<std::uint8_t>(AnnotationKind::Ellipse))
        return true;
    return selected && (selected->kind() == AnnotationKind::Rect || selected->kind() == AnnotationKind::Ellipse);
}

namespace {

bool annotation_filled(const Annotation& a) {
    if (const auto* r = a.as<RectData>()) return r->filled;
    if (const auto* e = a.as<EllipseData>()) return e->filled;
    return false;
}

bool kind_has_line_style(const Annotation& a) {
    switch (a.kind()) {
    case AnnotationKind::Arrow:
    case AnnotationKind::Number:
    case AnnotationKind::Line:
    case AnnotationKind::Freehand: return true;
    case AnnotationKind::Rect:
    case AnnotationKind::Ellipse: return !annotation_filled(a);
    default: return false;
    }
}

}  // namespace

// With a selection, the object's own fill counts and `fill` is ignored; `fill` only decides for an
// armed Rect or Ellipse.
bool line_style_applies(std::uint8_t tool, const Annotation* selected, bool fill) {
    if (selected) return kind_has_line_style(*selected);
    using K = AnnotationKind;
    const auto is = [tool](K k) { return tool == static_cast<std::uint8_t>(k); };
    if (is(K::Arrow) || is(K::Number) || is(K::Line) || is(K::Freehand)) return true;
    return (is(K::Rect) || is(K::Ellipse)) && !fill;
}

void apply_style_to_selected(OverlayState& state, OverlayEffects& fx) {
    Annotation* a = selected_annotation(state);
    if (!a) return;
    const Rgba c = current_color(state);
    // Taken before the edit, so the repaint can also cover the area the object had under its old
    // style.
    const std::optional<IRect> area = selected_object_area(state);
    document_begin_edit(state.document);
    // Fetched again so that no pointer from before document_begin_edit is used. It is not tested
    // for null, so beginning an edit must keep the selection.
    a = selected_annotation(state);
    bool changed = false;
    const AnnotationKind kind = a->kind();
    if (kind != AnnotationKind::Blur && kind != AnnotationKind::Glow) {
        // Slots 0 and 1 are plain colours; from 2 on the generated palette is applied. An object
        // that has a gradient counts as changed even when its RGB already matches, because the
        // gradient must go.
        if (state.color_slot < 2) {
            if (!same_rgb(a->style.color, c) || a->style.gradient) {
                a->style.color = Rgba{c.r, c.g, c.b, a->style.color.a};
                a->style.gradient.reset();
                changed = true;
            }
        } else if (kind_takes_gradient(kind)) {
            const AnnotationStyle next = apply_gradient_palette(a->style, state.palette);
            if (!style_eq(next, a->style)) {
                a->style = next;
                changed = true;
            }
        }
    }
    // Fill goes before line style, since kind_has_line_style reads the object's fill: a filled
    // rectangle that becomes unfilled here can take the line style in the same call.
    if (auto* r = a->as<RectData>(); r && r->filled != state.fill) r->filled = state.fill, changed = true;
    if (auto* e = a->as<EllipseData>(); e && e->filled != state.fill) e->filled = state.fill, changed = true;
    if (kind_has_line_style(*a) && a->style.line_style != state.line_style) {
        a->style.line_style = state.line_style;
        changed = true;
    }
    // Reached on every path after document_begin_edit, so an edit that was begun is also ended
    // when nothing changed.
    document_commit(state.document, changed);
    if (changed) {
        repaint_object_change(state, fx, area);
        repaint_toolbar_and_popups(state, fx);
    }
}

}  // namespace velmora
