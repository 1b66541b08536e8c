// Watermark rendering: font sizes and the editor's text placement, the layer scale (budget and fast
// preview), the tile cache, the half-step shift of odd rows, the tile blend and the stretched layer
// against their plain references, block masks, and image watermarks (drawn, or nothing for a missing file).
#include "render/watermark/watermark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "editor/annotation.h"
#include "output/image_encode.h"
#include "render/golden.h"
#include "support/fixed_text.h"

namespace velmora {
namespace {

// The annotation's watermark in its colour; other kinds draw nothing.
void render_watermark(Canvas& canvas, const Annotation& a, PointF offset, RectF clip, TextEngine& text) {
    if (const auto* w = a.as<WatermarkData>())
        velmora::render_watermark(canvas, *w, a.style.color, offset, clip, text);
}

using testing::FixedTextEngine;

Canvas blank(int w, int h) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c) << c.error();
    return std::move(*c);
}

std::vector<std::uint32_t> copy_pixels(const Canvas& c) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < c.height(); ++y) out.insert(out.end(), c.row(y), c.row(y) + c.width());
    return out;
}

Annotation text_mark(std::string text, CornerBox box, bool tiled, float angle = 0) {
    WatermarkData w;
    w.content =
        new_watermark_content(WatermarkText{false, false, shared_text(text), shared_text("Fixed Sans")});
    w.box = box;
    w.tiled = tiled;
    w.angle = angle;
    w.opacity = 1;
    Annotation a;
    a.data = std::move(w);
    a.style.color = {0, 0, 255, 255};
    return a;
}

// Every test starts from an empty cache on this thread and leaves the flag off.
class Watermark : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_watermark_tile_cache();
        set_watermark_fast_preview(false);
    }
    void TearDown() override {
        clear_watermark_tile_cache();
        set_watermark_fast_preview(false);
    }
    // The font size the last tile was rendered at.
    float last_size() const { return text.drawn.empty() ? -1 : text.drawn.back().style.size; }
    FixedTextEngine text;
};

TEST_F(Watermark, FontSizes) {
    EXPECT_FLOAT_EQ(watermark_font_size(100, 1), 80);
    EXPECT_FLOAT_EQ(watermark_font_size(100, 5), 98) << "scale clamps to 2.5, size to 0.98 of the box";
    EXPECT_FLOAT_EQ(watermark_font_size(0.5f, 0.01f), 0.1f);

    const auto single =
        watermark_text_layout({10, 20, 210, 120}, 1, false, "abc", "Fixed Sans", false, false, text);
    EXPECT_FLOAT_EQ(single.font_size, 80);
    EXPECT_EQ(single.position, (PointF{10 + (200 - 30) / 2.0f, 20 + (100 - 20) / 2.0f}));
    const auto tiled =
        watermark_text_layout({0, 0, 20, 10}, 0.1f, true, "abcdef", "Fixed Sans", false, false, text);
    EXPECT_FLOAT_EQ(tiled.font_size, 10) << "at least 10 px";
    EXPECT_EQ(tiled.position, (PointF{0, 0})) << "a text wider than its box starts at the box";
}

TEST_F(Watermark, TextSizeInTheLayer) {
    Canvas c = blank(400, 300);
    render_watermark(c, text_mark("ab", {0, 0, 320, 160}, true), {0, 0}, {0, 0, 400, 300}, text);
    EXPECT_FLOAT_EQ(last_size(), 25.6f) << "max(160 / 5 x 0.8, 14)";

    // Single text wider than its box (12 glyphs of 10 px in a 100 px box) shrinks to the box.
    render_watermark(c, text_mark("abcdefghijkl", {0, 0, 100, 50}, false), {0, 0}, {0, 0, 400, 300}, text);
    EXPECT_FLOAT_EQ(last_size(), 40.0f * 100 / 120);

    // A box of 8000 x 4000 renders its layer at sqrt(16e6 / 32e6).
    render_watermark(c, text_mark("ab", {0, 0, 8000, 4000}, true), {0, 0}, {0, 0, 400, 300}, text);
    EXPECT_NEAR(last_size(), 640 * std::sqrt(0.5f), 1e-3);

    // While the flag is set the layer drops to 0.22; once it clears the sharp tile comes back.
    const Annotation a = text_mark("ab", {0, 0, 320, 160}, true);
    Canvas sharp = blank(400, 300), coarse = blank(400, 300), again = blank(400, 300);
    render_watermark(sharp, a, {0, 0}, {0, 0, 400, 300}, text);
    set_watermark_fast_preview(true);
    render_watermark(coarse, a, {0, 0}, {0, 0, 400, 300}, text);
    EXPECT_FLOAT_EQ(last_size(), 25.6f * 0.22f);
    set_watermark_fast_preview(false);
    const std::size_t made = watermark_tile_cache_stats().tiles_made;
    render_watermark(again, a, {0, 0}, {0, 0, 400, 300}, text);
    EXPECT_EQ(watermark_tile_cache_stats().tiles_made, made) << "the full-size tile is still cached";
    EXPECT_EQ(copy_pixels(again), copy_pixels(sharp));
    EXPECT_NE(copy_pixels(coarse), copy_pixels(sharp));
}

