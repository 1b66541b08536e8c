// popup_menu.h: the tray's own-drawn popup menu without its window: items, metrics, layout, placement,
// hit test, the reactions to keys and mouse buttons, and drawing a frame into a Canvas.
//
// Contract: popup_menu.cpp holds every rule of the menu; popup_menu_win.cpp owns the layered window, its
// nested message loop and back buffer, decodes messages into the calls below and carries out the two
// effects they ask for (repaint, close) through `PopupMenuEffects`. Sizes are pixels of the menu window
// (client coordinates, y down); the scale is the main window's DPI / 96 and sizes are truncated from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/theme.h"
#include "render/canvas.h"
#include "render/text.h"

namespace velmora {

struct PopupMenuItem {
    std::string text;           // in the current UI language; an empty text is not measured and draws nothing
    std::uint16_t command = 0;  // a TrayCommand
    bool separator_before = false;
    bool operator==(const PopupMenuItem&) const = default;
};

// Screenshot, Pin from clipboard, Settings... (with the separator above it) and Exit, in the current UI
// language.
std::vector<PopupMenuItem> tray_menu_items();

// pad = trunc(18 s), row = trunc(34 s), gap = trunc(9 s), each a 32-bit float product that saturates
// (NaN gives 0).
struct PopupMenuMetrics {
    std::int32_t pad = 0;
    std::int32_t row = 0;
    std::int32_t gap = 0;
    bool operator==(const PopupMenuMetrics&) const = default;
};
PopupMenuMetrics popup_menu_metrics(float scale);

// The font the items are measured and drawn with: the UI font of the current language at 14 s pixels.
// Measuring with anything else lets a text run past the menu's right edge.
TextStyle popup_menu_font(TextPainter& text, float scale);

struct PopupMenuLayout {
    std::vector<std::int32_t> item_tops;  // the top of each item's row
    std::int32_t width = 0;               // max(150, ceil(widest text) + 2 pad)
    std::int32_t height = 0;              // the rows and the separator gaps
    TextStyle font;                       // popup_menu_font
};
PopupMenuLayout layout_popup_menu(std::span<const PopupMenuItem> items, float scale, TextPainter& text);

// The rectangle the menu may use: the work area of the monitor under the pointer, right and bottom
// exclusive, in screen pixels.
struct MenuArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};
struct MenuPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const MenuPoint&) const = default;
};
// Up and to the left of the pointer, overlapping it by 8 pixels, kept inside the area (its top-left corner
// wins when the menu is larger than the area).
MenuPoint popup_menu_position(MenuPoint cursor, std::int32_t width, std::int32_t height,
                              const MenuArea& area);

struct PopupMenuState {
    bool has_highlight = false;
    std::size_t highlight = 0;            // meaningful only with has_highlight
    std::optional<std::uint16_t> picked;  // the chosen command, none until a row is chosen
    std::vector<PopupMenuItem> items;
    std::vector<std::int32_t> item_tops;
    const ThemePalette* palette = &kDarkPalette;
    float scale = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    TextStyle font;
};
// A menu with nothing highlighted or picked, laid out for the scale.
PopupMenuState make_popup_menu_state(std::vector<PopupMenuItem> items, const ThemePalette& palette,
                                     float scale, TextPainter& text);

// The item whose row holds the client point; none outside the menu and in a separator gap.
std::optional<std::size_t> popup_menu_hit_test(const PopupMenuState& state, std::int32_t x, std::int32_t y);

// What the handlers ask the window to do. Closing is asynchronous (a posted WM_CLOSE), so a handler may
// ask for it more than once; the window goes away once.
class PopupMenuEffects {
  public:
    virtual ~PopupMenuEffects() = default;
    virtual void repaint() = 0;
    virtual void close() = 0;
};

enum class MenuKey : std::uint8_t { Up, Down, Enter, Escape, Other };
// The menu's keys by virtual-key code: Return, Escape, Up and Down; every other code is Other.
MenuKey menu_key_from_virtual_key(std::uint32_t vk);

enum class MenuButton : std::uint8_t { Left, Right, Middle, Extra };

// Up and Down move the highlight by one row within the items (from no highlight both go to the first row)
// and repaint; Enter picks the highlighted row (nothing without one); Escape closes.
void popup_menu_key(PopupMenuState& state, MenuKey key, PopupMenuEffects& fx);
// Highlights the row under the pointer, or none in a gap or outside; repaints only on a change.
void popup_menu_mouse_move(PopupMenuState& state, std::int32_t x, std::int32_t y, PopupMenuEffects& fx);
// A button pressed at a client point (outside the menu too: the window holds the mouse capture and the
// outside-click watch reports the rest). Left on a row picks it; any button outside the menu closes it;
// other presses inside do nothing.
void popup_menu_button_down(PopupMenuState& state, MenuButton button, std::int32_t x, std::int32_t y,
                            PopupMenuEffects& fx);
// A left double click picks the row under it; elsewhere nothing.
void popup_menu_double_click(PopupMenuState& state, std::int32_t x, std::int32_t y, PopupMenuEffects& fx);
// The menu lost activation: it closes.
void popup_menu_deactivated(PopupMenuState& state, PopupMenuEffects& fx);

// The frame: the rounded background with its border, the separator, the highlighted row and the texts,
// into a transparent canvas of the menu's size (smaller or larger canvases are drawn from the top-left).
void draw_popup_menu(const PopupMenuState& state, Canvas& canvas, TextPainter& text);

}  // namespace velmora
