// font_list.h: the font list of the text row: the process's family list (enumerated once, on a helper
// thread started with the first session), the pop-up's placement over or under the toolbar, its rows,
// hover and scrolling.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"
#include "render/text.h"

namespace velmora {

// The engine's sorted, unique family list, built on the first call (later calls cost nothing).
std::span<const std::string> system_font_list(TextEngine& engine);
// Starts building that list on a helper thread, once per process, so that the first opening of the
// font list does not wait for the enumeration of every installed family. Later calls do nothing.
void prefetch_font_list(TextEngine& engine);

struct VisibleRows {
    std::size_t rows = 0;
    int remainder = 0;
};
VisibleRows font_list_visible_rows(int height, float scale);
std::size_t font_list_max_scroll(int height, std::size_t family_count, float scale);

struct FontListRow {
    std::size_t index = 0;  // into the family list
    std::string_view family;
    IRect rect;
};
// Row i of the visible rows; none past the list's end.
std::optional<FontListRow> font_list_row_rect(const FontListPopup& popup,
                                              std::span<const std::string> families, std::size_t i,
                                              float scale);
std::optional<FontListRow> font_list_row_at(const FontListPopup& popup, std::span<const std::string> families,
                                            IPoint p, float scale);

// Opens the list over the toolbar's font button (below the bar when there is no room above), with the
// current family in the middle when possible; closes it when open. Opening closes the colour panel.
void toggle_font_list(OverlayState& state, OverlayEffects& fx);
void close_font_list(OverlayState& state, OverlayEffects& fx);
// The wheel over the open list: three rows per notch. True when the wheel belonged to the list.
bool scroll_font_list(OverlayState& state, OverlayEffects& fx, IPoint p, bool up);
// The hovered row follows the pointer; the list is repainted when it changed.
void update_font_list_hover(OverlayState& state, OverlayEffects& fx, IPoint p);

}  // namespace velmora
