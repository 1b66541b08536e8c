// watermark.cpp: the watermark layer, its single and tiled content, the per-thread tile cache, block
// masks and the tile blend.
#include "render/watermark/watermark.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

#include "common/num.h"
#include "render/draw.h"
#include "render/image_asset.h"

namespace velmora {

namespace {

// A layer holds at most about this many box pixels; bigger boxes render at a reduced scale.
constexpr float kLayerPixelBudget = 16'000'000.0f;
// Upper limit of the layer scale while fast preview is on; the pixel budget can still pull the
// scale lower. At 0.22 a 1000 x 500 box is drawn into a layer of about 220 x 110 pixels and
// stretched back by stretch_layer.
constexpr float kFastPreviewScale = 0.22f;

// Width and height are the scaled size in layer pixels before rotation, so the same picture at
// full scale and in fast preview makes two entries.
struct ImageKey {
    std::string path;
    std::uint32_t width = 0, height = 0;
    bool operator==(const ImageKey&) const = default;
};
// The engine takes part in the key: two engines draw the same text differently.
struct TextKey {
    std::string text, family;
    // The font size in sixteenths of a layer pixel, from size_key.
    std::uint32_t size16 = 0;
    std::uint32_t color = 0;
    bool bold = false, italic = false;
    // Compared by address, not dereferenced here.
    const void* engine = nullptr;
    bool operator==(const TextKey&) const = default;
};
using TileKey = std::variant<ImageKey, TextKey>;

struct TileEntry {
    TileKey key;
    // The bits of the float angle, compared exactly: the slightest turn is a miss, and 0.0 and
    // -0.0 count as different angles.
    std::uint32_t angle_bits = 0;
    std::shared_ptr<const WatermarkTile> tile;
};

struct TileCache {
    std::vector<TileEntry> entries;  // oldest first
    // Counts finished tiles, not current entries; eviction and clearing leave it alone.
    std::size_t made = 0;
};

thread_local TileCache t_tiles;
thread_local bool t_fast_preview = false;

// A hit does not move its entry, so eviction follows the order of insertion and not of use. The
// caller gets shared ownership, which keeps the tile alive even if it is evicted while being
// drawn.
std::shared_ptr<const WatermarkTile> find_tile(const TileKey& key, std::uint32_t angle_bits) {
    for (const TileEntry& e : t_tiles.entries)
        if (e.angle_bits == angle_bits && e.key == key) return e.tile;
    return nullptr;
}

// Both sides are widened before the product, so a huge tile cannot overflow int.
std::uint64_t tile_pixels(const WatermarkTile& t) {
    return std::uint64_t(t.canvas.width()) * std::uint64_t(t.canvas.height());
}

// Besides the eight-entry rule, old tiles go while the cache would hold more than kTileCachePixels: a
// watermark scaled up over a whole screen makes tiles of a few hundred megabytes, and eight of them
// (one per wheel step) would exhaust the memory of the session.
void insert_tile(TileKey key, std::uint32_t angle_bits, std::shared_ptr<const WatermarkTile> tile) {
    auto& list = t_tiles.entries;
    std::uint64_t held = 0;
    for (const TileEntry& e : list) held += tile_pixels(*e.tile);
    const std::uint64_t adding = tile_pixels(*tile);
    // Room is made before the push: stopping at seven entries leaves eight afterwards. With 30 M
    // pixels held and 10 M to add, dropping an oldest tile of 12 M leaves 18 + 10 = 28 M, which
    // fits. The empty check ends the loop for a tile that exceeds the budget by itself, and that
    // tile is still stored.
    while (!list.empty() && (list.size() > kTileCacheSize - 1 || held + adding > kTileCachePixels)) {
        // Subtracted before the erase, while the front entry still exists.
        held -= tile_pixels(*list.front().tile);
        list.erase(list.begin());
    }
    list.push_back(TileEntry{std::move(key), angle_bits, std::move(tile)});
}

// Rotates, masks and caches a freshly drawn tile.
std::shared_ptr<const WatermarkTile> finish_tile(TileKey key, std::uint32_t angle_bits, const Canvas& flat,
                                                 float width, float height, float angle) {
    // Fails for a non-finite angle or when no canvas can be made. Nothing is cached then, so the
    // next draw tries again.
    auto rotated = rotated_tile(flat, angle);
    if (!rotated) return nullptr;
    auto tile = std::make_shared<WatermarkTile>();
    // The mask must come from the rotated pixels, because blend_tile looks blocks up in that
    // canvas, and it must be built before the canvas is moved away.
    tile->mask = watermark_block_mask(*rotated);
    tile->canvas = std::move(*rotated);
    // The size before rotation is kept because draw_grid spaces its cells along the rotated axes;
    // the canvas size would make the pitch depend on the angle.
    tile->width = width;
    tile->height = height;
    ++t_tiles.made;
    insert_tile(std::move(key), angle_bits, tile);
    return tile;
}

// Sizes that round to the same sixteenth share a tile: 12.0 and 12.01 both give 192. Whichever was
// drawn first serves both.
std::uint32_t size_key(float font_size) { return std::max(round_to<std::uint32_t>(16 * font_size), 1u); }

// Rounds up so a fractional edge keeps its pixel, and gives at least 1 so that a canvas has an
// area: 20.2 becomes 21 and 0.3 becomes 1.
int side_of(float v) { return std::max(sat_cast<int>(std::ceil(v)), 1); }

// The four channels of a canvas word in four 16-bit lanes, and back.
inline std::uint64_t spread(std::uint32_t w) {
    // 0xAABBCCDD becomes 0x00AA00BB00CC00DD; the free byte above each channel takes the growth of
    // the products in blend_pixel.
    const std::uint64_t v = w;
    return (v & 0xFFu) | (v & 0xFF00u) << 8 | (v & 0xFF0000u) << 16 | (v & 0xFF000000u) << 24;
}
inline std::uint32_t gather(std::uint64_t v) {
    return std::uint32_t((v & 0xFFu) | (v >> 8 & 0xFF00u) | (v >> 16 & 0xFF0000u) | (v >> 24 & 0xFF000000u));
}

// One tile pixel over one destination pixel at an opacity of o255 / 255: every channel becomes
// (v + (v >> 8) + 1) >> 8 with v = s x o255 + d x (255 - a). The channels are worked side by side in
// 16-bit lanes: each product stays below 65,280 and the rounding below 65,535, so no lane carries into
// the next (blend_tile_reference does the same per channel).
inline std::uint32_t blend_pixel(std::uint32_t d, std::uint32_t s, std::uint32_t o255) {
    // The source alpha sits in the top byte, and k is the effective alpha times 255. Below 255 it
    // rounds down to zero and the destination stays untouched; 65025 is 255 x 255, an opaque pixel
    // at full opacity, which replaces the destination exactly.
    const std::uint32_t k = (s >> 24) * o255;
    if (k < 255) return d;
    if (k == 65025) return s;
    const std::uint32_t a = k / 255;
    constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull, kOne = 0x0001000100010001ull;
    // The lane bound depends on premultiplied input, where no channel exceeds its alpha: then s x
    // o255 is at most k, and the sum at most 65,279. For example s = 200 with alpha 255, o255 =
    // 128 and d = 100 give a = 128 and v = 25,600 + 12,700 = 38,300.
    const std::uint64_t v = spread(s) * o255 + spread(d) * (255 - a);
    // The shift by 8 also pushes the neighbouring lane's low byte into this lane's upper half, and
    // the inner mask removes it. The example goes on as (38,300 + 149 + 1) >> 8 = 150, close to
    // 38,300 / 255.
    return gather(((v + ((v >> 8) & kLow) + kOne) >> 8) & kLow);
}

std::uint32_t opacity_255(float opacity) {
    // Written as a negation so that NaN ends up here too, along with zero and negative opacities.
    if (!(opacity > 0)) return 0;
    return round_to<std::uint32_t>(std::min(opacity, 1.0f) * 255.0f);
}

// The tile's columns and rows that land inside the destination.
struct Overlap {
    // Half-open ranges in tile coordinates: i for columns, j for rows.
    int i0, i1, j0, j1;
};
std::optional<Overlap> overlap(const Canvas& dst, const Canvas& tile, int x, int y) {
    // Worked in 64 bits so that negating or subtracting an extreme position cannot overflow. A
    // tile 100 wide at x = -30 over a destination 50 wide gives i0 = 30 and i1 = min(100, 80) =
    // 80, which is 50 columns.
    const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t(x));
    const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t(y));
    const std::int64_t i1 = std::min<std::int64_t>(tile.width(), std::int64_t(dst.width()) - x);
    const std::int64_t j1 = std::min<std::int64_t>(tile.height(), std::int64_t(dst.height()) - y);
    if (i1 <= i0 || j1 <= j0) return std::nullopt;
    return Overlap{int(i0), int(i1), int(j0), int(j1)};
}

