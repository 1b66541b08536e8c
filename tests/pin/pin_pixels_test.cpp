// pin_pixels_test.cpp: the pin border, the nearest and smooth zoom passes against plain references, the
// content copy, the presented rows with opacity, and the alpha round trip of an edit.
#include "pin/pin_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace velmora {
namespace {

// Feeds canvases with seeded random or hand-picked pixels to the pin pixel functions and compares
// the results with values worked out by hand or recomputed by slow loops kept beside the tests.
// Random input is premultiplied, so no colour channel exceeds its alpha, and a seed gives the same
// canvas on each run. box_average_row is first checked on small numbers, because box_reference is
// then built from it to judge the two-dimensional shrink. Enlarging is judged by lerp_reference,
// and the last tests follow pixels out of a pin and back in.
Canvas random_canvas(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    auto c = Canvas::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto a = static_cast<std::uint8_t>(rng());
            // The modulus is alpha + 1, so a channel can reach alpha but not pass it: alpha 100
            // gives 0 to 100. Alpha 0 yields 0 without drawing a number.
            const auto v = [&] { return static_cast<std::uint8_t>(a ? rng() % (a + 1u) : 0); };
            // Braced initialisers are evaluated left to right, which fixes the order in which r, g
            // and b take numbers from the generator.
            c->set_pixel(x, y, PremulPixel{v(), v(), v(), a});
        }
    return std::move(*c);
}

// Moves the bytes into the image and dereferences the result directly, so px has to match w and h.
StraightRgbaImage straight(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> px) {
    return std::move(*StraightRgbaImage::from_rgba(std::move(px), w, h));
}

TEST(PinBorder, RingOfTheBorderColourAroundTheSource) {
    const Canvas src = random_canvas(100, 50, 1);
    auto bordered = add_pin_border(src, true);
    ASSERT_TRUE(bordered);
    ASSERT_EQ(bordered->width(), 102);
    ASSERT_EQ(bordered->height(), 52);
    // The top and bottom rows include the corners; the loop after this one takes rows 1 to 50.
    // Together they visit 2 * 102 + 50 * 102 = 5304 pixels, the whole 102 x 52 canvas.
    for (int x = 0; x < 102; ++x) {
        EXPECT_EQ(bordered->pixel(x, 0), kPinBorderColor);
        EXPECT_EQ(bordered->pixel(x, 51), kPinBorderColor);
    }
    for (int y = 0; y < 50; ++y) {
        EXPECT_EQ(bordered->pixel(0, y + 1), kPinBorderColor);
        EXPECT_EQ(bordered->pixel(101, y + 1), kPinBorderColor);
        for (int x = 0; x < 100; ++x) ASSERT_EQ(bordered->pixel(x + 1, y + 1), src.pixel(x, y));
    }
    auto copy = add_pin_border(src, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 100);
    EXPECT_EQ(copy->pixel(7, 7), src.pixel(7, 7));
    EXPECT_FALSE(add_pin_border(Canvas{}, true));
}

TEST(PinZoomPasses, NearestTakesTheIntegerSourceIndex) {
    const Canvas base = random_canvas(37, 23, 2);
    // Covers enlarging, shrinking, equal size, a single pixel, and a size that grows in x while it
    // shrinks in y. The index is the truncated x * 37 / width, not the nearest pixel centre: at
    // width 10, x = 9 reads column 333 / 10 = 33.
    for (const PinSize size :
         {PinSize{41, 25}, PinSize{10, 7}, PinSize{37, 23}, PinSize{1, 1}, PinSize{300, 2}}) {
        auto out = sample_nearest(base, size);
        ASSERT_TRUE(out);
        for (std::uint32_t y = 0; y < size.height; ++y)
            for (std::uint32_t x = 0; x < size.width; ++x)
                ASSERT_EQ(out->pixel(int(x), int(y)),
                          base.pixel(int(x * 37 / size.width), int(y * 23 / size.height)))
                    << size.width << "x" << size.height << " at " << x << "," << y;
    }
}

