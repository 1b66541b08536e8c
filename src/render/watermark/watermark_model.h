// watermark_model.h: what a watermark is (its shared content, box, angle, tiling, opacity, scale and
// spacing). The renderer draws it; the editor's watermark annotation holds one.
#pragma once

#include <memory>
#include <variant>

#include "common/shared_text.h"
#include "render/geometry.h"

namespace velmora {

struct WatermarkText {
    bool bold = false;
    bool italic = false;
    SharedText text;
    SharedText font_family;
};
struct WatermarkImage {
    SharedText path;  // read through the image-asset cache
};
using WatermarkContent = std::variant<WatermarkText, WatermarkImage>;
// Replaced whole, never changed in place.
using SharedWatermarkContent = std::shared_ptr<const WatermarkContent>;
SharedWatermarkContent new_watermark_content(WatermarkContent content);

struct WatermarkData {
    SharedWatermarkContent content;
    CornerBox box;
    PointF tile_offset;  // moves the tiled grid inside its box
    float angle = 0;     // radians
    float opacity = 0.4f;
    float scale = 1;
    float spacing = 1.25f;
    bool tiled = false;
    // Contents compare by value.
    bool operator==(const WatermarkData& o) const;
};

// A rotation (with scaling when (c, s) is not a unit vector) of `p` about `center`.
PointF rotate_point_cs(PointF p, PointF center, float c, float s);
// The bounds of the box rotated by `angle` about its centre, grown by 1 on every side.
RectF rotated_rect_bounds(const CornerBox& box, float angle);
// Everything a watermark paints: a tiled one its unrotated box (grown by 1), a single one its rotated box
// and the 2 px its layer reaches past it.
RectF watermark_bounds(const WatermarkData& mark);

}  // namespace velmora