// A tile made by the caller on a cache miss.
template <typename Make>
std::shared_ptr<const WatermarkTile> tile_for(TileKey key, float angle, Make make) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(angle);
    // On a miss this function stores nothing itself: the callback has to insert its tile, which
    // both callers do through finish_tile. A null result is passed on and not remembered.
    if (auto hit = find_tile(key, bits)) return hit;
    return make(std::move(key), bits);
}

std::optional<std::pair<Canvas, TextSize>> text_canvas(TextEngine& text, std::string_view s,
                                                       const TextStyle& style, Rgba color) {
    const TextSize size = text.measure(s, style);
    // Empty and NaN measurements both stop here.
    if (!(size.width > 0 && size.height > 0)) return std::nullopt;
    auto canvas = Canvas::create(side_of(size.width), side_of(size.height));
    if (!canvas) return std::nullopt;
    text.draw(*canvas, 0, 0, s, style, color, Affine{});
    // The measured size is returned unrounded, because it becomes the pitch of the grid while the
    // canvas sides were rounded up.
    return std::pair{std::move(*canvas), size};
}

// Works in coordinates turned with the watermark: the region's corners are rotated back to find
// which cells can reach it, then each cell centre is rotated forward, tested against the region
// and blended.
void draw_grid(Canvas& layer, RectF region, float scale, const WatermarkData& wm, PointF center,
               const WatermarkTile& tile) {
    // The grid hangs on the box centre and not on the region, so redrawing a part of the box puts
    // the tiles where a full redraw would.
    const PointF g = center + wm.tile_offset;
    const float k = std::isnan(wm.spacing) ? 1.0f : std::clamp(wm.spacing, 1.0f, 3.0f);
    // Tile sizes are in layer pixels and the grid in annotation pixels, hence the division: 220
    // layer pixels at scale 0.22 are 1000 annotation pixels. The minimum of 1 keeps the divisions
    // below valid and bounds the number of cells.
    const float sx = std::max(k * tile.width / scale, 1.0f);
    const float sy = std::max(k * tile.height / scale, 1.0f);
    const float ca = std::cos(wm.angle), sa = std::sin(wm.angle);

    float umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
    for (const PointF p : {PointF{region.left, region.top}, PointF{region.right, region.top},
                           PointF{region.right, region.bottom}, PointF{region.left, region.bottom}}) {
        // The inverse rotation, giving the corner's distance from the anchor along (u) and across
        // (v) the rows.
        const float u = (p.x - g.x) * ca + (p.y - g.y) * sa;
        const float v = (p.y - g.y) * ca - (p.x - g.x) * sa;
        umin = std::min(umin, u), umax = std::max(umax, u);
        vmin = std::min(vmin, v), vmax = std::max(vmax, v);
    }
    // One extra cell on each side covers tiles whose centre lies outside but whose edge reaches
    // in, and the half-cell shift of odd rows. With umin = -250 and sx = 100 the first column is
    // -3 - 1 = -4.
    const std::int64_t i0 = sat_cast<std::int64_t>(std::floor(umin / sx)) - 1;
    const std::int64_t i1 = sat_cast<std::int64_t>(std::ceil(umax / sx)) + 1;
    const std::int64_t j0 = sat_cast<std::int64_t>(std::floor(vmin / sy)) - 1;
    const std::int64_t j1 = sat_cast<std::int64_t>(std::ceil(vmax / sy)) + 1;

    // Half the rotated tile's extent in annotation pixels, with a margin for the filter's fringe.
    const float ex = (std::fabs(sa) * tile.height + std::fabs(ca) * tile.width) / scale / 2 + 3;
    const float ey = (std::fabs(ca) * tile.height + std::fabs(sa) * tile.width) / scale / 2 + 3;
    const float half_w = float(tile.canvas.width()) / 2, half_h = float(tile.canvas.height()) / 2;
    for (std::int64_t j = j0; j <= j1; ++j) {
        // Compared with 0 and not with 1, because -3 % 2 is -1 in C++.
        const float shift = j % 2 != 0 ? sx / 2 : 0.0f;  // odd rows, negative ones too
        for (std::int64_t i = i0; i <= i1; ++i) {
            const float along = float(i) * sx + shift, across = float(j) * sy;
            const PointF p{g.x + ca * along - sa * across, g.y + sa * along + ca * across};
            // The index ranges describe a rectangle in the turned axes, which at a slant holds
            // many cells far from the region; this test drops them before the blend.
            if (!(p.x + ex > region.left && p.x - ex < region.right && p.y + ey > region.top &&
                  p.y - ey < region.bottom))
                continue;
            // The centre is mapped to layer pixels and moved back by half the rotated canvas to
            // get its top-left corner. Opacity is 1 here because the watermark's own opacity is
            // applied once, when the finished layer goes onto the canvas.
            blend_tile(layer, tile.canvas, round_to<int>((p.x - region.left) * scale - half_w),
                       round_to<int>((p.y - region.top) * scale - half_h), 1, &tile.mask);
        }
    }
}

