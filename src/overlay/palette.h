// palette.h: the overlay's gradient palette (8 colours generated from a base colour in OKLCh, stepping
// the hue and reversing direction on each regeneration), and how the current colour, fill and line style
// are given to the selected annotation.
#pragma once

#include <array>
#include <cstdint>

#include "common/rgba.h"
#include "editor/annotation.h"
#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"

namespace velmora {

using Palette = std::array<Rgba, 8>;

// Every colour opaque and inside sRGB.
Palette gradient_palette(Rgba base, std::uint32_t step);
void regenerate_gradient_palette(OverlayState& state);
// Every palette colour takes the style colour's alpha; the gradient becomes them, the main colour the
// first of them; width and line style stay.
AnnotationStyle apply_gradient_palette(const AnnotationStyle& style, const Palette& palette);
// Equal width (NaN never equal), colour, gradient presence and colours, line style.
bool style_eq(const AnnotationStyle& a, const AnnotationStyle& b);

// The kinds that take a generated gradient: Rect, Arrow, Number, Line, Ellipse, Freehand.
bool kind_takes_gradient(AnnotationKind kind);
// The toolbar's applicability rules, on the armed tool (kNoTool for none) and the selected annotation.
bool gradient_applies(std::uint8_t tool, const Annotation* selected);
bool fill_applies(std::uint8_t tool, const Annotation* selected);
bool line_style_applies(std::uint8_t tool, const Annotation* selected, bool fill);

// The selected annotation takes the current colour, fill and line style as one undo step (none when
// nothing changed).
void apply_style_to_selected(OverlayState& state, OverlayEffects& fx);

}  // namespace velmora
