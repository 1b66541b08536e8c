// popup_menu.cpp: the tray menu's metrics, layout, placement, hit test, input rules and frame.
#include "app/popmenu/popup_menu.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/app_messages.h"
#include "common/num.h"
#include "i18n/texts.h"
#include "render/draw.h"
#include "render/paint.h"

namespace velmora {
namespace {

// This floor is in plain pixels and is not scaled: at scale 1 a widest text of 100 px gives 100 +
// 36 = 136, which is raised to 150.
constexpr std::int32_t kMinWidth = 150;
constexpr std::int32_t kCursorOverlap = 8;
constexpr float kBackgroundRadius = 8;  // not scaled

// The fraction is dropped, not rounded: at scale 1.25 the pad is 22 (22.5), the row 42 (42.5) and
// the gap 11 (11.25).
std::int32_t trunc_scaled(float k, float scale) { return sat_cast<std::int32_t>(k * scale); }

// Closing only posts a message, so the command waits in the state until the nested loop ends and
// run_popup_menu returns it. The row is not checked here; callers pass an index that is already
// below items.size().
void pick(PopupMenuState& state, std::size_t row, PopupMenuEffects& fx) {
    state.picked = state.items[row].command;
    fx.close();
}

}  // namespace

std::vector<PopupMenuItem> tray_menu_items() {
    return {
        {std::string(app_text(AppText::TrayScreenshot)), CMD_SCREENSHOT, false},
        {std::string(app_text(AppText::TrayPinFromClipboard)), CMD_PIN_CLIPBOARD, false},
        {std::string(app_text(AppText::TraySettings)), CMD_SETTINGS, true},
        {std::string(app_text(AppText::TrayExit)), CMD_EXIT, false},
    };
}

PopupMenuMetrics popup_menu_metrics(float scale) {
    return {trunc_scaled(18, scale), trunc_scaled(34, scale), trunc_scaled(9, scale)};
}

TextStyle popup_menu_font(TextPainter& text, float scale) { return text.ui_font(14 * scale); }

PopupMenuLayout layout_popup_menu(std::span<const PopupMenuItem> items, float scale, TextPainter& text) {
    const PopupMenuMetrics m = popup_menu_metrics(scale);
    PopupMenuLayout layout;
    layout.font = popup_menu_font(text, scale);

    float widest = 0;
    for (const PopupMenuItem& item : items) {
        // Only the measuring is skipped; an item with an empty text still gets a full row in the
        // loop below.
        if (item.text.empty()) continue;
        widest = std::max(widest, text.measure(item.text, layout.font).width);
    }

    // The running sum is 64-bit because a huge scale saturates the row height at INT32_MAX, and
    // adding two such rows in 32 bits would overflow.
    std::int64_t t = 0;
    for (const PopupMenuItem& item : items) {
        // The gap goes in before the top is stored, so it lies above the item and belongs to no
        // row. For the tray items at scale 1 the tops are 0, 34, 77 (68 + 9) and 111, and the
        // height is 145.
        if (item.separator_before) t += m.gap;
        layout.item_tops.push_back(static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX)));
        t += m.row;
    }
    layout.height = static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX));
    // Whole pixels up: a text 120.3 px wide needs 121 of them before the right padding starts.
    const std::int64_t text_width = sat_cast<std::int32_t>(std::ceil(widest));
    layout.width = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(text_width + 2 * std::int64_t{m.pad}, kMinWidth, INT32_MAX));
    return layout;
}

MenuPoint popup_menu_position(MenuPoint cursor, std::int32_t width, std::int32_t height,
                              const MenuArea& area) {
    const auto place = [](std::int64_t pointer, std::int64_t size, std::int64_t lo, std::int64_t hi_edge) {
        // std::clamp needs lo <= hi, and a menu larger than the area would break that without this
        // max.
        const std::int64_t hi = std::max(lo, hi_edge - size);
        // With a width of 157 in an area from 0 to 1920, a pointer at 1000 gives 851, one at 100
        // gives -49 and is moved to 0, and one at 1919 gives 1770 and is moved back to 1763.
        return static_cast<std::int32_t>(std::clamp(pointer - size + kCursorOverlap, lo, hi));
    };
    return {place(cursor.x, width, area.left, area.right), place(cursor.y, height, area.top, area.bottom)};
}

