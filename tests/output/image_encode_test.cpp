// The encoders: PNG and lossless WebP return every byte (also colour under transparent pixels) at any
// size, thread count and zlib setting; JPEG honours quality and both subsamplings; size limits fail first.
#include "output/image_encode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "output/codec_support.h"

namespace velmora {
namespace {

using test::decode_jpeg;
using test::decode_png;
using test::decode_webp;
using test::same_pixels;
using test::sample_image;

// Runs synthetic images through the PNG, WebP and JPEG encoders and decodes the results with the
// reference libraries behind the test helpers. The two lossless formats must return identical
// pixels, while JPEG is judged by its header fields and its mean colour error. Input that a format
// cannot hold must come back as an error result, with the message checked where other code or the
// user depends on it.
TEST(EncodePng, RoundTripsExactlyForEverySetting) {
    struct Case {
        std::uint32_t w, h;
        PngSettings s;
    };
    // Fields not named in a row keep the defaults of PngSettings, so {.threads = 1} differs from
    // them in the thread count alone.
    const Case cases[] = {
        {1, 1, kFastPngSettings},
        {3, 2, kFastPngSettings},
        {257, 300, kFastPngSettings},  // many bands, odd row length
        {257, 300, {.threads = 1}},    // one stream
        {64, 1024, {.threads = 3}},    // more bands than threads
        {300, 200, kLevel6PngSettings},
        {300, 200, {.zlib_level = 1, .strategy = PngStrategy::Default}},
        {300, 200, {.zlib_level = 0}},  // stored blocks
        {300, 200, {.zlib_level = 1, .strategy = PngStrategy::Rle, .filter = PngFilter::Up}},
        {300, 200, {.filter = PngFilter::None}},
        {300, 200, {.filter = PngFilter::Sub}},
        {300, 200, {.filter = PngFilter::Average}},
        {300, 200, {.filter = PngFilter::Paeth}},
        {2000, 1, kFastPngSettings},
        {1, 2000, kFastPngSettings},
    };
    for (const Case& c : cases) {
        // With alpha on, column 0 is fully transparent, so even the 1 x 1 case checks that colour
        // survives under alpha 0.
        const StraightRgbaImage img = sample_image(c.w, c.h, true);
        auto png = encode_png(img, c.s);
        ASSERT_TRUE(png) << png.error();
        auto back = decode_png(*png);
        ASSERT_TRUE(back) << c.w << " x " << c.h;
        EXPECT_TRUE(same_pixels(img, *back)) << c.w << " x " << c.h << " level " << c.s.zlib_level;
    }
}

TEST(EncodePng, WritesTheFileLayoutOfAnRgbaPng) {
    auto png = encode_png(sample_image(5, 4, false));
    ASSERT_TRUE(png);
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, CRC 4. This
    // keeps the fixed offsets below inside the buffer.
    ASSERT_GT(png->size(), 8 + 25u);
    EXPECT_EQ(std::memcmp(png->data(), signature, 8), 0);
    // Offset 12 skips the signature and the chunk's length. Width and height follow at 16 and 20,
    // which puts the bit depth at 24.
    EXPECT_EQ(std::memcmp(png->data() + 12, "IHDR", 4), 0);
    EXPECT_EQ((*png)[24], 8);  // bit depth
    EXPECT_EQ((*png)[25], 6);  // colour type RGBA
    // IEND carries no data, so the file ends with its type and a 4-byte CRC, and the type starts 8
    // bytes before the end.
    EXPECT_EQ(std::memcmp(png->data() + png->size() - 8, "IEND", 4), 0);
}

TEST(EncodePng, RefusesAnEmptyImage) {
    auto png = encode_png(StraightRgbaImage{});
    ASSERT_FALSE(png);
    EXPECT_FALSE(png.error().empty());
}

TEST(EncodeWebp, RoundTripsExactlyWithColourUnderTransparency) {
    // The longest side is tried once as width and once as height. An image of width 1 consists of
    // column 0 only, so it is transparent throughout and its colours must still survive.
    for (auto [w, h] : {std::pair{1u, 1u}, {37u, 23u}, {kMaxWebpSide, 1u}, {1u, kMaxWebpSide}}) {
        const StraightRgbaImage img = sample_image(w, h, true);
        auto webp = encode_webp_lossless(img);
        ASSERT_TRUE(webp) << webp.error();
        EXPECT_EQ(std::memcmp(webp->data(), "RIFF", 4), 0);
        // Bytes 4 to 7 hold the RIFF size and are skipped. VP8L directly after WEBP means a plain
        // lossless stream without an extended header.
        EXPECT_EQ(std::memcmp(webp->data() + 8, "WEBPVP8L", 8), 0);
        auto back = decode_webp(*webp);
        ASSERT_TRUE(back);
        EXPECT_TRUE(same_pixels(img, *back)) << w << " x " << h;
    }
}

TEST(EncodeWebp, RefusesSidesOutsideItsRange) {
    for (auto [w, h] : {std::pair{kMaxWebpSide + 1, 1u}, {1u, kMaxWebpSide + 1}}) {
        auto img = StraightRgbaImage::create(w, h);
        ASSERT_TRUE(img);
        auto webp = encode_webp_lossless(*img);
        ASSERT_FALSE(webp);
        // The exact text matters: the image file tests expect it as the detail inside the
        // localized WebP error.
        EXPECT_EQ(webp.error(), "Invalid dimensions");
    }
}

TEST(EncodeJpeg, HonoursQualityAndSubsampling) {
    // A smooth, opaque image: at quality 90 every channel comes back within a small error.
    std::vector<std::uint8_t> px;
    // The largest values are 63 * 3 = 189 and 47 * 4 = 188, so no channel wraps and the gradient
    // has no hard edges.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            px.insert(px.end(), {std::uint8_t(x * 3), std::uint8_t(y * 4), 128, 255});
    const StraightRgbaImage img = test::make_image(64, 48, std::move(px));
    struct Case {
        ChromaSubsampling sub;
        int luma;
    };
    // Halving chroma both ways shows up as luma factors of 2 against a chroma factor of 1; without
    // subsampling both are 1.
    for (const Case c : {Case{ChromaSubsampling::None444, 1}, Case{ChromaSubsampling::Half420, 2}}) {
        auto jpg = encode_jpeg(img, {.quality = 90, .subsampling = c.sub});
        ASSERT_TRUE(jpg) << jpg.error();
        auto back = decode_jpeg(*jpg);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->jfif);
        EXPECT_FALSE(back->progressive);
        EXPECT_EQ(back->luma_h, c.luma);
        EXPECT_EQ(back->luma_v, c.luma);
        EXPECT_EQ(back->chroma_h, 1);
        ASSERT_EQ(back->pixels.width, 64u);
        ASSERT_EQ(back->pixels.height, 48u);
        double err = 0;
        for (std::size_t i = 0; i < back->pixels.rgba.size(); ++i) {
            // JPEG stores no alpha. The decoder supplies 255, so these bytes are checked apart and
            // kept out of the error sum.
            if (i % 4 == 3) {
                EXPECT_EQ(back->pixels.rgba[i], 255);
                continue;
            }
            err += std::abs(int(back->pixels.rgba[i]) - int(img.bytes()[i]));
        }
        // The mean is over 64 * 48 * 3 = 9216 colour samples, so the summed error must stay below
        // 18432.
        EXPECT_LT(err / (64 * 48 * 3), 2.0);
    }
    // Quality changes the file: a lower one is smaller.
    auto q90 = encode_jpeg(img, {.quality = 90});
    // Everything but the quality equals the call above, so the difference in size comes from it
    // alone.
    auto q30 = encode_jpeg(img, {.quality = 30});
    ASSERT_TRUE(q90 && q30);
    EXPECT_LT(q30->size(), q90->size());
}

TEST(EncodeJpeg, RefusesSidesAboveTheFrameHeaderLimitBeforeEncoding) {
    auto img = StraightRgbaImage::create(1, kMaxJpegSide + 1);
    ASSERT_TRUE(img);
    auto jpg = encode_jpeg(*img);
    ASSERT_FALSE(jpg);
    // The message has to name the limit, so that the user learns which size would work.
    EXPECT_NE(jpg.error().find("65500"), std::string::npos);
    // A side exactly at the limit must still encode: the limit is inclusive.
    auto edge = StraightRgbaImage::create(kMaxJpegSide, 1);
    ASSERT_TRUE(edge);
    EXPECT_TRUE(encode_jpeg(*edge));
}

}  // namespace
}  // namespace velmora