TEST_F(Watermark, NothingForTinyBoxesZeroOpacityOrOutsideTheClip) {
    Annotation thin = text_mark("ab", {0, 0, 1.5f, 100}, false);
    Annotation clear = text_mark("ab", {0, 0, 100, 100}, false);
    clear.as<WatermarkData>()->opacity = 0;
    Annotation far = text_mark("ab", {0, 0, 100, 100}, false);
    for (const Annotation* a : {&thin, &clear}) {
        Canvas c = blank(120, 120);
        render_watermark(c, *a, {0, 0}, {0, 0, 120, 120}, text);
        EXPECT_TRUE(text.drawn.empty());
    }
    Canvas c = blank(120, 120);
    render_watermark(c, far, {0, 0}, {110, 110, 120, 120}, text);
    EXPECT_TRUE(text.drawn.empty()) << "the clip misses the rotated bounds";
}

TEST_F(Watermark, TilesAreRenderedOnceAndEvictedOldestFirst) {
    Canvas c = blank(200, 200);
    const Annotation a = text_mark("ab", {0, 0, 200, 200}, true, 0.3f);
    const std::size_t base = watermark_tile_cache_stats().tiles_made;
    render_watermark(c, a, {0, 0}, {0, 0, 200, 200}, text);
    render_watermark(c, a, {0, 0}, {0, 0, 200, 200}, text);
    EXPECT_EQ(watermark_tile_cache_stats().tiles_made, base + 1);
    for (int i = 0; i < 8; ++i)
        render_watermark(c, text_mark("t" + std::to_string(i), {0, 0, 200, 200}, true, 0.3f), {0, 0},
                         {0, 0, 200, 200}, text);
    EXPECT_EQ(watermark_tile_cache_stats().entries, kTileCacheSize);
    EXPECT_EQ(watermark_tile_cache_stats().tiles_made, base + 9);
    render_watermark(c, a, {0, 0}, {0, 0, 200, 200}, text);
    EXPECT_EQ(watermark_tile_cache_stats().tiles_made, base + 10) << "the ninth tile evicted the first";
    Annotation turned = a;
    turned.as<WatermarkData>()->angle = 0.31f;
    render_watermark(c, turned, {0, 0}, {0, 0, 200, 200}, text);
    EXPECT_EQ(watermark_tile_cache_stats().tiles_made, base + 11) << "the angle is part of the key";
}

TEST_F(Watermark, HugeTilesEvictOlderOnesByMemory) {
    FixedTextEngine huge(3000, 3000);  // "ab" makes a tile of 6000 x 3000 pixels
    Canvas c = blank(20, 20);
    const CornerBox box{0, 0, 200, 200};
    render_watermark(c, text_mark("ab", box, false), {0, 0}, {0, 0, 20, 20}, text);
    render_watermark(c, text_mark("ab", box, false), {0, 0}, {0, 0, 20, 20}, huge);
    EXPECT_EQ(watermark_tile_cache_stats().entries, 2u);
    render_watermark(c, text_mark("cd", box, false), {0, 0}, {0, 0, 20, 20}, huge);
    EXPECT_EQ(watermark_tile_cache_stats().entries, 1u) << "two such tiles exceed the cache's pixel budget";
}

