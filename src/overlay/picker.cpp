// picker.cpp: the colour picker's sample, info-box layout (with its cache of measured texts) and drawing.
#include "overlay/picker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/num.h"
#include "i18n/texts.h"
#include "overlay/color_text.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay/text_caches.h"
#include "render/draw.h"
#include "render/paint.h"

namespace velmora {

namespace {

// Odd, so that the sampled pixel has a middle row with 7 rows above and 7 below. paint_picker_box
// writes that 7 out, so the two must change together.
constexpr int kMagnifierRows = 15;

int S(float k, float scale) { return scaled_px(k, scale); }

TextStyle value_font(float scale) { return mono_font(20 * scale); }

// Made on first use, even through a const state, so painting needs no set-up call.
OverlayTextCaches& caches_of(const OverlayState& state) {
    if (!state.text_caches) state.text_caches = std::make_shared<OverlayTextCaches>();
    return *state.text_caches;
}

// Measuring through the platform's text system costs far more than a frame may; the picker shows few
// distinct texts (the value changes with the colour, the hint never), so their sizes are kept.
TextSize measured(OverlayTextCaches* caches, TextPainter& text, const std::string& s, const TextStyle& font) {
    // Without caches every call measures afresh.
    if (!caches) return text.measure(s, font);
    auto& cache = caches->measured;
    for (const auto& e : cache)
        if (e.painter == &text && e.text == s && e.font == font) return e.size;
    const TextSize size = text.measure(s, font);
    // The entry added first is dropped at 64, however recently it was used.
    if (cache.size() >= 64) cache.erase(cache.begin());
    cache.push_back({&text, s, font, size});
    return size;
}

// The two texts drawn once into canvases of their own and copied on later frames: a pointer move repaints
// the box every time, and drawing glyphs is most of its cost. Kept per engine, text, font and colour.
const Canvas* rendered(OverlayTextCaches& caches, TextPainter& text, const std::string& s,
                       const TextStyle& font, Rgba color, TextSize size) {
    auto& cache = caches.drawn;
    for (const auto& e : cache)
        if (e.painter == &text && e.color == color && e.text == s && e.font == font) return &e.canvas;
    // Rounded up with one pixel to spare, so a width of 40.2 gives 42. The lower bound of 1 keeps
    // the size valid for an empty text.
    auto canvas = Canvas::create(std::max(1, static_cast<int>(std::ceil(size.width)) + 1),
                                 std::max(1, static_cast<int>(std::ceil(size.height)) + 1));
    if (!canvas) return nullptr;
    text.draw(*canvas, 0, 0, s, font, color, Affine{});
    if (cache.size() >= 16) cache.erase(cache.begin());
    cache.push_back({&text, s, font, color, std::move(*canvas)});
    // Points into the cache, so it holds only until the next insertion or removal;
    // draw_cached_text uses it at once.
    return &cache.back().canvas;
}

// The text at whole pixels, from the cache when it can be made.
void draw_cached_text(OverlayTextCaches& caches, Canvas& frame, TextPainter& text, float x, float y,
                      const std::string& s, const TextStyle& font, Rgba color, TextSize size) {
    // At whole pixels the nearest filter copies the canvas pixel for pixel and the glyphs stay
    // sharp. The fallback uses the same rounded position, so the text does not shift between the
    // two paths.
    const float px = std::round(x), py = std::round(y);
    if (const Canvas* c = rendered(caches, text, s, font, color, size))
        draw_canvas(frame, *c, Affine::translate(px, py), 1, ImageFilter::Nearest);
    else
        text.draw(frame, px, py, s, font, color, Affine{});
}

// A straight colour over an opaque frame pixel, by integers.
std::uint32_t blend_over(std::uint32_t pixel, Rgba c) {
    PremulPixel p = unpack_premul(pixel);
    const auto mix = [a = c.a](std::uint8_t src, std::uint8_t dst) {
        // The arithmetic is done in int, so the products cannot overflow a byte. The grid's black
        // at alpha 90 over a channel of 200 gives 200 * 165 / 255 = 129.
        return static_cast<std::uint8_t>((src * a + dst * (255 - a)) / 255);
    };
    p.r = mix(c.r, p.r);
    p.g = mix(c.g, p.g);
    p.b = mix(c.b, p.b);
    p.a = static_cast<std::uint8_t>(std::min(255, (c.a * 255 + p.a * (255 - c.a)) / 255));
    return pack_premul(p);
}

void blend_pixel_at(Canvas& canvas, int x, int y, Rgba c) {
    // Grid and outline are drawn without clipping of their own, so parts of the box beyond the
    // frame end here.
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height()) return;
    canvas.row(y)[x] = blend_over(canvas.row(y)[x], c);
}

Rgba opaque(Rgba c) { return Rgba{c.r, c.g, c.b, 255}; }

}  // namespace