// Draws the watermark's content into the layer; false when nothing could be drawn.
bool draw_content(Canvas& layer, RectF region, float scale, Rgba color, const WatermarkData& wm, RectF box,
                  TextEngine& text) {
    const float S = std::isnan(wm.scale) ? 0.1f : std::clamp(wm.scale, 0.1f, 2.5f);
    const float bw = box.width(), bh = box.height();
    const PointF c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    std::shared_ptr<const WatermarkTile> tile;

    if (const auto* image = std::get_if<WatermarkImage>(wm.content.get())) {
        const std::string path(text_of(image->path));
        // The path bytes are handed over as char8_t so that they are read as UTF-8 and not in the
        // platform's narrow encoding.
        const SharedImageAsset asset = load_image(std::filesystem::path(
            std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size())));
        if (!asset) return false;
        const float iw = float(asset->canvas.width()), ih = float(asset->canvas.height());
        std::uint32_t tw, th;
        if (!wm.tiled) {
            // The smaller ratio keeps the proportions and fits both sides. In a 400 x 200 box at S
            // = 0.5, an 800 x 100 image gets f = min(0.25, 1) and becomes 200 x 25.
            const float f = std::min(bw * S / iw, bh * S / ih);
            tw = std::uint32_t(side_of(std::max(iw * f, 1.0f) * scale));
            th = std::uint32_t(side_of(std::max(f * ih, 1.0f) * scale));
        } else {
            // A tiled image takes its height from the box and its width from its proportions: a
            // box 500 high at S = 0.5 gives 50, and small boxes stop at 14.
            const float tile_h = std::max(S * bh / 5, 14.0f);
            const float tile_w = iw * tile_h / ih;
            tw = std::uint32_t(side_of(std::max(tile_w, 1.0f) * scale));
            th = std::uint32_t(side_of(tile_h * scale));
        }
        tile = tile_for(ImageKey{path, tw, th}, wm.angle, [&](TileKey key, std::uint32_t bits) {
            const auto flat = scaled_tile(asset->canvas, float(tw), float(th));
            return flat ? finish_tile(std::move(key), bits, *flat, float(tw), float(th), wm.angle) : nullptr;
        });
    } else {
        // Throws if the content is neither image nor text, so a new kind of content needs its own
        // branch above.
        const auto& t = std::get<WatermarkText>(*wm.content);
        const std::string_view s = text_of(t.text);
        if (s.empty()) return false;
        TextStyle style{std::string(text_of(t.font_family)), 0, t.bold, t.italic};
        if (!wm.tiled) {
            // Takes the raw wm.scale because watermark_font_size clamps it and handles NaN itself.
            style.size = watermark_font_size(bh, wm.scale) * scale;
            const float measured = text.measure(s, style).width;
            // Shrinks in proportion to fit the box width: size 40 measuring 500 in a width of 400
            // becomes 32.
            if (measured > bw * scale) style.size = std::max(style.size * bw * scale / measured, 1.0f);
        } else {
            style.size = std::max(S * std::max(bh / 5 * 0.8f, 14.0f), 6.0f) * scale;
        }
        // Built after the size is final, since the key has to describe what the callback will
        // draw.
        TextKey key{std::string(s), style.family, size_key(style.size), pack_rgba(color), t.bold,
                    t.italic,       &text};
        tile = tile_for(std::move(key), wm.angle, [&](TileKey k, std::uint32_t bits) {
            auto flat = text_canvas(text, s, style, color);
            return flat ? finish_tile(std::move(k), bits, flat->first, flat->second.width,
                                      flat->second.height, wm.angle)
                        : nullptr;
        });
    }
    if (!tile) return false;
    if (wm.tiled) {
        draw_grid(layer, region, scale, wm, c, *tile);
    } else {
        stamp_tile(layer, {region.left, region.top}, scale, c, *tile);
    }
    return true;
}

}  // namespace

