// font_list.cpp: the family list, the font list's geometry, scrolling and hover.
#include "overlay/toolbar/fontlist/font_list.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "common/num.h"
#include "overlay/overlay_geometry.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/dropdown_menu.h"
#include "overlay/toolbar/toolbar_layout.h"

namespace velmora {

namespace {

// Shows the font families in a scrolling pop-up and tracks the row under the pointer. Rows are
// numbered from the top of the visible part, and first_row turns them into indices into the family
// list. The row height and padding here feed the placement, the hit test and the scroll limit
// alike, so these agree on how many rows fit. Opening picks the size, place and first row; the
// wheel then moves first_row and the pointer moves hovered_row, each repainting only on a change.
int row_height(float s) { return scaled_px(22, s); }
int padding(float s) { return scaled_px(4, s); }

}  // namespace

std::span<const std::string> system_font_list(TextEngine& engine) { return engine.font_families(); }

// The helper thread holds the engine by reference, so the engine must outlive the enumeration.
void prefetch_font_list(TextEngine& engine) {
    static std::once_flag started;
    std::call_once(started, [&engine] {
        // Owned by the process: joined at exit, by when the enumeration has long finished.
        static std::jthread builder([&engine] { (void)engine.font_families(); });
    });
}

VisibleRows font_list_visible_rows(int height, float s) {
    const int r = row_height(s);
    // At least one row is always counted, even for a height smaller than the padding. At scale 1,
    // a height of 228 gives 220 / 22 = 10 rows and no remainder.
    const int inner = std::max(height - 2 * padding(s), r);
    return {static_cast<std::size_t>(inner / r), inner % r};
}

std::size_t font_list_max_scroll(int height, std::size_t count, float s) {
    const std::size_t rows = font_list_visible_rows(height, s).rows;
    // The comparison keeps the unsigned subtraction from wrapping when all families fit. With 50
    // families and 10 rows the limit is 40.
    return count > rows ? count - rows : 0;
}

std::optional<FontListRow> font_list_row_rect(const FontListPopup& popup,
                                              std::span<const std::string> families, std::size_t i, float s) {
    const std::size_t index = popup.first_row + i;
    if (index >= families.size()) return std::nullopt;
    const int r = row_height(s);
    const IRect rect{popup.rect.x + 1, popup.rect.y + padding(s) + static_cast<int>(i) * r,
                     popup.rect.width - 2, r};
    // The family is a view into the given list, so the row must not outlive that list.
    return FontListRow{index, families[index], rect};
}

std::optional<FontListRow> font_list_row_at(const FontListPopup& popup, std::span<const std::string> families,
                                            IPoint p, float s) {
    if (!rect_contains(popup.rect, p)) return std::nullopt;
    // Points on the top padding count as row 0; those below the last whole row are rejected by the
    // next check.
    const std::size_t r =
        static_cast<std::size_t>(std::max(0, p.y - (popup.rect.y + padding(s))) / row_height(s));
    if (r >= font_list_visible_rows(popup.rect.height, s).rows) return std::nullopt;
    return font_list_row_rect(popup, families, r, s);
}

void close_font_list(OverlayState& state, OverlayEffects& fx) {
    if (!state.font_list.open) return;
    state.font_list.open = false;
    state.font_list.hovered_row.reset();
    fx.repaint(grow_rect(state.font_list.rect, 2));
}

void toggle_font_list(OverlayState& state, OverlayEffects& fx) {
    // Collects the area to repaint before anything closes, and the new list's area joins it later,
    // so one repaint covers both.
    std::optional<IRect> old;
    if (state.font_list.open) old = state.font_list.rect;
    if (state.color_panel.open) old = union_rect(old, state.color_panel.rect);
    if (state.font_list.open) {
        state.font_list.open = false;
        state.font_list.hovered_row.reset();
    } else {
        close_color_panel(state, fx);
        const std::optional<IRect> button =
            state.toolbar ? toolbar_button_rect(*state.toolbar, toolbar_command(kCmdFontList)) : std::nullopt;
        if (button) {
            const float s = state.ui_scale;
            const std::span<const std::string> families = system_font_list(*state.text);
            const int row = row_height(s), width = scaled_px(200, s), p = padding(s), g = scaled_px(2, s);
            // The list is at most about 240 high, in whole rows: (240 - 8) / 22 = 10 at scale 1.
            // Fewer families make it shorter.
            const std::size_t cap = static_cast<std::size_t>(std::max(1, (scaled_px(240, s) - 2 * p) / row));
            const int height = 2 * p + row * static_cast<int>(std::min(families.size(), cap));
            const IRect b = popup_bounds(state, *button);
            const IRect bar = state.toolbar->bar;
            const int x = std::clamp(button->x, b.x + p, std::max(b.x + p, b.x + b.width - p - width));
            int y = bar.y - g - height;
            // Without room above, the list goes below the bar, pulled up if it would pass the
            // bottom margin.
            if (y < b.y + p)
                y = std::min(bar.y + bar.height + g, std::max(b.y + p, b.y + b.height - p - height));
            FontListPopup popup;
            popup.open = true;
            popup.rect = {x, y, width, height};
            const std::string current = current_text_style(state).family;
            const auto it = std::find(families.begin(), families.end(), current);
            // A family that is not in the list counts as index 0, so the list opens at its top.
            const std::size_t i = it == families.end() ? 0 : static_cast<std::size_t>(it - families.begin());
            const std::size_t half = font_list_visible_rows(height, s).rows / 2;
            // Half the rows go above the current family. With 50 families and 10 rows, index 25
            // starts at row 20, index 3 at 0, and index 48 would start at 43 but is held at 40.
            // The i > half test avoids unsigned wrapping.
            popup.first_row =
                std::min(i > half ? i - half : 0, font_list_max_scroll(height, families.size(), s));
            state.font_list = popup;
            old = union_rect(old, popup.rect);
        }
    }
    if (old) fx.repaint(grow_rect(*old, 2));
}

bool scroll_font_list(OverlayState& state, OverlayEffects& fx, IPoint p, bool up) {
    FontListPopup& list = state.font_list;
    if (!list.open || !rect_contains(list.rect, p)) return false;
    const std::size_t max =
        font_list_max_scroll(list.rect.height, system_font_list(*state.text).size(), state.ui_scale);
    // Near the top, a step of three would wrap below zero, so it stops at 0; downwards it stops at
    // the last full page.
    const std::size_t next =
        up ? (list.first_row > 3 ? list.first_row - 3 : 0) : std::min(list.first_row + 3, max);
    if (next != list.first_row) {
        list.first_row = next;
        // The row under the pointer is another family now.
        if (const auto row = font_list_row_at(list, system_font_list(*state.text), p, state.ui_scale))
            list.hovered_row = row->index;
        fx.repaint(grow_rect(list.rect, 2));
    }
    // The wheel is taken even at either end of the list, where nothing moves.
    return true;
}

void update_font_list_hover(OverlayState& state, OverlayEffects& fx, IPoint p) {
    FontListPopup& list = state.font_list;
    if (!list.open) return;
    std::optional<std::size_t> next;
    if (const auto row = font_list_row_at(list, system_font_list(*state.text), p, state.ui_scale))
        next = row->index;
    // Compared as optionals, so leaving the rows clears the hover and repaints once.
    if (next == list.hovered_row) return;
    list.hovered_row = next;
    fx.repaint(grow_rect(list.rect, 2));
}

}  // namespace velmora