// The cell is scaled before it is multiplied, as in paint_picker_box, so the rows fill the panel
// exactly. With a cell of 8 and a border of 3 the size is 15 * 8 + 2 * 3 = 126.
int magnifier_size(float scale) { return kMagnifierRows * S(8, scale) + 2 * S(3, scale); }

// Tries the far side of the cursor, then the near side, then whatever fits. With offset 20, size
// 200, limit 1000 and margin 4, a cursor at 100 gives 120; at 900 the far side would need 1124, so
// the box goes to 680.
int place_beside_cursor(int p, int offset, int size, int limit, int margin) {
    const int after = p + offset;
    if (limit >= after + size + margin) return std::max(after, margin);
    if (p - offset - size >= margin) return p - offset - size;
    // The inner max keeps the upper bound from falling below the lower one when the box is larger
    // than the space, which std::clamp does not allow.
    return std::clamp(after, margin, std::max(limit - size - margin, margin));
}

std::optional<PickerTexts> picker_texts(std::optional<Rgba> color, ColorTextFormat format) {
    std::optional<std::string> value = format_color_text(color, format);
    if (!value) return std::nullopt;
    std::string hint = std::string(overlay_text(OverlayText::PickerShiftFormat));
    hint += "  ";
    hint += overlay_text(OverlayText::PickerCopyKey);
    return PickerTexts{std::move(*value), std::move(hint)};
}

// Box sizes are worked out here and the contents are placed by paint_picker_box, which repeats the
// same fonts, gaps and paddings. Change both together, or the texts no longer fit the box.
std::optional<IRect> layout_picker_info(IPoint sample, std::optional<Rgba> color, ColorTextFormat format,
                                        IRect bounds, float scale, TextPainter& text,
                                        OverlayTextCaches* caches) {
    const std::optional<PickerTexts> texts = picker_texts(color, format);
    if (!texts) return std::nullopt;
    const TextSize v = measured(caches, text, texts->value, value_font(scale));
    const TextSize hs = measured(caches, text, texts->hint, text.ui_font(15 * scale));
    const int M = magnifier_size(scale);
    // The wider of the value row (square 22, gap 7, value) and the hint, plus 10 of padding on
    // each side. At scale 1 a value of 80 and a hint of 150 give 150 + 20 = 170.
    const int t =
        static_cast<int>(std::ceil(std::max(22 * scale + 7 * scale + v.width, hs.width) + 20 * scale));
    const int tv =
        static_cast<int>(std::ceil(std::max(v.height, 22 * scale) + 20 * scale + 5 * scale + hs.height));
    const int W = std::max({M, t, round_to<int>(60 * scale), 1});
    const int H = M + S(4, scale) + tv;
    const int off = S(20, scale), m = S(4, scale);
    // Placed relative to the bounds and shifted back, so a monitor that does not start at 0 works
    // too.
    const int x = bounds.x + place_beside_cursor(sample.x - bounds.x, off, W, bounds.width, m);
    const int y = bounds.y + place_beside_cursor(sample.y - bounds.y, off, H, bounds.height, m);
    return IRect{x, y, W, H};
}