TEST(PinZoomPasses, BoxAverageRowSpans) {
    // 5 pixels into 2: spans [0, 2) and [2, 5).
    const std::uint32_t src[5] = {0x0A000000, 0x14000000, 0x03000000, 0x06000000, 0x09000000};
    std::uint32_t dst[2] = {};
    box_average_row(src, 5, dst, 2);
    // Just the top byte is set, so the averages are easy to follow: (10 + 20) / 2 = 15 and (3 + 6
    // + 9) / 3 = 6.
    EXPECT_EQ(dst[0], 0x0F000000u);
    EXPECT_EQ(dst[1], 0x06000000u);
    // Same length: a copy.
    std::uint32_t same[5] = {};
    box_average_row(src, 5, same, 5);
    EXPECT_EQ(std::vector<std::uint32_t>(same, same + 5), std::vector<std::uint32_t>(src, src + 5));
}

// The box filter as written: rows first, then each column of the intermediate on its own.
Canvas box_reference(const Canvas& base, std::uint32_t w, std::uint32_t h) {
    const std::size_t W = base.width(), H = base.height();
    // Already narrowed to w but still H rows high. The values are packed back to 8 bits per
    // channel here, so running the columns first could round differently and break the byte
    // comparison.
    std::vector<std::uint32_t> mid(w * H);
    for (std::size_t y = 0; y < H; ++y) box_average_row(base.row(int(y)), W, mid.data() + y * w, w);
    auto out = Canvas::create(int(w), int(h));
    std::vector<std::uint32_t> col(H), res(h);
    for (std::size_t x = 0; x < w; ++x) {
        // box_average_row reads adjacent words, so the column is gathered into its own buffer
        // first.
        for (std::size_t y = 0; y < H; ++y) col[y] = mid[y * w + x];
        box_average_row(col.data(), H, res.data(), h);
        for (std::size_t y = 0; y < h; ++y) out->row(int(y))[x] = res[y];
    }
    return std::move(*out);
}

TEST(PinZoomPasses, BoxFilterMatchesTheColumnReferenceSmallAndThreaded) {
    struct Case {
        int W, H;
        PinSize size;
    };
    // The last one is above a megabyte, so it is cut into row bands on several threads.
    for (const Case& c :
         {Case{9, 7, {4, 3}}, Case{64, 64, {63, 1}}, Case{100, 1, {1, 1}}, Case{1200, 700, {517, 301}}}) {
        // At 1200 x 700 the base holds 840,000 pixels, or 3,360,000 bytes.
        const Canvas base = random_canvas(c.W, c.H, 3);
        auto got = resize_pin_image(base, c.size);
        ASSERT_TRUE(got);
        const Canvas want = box_reference(base, c.size.width, c.size.height);
        // Rows are compared over width * 4 bytes each, which keeps any padding at the end of a
        // stride out of the comparison.
        for (std::uint32_t y = 0; y < c.size.height; ++y)
            ASSERT_EQ(std::memcmp(got->row(int(y)), want.row(int(y)), c.size.width * 4), 0)
                << c.W << " row " << y;
    }
}

