// text_editor_paint.cpp: the open text editor in the frame: select-all highlight, text, composition
// underline, caret and notice.
#include <algorithm>
#include <cmath>

#include "common/num.h"
#include "overlay/overlay_geometry.h"
#include "overlay/textinput/text_editor.h"
#include "render/draw.h"
#include "render/paint.h"

namespace velmora {

namespace {

// What the text will look like once committed: an edited text keeps its own colour.
Rgba editor_color(const OverlayState& state, const TextEditor& e) {
    // A new text, a stale index, a badge and a watermark all fall through to the current colour.
    if (e.target.existing && e.target.index < state.document.objects.size()) {
        const Annotation& a = state.document.objects[e.target.index];
        if (a.kind() == AnnotationKind::Text) return a.style.color;
    }
    return current_color(state);
}

}  // namespace

void paint_text_editor_layer(const OverlayState& state, Canvas& canvas, IRect dirty) {
    if (!state.text_editor) return;
    const TextEditor& e = *state.text_editor;
    // The same two-pixel margin as in repaint_editor, so a repaint requested there is not skipped
    // here.
    if (!rects_overlap(grow_rect(editor_box(state, e), 2), dirty)) return;
    TextEngine& text = *state.text;
    const TextStyle style = editor_text_style(e);
    const float m = 0.3f * e.font_size;
    const float line = editor_line_height(state, e);
    const std::string shown = editor_display_text(e);

    // Drawn before the text so that the letters stay on top of the tint.
    if (e.select_all && !e.single_line && !e.chars.empty()) {
        const TextSize size = editor_text_size(state, e);
        Painter p(canvas);
        // Reaches a quarter margin past the text on each side: at size 20 that is 1.5, so a text
        // 50 wide gets a highlight 53 wide.
        p.fill_rect(RectF{e.x - m / 4, e.y - m / 4, e.x - m / 4 + std::max(size.width + m / 2, 1.0f),
                          e.y - m / 4 + m / 2 + std::max(size.height, line)},
                    Paint::solid(Rgba{26, 115, 232, 96}));
    }
    if (!shown.empty())
        text.draw_wrapped(canvas, e.x, e.y, shown, style, editor_color(state, e), Affine{}, e.wrap);

    const CaretPosition caret = editor_caret(state, e);
    if (!e.composition.empty()) {
        const CaretPosition start = text.caret_position(shown, style, e.wrap, e.chars.size());
        const CaretPosition end =
            text.caret_position(shown, style, e.wrap, e.chars.size() + e.composition.size());
        // One line of composition: its width ends at the caret when the caret stands after it.
        const float width = start.top == end.top ? end.x - start.x : end.x;
        // From x 30 to 55 on one line, width is 25 and left is 30. If the composition wrapped,
        // width equals end.x and left is 0, so only its last line is underlined.
        const float left = end.x - width;
        Painter p(canvas);
        p.fill_rect(RectF{e.x + left, e.y + end.top + line + 0.3f * m, e.x + end.x,
                          e.y + end.top + line + 0.3f * m + 1},
                    Paint::solid(Rgba{255, 255, 255, 180}));
    }
    {
        // Rounded to a whole pixel so the two-pixel bar keeps sharp vertical edges.
        const float cx = static_cast<float>(round_to<int>(e.x + caret.x));
        const float cy = e.y + caret.top + 0.4f * m;
        const RectF bar{cx, cy, cx + 2, cy + 1.1f * e.font_size};
        Painter p(canvas);
        Path outline;
        // Half a pixel outside the bar, so the one-pixel stroke runs around it without covering
        // it; black around white shows on light and dark images.
        outline.add_rect(RectF{bar.left - 0.5f, bar.top - 0.5f, bar.right + 0.5f, bar.bottom + 0.5f});
        Stroke stroke;
        stroke.width = 1;
        p.stroke(outline, Paint::solid(Rgba{0, 0, 0, 255}), stroke);
        p.fill_rect(bar, Paint::solid(Rgba{255, 255, 255, 255}));
    }
    if (e.notice) {
        const auto& [message, rect] = *e.notice;
        fill_rounded_rect(canvas, rect, 6 * state.ui_scale, Rgba{32, 32, 32, 220});
        // The rectangle was sized by set_notice with this same font, so the two sizes have to
        // change together.
        draw_text_centered(text, canvas, rect, message, text.ui_font(14 * state.ui_scale),
                           Rgba{255, 255, 255, 255});
    }
}

}  // namespace velmora
