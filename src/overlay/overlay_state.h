// overlay_state.h: `OverlayRequest` (what a session is given besides the image) and `OverlayState`, the
// record of one overlay session that every handler works on, with its set-up and `current_style`.
//
// Ownership: overlay_state.h holds the record and its set-up; overlay_handlers.h dispatches events into
// it; interaction/, objedit/ and cursor/ decide presses, drags, edits and cursors; palette.h makes the
// gradient palette. The window layer (*_win) owns the window, the presentation DIB and the message loop,
// and keeps the record alive for the session. All coordinates are overlay pixels: pixels of the
// captured image with (0, 0) at its top-left; adding `origin` gives virtual-screen coordinates.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/key_names.h"
#include "app/theme.h"
#include "common/window_slots.h"
#include "capture/capture.h"
#include "common/result.h"
#include "common/rgba.h"
#include "config/config.h"
#include "editor/annotation.h"
#include "editor/document.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_types.h"
#include "overlay/snap/snap_channel.h"
#include "overlay/snap/snap_platform.h"
#include "render/canvas.h"
#include "render/geometry.h"
#include "render/text.h"

namespace velmora {

class FramePool;

// ---- The request ------------------------------------------------------------------------------------

// The pin being edited: its pixels (straight RGBA rows, 4 bytes per pixel, top-down), its image size, its
// position inside the captured image and its shown size, which becomes the fixed selection.
struct PinEditSource {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t shown_width = 0;
    std::uint32_t shown_height = 0;
    WindowHandle window = 0;
};

// A key with the modifier bits as the configuration stores them (Alt 1, Ctrl 2, Shift 4, Win 8).
struct Hotkey {
    std::uint32_t key = 0;
    std::uint32_t modifiers = 0;
    bool operator==(const Hotkey&) const = default;
};

// Owned by the caller and read once at set-up; the session copies what it needs.
struct OverlayRequest {
    std::vector<std::string> hidden_toolbar_items;
    QuickSaveConfig quick_save;
    std::optional<std::string> file_name_template;  // the quick-save name template, for save as
    std::optional<std::string> last_save_ext;
    std::optional<std::string> last_save_dir;
    NameStyle name_style = NameStyle::Datetime;
    std::array<Rgba, 2> swatch_colors = kDefaultSwatchColors;
    std::uint64_t color_index = 0;
    ToolKeys tool_keys;
    std::uint32_t pin_key = 0;
    std::uint32_t longshot_key = 0;
    std::uint32_t fullscreen_key = 0;
    std::uint32_t last_area_key = 0;
    Hotkey save_hotkey;
    Hotkey quick_save_hotkey;
    Hotkey recapture_hotkey;
    bool confirm_cancel = true;
    bool double_click_pins = false;
    bool window_snap = true;
    bool control_snap = true;
    bool key_hints = true;
    bool color_picker = true;
    LineStyle line_style = LineStyle::Solid;
    BadgeMark badge_mark = BadgeMark::Num;
    ColorTextFormat picker_format = ColorTextFormat::Hex;
    UiScaleSetting ui_scale = UiScaleSetting::Auto;
    const ThemePalette* theme = &kDarkPalette;  // one of the two constants, never null
    std::optional<PinEditSource> pin_edit;
};

// The request of an ordinary capture, from a configuration snapshot.
OverlayRequest overlay_request_from_config(const Config& config, const ThemePalette& theme);

// ---- Parts of the record ----------------------------------------------------------------------------

// Selection drag kinds: 0 top, 1 bottom, 2 right, 3 left, 4 top-right, 5 top-left, 6 bottom-right,
// 7 bottom-left, 8 move or new rectangle, 255 none.
inline constexpr std::uint8_t kSelectionDragMove = 8;
inline constexpr std::uint8_t kSelectionDragNone = 255;

struct SelectionDrag {
    IRect anchor;
    IPoint press;
    std::uint8_t kind = kSelectionDragNone;
};

// Object handle ids: 0 body, 1 top, 2 bottom, 3 right, 4 left, 5 top-right, 6 top-left, 7 bottom-right,
// 8 bottom-left, 9 arrow start, 10 arrow tip, 11 line start, 12 line end, 13 corner radius, 14 rotation.
inline constexpr std::uint8_t kHandleMove = 0;
inline constexpr std::uint8_t kHandleArrowStart = 9;
inline constexpr std::uint8_t kHandleArrowTip = 10;
inline constexpr std::uint8_t kHandleLineStart = 11;
inline constexpr std::uint8_t kHandleLineEnd = 12;
inline constexpr std::uint8_t kHandleCornerRadius = 13;
inline constexpr std::uint8_t kHandleRotate = 14;

// The drag of the selected object: rebuilt from `original` on every move, so rounding never accumulates.
struct ObjectDrag {
    Annotation original;
    std::size_t index = 0;
    RectF bounds;  // of `original`
    PointF press;
    bool changed = false;
    std::uint8_t handle = kHandleMove;
    bool fast_preview = false;  // this drag switched the watermark fast preview on
};

struct ArrowControlDrag {
    std::uint8_t control = 0;  // 0 control1, 1 control2
    PointF start;              // the control point at the press
    std::size_t index = 0;     // the arrow's index
};

// A press on an annotation with a tool armed: a click selects it, a movement starts a new drawing.
struct PendingPress {
    std::size_t index = 0;
    IPoint press;
};

struct SnapPress {
    IRect rect;
    IPoint press;
};

struct SnapAnimation {
    bool running = false;
    IRect from, current, target;
    std::uint32_t step = 0;
};

// The control request whose reply is awaited.
struct PendingControlRequest {
    std::uint64_t seq = 0;
    WindowHandle window = 0;
};

// A window whose UI Automation walk was slow is not asked again before the deadline.
struct SnapCooldown {
    WindowHandle window = 0;
    OverlayTime deadline{};
};

// A colour-panel drag that changes the selected object's colour, with its colour before the drag.
struct ObjectColorEdit {
    Rgba before;
};

// ---- Layers built elsewhere: the data they keep in the record ----------------------------------------

// A toolbar command: `code` with `arg` (tool, line style, badge mark, watermark switches) or `slot`
// (colour slot, code 2 only).
struct ToolbarCommand {
    std::uint8_t code = 0;
    std::uint8_t arg = 0;
    std::uint64_t slot = 0;
    bool operator==(const ToolbarCommand&) const = default;
};

struct ToolbarButton {
    IRect rect;
    ToolbarCommand command;
};

// The placed toolbar; absent in the record when no toolbar is shown.
struct ToolbarLayout {
    std::vector<ToolbarButton> buttons;  // main row first, then the property row
    std::vector<int> separators;
    IRect bar;
    IRect main_row;
    int opacity_label_width = 0;
    int spacing_label_width = 0;
    bool property_row_shown = false;
    IRect property_row;
    float scale = 1;
    int gap = 0;
    int value_width = 0;
    std::uint8_t row_kind = 2;  // PropertyRowKind: 0 watermark single, 1 watermark tiled, 2 none, 3 text
};

// `hovered_item`: a toolbar command code, kHoverNone, or kHoverCornerRadius (the selected object's
// corner-radius handle). Not the same codes as the toolbar hit test, whose "none" is 255.
inline constexpr std::uint8_t kHoverNone = 254;
inline constexpr std::uint8_t kHoverCornerRadius = 255;

struct Tooltip {
    std::string text;
    IRect rect;
};

// The toolbar's measured label widths, for the scale and language they were measured in: the texts are
// the same for every placement of a session, so they are measured once.
struct ToolbarLabelWidths {
    bool measured = false;
    float scale = 0;
    UiLanguage language = UiLanguage::En;
    int opacity_label = 0;
    int spacing_label = 0;
    int value = 0;
};

// The line-style and badge-mark drop-downs.
struct DropdownMenu {
    bool open = false;
    IRect rect;
    std::optional<std::uint8_t> hovered_row;
};

struct FontListPopup {
    bool open = false;
    IRect rect;
    std::size_t first_row = 0;
    std::optional<std::size_t> hovered_row;
};

enum class ColorPanelDrag : std::uint8_t { None = 0, Hue = 1, SaturationValue = 2 };
struct ColorPanel {
    bool open = false;
    std::optional<std::uint8_t> hovered_preset;  // 0-11
    ColorPanelDrag drag = ColorPanelDrag::None;
    IRect rect;
    float scale = 1;
    float hue = 0;         // degrees
    float saturation = 0;  // 0..1
    float value = 0;       // 0..1
};

// The property-row slider being dragged: 0 opacity, 1 spacing, 2 none.
inline constexpr std::uint8_t kSliderNone = 2;
struct SliderDrag {
    std::uint8_t slider = kSliderNone;
    bool edits_object = false;
    float start_opacity = 0;
    float start_spacing = 0;
};

// The in-place text editor (typing a text, a badge number or a watermark text).
struct TextEditorTarget {
    bool existing = false;
    std::size_t index = 0;  // the annotation being edited when `existing`
};
struct TextEditor {
    TextEditorTarget target;
    std::u32string chars;
    std::u32string composition;
    std::optional<std::pair<std::string, IRect>> notice;
    std::optional<float> wrap;
    SharedText font_family;
    float x = 0, y = 0;
    std::size_t caret = 0;
    std::optional<std::uint16_t> pending_high_surrogate;
    float font_size = 24;
    bool bold = false;
    bool italic = false;
    bool single_line = false;
    bool watermark = false;
    bool select_all = false;
    // The target was added to the document when the editor opened (a text watermark just drawn) and
    // that document edit is still open: committing text finishes it as one step, no text undoes it.
    bool created = false;
    // Where the editor was last painted, so a shrinking text repaints what it leaves.
    std::optional<IRect> shown_box;
};

struct Toast {
    std::string text;
    IRect rect;
};

struct PressAgainHint {
    std::string text;
    IRect rect;
    OverlayTime shown{};
    bool fading = false;
};

// Cancel codes: 27 Esc, 2 right-click.
inline constexpr std::uint32_t kCancelEsc = 27;
inline constexpr std::uint32_t kCancelRightClick = 2;
struct CancelPress {
    std::uint32_t code = 0;
    OverlayTime time{};
};

struct LongShotRequest {
    bool requested = false;
    IRect rect;  // virtual-screen coordinates
};

// The idle shortcut-hint panel: the measured size (once per session) and the current rectangle.
struct HintPanel {
    bool measured = false;
    int width = 0;
    int height = 0;
    std::optional<IRect> rect;
};

// The picker's and the text editor's text caches (text_caches.h).
struct OverlayTextCaches;

// Letters and digits map to themselves, every other key to nothing.
std::uint32_t ascii_key_chars(std::uint32_t key);

// ---- The record -------------------------------------------------------------------------------------

struct OverlayState {
    // Window and platform
    WindowHandle overlay_window = 0;
    WindowHandle main_window = 0;  // target of the pin messages
    float ui_scale = 1;
    const ThemePalette* theme = &kDarkPalette;
    // Monitor rectangles (rcMonitor) in overlay pixels, as the window layer found them at set-up; the
    // full-monitor key and the size label look monitors up here.
    std::vector<IRect> monitors;
    // The engine that measures and lays out text for this session (never null).
    TextEngine* text = &text_engine();
    // Key characters for the hint panel's key texts (MapVirtualKeyW on Windows); by default letters and
    // digits name themselves.
    KeyCharMap key_char_map = ascii_key_chars;