TEST_F(Watermark, OddRowsShiftByHalfAColumn) {
    // One 10 x 20 glyph per tile, spacing 2: columns 20 apart, rows 40 apart, around the centre (100, 100).
    Annotation a = text_mark("W", {0, 0, 200, 200}, true);
    a.as<WatermarkData>()->spacing = 2;
    Canvas c = blank(200, 200);
    render_watermark(c, a, {0, 0}, {0, 0, 200, 200}, text);
    EXPECT_EQ(c.pixel(100, 100).a, 255);
    EXPECT_EQ(c.pixel(110, 100).a, 0);
    EXPECT_EQ(c.pixel(100, 140).a, 0) << "row 1 is shifted";
    EXPECT_EQ(c.pixel(110, 140).a, 255);
    EXPECT_EQ(c.pixel(110, 60).a, 255) << "row -1 too";

    // The offset moves the grid, the annotation's offset moves everything.
    Canvas moved = blank(200, 200);
    a.as<WatermarkData>()->tile_offset = {5, 0};
    render_watermark(moved, a, {0, 0}, {0, 0, 200, 200}, text);
    EXPECT_EQ(moved.pixel(104, 100).a, 255);
    EXPECT_EQ(moved.pixel(96, 100).a, 0);
}

TEST_F(Watermark, BlendMatchesReferenceAndTheOpacityRule) {
    std::mt19937 rng(7);
    Canvas tile = blank(37, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            // Empty blocks on the left so the mask has something to skip.
            const auto a = std::uint8_t(x < 16 ? 0 : rng() % 256);
            tile.set_pixel(x, y,
                           PremulPixel{std::uint8_t(rng() % (a + 1u)), std::uint8_t(rng() % (a + 1u)),
                                       std::uint8_t(rng() % (a + 1u)), a});
        }
    const BlockMask mask = watermark_block_mask(tile);
    struct Case {
        int x, y;
        float opacity;
    };
    for (const Case& k :
         {Case{0, 0, 1}, Case{-5, 3, 0.5f}, Case{20, -4, 0.3f}, Case{40, 15, 0.999f}, Case{3, 3, 0.001f}}) {
        Canvas fast = blank(50, 30), ref = blank(50, 30);
        fast.fill({90, 180, 30, 200});
        ref.fill({90, 180, 30, 200});
        blend_tile(fast, tile, k.x, k.y, k.opacity, &mask);
        blend_tile_reference(ref, tile, k.x, k.y, k.opacity);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x) ASSERT_EQ(fast.pixel(x, y), ref.pixel(x, y)) << x << "," << y;
    }
    // Alpha 128 at opacity 0.5: the colour times 0.5 plus 191/255 of the destination.
    Canvas one = blank(1, 1), dst = blank(1, 1);
    one.set_pixel(0, 0, {100, 0, 0, 128});
    dst.set_pixel(0, 0, {200, 0, 0, 255});
    blend_tile(dst, one, 0, 0, 0.5f, nullptr);
    EXPECT_EQ(dst.pixel(0, 0), (PremulPixel{200, 0, 0, 255}));
    dst.set_pixel(0, 0, {0, 0, 0, 0});
    blend_tile(dst, one, 0, 0, 0.5f, nullptr);
    EXPECT_EQ(dst.pixel(0, 0), (PremulPixel{50, 0, 0, 64}));
}

// A layer below full scale stretched over its region: empty rows, runs of one layer pixel, pixels too
// faint to show at the opacity, clipping on every side, and widths that do not divide evenly.
TEST_F(Watermark, StretchedLayerMatchesItsReference) {
    std::mt19937 rng(11);
    Canvas layer = blank(19, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 19; ++x) {
            // Rows 0 and 4 empty, faint alphas (1, 2) among full ones and everything between.
            const std::uint32_t pick = rng() % 4;
            const auto a = std::uint8_t(y == 0 || y == 4 ? 0
                                        : pick == 0      ? 0
                                        : pick == 1      ? 1 + rng() % 2
                                                         : rng() % 256);
            layer.set_pixel(x, y,
                            PremulPixel{std::uint8_t(rng() % (a + 1u)), std::uint8_t(rng() % (a + 1u)),
                                        std::uint8_t(rng() % (a + 1u)), a});
        }
    struct Case {
        int x, y, w, h;
        float opacity;
    };
    for (const Case& k : {Case{0, 0, 86, 41, 1}, Case{-7, 5, 86, 41, 0.45f}, Case{30, -9, 70, 50, 0.05f},
                          Case{5, 20, 19, 9, 0.7f}, Case{60, 3, 101, 23, 0.004f}, Case{2, 2, 12, 5, 1}}) {
        SCOPED_TRACE(::testing::Message()
                     << k.x << "," << k.y << " " << k.w << "x" << k.h << " @" << k.opacity);
        Canvas fast = blank(90, 45), ref = blank(90, 45);
        fast.fill({90, 180, 30, 200});
        ref.fill({90, 180, 30, 200});
        stretch_layer(fast, layer, k.x, k.y, k.w, k.h, k.opacity);
        stretch_layer_reference(ref, layer, k.x, k.y, k.w, k.h, k.opacity);
        ASSERT_EQ(copy_pixels(fast), copy_pixels(ref));
    }
}