PopupMenuState make_popup_menu_state(std::vector<PopupMenuItem> items, const ThemePalette& palette,
                                     float scale, TextPainter& text) {
    // The layout reads the items through a span, so it has to run before they are moved into the
    // state.
    PopupMenuLayout layout = layout_popup_menu(items, scale, text);
    PopupMenuState state;
    state.items = std::move(items);
    state.item_tops = std::move(layout.item_tops);
    // Only the address is kept, so the palette must outlive the state.
    state.palette = &palette;
    // Hit testing and drawing derive the row height from this scale again, so it must stay the one
    // the tops were laid out with.
    state.scale = scale;
    state.width = layout.width;
    state.height = layout.height;
    state.font = std::move(layout.font);
    return state;
}

std::optional<std::size_t> popup_menu_hit_test(const PopupMenuState& state, std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= state.width || y < 0 || y >= state.height) return std::nullopt;
    const std::int64_t row = popup_menu_metrics(state.scale).row;
    for (std::size_t i = 0; i < state.item_tops.size() && i < state.items.size(); ++i) {
        const std::int64_t top = state.item_tops[i];
        // Rows are half-open: at scale 1, y = 34 already belongs to the second row, while y = 70
        // in the tray menu falls in the gap (68 to 76) and matches nothing.
        if (top <= y && y < top + row) return i;
    }
    return std::nullopt;
}

MenuKey menu_key_from_virtual_key(std::uint32_t vk) {
    switch (vk) {
        case 0x0D:
            return MenuKey::Enter;  // VK_RETURN
        case 0x1B:
            return MenuKey::Escape;  // VK_ESCAPE
        case 0x26:
            return MenuKey::Up;  // VK_UP
        case 0x28:
            return MenuKey::Down;  // VK_DOWN
        default:
            return MenuKey::Other;
    }
}

void popup_menu_key(PopupMenuState& state, MenuKey key, PopupMenuEffects& fx) {
    const std::int64_t count = static_cast<std::int64_t>(state.items.size());
    // With -1 for no highlight, Down computes 0 and Up computes -2, which is raised to 0. The ends
    // clamp too, so the highlight does not wrap around.
    const std::int64_t current = state.has_highlight ? static_cast<std::int64_t>(state.highlight) : -1;
    switch (key) {
        case MenuKey::Enter:
            if (state.has_highlight && state.highlight < state.items.size()) pick(state, state.highlight, fx);
            return;
        case MenuKey::Escape:
            fx.close();
            return;
        case MenuKey::Up:
        case MenuKey::Down: {
            // Without items, Down would give count - 1 = -1, which turns into a huge index when
            // cast to std::size_t.
            if (count == 0) return;
            const std::int64_t next = key == MenuKey::Up ? std::max<std::int64_t>(current - 1, 0)
                                                         : std::min<std::int64_t>(current + 1, count - 1);
            state.has_highlight = true;
            state.highlight = static_cast<std::size_t>(next);
            fx.repaint();
            return;
        }
        case MenuKey::Other:
            return;
    }
}

void popup_menu_mouse_move(PopupMenuState& state, std::int32_t x, std::int32_t y, PopupMenuEffects& fx) {
    const std::optional<std::size_t> hit = popup_menu_hit_test(state, x, y);
    if (hit) {
        // Mouse moves arrive in quick succession, and each repaint draws and pushes a whole frame,
        // so moves within the same row stop here.
        if (state.has_highlight && state.highlight == *hit) return;
        state.has_highlight = true;
        state.highlight = *hit;
        fx.repaint();
    } else if (state.has_highlight) {
        // The old index stays in highlight but no longer counts: the next arrow key starts again
        // from the first row.
        state.has_highlight = false;
        fx.repaint();
    }
}