void stretch_layer(Canvas& canvas, const Canvas& layer, int x, int y, int width, int height, float opacity) {
    const std::uint32_t o255 = opacity_255(opacity);
    // Besides skipping invisible work, this keeps width and height from being zero divisors below.
    if (o255 == 0 || width <= 0 || height <= 0 || canvas.empty() || layer.empty()) return;
    const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t(y));
    const std::int64_t j1 = std::min<std::int64_t>(height, std::int64_t(canvas.height()) - y);
    const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t(x));
    const std::int64_t i1 = std::min<std::int64_t>(width, std::int64_t(canvas.width()) - x);
    if (i1 <= i0) return;
    // Target columns in runs that take the same layer column (about 1 / scale of them each).
    struct Run {
        int column, begin, end;  // the layer column, and target columns from x + i0
    };
    std::vector<Run> runs;
    for (std::int64_t i = i0; i < i1; ++i) {
        // i is 64-bit, so the product cannot overflow. With a layer of 22 columns over 100,
        // targets 0 to 4 take column 0 and target 5 takes column 1, so the first run is {0, 0, 5}.
        const int c = int(i * layer.width() / width), at = int(i - i0);
        if (runs.empty() || runs.back().column != c) {
            runs.push_back({c, at, at + 1});
        } else {
            runs.back().end = at + 1;
        }
    }
    // A layer pixel whose alpha x o255 is below 255 leaves the canvas as it is (blend_pixel), so layer
    // rows without any other and runs of such pixels are passed over.
    std::vector<std::uint8_t> row_shows(std::size_t(layer.height()), 0);
    for (int r = 0; r < layer.height(); ++r) {
        const std::uint32_t* src = layer.row(r);
        for (int c = 0; c < layer.width() && !row_shows[std::size_t(r)]; ++c)
            row_shows[std::size_t(r)] = (src[c] >> 24) * o255 >= 255;
    }
    for (std::int64_t j = j0; j < j1; ++j) {
        const int r = int(j * layer.height() / height);
        if (!row_shows[std::size_t(r)]) continue;
        const std::uint32_t* src = layer.row(r);
        // Run positions count from the first visible column, so the pointer starts at x + i0,
        // which is not negative even when x is.
        std::uint32_t* dst = canvas.row(int(y + j)) + x + i0;
        for (const Run& run : runs) {
            const std::uint32_t s = src[run.column];
            if ((s >> 24) * o255 < 255) continue;
            for (int i = run.begin; i < run.end; ++i) dst[i] = blend_pixel(dst[i], s, o255);
        }
    }
}

