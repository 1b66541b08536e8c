// color_panel.cpp: the colour panel's rectangle and closing it.
#include "overlay/toolbar/colorpanel/color_panel.h"

#include <algorithm>

#include "common/num.h"
#include "overlay/overlay_geometry.h"

namespace velmora {

IRect color_panel_rect(IRect button, IRect bar, IRect b, float s) {
    const auto S = [s](float k) { return scaled_px(k, s); };
    const int w = S(208);
    const int h = S(14) + S(104) + 2 * S(24) + 5 * S(8);
    const int m = S(4);
    const int left = b.x + m, top = b.y + m;
    const int x = std::clamp(button.x + (button.width - w) / 2, left, std::max(left, b.x + b.width - w - m));
    int y = bar.y - h - S(6);
    if (y < top) y = std::min(bar.y + bar.height + S(6), std::max(top, b.y + b.height - m - h));
    return {x, y, w, h};
}

void close_color_panel(OverlayState& state, OverlayEffects& fx) {
    if (!state.color_panel.open) return;
    state.color_panel.open = false;
    state.color_panel.drag = ColorPanelDrag::None;
    state.color_panel.hovered_preset.reset();
    fx.repaint(grow_rect(state.color_panel.rect, 2));
}

}  // namespace velmora
