// stroke_style.h: the stroke description every annotation and sample line uses: width, miter limit 4,
// cap, join and the dash intervals of a `LineStyle`.
#pragma once

#include <vector>

#include "config/config.h"
#include "render/draw.h"

namespace velmora {

// Dash intervals (on, off, ...) of a line style at stroke width w, with v = max(w, 0.5): solid none;
// dashed (3v, 2v); dash_dot (6v, 2v, v, 2v); every interval at least 1 pixel.
std::vector<float> dash_intervals(LineStyle style, float width);

// Width, miter limit 4, the cap and join asked for, and the style's dash intervals at phase 0. A dashed
// stroke always gets butt caps: round or square caps would fill the gaps of short dashes.
Stroke stroke_style(float width, LineStyle style, LineCap cap, LineJoin join);

}  // namespace velmora