void stretch_layer_reference(Canvas& canvas, const Canvas& layer, int x, int y, int width, int height,
                             float opacity) {
    if (width <= 0 || height <= 0 || layer.empty()) return;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const std::int64_t lc = std::int64_t(i) * layer.width() / width;
            const std::int64_t lr = std::int64_t(j) * layer.height() / height;
            // Each target pixel is blended as a 1 x 1 tile, which leaves clipping and rounding to
            // blend_tile_reference.
            auto one = Canvas::create(1, 1);
            if (!one) return;
            one->set_pixel(0, 0, layer.pixel(int(lc), int(lr)));
            blend_tile_reference(canvas, *one, x + i, y + j, opacity);
        }
    }
}

BlockMask watermark_block_mask(const Canvas& canvas) {
    BlockMask m;
    // Rounded up so that a partial block at the edge counts: 100 pixels make 7 blocks, the last
    // one 4 wide.
    m.blocks_wide = (canvas.width() + kWatermarkBlock - 1) / kWatermarkBlock;
    m.blocks_high = (canvas.height() + kWatermarkBlock - 1) / kWatermarkBlock;
    m.blocks.assign(std::size_t(m.blocks_wide) * std::size_t(m.blocks_high), 0);
    for (int y = 0; y < canvas.height(); ++y) {
        const std::uint32_t* row = canvas.row(y);
        std::uint8_t* line = m.blocks.data() + std::size_t(y / kWatermarkBlock) * std::size_t(m.blocks_wide);
        for (int x = 0; x < canvas.width(); ++x)
            if (row[x] >> 24) line[x / kWatermarkBlock] = 1;
    }
    return m;
}

