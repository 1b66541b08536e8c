// color.h: colour maths of the painters: OKLab conversions both ways, the OKLCh view, sRGB gamut tests
// and mapping by chroma reduction, and the black-or-white contrast colour for labels.
#pragma once

#include "common/rgba.h"

namespace velmora {

struct Oklab {
    float L = 0;
    float a = 0;
    float b = 0;
};

// Hue in degrees, in [0, 360).
struct Oklch {
    float L = 0;
    float C = 0;
    float h = 0;
};

// Linear-light sRGB, nominally 0..1 per channel; values outside that are out of gamut.
struct LinearRgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

// Alpha takes no part in these.
Oklab srgb_to_oklab(Rgba c);
LinearRgb oklab_to_linear_srgb(Oklab c);
Oklch oklab_to_oklch(Oklab c);
Oklab oklch_to_oklab(Oklch c);
// All three channels within [-0.0001, 1.0001].
bool in_srgb_gamut(LinearRgb c);
// The nearest displayable colour of the same lightness and hue (chroma reduced by 24 bisection steps when
// out of gamut), encoded to sRGB bytes, opaque.
Rgba oklab_to_srgb_mapped(Oklab c);

// Opaque white on dark colours, opaque black on light ones (R x 299 + G x 587 + B x 114 below 150000 is
// dark); alpha is ignored.
Rgba contrast_color(Rgba c);

}  // namespace velmora