    // Capture
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
    IPoint origin;  // virtual-screen position of the image's top-left pixel
    // The grab's own pixels (B, G, R, A, opaque): an ordinary capture's clean canvas is made over them
    // rather than copied, so they go after it.
    PixelBuffer capture_pixels;
    Canvas clean_canvas;   // the captured pixels; colours, picking and baking read it
    Canvas dimmed_canvas;  // clean x 135 / 256 (a plain copy in pin-edit mode)
    Canvas frame_canvas;   // the frame being composed and presented
    bool frame_is_dimmed = true;

    // Frame cache, kept by frame.cpp alone (nothing else reads or writes these fields). The scene (the
    // dimmed background, the clean areas and the document's annotations) as last composed, with the
    // inputs it was composed from: a frame copies its unchanged pixels instead of redrawing them, and
    // recomposes only where those inputs changed. And whether the last frame showed the selection
    // spotlit, so the frame in which that changes covers the whole selection.
    Canvas scene_canvas;
    bool scene_valid = false;
    std::vector<Annotation> scene_objects;
    std::optional<IRect> scene_selection;
    std::optional<IRect> scene_window_rect;
    std::optional<IRect> scene_snap_rect;
    std::optional<std::size_t> scene_hidden_object;
    std::optional<GlowData> scene_drawn_glow;
    bool scene_fast_preview = false;  // the watermark fast preview the scene's watermarks were drawn in
    // The scene's pixels under one object (everything drawn before it) over its area, while that object
    // alone changes in place (a slider drag on a selected watermark): it is then redrawn over them.
    std::optional<std::size_t> scene_underlay_object;
    IRect scene_underlay_rect;
    Canvas scene_underlay;
    bool frame_spotlit = false;

