// Canvas: size limits, ownership, channel access and the edge conversions (fast paths against their
// plain references, pixel for pixel).
#include "render/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// Checks a canvas from its creation to the conversions at its edges: which sizes are accepted, who
// owns the pixels after a move, a clone or a wrap around outside memory, and how bytes are laid
// out. Single-pixel premultiplication is pinned by worked values, then the fast row converters are
// compared with their plain references. The last test sends padded rows through a canvas and back,
// where low alpha costs colour precision.
TEST(Canvas, RefusesSizesOutsideTheRasterisersRange) {
    struct Case {
        int w, h;
        bool ok;
    };
    const Case cases[] = {{1, 1, true},
                          {Canvas::kMaxSide, 1, true},
                          {1, Canvas::kMaxSide, true},
                          {Canvas::kMaxSide + 1, 1, false},
                          {1, Canvas::kMaxSide + 1, false},
                          {0, 10, false},
                          {10, 0, false},
                          {-5, 10, false}};
    for (const Case& c : cases) {
        auto canvas = Canvas::create(c.w, c.h);
        EXPECT_EQ(canvas.has_value(), c.ok) << c.w << " x " << c.h;
        if (canvas) {
            EXPECT_EQ(canvas->width(), c.w);
            EXPECT_EQ(canvas->height(), c.h);
            // The stride may exceed the packed row, so code that walks rows must not assume width
            // * 4.
            EXPECT_GE(canvas->stride(), 4 * c.w);
            EXPECT_TRUE(canvas->status().has_value());
        } else {
            EXPECT_FALSE(canvas.error().empty());
        }
    }
    // The message has to name the limit itself, not merely report a failure.
    EXPECT_NE(Canvas::create(40000, 2).error().find("32767"), std::string::npos);
}

TEST(Canvas, StartsTransparentAndMovesItsSurface) {
    auto a = Canvas::create(3, 2);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pixel(2, 1), (PremulPixel{0, 0, 0, 0}));
    a->set_pixel(1, 1, PremulPixel{10, 20, 30, 40});
    Canvas b = std::move(*a);
    // The result object still holds a Canvas after the move; that canvas has just lost its
    // surface, so asking it for its size is valid and gives 0.
    EXPECT_TRUE(a->empty());
    EXPECT_EQ(a->width(), 0);
    EXPECT_EQ(b.pixel(1, 1), (PremulPixel{10, 20, 30, 40}));
    Canvas c;
    c = std::move(b);
    EXPECT_EQ(c.pixel(1, 1).g, 20);
    auto d = c.clone();
    ASSERT_TRUE(d);
    // Writing to the clone must leave c alone, which shows that the pixels were copied and not
    // shared.
    d->set_pixel(1, 1, PremulPixel{});
    EXPECT_EQ(c.pixel(1, 1).g, 20);
    EXPECT_FALSE(Canvas().status().has_value());
}

TEST(Canvas, StoresPixelsAsBgraBytesLikeADib) {
    auto c = Canvas::create(1, 1);
    ASSERT_TRUE(c);
    c->fill(Rgba{255, 128, 0, 255});
    const std::uint8_t* p = c->data();
    EXPECT_EQ(p[kByteR], 255);
    EXPECT_EQ(p[kByteG], 128);
    EXPECT_EQ(p[kByteB], 0);
    EXPECT_EQ(p[kByteA], 255);
    // On the two targets (x86-64) that is B, G, R, A in memory.
    EXPECT_EQ(kByteB, 0);
    EXPECT_EQ(kByteA, 3);
}

TEST(Canvas, OverMemoryDrawsIntoTheGivenPixels) {
    std::vector<std::uint8_t> memory(6 * 4 * 3, 0);  // 5 pixels wide, with a stride of 6 pixels
    // The canvas draws straight into the vector, so the vector must outlive it and must not
    // reallocate meanwhile.
    auto c = Canvas::over_memory(memory, 5, 3, 24);
    ASSERT_TRUE(c) << c.error();
    c->set_pixel(4, 2, PremulPixel{10, 20, 30, 40});
    // Pixel (4, 2) starts at byte 2 * 24 + 4 * 4 = 64 and is stored as B, G, R, A.
    EXPECT_EQ((std::vector<std::uint8_t>(memory.begin() + 2 * 24 + 16, memory.begin() + 2 * 24 + 20)),
              (std::vector<std::uint8_t>{30, 20, 10, 40}));

    auto source = Canvas::create(5, 3);
    ASSERT_TRUE(source);
    source->set_pixel(0, 0, PremulPixel{1, 2, 3, 4});
    EXPECT_TRUE(c->copy_pixels_from(*source));
    EXPECT_EQ(memory[0], 3);
    // The source is transparent here, so blending would have kept the 30 written earlier; 0 shows
    // that pixels are replaced.
    EXPECT_EQ(memory[2 * 24 + 16], 0);  // copied whole
    auto other = Canvas::create(4, 3);
    ASSERT_TRUE(other);
    EXPECT_FALSE(c->copy_pixels_from(*other));

    // Four rows of 24 bytes need 96, and the vector has 72. In the next call 7 pixels need 28
    // bytes, more than the stride of 24.
    EXPECT_FALSE(Canvas::over_memory(memory, 5, 4, 24));  // fewer rows than asked for
    EXPECT_FALSE(Canvas::over_memory(memory, 7, 2, 24));  // a stride below the row
    EXPECT_FALSE(Canvas::over_memory(memory, 0, 3, 24));
}