std::optional<IRect> layout_picker_info(const OverlayState& state) {
    const IRect image{0, 0, static_cast<int>(state.image_width), static_cast<int>(state.image_height)};
    // The monitor under the sample: on uneven layouts the capture holds areas no monitor shows.
    const IRect bounds =
        monitor_rect_of(state, IRect{state.sample_point.x, state.sample_point.y, 1, 1}).value_or(image);
    return layout_picker_info(state.sample_point, state.picked_color, state.picker_format, bounds,
                              state.ui_scale, *state.text);
}

// Samples again at the unchanged point and repaints even if the box stays the same, unlike
// update_picker_sample.
void refresh_picker(OverlayState& state, OverlayEffects& fx) {
    const std::optional<IRect> old_box = state.picker_box;
    state.picked_color = sample_clean_pixel(state, state.sample_point.x, state.sample_point.y);
    state.picker_box = picker_info_visible(state) ? layout_picker_info(state) : std::nullopt;
    if (const auto r = union_rect(old_box, state.picker_box)) fx.repaint(grow_rect(*r, 2));
}

void update_picker_sample(OverlayState& state, OverlayEffects& fx, IPoint point) {
    // An inactive picker drops its colour and box and repaints the old area once; later calls find
    // no box and do nothing. The sample point stays as it was.
    if (!picker_active(state)) {
        const std::optional<IRect> old_box = state.picker_box;
        state.picked_color.reset();
        state.picker_box.reset();
        if (old_box) fx.repaint(grow_rect(*old_box, 2));
        return;
    }
    const bool moved = point != state.sample_point;
    // Colour and box are saved before they are overwritten, because both the comparison and the
    // repaint below need the old values.
    const std::optional<Rgba> old_color = state.picked_color;
    const std::optional<IRect> old_box = state.picker_box;
    state.sample_point = point;
    state.picked_color = sample_clean_pixel(state, point.x, point.y);
    state.picker_box = picker_info_visible(state) ? layout_picker_info(state) : std::nullopt;
    // A move counts even if colour and box are equal, since the magnifier then shows other
    // neighbours.
    if (!moved && old_box == state.picker_box && old_color == state.picked_color) return;
    // One rectangle over both boxes clears the old place and draws the new one.
    if (const auto r = union_rect(old_box, state.picker_box)) fx.repaint(grow_rect(*r, 2));
}