    // Selection
    std::optional<IRect> selection;  // width and height never negative
    SelectionDrag selection_drag;
    bool selection_adjusts = true;
    bool press_in_selection = false;
    // Window and control snapping
    std::optional<WindowHandle> hovered_window;
    std::optional<IRect> window_rect;
    std::optional<IRect> previous_window_rect;
    std::optional<IRect> snap_rect;
    SnapAnimation snap_animation;
    std::vector<IRect> control_rects;  // innermost first
    std::size_t control_index = 0;
    std::optional<IPoint> last_request_point;
    std::uint8_t rerequest_count = 0;
    std::optional<SnapPress> snap_press;
    std::optional<PendingControlRequest> pending_request;
    std::uint64_t request_seq = 0;
    std::vector<SnapCooldown> cooldown;
    // The worker's channel end (dropping it stops the worker) and the slot it leaves replies in; both
    // absent until the worker is started. `uia_worker_failed`: no thread could be made for it.
    std::optional<ControlSnapSender> uia_requests;
    std::shared_ptr<ControlSnapReplySlot> uia_reply_slot;
    bool uia_worker_failed = false;
    // The windows, pointer and worker thread snapping asks for (never null).
    SnapPlatform* snap_platform = &no_snap_platform();

    // Annotations
    Document document;
    std::uint8_t tool = kNoTool;  // an AnnotationKind, or kNoTool (the move tool)
    std::optional<std::size_t> selected_object;
    std::optional<Annotation> drawing;
    std::optional<ObjectDrag> object_drag;
    std::optional<ArrowControlDrag> arrow_control_drag;
    std::optional<PendingPress> pending_press;
    // Current style
    float stroke_width = 4;
    float blur_size = 16;
    float text_size = 24;
    float badge_size = 20;
    bool fill = false;
    LineStyle line_style = LineStyle::Solid;
    BadgeMark badge_mark = BadgeMark::Num;
    bool bold = false;
    bool italic = false;
    // Colours: slots 0 and 1 are the swatches, 2 and more the generated gradient palette.
    std::uint32_t color_slot = 0;
    std::array<Rgba, 2> swatch_colors = kDefaultSwatchColors;
    std::array<Rgba, 8> palette{};
    Rgba palette_seed;
    std::uint32_t palette_round = 0;
    // Watermark defaults
    float watermark_opacity = 0.4f;
    float watermark_scale = 1.0f;
    float watermark_spacing = 1.25f;
    bool watermark_is_image = false;
    bool watermark_tiled = false;
    std::optional<std::string> watermark_image_path;
    SharedText default_font = shared_text("Microsoft YaHei UI");
    std::optional<TextEditor> text_editor;
    std::optional<ObjectColorEdit> object_color_edit;