void blend_tile(Canvas& dst, const Canvas& tile, int x, int y, float opacity, const BlockMask* mask) {
    const std::uint32_t o255 = opacity_255(opacity);
    if (o255 == 0 || dst.empty() || tile.empty()) return;
    const auto o = overlap(dst, tile, x, y);
    if (!o) return;
    for (int j = o->j0; j < o->j1; ++j) {
        const std::uint32_t* src = tile.row(j);
        std::uint32_t* out = dst.row(y + j) + x;
        const int by = j / kWatermarkBlock;
        for (int start = o->i0; start < o->i1;) {
            const int bx = start / kWatermarkBlock;
            // Steps end on block borders of the tile, not at multiples of 16 from the start:
            // beginning at column 30, the first step covers 30 and 31 and the next begins at 32.
            const int end = std::min(o->i1, (bx + 1) * kWatermarkBlock);
            // Without a mask no block is skipped. With one, blocks outside its bounds count as
            // empty, so the mask has to belong to this very tile.
            const bool empty =
                mask &&
                (bx >= mask->blocks_wide || by >= mask->blocks_high ||
                 mask->blocks[std::size_t(by) * std::size_t(mask->blocks_wide) + std::size_t(bx)] != 1);
            if (!empty)
                for (int i = start; i < end; ++i) out[i] = blend_pixel(out[i], src[i], o255);
            start = end;
        }
    }
}

void blend_tile_reference(Canvas& dst, const Canvas& tile, int x, int y, float opacity) {
    const std::uint32_t o255 = opacity_255(opacity);
    if (o255 == 0) return;
    for (int j = 0; j < tile.height(); ++j) {
        for (int i = 0; i < tile.width(); ++i) {
            const std::int64_t dx = std::int64_t(x) + i, dy = std::int64_t(y) + j;
            if (dx < 0 || dy < 0 || dx >= dst.width() || dy >= dst.height()) continue;
            const PremulPixel s = tile.pixel(i, j), d = dst.pixel(int(dx), int(dy));
            const std::uint32_t k = std::uint32_t(s.a) * o255;
            // The thresholds and the rounding must stay equal to those in blend_pixel, or the two
            // blends stop matching.
            if (k < 255) continue;
            if (k == 65025) {
                dst.set_pixel(int(dx), int(dy), s);
                continue;
            }
            const std::uint32_t a = k / 255;
            const auto ch = [&](std::uint8_t sc, std::uint8_t dc) {
                const std::uint32_t v = sc * o255 + dc * (255 - a);
                return static_cast<std::uint8_t>((v + (v >> 8) + 1) >> 8);
            };
            dst.set_pixel(int(dx), int(dy),
                          PremulPixel{ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), ch(s.a, d.a)});
        }
    }
}