TEST(PinZoomPasses, EnlargingIsBilinearAndKeepsFlatAreas) {
    auto flat = Canvas::create(10, 10);
    flat->fill(Rgba{200, 100, 50, 128});
    auto big = resize_pin_image(*flat, {110, 110});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width(), 110);
    // Blending two equal values must return that value whatever the weight: (c * 256 + 128) >> 8
    // is c again.
    const PremulPixel p = flat->pixel(0, 0);
    for (int y = 0; y < 110; y += 7)
        for (int x = 0; x < 110; x += 7) ASSERT_EQ(big->pixel(x, y), p);
    // A black-to-white step: monotonic, with in-between values at the step.
    auto step = Canvas::create(2, 1);
    step->set_pixel(0, 0, {0, 0, 0, 255});
    step->set_pixel(1, 0, {255, 255, 255, 255});
    auto wide = resize_pin_image(*step, {8, 1});
    ASSERT_TRUE(wide);
    int last = -1;
    bool between = false;
    // Column x samples the source at (x + 0.5) / 4 - 0.5. Columns 0 and 1 fall below 0 and clamp
    // to black, 2 to 5 land at 0.125 to 0.875 and blend, 6 and 7 clamp to white.
    for (int x = 0; x < 8; ++x) {
        const int v = wide->pixel(x, 0).r;
        EXPECT_GE(v, last);
        between = between || (v > 0 && v < 255);
        last = v;
    }
    EXPECT_TRUE(between);
    EXPECT_EQ(wide->pixel(0, 0).r, 0);
    EXPECT_EQ(wide->pixel(7, 0).r, 255);
}

// Bilinear at pixel centres with the edges repeated, 8-bit weights, one pixel at a time.
std::uint32_t lerp_reference(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // The weights add up to 256 and 128 rounds to nearest. From 0 to 255 with f = 32 this
        // gives (8160 + 128) >> 8 = 32. The result can't exceed 255, so it never spills into the
        // next channel.
        out |= ((ca * (256 - f) + cb * f + 128) >> 8) << shift;
    }
    return out;
}

TEST(PinZoomPasses, BilinearMatchesAPerPixelReference) {
    for (const PinSize size : {PinSize{53, 41}, PinSize{1300, 900}}) {  // the second one runs in bands
        const Canvas base = random_canvas(37, 29, 4);
        auto got = resize_pin_image(base, size);
        ASSERT_TRUE(got);
        // Returns the two source indices and the weight of the second, from 0 to 256.
        const auto tap = [](std::uint32_t src, std::uint32_t dst, std::uint32_t i) {
            double s = (i + 0.5) * double(src) / dst - 0.5;
            // Without the clamp the first columns would get a negative fraction: 37 to 53 puts
            // column 0 at about -0.15. At the far end the second index stops at src - 1, which
            // repeats the edge pixel.
            s = std::clamp(s, 0.0, double(src - 1));
            const auto i0 = std::uint32_t(s);
            return std::array<std::uint32_t, 3>{i0, std::min(i0 + 1, src - 1),
                                                std::uint32_t((s - i0) * 256.0 + 0.5)};
        };
        for (std::uint32_t y = 0; y < size.height; y += 3) {
            const auto ty = tap(29, size.height, y);
            for (std::uint32_t x = 0; x < size.width; x += 5) {
                const auto tx = tap(37, size.width, x);
                // Horizontal first, then vertical, with rounding to 8 bits in between; an exact
                // match depends on that order.
                const std::uint32_t top =
                    lerp_reference(base.row(int(ty[0]))[tx[0]], base.row(int(ty[0]))[tx[1]], tx[2]);
                const std::uint32_t bottom =
                    lerp_reference(base.row(int(ty[1]))[tx[0]], base.row(int(ty[1]))[tx[1]], tx[2]);
                ASSERT_EQ(got->row(int(y))[x], lerp_reference(top, bottom, ty[2])) << x << "," << y;
            }
        }
    }
}

TEST(PinContent, CopyDropsTheBorderAndDemultiplies) {
    auto shown = Canvas::create(6, 5);
    shown->fill(Rgba{0x1E, 0x90, 0xFF, 255});
    shown->set_pixel(2, 2, PremulPixel{64, 32, 0, 128});
    shown->set_pixel(3, 2, PremulPixel{0, 0, 0, 0});
    // A border of 2 comes off both sides: 6 - 4 = 2 wide and 5 - 4 = 1 high, leaving just the two
    // pixels set above.
    auto content = copy_pin_content(*shown, 2);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->width(), 2u);
    ASSERT_EQ(content->height(), 1u);
    const std::uint8_t* px = content->data();
    // Demultiplying 64 at alpha 128 gives 127.5, rounded to 128, and 32 gives 63.75, rounded to
    // 64. Alpha 0 comes out as four zeros.
    EXPECT_EQ(std::vector<std::uint8_t>(px, px + 8),
              (std::vector<std::uint8_t>{128, 64, 0, 128, 0, 0, 0, 0}));
    // The width would be 0 and the height -1, so the refusal has to cover negative sizes too.
    EXPECT_FALSE(copy_pin_content(*shown, 3));  // nothing left inside
    auto all = copy_pin_content(*shown, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->width(), 6u);
}