// Draws into the box stored by the last refresh or update and does not lay it out again, so a
// change of colour, format or scale needs one of those first.
void paint_picker_box(const OverlayState& state, Canvas& frame, TextPainter& text) {
    if (!state.picker_box || !picker_info_visible(state)) return;
    const std::optional<PickerTexts> texts = picker_texts(state.picked_color, state.picker_format);
    if (!texts) return;
    const IRect box = *state.picker_box;
    const float s = state.ui_scale;
    const ThemePalette& theme = *state.theme;
    const int M = magnifier_size(s);
    const int cell = S(8, s), b = S(3, s);
    const int mag_h = std::min(M, box.height);

    // Magnifier panel, cells, grid and centre outline.
    fill_rounded_rect(frame, IRect{box.x, box.y, box.width, mag_h}, 4 * s, opaque(theme.fill), theme.border);
    const int inner = std::max(1, box.width - 2 * b);
    const int n = std::max(1, inner / cell);
    // The box may be wider than the magnifier needs, so the columns are counted from its width and
    // made odd to have a middle one. With width 170, border 3 and cell 8, 164 pixels hold 20
    // cells; 19 are used and 6 pixels stay free on each side.
    const int columns = n % 2 == 1 ? n : n - 1;
    const int x0 = box.x + b + (inner - columns * cell) / 2, y0 = box.y + b;
    const int half = columns / 2;
    const int W = state.clean_canvas.width(), H = state.clean_canvas.height();
    for (int r = 0; r < kMagnifierRows; ++r) {
        const int sy = state.sample_point.y - 7 + r;
        // Cells outside the image are skipped and show the panel's fill.
        if (sy < 0 || sy >= H) continue;
        const std::uint32_t* src = state.clean_canvas.row(sy);
        const int top = std::max(y0 + r * cell, 0), bottom = std::min(y0 + (r + 1) * cell, frame.height());
        for (int c = 0; c < columns; ++c) {
            const int sx = state.sample_point.x - half + c;
            if (sx < 0 || sx >= W) continue;
            // Cells are clipped to the frame. For one wholly outside, `right` can be less than
            // `left`, and the max in the fill below turns that into an empty range.
            const int left = std::max(x0 + c * cell, 0), right = std::min(x0 + (c + 1) * cell, frame.width());
            for (int y = top; y < bottom; ++y)
                std::fill(frame.row(y) + left, frame.row(y) + std::max(left, right), src[sx]);
        }
    }
    const Rgba grid{0, 0, 0, 90};
    // One line more than there are columns, and likewise for rows, closes the grid at its far
    // edges.
    for (int c = 0; c <= columns; ++c)
        for (int y = y0; y < y0 + kMagnifierRows * cell; ++y) blend_pixel_at(frame, x0 + c * cell, y, grid);
    for (int r = 0; r <= kMagnifierRows; ++r)
        for (int x = x0; x < x0 + columns * cell; ++x) blend_pixel_at(frame, x, y0 + r * cell, grid);
    const int cx = x0 + half * cell, cy = y0 + 7 * cell;
    // At least one pixel thick; 2 at scale 1 and 3 at scale 1.5.
    const int lw = static_cast<int>(std::max(2 * s, 1.0f));
    for (int k = 0; k < lw; ++k) {
        for (int i = 0; i < cell; ++i) {
            blend_pixel_at(frame, cx + i, cy + k, theme.accent);
            blend_pixel_at(frame, cx + i, cy + cell - 1 - k, theme.accent);
        }
        // The sides leave out the corners already drawn above, so a translucent accent is not
        // blended there twice.
        for (int i = lw; i < cell - lw; ++i) {
            blend_pixel_at(frame, cx + k, cy + i, theme.accent);
            blend_pixel_at(frame, cx + cell - 1 - k, cy + i, theme.accent);
        }
    }

    // Text panel: the colour square and value centred in one row, the hint line under it.
    const IRect panel{box.x, box.y + mag_h + S(4, s), box.width, std::max(1, box.height - mag_h - S(4, s))};
    fill_rounded_rect(frame, panel, 6 * s, opaque(theme.fill), theme.border);
    const float p = 10 * s, square = 22 * s, gap = 7 * s;
    OverlayTextCaches& caches = caches_of(state);
    const TextSize v = measured(&caches, text, texts->value, value_font(s));
    const TextStyle hint_font = text.ui_font(15 * s);
    const TextSize hs = measured(&caches, text, texts->hint, hint_font);
    // Square, gap and value are centred as one unit. The square's place is kept even when there is
    // no colour to fill it.
    const float row_w = square + gap + v.width;
    const float row_x = static_cast<float>(panel.x) + (static_cast<float>(panel.width) - row_w) / 2;
    const float row_y = static_cast<float>(panel.y) + p;
    const IRect sq{static_cast<int>(row_x), static_cast<int>(row_y), static_cast<int>(square),
                   static_cast<int>(square)};
    if (state.picked_color) fill_rounded_rect(frame, sq, 2 * s, *state.picked_color, theme.swatch_border);
    draw_cached_text(caches, frame, text, row_x + square + gap, row_y + (square - v.height) / 2, texts->value,
                     value_font(s), theme.text, v);
    // The same sum as in layout_picker_info: the taller of square and value, then 5 scaled pixels,
    // then the hint.
    const float hint_y = row_y + std::max(square, v.height) + 5 * s;
    draw_cached_text(caches, frame, text,
                     static_cast<float>(panel.x) + (static_cast<float>(panel.width) - hs.width) / 2, hint_y,
                     texts->hint, hint_font, theme.secondary_text, hs);
}

}  // namespace velmora
