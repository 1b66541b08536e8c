// watermark_model.cpp: watermark contents, comparison and the rotated box's bounds.
#include "render/watermark/watermark_model.h"

#include <cmath>

namespace velmora {

// Stores watermark contents in shared, read-only form, compares two watermarks by value and
// computes the rectangle a watermark paints. Comparison tries the content pointers first and looks
// inside only when they differ. For the bounds, the corners of the normalized box are turned about
// its centre and gathered in an Extent, which is then widened by a margin.
SharedWatermarkContent new_watermark_content(WatermarkContent content) {
    return std::make_shared<const WatermarkContent>(std::move(content));
}

bool WatermarkData::operator==(const WatermarkData& o) const {
    bool same_content = content == o.content;
    // Both pointers must be set and hold the same alternative before the std::get calls below,
    // which throw on a mismatch. Two null contents already compared equal above; one null stays
    // unequal.
    if (!same_content && content && o.content && content->index() == o.content->index()) {
        if (const auto* t = std::get_if<WatermarkText>(content.get())) {
            const auto& u = std::get<WatermarkText>(*o.content);
            same_content = t->bold == u.bold && t->italic == u.italic && same_text(t->text, u.text) &&
                           same_text(t->font_family, u.font_family);
        } else {
            same_content =
                same_text(std::get<WatermarkImage>(*content).path, std::get<WatermarkImage>(*o.content).path);
        }
    }
    return same_content && box == o.box && tile_offset == o.tile_offset && angle == o.angle &&
           opacity == o.opacity && scale == o.scale && spacing == o.spacing && tiled == o.tiled;
}

PointF rotate_point_cs(PointF p, PointF center, float c, float s) {
    const float x = p.x - center.x, y = p.y - center.y;
    return {center.x + x * c - y * s, center.y + x * s + y * c};
}

RectF rotated_rect_bounds(const CornerBox& box, float angle) {
    const RectF b = normalized(box);
    const PointF c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    const float cs = std::cos(angle), sn = std::sin(angle);
    Extent e;
    for (const PointF corner :
         {PointF{b.left, b.top}, PointF{b.right, b.top}, PointF{b.right, b.bottom}, PointF{b.left, b.bottom}})
        e.add(rotate_point_cs(corner, c, cs, sn));
    return e.grown(1);
}

RectF watermark_bounds(const WatermarkData& mark) {
    if (mark.tiled) return rotated_rect_bounds(mark.box, 0);
    const RectF r = rotated_rect_bounds(mark.box, mark.angle);
    // The 2 comes on top of the 1 that rotated_rect_bounds already added, so each side ends 3
    // beyond the rotated corners.
    return RectF{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}

}  // namespace velmora