TEST_F(Watermark, BlockMaskMarksBlocksWithInk) {
    Canvas c = blank(40, 20);
    c.set_pixel(35, 5, {1, 1, 1, 1});
    const BlockMask m = watermark_block_mask(c);
    EXPECT_EQ(m.blocks_wide, 3);
    EXPECT_EQ(m.blocks_high, 2);
    EXPECT_EQ(m.blocks, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0}));
    const auto r = rotated_tile(c, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width(), 42);
    EXPECT_EQ(r->pixel(36, 6), (PremulPixel{1, 1, 1, 1})) << "angle 0 is an exact copy, 1 px in";
    EXPECT_FALSE(scaled_tile(c, 0, 5));
}

TEST_F(Watermark, ImageWatermarkFromFileOrNothing) {
    const auto dir = velmora::testing::test_out_dir() / "editor" / "watermark";
    std::filesystem::create_directories(dir);
    auto image = StraightRgbaImage::create(4, 2).value();
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::uint8_t* p = image.data() + 4 * i;
        p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
    }
    const auto bytes = encode_png(image).value();
    const auto path = dir / "red.png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    WatermarkData w;
    w.content = new_watermark_content(WatermarkImage{shared_text(path.string())});
    w.box = {10, 10, 50, 30};
    w.opacity = 1;
    Annotation a;
    a.data = w;
    Canvas c = blank(60, 40);
    render_watermark(c, a, {0, 0}, {0, 0, 60, 40}, text);
    EXPECT_EQ(c.pixel(30, 20), (PremulPixel{255, 0, 0, 255})) << "fitted to the box";
    EXPECT_EQ(c.pixel(5, 5).a, 0);

    // Drawn at an offset: the annotation point p lands at p + offset.
    Canvas shifted = blank(60, 40);
    render_watermark(shifted, a, {-10, -10}, {0, 0, 60, 40}, text);
    EXPECT_EQ(shifted.pixel(20, 10), (PremulPixel{255, 0, 0, 255}));
    EXPECT_EQ(shifted.pixel(45, 25).a, 0);

    // Rotated: everything it paints lies inside its bounds, and it reaches their pixel rectangle's rows.
    for (const float angle : {0.3f, 0.79f, 2.1f}) {
        a.as<WatermarkData>()->angle = angle;
        Canvas r = blank(60, 60);
        render_watermark(r, a, {0, 10}, {0, 0, 60, 60}, text);
        const RectF b = object_bounds(a);
        int outside = 0, inside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                if (r.pixel(x, y).a == 0) continue;
                const bool in = float(x) + 1 > b.left && float(x)<b.right&& float(y) - 10 + 1> b.top &&
                                float(y) - 10 < b.bottom;
                ++(in ? inside : outside);
            }
        EXPECT_EQ(outside, 0) << angle;
        EXPECT_GT(inside, 300) << angle;
    }
    a.as<WatermarkData>()->angle = 0;

    a.as<WatermarkData>()->content =
        new_watermark_content(WatermarkImage{shared_text((dir / "missing.png").string())});
    Canvas none = blank(60, 40);
    render_watermark(none, a, {0, 0}, {0, 0, 60, 40}, text);
    EXPECT_EQ(none.pixel(30, 20).a, 0);
}

}  // namespace
}  // namespace velmora