    // Toolbar and pop-ups
    std::optional<ToolbarLayout> toolbar;
    int remembered_bar_height = 0;  // the last placed toolbar's bar height, for the size label
    std::uint8_t hovered_item = kHoverNone;
    // The hovered button's whole command while `hovered_item` is a toolbar code: the code alone does not
    // tell one tool button from another.
    ToolbarCommand hovered_command;
    // Filled on first use by the toolbar's placement, which sees the record as const.
    mutable ToolbarLabelWidths toolbar_labels;
    std::optional<Tooltip> tooltip;
    DropdownMenu line_style_menu;
    DropdownMenu badge_mark_menu;
    FontListPopup font_list;
    ColorPanel color_panel;
    SliderDrag slider_drag;

    // Picker and hints
    std::optional<IPoint> pointer;
    ModifierState last_mods;  // of the latest input event, for cursor refreshes between events
    IPoint sample_point;
    std::optional<Rgba> picked_color;
    std::optional<IRect> picker_box;
    ColorTextFormat picker_format = ColorTextFormat::Hex;
    // The object the last arrow key moved and the undo depth it left: an auto-repeat of that key moving
    // the same object again extends that one undo step.
    std::optional<std::pair<std::size_t, std::size_t>> nudge_run;
    // Shift went down with no other key or button since: only such a lone tap cycles the format.
    bool shift_tap = false;
    HintPanel hint_panel;
    // Made on first use; the painters that fill it see the record as const.
    mutable std::shared_ptr<OverlayTextCaches> text_caches;

