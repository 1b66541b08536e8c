// watermark.h: rendering a watermark annotation (one text or image, once in its rotated box or repeated
// over a rotated grid that fills the box, at an opacity) through an off-screen layer at a bounded scale,
// with rendered tiles reused from a small per-thread cache and their empty 16 x 16 blocks skipped.
//
// Per thread: the tile cache and the fast-preview flag, so the overlay's thread and a bake on the same
// thread share tiles and nothing needs a lock. Tiles of text are made with the text engine passed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/rgba.h"
#include "render/canvas.h"
#include "render/geometry.h"
#include "render/text.h"
#include "render/watermark/watermark_model.h"

namespace velmora {

// One byte per 16 x 16 block of a canvas, 1 when any pixel of the block has a non-zero alpha.
struct BlockMask {
    std::vector<std::uint8_t> blocks;
    int blocks_wide = 0;
    int blocks_high = 0;
};
inline constexpr int kWatermarkBlock = 16;
BlockMask watermark_block_mask(const Canvas& canvas);

// A rendered tile, already rotated, with its block mask and its unrotated size in layer pixels.
struct WatermarkTile {
    Canvas canvas;
    BlockMask mask;
    float width = 0;
    float height = 0;
};

// Draws a watermark with its text in `color`: a point p of the watermark lands on p + offset, and only the
// part inside `clip` (canvas pixels) is drawn.
void render_watermark(Canvas& canvas, const WatermarkData& mark, Rgba color, PointF offset, RectF clip,
                      TextEngine& text);

// min(0.98 height, clamp(scale, 0.1, 2.5) x max(0.8 height, 1)).
float watermark_font_size(float box_height, float scale);
// Where the text editor shows a text watermark: the font size and the top-left corner of the text,
// centred in the box.
struct WatermarkTextLayout {
    float font_size = 0;
    PointF position;
};
WatermarkTextLayout watermark_text_layout(RectF box, float scale, bool tiled, std::string_view text,
                                          std::string_view font_family, bool bold, bool italic,
                                          TextPainter& painter);

// The image drawn scaled into max(ceil(w), 1) x max(ceil(h), 1) pixels, bilinear; none when w or h is not
// positive.
std::optional<Canvas> scaled_tile(const Canvas& image, float width, float height);
// The tile rotated by `angle` about the centre of a canvas just large enough, plus 1 pixel on each side.
std::optional<Canvas> rotated_tile(const Canvas& tile, float angle);
// Places the tile's centre at `center` (annotation pixels, rounded to whole ones) on a layer whose origin
// is `origin` and whose scale is `scale` layer pixels per annotation pixel.
void stamp_tile(Canvas& layer, PointF origin, float scale, PointF center, const WatermarkTile& tile);
// Premultiplied source-over of `tile` at (x, y) with the opacity applied to the whole tile pixel; a mask
// skips the tile's empty blocks. Pixels that would add less than 1/255 are skipped.
void blend_tile(Canvas& dst, const Canvas& tile, int x, int y, float opacity, const BlockMask* mask);
// The same blend visited pixel by pixel without a mask: the plain definition blend_tile is tested against.
void blend_tile_reference(Canvas& dst, const Canvas& tile, int x, int y, float opacity);
// A layer below full scale blended like blend_tile over width x height canvas pixels at (x, y),
// stretched by nearest neighbour: target column i takes layer column i x layer width / width, row j
// likewise. Layer pixels too faint to change the canvas at this opacity are passed over in runs.
void stretch_layer(Canvas& canvas, const Canvas& layer, int x, int y, int width, int height, float opacity);
// The same, pixel by pixel: its plain definition.
void stretch_layer_reference(Canvas& canvas, const Canvas& layer, int x, int y, int width, int height,
                             float opacity);

// Set by the overlay while the user drags or scales a watermark: layers render at 0.22 of full size.
void set_watermark_fast_preview(bool on);
bool watermark_fast_preview();

// The calling thread's tile cache: at most 8 tiles, oldest evicted first, and no more than 32 M pixels
// (128 MiB) of tiles besides the newest.
inline constexpr std::size_t kTileCacheSize = 8;
inline constexpr std::uint64_t kTileCachePixels = std::uint64_t{32} << 20;
struct TileCacheStats {
    std::size_t entries = 0;
    std::size_t tiles_made = 0;  // since the thread started
};
TileCacheStats watermark_tile_cache_stats();
void clear_watermark_tile_cache();

}  // namespace velmora