void popup_menu_button_down(PopupMenuState& state, MenuButton button, std::int32_t x, std::int32_t y,
                            PopupMenuEffects& fx) {
    // The hit test returns none both for a gap and for a point outside, so the bounds are tested
    // separately here. Coordinates may be negative, since captured and hooked presses are given
    // relative to the menu's corner.
    const bool inside = x >= 0 && x < state.width && y >= 0 && y < state.height;
    if (!inside) {
        fx.close();
        return;
    }
    if (button != MenuButton::Left) return;
    if (const std::optional<std::size_t> hit = popup_menu_hit_test(state, x, y)) {
        pick(state, *hit, fx);
    } else {
        fx.close();  // a left click on a separator gap dismisses, as elsewhere
    }
}

void popup_menu_double_click(PopupMenuState& state, std::int32_t x, std::int32_t y, PopupMenuEffects& fx) {
    // The window class has CS_DBLCLKS, so the second of two quick left presses arrives as a double
    // click instead of a button-down and needs its own path to a pick.
    if (const std::optional<std::size_t> hit = popup_menu_hit_test(state, x, y)) pick(state, *hit, fx);
}

// The picked command is left alone, so a row chosen just before activation is lost still counts.
void popup_menu_deactivated(PopupMenuState&, PopupMenuEffects& fx) { fx.close(); }

void draw_popup_menu(const PopupMenuState& state, Canvas& canvas, TextPainter& text) {
    if (canvas.empty()) return;
    const ThemePalette& p = *state.palette;
    const PopupMenuMetrics m = popup_menu_metrics(state.scale);

    // 1. Background and border.
    fill_rounded_rect(canvas, IRect{0, 0, state.width, state.height}, kBackgroundRadius, p.fill, p.border);

    // The text's box is 1.2 font sizes high, centred in its row.
    const std::int32_t text_box = sat_cast<std::int32_t>(1.2f * state.font.size);
    // At scale 1 this is -(9 / 2) = -4, so the line above the row at 77 lies at y = 73, inside the
    // gap.
    const std::int32_t separator_offset = -(m.gap / 2);
    for (std::size_t i = 0; i < state.items.size() && i < state.item_tops.size(); ++i) {
        const PopupMenuItem& item = state.items[i];
        const std::int32_t t = state.item_tops[i];
        // 2. The separator is one whole pixel row. A rounded rectangle 1 px high laid on pixel centres
        // has no area at all, so it is filled as the plain row instead.
        if (item.separator_before) {
            const std::int32_t y = t + separator_offset;
            const float left = static_cast<float>(m.pad);
            const float right = static_cast<float>(state.width - m.pad);
            // The span is empty when no item has text and the two pads alone set the menu's width.
            if (right > left) {
                Painter painter(canvas);
                painter.fill_rect(RectF{left, float(y), right, float(y) + 1}, Paint::solid(p.separator));
            }
        }
        // 3. The highlighted row.
        if (state.has_highlight && state.highlight == i) {
            // The fill covers the full width of the row and must come before the text, which it
            // would otherwise paint over.
            fill_rounded_rect(canvas, IRect{0, t, state.width, m.row}, 0, p.hover);
        }
        // 4. The text.
        if (!item.text.empty()) {
            // For a 14 px font the box is 16 (16.8 truncated), so in a 34 px row the text starts
            // (34 - 16) / 2 = 9 px below the row's top.
            const float y = static_cast<float>(t + (m.row - text_box) / 2);
            text.draw(canvas, static_cast<float>(m.pad), y, item.text, state.font, p.text, Affine{});
        }
    }
}

}  // namespace velmora