TEST(PinPresent, OpacityIsAppliedOnceToEveryChannel) {
    auto shown = Canvas::create(2, 1);
    shown->set_pixel(0, 0, PremulPixel{100, 50, 20, 128});
    shown->set_pixel(1, 0, PremulPixel{255, 255, 255, 255});
    std::vector<std::uint8_t> dib(8);
    pin_present_rows(*shown, 255, dib);
    EXPECT_EQ(dib, (std::vector<std::uint8_t>{20, 50, 100, 128, 255, 255, 255, 255}));  // B, G, R, A
    // Colour is scaled along with alpha because the pixels are premultiplied: 100 * 128 / 255 is
    // about 50, and alpha 128 becomes 64. The call reads the canvas again, so the earlier contents
    // of dib don't matter.
    pin_present_rows(*shown, 128, dib);
    EXPECT_EQ(dib, (std::vector<std::uint8_t>{10, 25, 50, 64, 128, 128, 128, 128}));
    // Four bytes would hold one of the two pixels, yet even that one must not be written.
    std::vector<std::uint8_t> short_dib(4, 7);
    pin_present_rows(*shown, 255, short_dib);  // too small: untouched
    EXPECT_EQ(short_dib, std::vector<std::uint8_t>(4, 7));
}

TEST(PinAlpha, AnEditRoundTripKeepsTranslucentPixelsExactly) {
    // Straight pixels of every alpha with awkward colours, as a block brings them.
    std::vector<std::uint8_t> px;
    for (int a = 0; a < 256; ++a) px.insert(px.end(), {200, 17, 255, static_cast<std::uint8_t>(a)});
    auto pin = pin_canvas_from_rgba(straight(256, 1, px));
    ASSERT_TRUE(pin);
    // The snapshot is taken after the first premultiplication, since the straight bytes can't all
    // survive it: at alpha 1 the colour 200, 17, 255 becomes 1, 0, 1. What must stay fixed is the
    // premultiplied word.
    const std::vector<std::uint32_t> first(pin->row(0), pin->row(0) + 256);
    for (int trip = 0; trip < 5; ++trip) {
        // Out to the overlay as straight RGBA, into its canvas, baked out, and back into the pin.
        auto out = copy_pin_content(*pin, 0);
        ASSERT_TRUE(out);
        auto overlay = Canvas::from_rgba(out->data(), 256, 1, out->stride());
        ASSERT_TRUE(overlay);
        auto baked = StraightRgbaImage::from_canvas(*overlay);
        ASSERT_TRUE(baked);
        // The result feeds the next trip and is compared with the first snapshot, so an error that
        // grows by small steps would show.
        pin = pin_canvas_from_rgba(*baked);
        ASSERT_TRUE(pin);
        ASSERT_EQ(std::vector<std::uint32_t>(pin->row(0), pin->row(0) + 256), first) << "trip " << trip;
    }
}

TEST(PinImage, SizesACanvasCannotHoldAreRefused) {
    EXPECT_FALSE(pin_canvas_from_rgba(StraightRgbaImage{}));
    // One pixel beyond the canvas limit of 32767. The straight image itself accepts this width, so
    // the refusal comes from the conversion.
    auto wide = StraightRgbaImage::create(32768, 1);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(pin_canvas_from_rgba(*wide));
}

}  // namespace
}  // namespace velmora
