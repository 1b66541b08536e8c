// dropdown_menu.cpp: drop-down placement, rows and toggling.
#include "overlay/toolbar/dropdown_menu.h"

#include <algorithm>

#include "common/num.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "overlay/toolbar/toolbar_layout.h"

namespace velmora {

// Places a three-row menu beside its toolbar button, maps points to rows, and opens or closes it.
// Layout, hit testing and row rectangles each use a row height of 26 and a padding of 4, scaled,
// so those numbers must change together; at scale 1 the menu is 2 * 4 + 3 * 26 = 86 high. Toggling
// finds the button first, then closes the other pop-ups, lays out the menu within the bounds of
// the button's monitor, and repaints it with the bar.
DropdownMenu toolbar_menu_layout(IRect anchor, float width_factor, IRect b, float s) {
    const int r = scaled_px(26, s);
    const int u = std::max(1, round_to<int>(width_factor * s));
    const int m = scaled_px(4, s), g = scaled_px(2, s);
    const int h = 2 * m + kMenuRows * r;
    const int left = b.x + m, top = b.y + m;
    const int x =
        std::clamp(anchor.x + anchor.width / 2 - u / 2, left, std::max(left, b.x + b.width - u - m));
    int y = anchor.y - h - g;
    if (y < top) y = std::min(anchor.y + anchor.height + g, std::max(top, b.y + b.height - m - h));
    DropdownMenu menu;
    menu.open = true;
    menu.rect = {x, y, u, h};
    return menu;
}

bool menu_contains(const DropdownMenu& menu, IPoint p) { return rect_contains(menu.rect, p); }

std::optional<std::uint8_t> menu_row_at(const DropdownMenu& menu, IPoint p, float s) {
    if (!menu_contains(menu, p)) return std::nullopt;
    // The bottom padding divides to row 3 and is rejected below. At scale 1, a menu at y 100 and a
    // point at y 183 give (183 - 104) / 26 = 3, so no row.
    const int r = std::max(0, p.y - (menu.rect.y + scaled_px(4, s))) / scaled_px(26, s);
    if (r >= kMenuRows) return std::nullopt;
    return static_cast<std::uint8_t>(r);
}

// A point outside the menu has no row, so leaving it clears the hover and reports one change.
bool set_menu_hover(DropdownMenu& menu, IPoint p, float s) {
    const std::optional<std::uint8_t> row = menu_row_at(menu, p, s);
    const bool changed = row != menu.hovered_row;
    menu.hovered_row = row;
    return changed;
}

IRect menu_row_rect(const DropdownMenu& menu, int i, float s) {
    const int r = scaled_px(26, s);
    return {menu.rect.x + 1, menu.rect.y + scaled_px(4, s) + i * r, menu.rect.width - 2, r};
}

// If the monitor and the image do not overlap at all, the whole image is used.
IRect popup_bounds(const OverlayState& state, IRect anchor) {
    const IRect surface{0, 0, static_cast<int>(state.image_width), static_cast<int>(state.image_height)};
    const std::optional<IRect> monitor = monitor_rect_of(state, anchor);
    if (!monitor) return surface;
    // A monitor reaching past the image (a pin edit's surface) is cut to it.
    return intersect_rect(*monitor, surface).value_or(surface);
}

void close_menu(OverlayState& state, OverlayEffects& fx, DropdownMenu& menu) {
    if (!menu.open) return;
    menu.open = false;
    menu.hovered_row.reset();
    std::optional<IRect> r = grow_rect(menu.rect, 2);
    if (state.toolbar) r = union_rect(r, grow_rect(state.toolbar->bar, 2));
    fx.repaint(*r);
}

namespace {

void toggle_menu(OverlayState& state, OverlayEffects& fx, DropdownMenu& menu,
                 const ToolbarCommand& anchor_command, float width_factor) {
    if (menu.open) return close_menu(state, fx, menu);
    if (!state.toolbar) return;
    // The button is looked up before anything closes, so when it is absent the other pop-ups stay
    // as they are.
    const std::optional<IRect> anchor = toolbar_button_rect(*state.toolbar, anchor_command);
    if (!anchor) return;
    close_color_panel(state, fx);
    close_font_list(state, fx);
    menu = toolbar_menu_layout(*anchor, width_factor, popup_bounds(state, *anchor), state.ui_scale);
    fx.repaint(*union_rect(grow_rect(menu.rect, 2), grow_rect(state.toolbar->bar, 2)));
}

}  // namespace

void toggle_line_style_menu(OverlayState& state, OverlayEffects& fx) {
    toggle_menu(state, fx, state.line_style_menu, toolbar_command(kCmdLineStyleMenu), kLineStyleMenuWidth);
}

void toggle_badge_mark_menu(OverlayState& state, OverlayEffects& fx) {
    // Done only when the badge-mark menu is about to open; closing it leaves the line-style menu
    // alone.
    if (!state.badge_mark_menu.open) close_menu(state, fx, state.line_style_menu);
    toggle_menu(state, fx, state.badge_mark_menu,
                toolbar_command(kCmdSelectTool, static_cast<std::uint8_t>(AnnotationKind::Number)),
                kBadgeMarkMenuWidth);
}

}  // namespace velmora