    // Results and notices
    QuickSaveConfig quick_save;
    bool quick_save_in_flight = false;
    std::optional<std::string> last_saved_path;
    std::optional<Toast> toast;
    std::optional<PressAgainHint> press_again_hint;
    std::optional<CancelPress> last_cancel_press;
    bool copy_in_flight = false;
    std::optional<std::string> file_name_template;
    std::optional<std::string> last_save_ext;
    std::optional<std::string> last_save_dir;
    NameStyle name_style = NameStyle::Datetime;
    Hotkey save_hotkey;
    Hotkey quick_save_hotkey;
    LongShotRequest long_shot_request;
    bool discard = false;
    bool session_ended = false;  // end_session was called; later results are ignored
    // The workers' results this session (or, after a recapture, this round) waits for; see results.h.
    std::uint64_t result_generation = 0;

    // Settings copied from the request
    std::vector<std::string> hidden_toolbar_items;
    ToolKeys tool_keys;
    std::uint32_t pin_key = 0;
    std::uint32_t longshot_key = 0;
    std::uint32_t fullscreen_key = 0;
    std::uint32_t last_area_key = 0;
    std::uint32_t recapture_key = 0;
    std::uint32_t recapture_modifiers = 0;
    bool confirm_cancel = true;
    bool double_click_pins = false;
    bool window_snap = true;
    bool control_snap = true;
    bool key_hints = true;
    bool color_picker = true;
    bool pin_edit = false;
    std::optional<PinEditSource> pin_source;  // pixels dropped after set-up; the window stays

    // Fade-in: 8 ends it.
    std::uint32_t fade_step = 0;
};

// Set-up of the record from the image and the request (the window layer does the window, the DIB and
// the rest): settings, colour slot and palette, the three canvases (the pin pasted in pin-edit mode).
// The record takes the image over: for an ordinary capture the clean canvas is the grab's own pixels,
// and the dimmed canvas and the first frame are written in one pass over them, split over `pool` when
// one is given. `ui_scale` is the factor of the request's option, measured by the window layer.
// `frame_pixels`, when given, are the window's DIB section of the image's size (B, G, R, A rows, no
// padding): the frame canvas is made over them so frames are drawn where the window blits from, and
// they must outlive the record. `dimmed_ahead`, when given and of the image's size, is a canvas made
// ahead (its pages already touched) that becomes the dimmed canvas; it is taken either way.
// Fails with the internal texts "Invalid virtual screen size" or "Failed to create the source pixmap".
// How long the pixel steps of the set-up took, for its timing line.
struct OverlaySetupTimes {
    std::chrono::nanoseconds clean_copy{};   // the clean canvas (over the grab's pixels: no copy)
    std::chrono::nanoseconds dimming{};      // the dimmed canvas, with the first frame in the same pass
    std::chrono::nanoseconds dimmed_copy{};  // a copy of the dimmed or clean canvas into the frame
};
Result<OverlayState> build_overlay_state(CapturedImage image, const OverlayRequest& request, float ui_scale,
                                         std::span<std::uint8_t> frame_pixels = {}, FramePool* pool = nullptr,
                                         OverlaySetupTimes* times = nullptr,
                                         std::optional<Canvas> dimmed_ahead = {});

// Every colour channel of the canvas x 135 / 256, alpha kept (split over threads for large canvases).
void dim_canvas_pixels(Canvas& canvas);

// The style of a new annotation: the swatch colour of slots 0 and 1, else the first palette colour with
// the palette as its gradient; the stroke width and line style of the session.
AnnotationStyle current_style(const OverlayState& state);
// The colour a slot shows: the swatch for 0 and 1, else the first palette colour.
Rgba current_color(const OverlayState& state);

// S(k) = max(1, round(k x ui_scale)).
int scaled(const OverlayState& state, float k);

// A gesture is in progress: snap press, pending press, object drag, arrow-control drag, drawing or
// selection drag.
bool gesture_in_progress(const OverlayState& state);
// Any press-and-drag the document must not be swapped under: a gesture, a slider drag or a colour-panel
// drag.
bool drag_in_progress(const OverlayState& state);

}  // namespace velmora
