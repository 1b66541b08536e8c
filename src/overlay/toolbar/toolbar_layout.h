// toolbar_layout.h: where the overlay's toolbar goes: the command codes of its buttons, the main row of
// catalogue items, the property row (text or watermark controls), the bar's place next to the selection
// on the selection's monitor, the hit test, and which properties apply to the current tool or object.
//
// Everything here is pure: a function of the state (read only), the scale and the session's text engine.
// toolbar_commands.h runs the commands; toolbar_paint.h draws the bar.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/toolbar_catalogue.h"
#include "overlay/overlay_state.h"

namespace velmora {

// ---- Commands ---------------------------------------------------------------------------------------

inline constexpr std::uint8_t kCmdSelectTool = 0;  // arg: the tool (AnnotationKind)
inline constexpr std::uint8_t kCmdClearTool = 1;
inline constexpr std::uint8_t kCmdSelectColorSlot = 2;  // slot
inline constexpr std::uint8_t kCmdToggleFill = 3;
inline constexpr std::uint8_t kCmdLineStyleMenu = 4;
inline constexpr std::uint8_t kCmdSetLineStyle = 5;  // arg: LineStyle
inline constexpr std::uint8_t kCmdBadgeMarkMenu = 6;
inline constexpr std::uint8_t kCmdSetBadgeMark = 7;  // arg: BadgeMark
inline constexpr std::uint8_t kCmdUndo = 8;
inline constexpr std::uint8_t kCmdRedo = 9;
inline constexpr std::uint8_t kCmdPin = 10;
inline constexpr std::uint8_t kCmdLongShot = 11;
inline constexpr std::uint8_t kCmdCopy = 12;
inline constexpr std::uint8_t kCmdSaveAs = 13;
inline constexpr std::uint8_t kCmdQuickSave = 14;
inline constexpr std::uint8_t kCmdFontList = 15;
inline constexpr std::uint8_t kCmdToggleBold = 16;
inline constexpr std::uint8_t kCmdToggleItalic = 17;
inline constexpr std::uint8_t kCmdFontSizeDown = 18;
inline constexpr std::uint8_t kCmdFontSizeUp = 19;
inline constexpr std::uint8_t kCmdFontSizeValue = 20;
inline constexpr std::uint8_t kCmdWatermarkSource = 21;  // arg: 1 image, 0 text
inline constexpr std::uint8_t kCmdWatermarkTiling = 22;  // arg: 1 tiled, 0 single
inline constexpr std::uint8_t kCmdPickWatermarkImage = 23;
inline constexpr std::uint8_t kCmdOpacitySlider = 24;
inline constexpr std::uint8_t kCmdSpacingSlider = 25;
// What `toolbar_hit_test` gives outside every button (not kHoverNone, which `hovered_item` uses).
inline constexpr std::uint8_t kToolbarHitNone = 255;

constexpr ToolbarCommand toolbar_command(std::uint8_t code, std::uint8_t arg = 0, std::uint64_t slot = 0) {
    return ToolbarCommand{code, arg, slot};
}

// Equal codes; for 0, 5, 7, 21 and 22 equal arguments; for 2 equal slots. Other fields are ignored.
bool toolbar_command_eq(const ToolbarCommand& a, const ToolbarCommand& b);

// ---- Context ----------------------------------------------------------------------------------------

enum class PropertyRowKind : std::uint8_t { WatermarkSingle = 0, WatermarkTiled = 1, None = 2, Text = 3 };

// The label widths the property row reserves, in pixels at the layout's scale.
struct ToolbarLabelMetrics {
    int opacity_label = 0;
    int spacing_label = 0;
    int value = 0;
};

struct ToolbarContext {
    std::span<const std::string> hidden;  // ToolbarConfig.hidden of the session
    PropertyRowKind row_kind = PropertyRowKind::None;
    bool show_move_item = true;
    bool show_output_items = true;  // not in pin-edit mode; then a size label is shown too
    bool suppressed = false;        // a selection drag is in progress
    ToolbarLabelMetrics labels;
};

ToolbarContext toolbar_context(const OverlayState& state);
PropertyRowKind property_row_kind(const OverlayState& state);
bool toolbar_item_shown(const ToolbarContext& context, ToolbarItem item);

// The width of a slider label: the text in the UI font at 13 x s, rounded up, + S(2).
int slider_label_width(TextPainter& text, float scale, std::string_view label);
// The label widths at a scale in the current language, measured now.
ToolbarLabelMetrics measure_toolbar_labels(TextPainter& text, float scale);
// Measured once per session, scale and language (the cache lives in the state).
ToolbarLabelMetrics toolbar_label_metrics(const OverlayState& state, float scale);

// ---- Placement --------------------------------------------------------------------------------------

// The toolbar for a selection on a W x H surface; `monitor` is the selection's monitor (none: the whole
// surface). None while suppressed or when there is neither a button nor a property row.
std::optional<ToolbarLayout> place_toolbar(IRect selection, int surface_w, int surface_h,
                                           const ToolbarContext& context, float scale,
                                           std::optional<IRect> monitor);
// place_toolbar for the state's session: its context, scale and the selection's monitor.
std::optional<ToolbarLayout> place_toolbar_for_selection(const OverlayState& state, IRect selection);

// The command of the button under the point; inside the Number tool button's bottom-right square of
// side S(9), the badge-mark menu. Code kToolbarHitNone between and outside buttons.
ToolbarCommand toolbar_hit_test(const ToolbarLayout& layout, IPoint point);
// The first button with this command.
std::optional<IRect> toolbar_button_rect(const ToolbarLayout& layout, const ToolbarCommand& command);

// The opacity (0) or spacing (1) track's button extended left by S(4) + its label width and right by
// S(4) + the value width; none without a toolbar or when that slider is not in the layout.
std::optional<IRect> slider_hit_rect(const OverlayState& state, std::uint8_t slider);

// ---- What applies -----------------------------------------------------------------------------------

struct TextStyleShown {
    std::string family;
    float size = 24;
    bool bold = false;
    bool italic = false;
};
// The open editor's font, else a selected Text's, else the session's defaults.
TextStyleShown current_text_style(const OverlayState& state);

struct WatermarkSettingsShown {
    float opacity = 0.4f;
    float spacing = 1.25f;
    bool image = false;
    bool tiled = false;
};
// A selected Watermark's settings, else the session's watermark defaults.
WatermarkSettingsShown current_watermark_settings(const OverlayState& state);

}  // namespace velmora