void render_watermark(Canvas& canvas, const WatermarkData& mark, Rgba color, PointF offset, RectF clip,
                      TextEngine& text) {
    const WatermarkData* wm = &mark;
    if (!wm->content || canvas.empty()) return;
    const RectF box = normalized(wm->box);
    // Written so that NaN sizes and opacities are turned away as well.
    if (!(box.width() >= 2 && box.height() >= 2) || !(wm->opacity > 0)) return;

    // Only what lands on the canvas can show; the clip moves into annotation space.
    clip = RectF{std::max(clip.left, 0.0f), std::max(clip.top, 0.0f),
                 std::min(clip.right, float(canvas.width())), std::min(clip.bottom, float(canvas.height()))};
    // Rounded outward to whole pixels, so a partly covered pixel at the clip's edge is still
    // drawn.
    const RectF area{std::floor(clip.left - offset.x), std::floor(clip.top - offset.y),
                     std::ceil(clip.right - offset.x), std::ceil(clip.bottom - offset.y)};
    if (!rects_overlap(wm->tiled ? box : rotated_rect_bounds(wm->box, wm->angle), area)) return;

    const float cap = t_fast_preview ? kFastPreviewScale : 1.0f;
    // The square root is there because the pixel count grows with the square of the scale: 8000 x
    // 8000 is 64 M, and sqrt(16 / 64) = 0.5 gives 4000 x 4000. It uses the whole box and not the
    // region, so each partial redraw gets the same scale.
    const float scale = std::min(std::sqrt(kLayerPixelBudget / (box.width() * box.height())), cap);
    // A single watermark's layer covers its object bounds (2 px past its rotated box), no more.
    const RectF bounds = wm->tiled ? box : watermark_bounds(*wm);

    RectF region{std::max(area.left, bounds.left), std::max(area.top, bounds.top),
                 std::min(area.right, bounds.right), std::min(area.bottom, bounds.bottom)};
    if (scale < 1) {
        // Snapped outward to the layer's grid, so neighbouring dirty rectangles sample the same layer pixels.
        region.left = std::max(std::floor(region.left * scale) / scale, bounds.left);
        region.top = std::max(std::floor(region.top * scale) / scale, bounds.top);
        region.right = std::min(std::ceil(region.right * scale) / scale, bounds.right);
        region.bottom = std::min(std::ceil(region.bottom * scale) / scale, bounds.bottom);
    }
    if (!(region.width() >= 1 && region.height() >= 1)) return;

    auto layer = Canvas::create(side_of(scale * region.width()), side_of(scale * region.height()));
    if (!layer) return;
    if (!draw_content(*layer, region, scale, color, *wm, box, text)) return;

    const float opacity = std::min(wm->opacity, 1.0f);
    // Region and offset are rounded separately, so the offset adds the same whole-pixel shift
    // whichever part is redrawn.
    const int x = round_to<int>(region.left) + round_to<int>(offset.x);
    const int y = round_to<int>(region.top) + round_to<int>(offset.y);
    if (scale >= 1) {
        blend_tile(canvas, *layer, x, y, opacity, nullptr);
    } else {
        stretch_layer(canvas, *layer, x, y, round_to<int>(region.width()), round_to<int>(region.height()),
                      opacity);
    }
}

float watermark_font_size(float box_height, float scale) {
    const float s = std::isnan(scale) ? 0.1f : std::clamp(scale, 0.1f, 2.5f);
    // The 0.98 limit keeps large scales within the box height: at height 100, scale 1 gives 80,
    // while 2.5 would give 200 and is held at 98.
    return std::min(0.98f * box_height, s * std::max(0.8f * box_height, 1.0f));
}

