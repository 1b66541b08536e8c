// bake.cpp: the selection baked into a new canvas: capture pixels clipped on all four sides, spotlight
// dimming, then the annotations.
#include "editor/bake.h"

#include <algorithm>
#include <cstdint>

#include "editor/annotation_render.h"

namespace velmora {

namespace {

// `copy_row(y, x, count, out)` copies capture pixels [x, x + count) of row y as canvas words; it is only
// called for pixels inside the capture.
template <typename CopyRow>
Result<Canvas> bake(std::int64_t capture_width, std::int64_t capture_height, IRect selection,
                    std::span<const Annotation> objects, TextEngine& text, CopyRow copy_row) {
    const int width = std::max(selection.width, 1), height = std::max(selection.height, 1);
    auto canvas = Canvas::create(width, height);
    if (!canvas) return fail("cannot bake the selection: " + canvas.error());

    // The selection may reach past any edge of the capture (a pin edited near a screen edge, a selection
    // moved with its annotations): only the overlapping part is read, at the same offset as the
    // annotations, and the rest stays transparent.
    const std::int64_t x0 = std::max<std::int64_t>(selection.x, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(selection.x) + width, capture_width);
    const std::int64_t y0 = std::max<std::int64_t>(selection.y, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(selection.y) + height, capture_height);
    if (x1 > x0)
        for (std::int64_t y = y0; y < y1; ++y)
            copy_row(y, x0, x1 - x0, canvas->row(int(y - selection.y)) + (x0 - selection.x));

    const bool spotlight = std::any_of(objects.begin(), objects.end(),
                                       [](const Annotation& a) { return a.kind() == AnnotationKind::Glow; });
    if (spotlight) {
        auto undimmed = canvas->clone();
        if (!undimmed) return fail("cannot bake the selection: " + undimmed.error());
        dim_canvas_rgb(*canvas);
        const float dx = -float(selection.x), dy = -float(selection.y);
        for (const Annotation& a : objects) {
            const auto* glow = a.as<GlowData>();
            if (!glow) continue;
            const CornerBox box{glow->box.x0 + dx, glow->box.y0 + dy, glow->box.x1 + dx, glow->box.y1 + dy};
            restore_spotlight(*canvas, *undimmed, box, glow->radius, IRect{0, 0, width, height});
        }
    }

    // Drawn after the dimming, so annotations are never dimmed themselves.
    const Affine to_canvas = Affine::translate(-double(selection.x), -double(selection.y));
    for (const Annotation& a : objects)
        if (a.kind() != AnnotationKind::Glow) draw_annotation_transformed(*canvas, a, to_canvas, text);
    return canvas;
}

}  // namespace

Result<Canvas> bake_selection(const Canvas& clean, IRect selection, std::span<const Annotation> objects,
                              TextEngine& text) {
    return bake(clean.width(), clean.height(), selection, objects, text,
                [&](std::int64_t y, std::int64_t x, std::int64_t count, std::uint32_t* out) {
                    std::copy_n(clean.row(int(y)) + x, count, out);
                });
}

Result<Canvas> bake_selection(PixelView capture, IRect selection, std::span<const Annotation> objects,
                              TextEngine& text) {
    // Rows the pixel list does not hold in full count as outside the capture.
    const std::uint64_t stride = std::uint64_t(capture.width) * 4;
    const std::uint64_t rows =
        stride == 0 ? 0 : std::min<std::uint64_t>(capture.height, capture.pixels.size() / stride);
    return bake(capture.width, std::int64_t(rows), selection, objects, text,
                [&](std::int64_t y, std::int64_t x, std::int64_t count, std::uint32_t* out) {
                    convert::rgba_to_premul_fast(
                        capture.pixels.data() + std::uint64_t(y) * stride + std::uint64_t(x) * 4, out,
                        int(count));
                });
}

}  // namespace velmora