TEST(Canvas, PremultiplyRoundsToNearest) {
    // 128 * 128 / 255 is 64.25 and gives 64; 1 * 128 / 255 is 0.502 and gives 1.
    EXPECT_EQ(premultiply(Rgba{255, 128, 1, 128}), (PremulPixel{128, 64, 1, 128}));
    EXPECT_EQ(premultiply(Rgba{200, 100, 50, 0}), (PremulPixel{0, 0, 0, 0}));
    // The way back isn't exact: 1 * 255 / 128 is 1.99, so the channel that began as 1 returns as
    // 2.
    EXPECT_EQ(unpremultiply(PremulPixel{128, 64, 1, 128}), (Rgba{255, 128, 2, 128}));
    EXPECT_EQ(unpremultiply(PremulPixel{9, 9, 9, 0}), (Rgba{0, 0, 0, 0}));
    // 200 * 255 / 100 would be 510, which doesn't fit a byte.
    EXPECT_EQ(unpremultiply(PremulPixel{200, 0, 0, 100}), (Rgba{255, 0, 0, 100}));  // malformed: saturates
}

// Every (channel, alpha) pair through both directions, fast against reference.
TEST(CanvasConversion, FastPathsMatchTheReferenceForEveryChannelAndAlpha) {
    std::vector<std::uint8_t> rgba(256 * 256 * 4);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            // Pixel a * 256 + c. The other two channels also run through all 256 values at each
            // alpha, since 255 - c reverses the order and multiplying by the odd number 7 modulo
            // 256 only shuffles it.
            std::uint8_t* p = &rgba[(a * 256 + c) * 4];
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(255 - c), p[2] = std::uint8_t(c * 7),
            p[3] = std::uint8_t(a);
        }
    const int n = 256 * 256;
    std::vector<std::uint32_t> ref(n), fast(n);
    convert::rgba_to_premul_reference(rgba.data(), ref.data(), n);
    convert::rgba_to_premul_fast(rgba.data(), fast.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(ref[i], fast[i]) << "pixel " << i;

    // Demultiply every word whose channels do not exceed alpha, and some that do.
    std::vector<std::uint32_t> premul(n);
    // Red and blue stay within alpha, while green is c unchanged and may exceed it: a = 100, c =
    // 200 gives 100, 200, 0. The fast path must therefore saturate just as the reference does.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            premul[a * 256 + c] = pack_premul(PremulPixel{std::uint8_t(std::min(c, a)), std::uint8_t(c),
                                                          std::uint8_t(a - std::min(c, a)), std::uint8_t(a)});
    std::vector<std::uint8_t> out_ref(n * 4), out_fast(n * 4);
    convert::premul_to_rgba_reference(premul.data(), out_ref.data(), n);
    convert::premul_to_rgba_fast(premul.data(), out_fast.data(), n);
    for (int i = 0; i < n * 4; ++i) ASSERT_EQ(out_ref[i], out_fast[i]) << "byte " << i;

    std::mt19937 rng(7);
    std::vector<std::uint8_t> bgrx(4096 * 4);
    for (auto& b : bgrx) b = std::uint8_t(rng());
    std::vector<std::uint32_t> b_ref(4096), b_fast(4096);
    convert::bgrx_to_premul_reference(bgrx.data(), b_ref.data(), 4096);
    convert::bgrx_to_premul_fast(bgrx.data(), b_fast.data(), 4096);
    EXPECT_EQ(b_ref, b_fast);
    // The fourth input byte is random, yet alpha, the top byte of the word, must come out as 255.
    for (std::uint32_t v : b_fast) ASSERT_EQ(v >> 24, 255u);
}

TEST(CanvasConversion, StraightRowsRoundTripThroughTheCanvas) {
    // 3 x 2 with padding in the source stride; opaque and translucent pixels.
    const std::size_t stride = 16;
    // A row uses 12 of its 16 bytes. The 0xEE filler would show up in the second row if the stride
    // were ignored.
    std::vector<std::uint8_t> src(stride * 2, 0xEE);
    const std::uint8_t px[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 128},   {10, 20, 30, 0},
                                   {1, 2, 3, 4},     {255, 255, 255, 1}, {90, 180, 45, 200}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k) src[(i / 3) * stride + (i % 3) * 4 + k] = px[i][k];
    auto c = Canvas::from_rgba(src.data(), 3, 2, stride);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pixel(1, 0), (PremulPixel{0, 128, 0, 128}));
    EXPECT_EQ(c->pixel(2, 0), (PremulPixel{0, 0, 0, 0}));

    std::vector<std::uint8_t> out(12 * 2);
    // Written with a packed stride of 12, so the second row starts at byte 12 here and not at 16.
    c->to_rgba(out.data(), 12);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[1 * 4 + 1], 255);  // 128 premultiplied by 128 comes back whole
    EXPECT_EQ((std::vector<std::uint8_t>(out.begin() + 8, out.begin() + 12)),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // Translucent pixels come back within the precision of their alpha (at most 1 at alpha 200).
    const std::uint8_t back[4] = {90, 180, 45, 200};
    // 90 at alpha 200 is stored as 71, and 71 * 255 / 200 = 90.5 may come back as 91, hence the
    // tolerance of 1.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[12 + 8 + k], back[k], 1) << k;

    const std::uint8_t bgrx[8] = {1, 2, 3, 0, 4, 5, 6, 99};
    auto g = Canvas::from_bgrx(bgrx, 2, 1, 8);
    ASSERT_TRUE(g);
    // B and R trade places, and the unused bytes 0 and 99 both turn into alpha 255.
    EXPECT_EQ(g->pixel(0, 0), (PremulPixel{3, 2, 1, 255}));
    EXPECT_EQ(g->pixel(1, 0), (PremulPixel{6, 5, 4, 255}));
    EXPECT_FALSE(Canvas::from_rgba(src.data(), 0, 2, stride));
}

}  // namespace
}  // namespace velmora