WatermarkTextLayout watermark_text_layout(RectF box, float scale, bool tiled, std::string_view text,
                                          std::string_view font_family, bool bold, bool italic,
                                          TextPainter& painter) {
    const float w = box.width(), h = box.height();
    float size = tiled ? scale * std::max(h / 5 * 0.8f, 14.0f) : watermark_font_size(h, scale);
    // NaN is replaced first because std::clamp would let it through.
    size = std::isnan(size) ? 10.0f : std::clamp(size, 10.0f, 4096.0f);
    const TextSize measured = painter.measure(text, TextStyle{std::string(font_family), size, bold, italic});
    // Text larger than the box has no slack to share, so it starts at the left or top edge instead
    // of before it.
    return WatermarkTextLayout{size, PointF{box.left + std::max(w - measured.width, 0.0f) / 2,
                                            box.top + std::max(h - measured.height, 0.0f) / 2}};
}

std::optional<Canvas> scaled_tile(const Canvas& image, float width, float height) {
    if (!(width > 0 && height > 0) || image.empty()) return std::nullopt;
    auto canvas = Canvas::create(side_of(width), side_of(height));
    if (!canvas) return std::nullopt;
    // Scales to the exact size asked for, although the canvas was rounded up: a width of 10.4
    // covers part of the eleventh column.
    draw_canvas(*canvas, image, Affine::scale(width / image.width(), height / image.height()), 1,
                ImageFilter::Bilinear);
    return std::move(*canvas);
}

std::optional<Canvas> rotated_tile(const Canvas& tile, float angle) {
    if (tile.empty() || !std::isfinite(angle)) return std::nullopt;
    const double w = tile.width(), h = tile.height();
    const double s = std::fabs(std::sin(double(angle))), c = std::fabs(std::cos(double(angle)));
    // The extent of a turned rectangle. A 100 x 20 tile at 30 degrees needs 10 + 86.6, rounded up
    // to 97, plus 2 = 99 columns.
    const int W = sat_cast<int>(std::ceil(s * h + c * w)) + 2;
    const int H = sat_cast<int>(std::ceil(c * h + s * w)) + 2;
    auto canvas = Canvas::create(W, H);
    if (!canvas) return std::nullopt;
    // Whole-pixel offsets let an unrotated tile land exactly on the pixel grid, where bilinear
    // filtering does not blur it.
    const double ox = std::round(W / 2.0 - w / 2), oy = std::round(H / 2.0 - h / 2);
    // The order matters: the canvas centre is moved to the origin, the rotation turns about it,
    // and the last step moves it back.
    const Affine placement = Affine::translate(ox - W / 2.0, oy - H / 2.0)
                                 .then(Affine::rotate(angle))
                                 .then(Affine::translate(W / 2.0, H / 2.0));
    draw_canvas(*canvas, tile, placement, 1, ImageFilter::Bilinear);
    return std::move(*canvas);
}

void stamp_tile(Canvas& layer, PointF origin, float scale, PointF center, const WatermarkTile& tile) {
    // Rounded before the origin is subtracted, so the tile's place does not depend on which region
    // the layer covers.
    const float e = std::round(center.x - float(tile.canvas.width()) / scale / 2);
    const float f = std::round(center.y - float(tile.canvas.height()) / scale / 2);
    blend_tile(layer, tile.canvas, round_to<int>((e - origin.x) * scale),
               round_to<int>((f - origin.y) * scale), 1, &tile.mask);
}

void set_watermark_fast_preview(bool on) { t_fast_preview = on; }
bool watermark_fast_preview() { return t_fast_preview; }

TileCacheStats watermark_tile_cache_stats() { return TileCacheStats{t_tiles.entries.size(), t_tiles.made}; }

// Tiles still held by a caller survive through their shared pointers.
void clear_watermark_tile_cache() { t_tiles.entries.clear(); }

}  // namespace velmora
