// stroke_style.cpp: dash intervals per line style and the stroke description built from them.
#include "render/stroke_style.h"

#include <algorithm>
#include <cmath>

namespace velmora {

std::vector<float> dash_intervals(LineStyle style, float width) {
    // The NaN test comes first because std::max(NaN, 0.5f) would return the NaN and pass it into
    // every interval.
    const float v = std::isnan(width) ? 0.5f : std::max(width, 0.5f);
    std::vector<float> d;
    switch (style) {
        case LineStyle::Solid:
            return d;
        case LineStyle::Dashed:
            d = {3 * v, 2 * v};
            break;
        case LineStyle::DashDot:
            d = {6 * v, 2 * v, v, 2 * v};
            break;
    }
    // At width 0.5 the DashDot pattern 3, 1, 0.5, 1 becomes 3, 1, 1, 1.
    for (float& x : d) x = std::max(x, 1.0f);
    return d;
}

Stroke stroke_style(float width, LineStyle style, LineCap cap, LineJoin join) {
    Stroke s;
    s.width = width;
    s.miter_limit = 4;
    s.join = join;
    s.dashes = dash_intervals(style, width);
    // Reads the dashes, so they must be filled in first.
    s.cap = s.dashes.empty() ? cap : LineCap::Butt;
    s.dash_phase = 0;
    return s;
}

}  // namespace velmora
