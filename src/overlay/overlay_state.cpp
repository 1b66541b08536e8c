// overlay_state.cpp: the request from a configuration, the record's set-up and the current style.
#include "overlay/overlay_state.h"

#include "output/output_jobs.h"

#include "overlay/frame.h"

#include <algorithm>

#include "app/toolbar_catalogue.h"
#include "common/num.h"
#include "output/save_paths.h"
#include "overlay/palette.h"
#include "overlay/selection_state.h"

namespace velmora {

// Windows virtual-key codes of the digit and letter keys equal their ASCII characters, letters in
// upper case, so these pass through unchanged. Anything else gives 0: 0x41 returns 'A', while
// 0x61, the numpad 1 key, returns 0.
std::uint32_t ascii_key_chars(std::uint32_t key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return key;
    return 0;
}

// Copies the settings into a request that build_overlay_state later copies into the record.
// pin_edit is not set here, so a caller that wants a pin edit has to fill it in itself.
OverlayRequest overlay_request_from_config(const Config& c, const ThemePalette& theme) {
    OverlayRequest r;
    r.hidden_toolbar_items = c.toolbar.hidden;
    r.quick_save = c.quick_save;
    // The configured quick-save name, or its default when none is set: save as proposes the same name.
    r.file_name_template = quick_save_name_template(c.quick_save);
    r.last_save_ext = c.last_save_ext;
    r.last_save_dir = c.last_save_dir;
    r.name_style = c.name_style;
    r.swatch_colors = c.swatch_colors;
    r.color_index = c.color_index;
    r.tool_keys = c.tool_keys;
    r.pin_key = c.hotkey.pin_key;
    r.longshot_key = c.hotkey.longshot_key;
    r.fullscreen_key = c.hotkey.fullscreen_key;
    r.last_area_key = c.hotkey.last_area_key;
    r.save_hotkey = {c.hotkey.save_key, c.hotkey.save_modifiers};
    r.quick_save_hotkey = {c.hotkey.quick_save_key, c.hotkey.quick_save_modifiers};
    r.recapture_hotkey = {c.hotkey.recapture_key, c.hotkey.recapture_modifiers};
    r.confirm_cancel = c.confirm_cancel;
    r.double_click_pins = c.double_click_action == DoubleClickAction::Pin;
    r.window_snap = c.window_snap;
    r.control_snap = c.control_snap;
    r.key_hints = c.key_hints;
    r.color_picker = c.color_picker;
    r.line_style = c.line_style;
    r.badge_mark = c.badge_mark;
    r.picker_format = c.picker_format;
    r.ui_scale = c.ui_scale;
    // Only the address is kept, and build_overlay_state passes it on to the record, so the palette
    // must outlive both the request and the state built from it.
    r.theme = &theme;
    return r;
}

namespace {

// The stored index is capped at 2 while still 64 bits wide, so a huge value cannot wrap in the
// cast. A hidden slot gives way to the first visible one: index 7 becomes 2, and with slots 2 and
// 0 hidden the result is 1. If all three are hidden, the capped slot is kept.
std::uint32_t starting_color_slot(const OverlayRequest& request) {
    const std::uint32_t capped = static_cast<std::uint32_t>(std::min<std::uint64_t>(request.color_index, 2));
    const auto visible = [&](std::uint32_t slot) {
        return toolbar_item_visible(request.hidden_toolbar_items, ToolbarItem::color(slot));
    };
    if (visible(capped)) return capped;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        if (visible(slot)) return slot;
    return capped;
}

}  // namespace

// Dims in place. Rows without padding form one continuous run and are handled in a single call; a
// canvas 100 pixels wide qualifies when its stride is 400 bytes.
void dim_canvas_pixels(Canvas& canvas) {
    if (canvas.empty()) return;
    const std::size_t row_bytes = static_cast<std::size_t>(canvas.width()) * 4;
    if (static_cast<std::size_t>(canvas.stride()) == row_bytes) {
        dim_pixels({canvas.data(), row_bytes * static_cast<std::size_t>(canvas.height())});
        return;
    }
    // With padded rows each row is dimmed separately over its pixel bytes alone, so the padding
    // between rows is not touched.
    for (int y = 0; y < canvas.height(); ++y)
        dim_rgb_span({canvas.data() + static_cast<std::ptrdiff_t>(y) * canvas.stride(), row_bytes}, 135);
}

namespace {

// The frame canvas: over the given pixels when they hold the image (nothing then copies frames out of
// it), else a canvas of its own.
Result<Canvas> frame_canvas_for(int w, int h, std::span<std::uint8_t> frame_pixels) {
    // A canvas made this way uses the caller's memory, which must therefore stay valid as long as
    // the record holds the frame canvas. If over_memory refuses the span, that is not an error and
    // a separate canvas is created.
    if (!frame_pixels.empty()) {
        if (auto shared = Canvas::over_memory(frame_pixels, w, h, static_cast<std::size_t>(w) * 4))
            return shared;
    }
    return Canvas::create(w, h);
}

// The pin's straight RGBA pixels replace the canvas pixels under them, premultiplied on the way in, with
// the pin image's top-left at (pin.x, pin.y), clipped to the canvas.
void paste_pin(Canvas& canvas, const PinEditSource& pin) {
    const std::size_t pin_need = static_cast<std::size_t>(pin.width) * pin.height * 4;
    // A pin with a zero side, or with fewer bytes than its size calls for, leaves the canvas as it
    // was, so the loop below cannot read past the pin's pixels.
    if (pin_need == 0 || pin.pixels.size() < pin_need) return;
    // The clipping is done in 64 bits because the position plus the width can exceed an int. A pin
    // 50 wide at x = -10 on a canvas 30 wide gives x0 = 0 and x1 = min(40, 30) = 30; a pin wholly
    // outside gives an empty range and returns.
    const std::int64_t x0 = std::max<std::int64_t>(pin.x, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{pin.x} + pin.width, canvas.width());
    const std::int64_t y0 = std::max<std::int64_t>(pin.y, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{pin.y} + pin.height, canvas.height());
    if (x0 >= x1 || y0 >= y1) return;
    for (std::int64_t y = y0; y < y1; ++y) {
        // Byte offset of the first visible pixel in the pin's own row. With pin.x = -10 and x0 =
        // 0, ten pixels, or 40 bytes, are skipped at the start of each row.
        const std::size_t from =
            (static_cast<std::size_t>(y - pin.y) * pin.width + static_cast<std::size_t>(x0 - pin.x)) * 4;
        convert::rgba_to_premul_fast(pin.pixels.data() + from, canvas.row(static_cast<int>(y)) + x0,
                                     static_cast<int>(x1 - x0));
    }
}

}  // namespace

// Checks the image, copies the request into the record, then builds the clean, dimmed and frame
// canvases. The image is taken by value and its pixels move into the record. A failure at any
// stage returns an error and no record. times may be null, and dimmed_ahead is optional.
Result<OverlayState> build_overlay_state(CapturedImage image, const OverlayRequest& request, float ui_scale,
                                         std::span<std::uint8_t> frame_pixels, FramePool* pool,
                                         OverlaySetupTimes* times, std::optional<Canvas> dimmed_ahead) {
    using Clock = std::chrono::steady_clock;
    OverlaySetupTimes local_times;
    // The local object stands in when the caller wants no timings, so the writes below need no
    // null checks.
    OverlaySetupTimes& t = times ? *times : local_times;
    if (image.width == 0 || image.height == 0) return fail("Invalid virtual screen size");
    // The byte count is computed in size_t: 1920 x 1080 needs 8294400 bytes. Checking the sides
    // against kMaxSide here is also what allows the plain casts of width and height to int further
    // down.
    const std::size_t need = static_cast<std::size_t>(image.width) * image.height * 4;
    if (image.bgra.size() < need || image.width > static_cast<std::uint32_t>(Canvas::kMaxSide) ||
        image.height > static_cast<std::uint32_t>(Canvas::kMaxSide))
        return fail("Failed to create the source pixmap");

    OverlayState s;
    s.ui_scale = ui_scale;
    s.theme = request.theme ? request.theme : &kDarkPalette;
    s.image_width = image.width;
    s.image_height = image.height;
    s.origin = {image.x, image.y};
    s.result_generation = new_result_generation();

    s.hidden_toolbar_items = request.hidden_toolbar_items;
    s.quick_save = request.quick_save;
    s.file_name_template = request.file_name_template;
    s.last_save_ext = request.last_save_ext;
    s.last_save_dir = request.last_save_dir;
    s.name_style = request.name_style;
    s.swatch_colors = request.swatch_colors;
    s.tool_keys = request.tool_keys;
    s.pin_key = request.pin_key;
    s.longshot_key = request.longshot_key;
    s.fullscreen_key = request.fullscreen_key;
    s.last_area_key = request.last_area_key;
    s.save_hotkey = request.save_hotkey;
    s.quick_save_hotkey = request.quick_save_hotkey;
    s.recapture_key = request.recapture_hotkey.key;
    s.recapture_modifiers = request.recapture_hotkey.modifiers;
    s.confirm_cancel = request.confirm_cancel;
    s.double_click_pins = request.double_click_pins;
    s.window_snap = request.window_snap;
    s.control_snap = request.control_snap;
    s.key_hints = request.key_hints;
    s.color_picker = request.color_picker;
    s.line_style = request.line_style;
    s.badge_mark = request.badge_mark;
    s.picker_format = request.picker_format;

    s.color_slot = starting_color_slot(request);
    // Slot 2 has no swatch of its own here, so its gradient is seeded from swatch 1, as for slot
    // 1; only slot 0 seeds from swatch 0.
    s.palette_seed = s.color_slot == 0 ? s.swatch_colors[0] : s.swatch_colors[1];
    s.palette = gradient_palette(s.palette_seed, 0);

    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    // The captured bytes already are canvas pixels (opaque B, G, R, A): the clean canvas is made over
    // them, and the record keeps them for as long as it keeps the canvas.
    const auto clean_start = Clock::now();
    // The move has to come before the canvas is made, since the canvas points at the bytes held by
    // the record. capture_pixels must not be replaced or resized while that canvas is in use.
    s.capture_pixels = std::move(image.bgra);
    auto clean = Canvas::over_memory(s.capture_pixels.bytes(), w, h, static_cast<std::size_t>(w) * 4);
    if (!clean) return fail("Failed to create the source pixmap");
    t.clean_copy = Clock::now() - clean_start;
    if (!request.pin_edit) {
        const auto dim_start = Clock::now();
        // The canvas prepared ahead is used only when both sides match the image; otherwise a new
        // one is created. Either way dim_canvas_into runs on it with the clean canvas as its
        // source.
        Result<Canvas> dimmed = dimmed_ahead && dimmed_ahead->width() == w && dimmed_ahead->height() == h
                                    ? Result<Canvas>(std::move(*dimmed_ahead))
                                    : Canvas::create(w, h);
        auto frame = frame_canvas_for(w, h, frame_pixels);
        if (!dimmed || !frame || !dim_canvas_into(*clean, *dimmed, *frame, pool))
            return fail("Failed to create the source pixmap");
        t.dimming = Clock::now() - dim_start;
        s.clean_canvas = std::move(*clean);
        s.dimmed_canvas = std::move(*dimmed);
        s.frame_canvas = std::move(*frame);
    } else {
        // The pin is pasted over the capture first, so all three canvases show it undimmed.
        const PinEditSource& pin = *request.pin_edit;
        paste_pin(*clean, pin);
        // Measured again from the same start, so this replaces the earlier value and includes the
        // time for pasting the pin.
        t.clean_copy = Clock::now() - clean_start;
        const auto copy_start = Clock::now();
        auto dimmed = clean->clone();
        auto frame = frame_canvas_for(w, h, frame_pixels);
        if (!dimmed || !frame || !frame->copy_pixels_from(*clean))
            return fail("Failed to create the source pixmap");
        t.dimmed_copy = Clock::now() - copy_start;
        s.clean_canvas = std::move(*clean);
        s.dimmed_canvas = std::move(*dimmed);
        s.frame_canvas = std::move(*frame);
        // The selection takes the size at which the pin is shown, which may differ from its pixel
        // size. The cap keeps an extent above INT32_MAX from turning negative as an int.
        s.selection = IRect{pin.x, pin.y, static_cast<int>(std::min<std::uint32_t>(pin.shown_width, INT32_MAX)),
                            static_cast<int>(std::min<std::uint32_t>(pin.shown_height, INT32_MAX))};
        s.pin_edit = true;
        s.tool = static_cast<std::uint8_t>(AnnotationKind::Rect);
        // The pin's pixels are left empty because they are already pasted into the canvases; the
        // size, position and window are kept.
        s.pin_source = PinEditSource{{}, pin.width, pin.height, pin.x, pin.y, pin.shown_width, pin.shown_height,
                                     pin.window};
    }
    // This holds for a pin edit too: its frame and dimmed canvases are both copies of the clean
    // one and so agree with each other.
    s.frame_is_dimmed = true;
    return s;
}

// Slots 0 and 1 are plain swatches; any higher slot is the gradient, represented by its first
// palette colour.
Rgba current_color(const OverlayState& state) {
    return state.color_slot < 2 ? state.swatch_colors[state.color_slot] : state.palette[0];
}

AnnotationStyle current_style(const OverlayState& state) {
    AnnotationStyle style;
    style.color = current_color(state);
    style.width = state.stroke_width;
    // The gradient is set only for the palette slot. For the two swatches it keeps its default,
    // and the style then rests on color.
    if (state.color_slot >= 2) style.gradient = state.palette;
    style.line_style = state.line_style;
    return style;
}

int scaled(const OverlayState& state, float k) { return scaled_px(k, state.ui_scale); }

// Covers the presses and drags that act on the selection or on objects. on_recapture clears each
// of these fields, so a new kind of gesture has to be added in both places.
bool gesture_in_progress(const OverlayState& state) {
    return state.snap_press || state.pending_press || state.object_drag || state.arrow_control_drag ||
           state.drawing || state.selection_drag.kind != kSelectionDragNone;
}

// The wider test, which adds the slider and the colour panel. A panel drag counts only while the
// panel is open, so a leftover drag value in a closed panel does not make this true.
bool drag_in_progress(const OverlayState& state) {
    return gesture_in_progress(state) || state.slider_drag.slider != kSliderNone ||
           (state.color_panel.open && state.color_panel.drag != ColorPanelDrag::None);
}

}  // namespace velmora
