// Image assets: what each decoder makes of every colour type, depth and interlacing, the side limit on
// both sides of 8192, refused kinds (CMYK JPEG), hostile inputs (every truncation and byte flips of small
// files), the file-keyed cache (extensions, reloading a changed file, the four-entry reset) and the
// premultiplying conversions.
#include "render/image_asset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/image_fixtures.h"
#include "output/image_encode.h"
#include "render/golden.h"

namespace velmora {
namespace {

using testing::JpegSpec;
using testing::make_jpeg;
using testing::make_lossy_webp;
using testing::make_png;
using testing::PngSpec;

// Lists the pixels row by row, left to right, so the expected lists in the tests read in image
// order and one comparison covers both the pixel count and the contents.
std::vector<PremulPixel> pixels(const Canvas& c) {
    std::vector<PremulPixel> out;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) out.push_back(c.pixel(x, y));
    return out;
}

// `rgba` holds straight alpha, four bytes per pixel, so a 3 x 2 image takes 24 bytes. Multiplying
// the colours by alpha is left to the decoder under test.
std::vector<std::uint8_t> webp_lossless(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> rgba) {
    return encode_webp_lossless(StraightRgbaImage::from_rgba(std::move(rgba), w, h).value()).value();
}

// A 2 x 1 RGBA PNG: a half-transparent orange and an opaque blue.
std::vector<std::uint8_t> small_png() {
    // The PngSpec defaults mean 8-bit RGBA, so two pixels fill eight bytes. Decoded, the orange
    // becomes {100, 50, 25, 128}: 200 x 128 / 255 is 100.4, 100 gives 50.2 and 50 gives 25.1.
    return make_png({.width = 2, .height = 1}, [](std::uint32_t, png_bytep r) {
        const png_byte v[] = {200, 100, 50, 128, 0, 0, 255, 255};
        std::copy(std::begin(v), std::end(v), r);
    });
}

TEST(DecodePng, EveryColourTypeBecomesPremultipliedRgba) {
    struct Case {
        std::string what;
        std::vector<std::uint8_t> file;
        std::vector<PremulPixel> want;
    };
    // The wanted values are premultiplied 8-bit RGBA whatever the file stores. Grey is copied to
    // three channels. 1-bit samples expand to 0 or 255 with the leftmost pixel in the highest bit,
    // so 101 gives white, black, white. The second palette entry has alpha 0, so its green
    // vanishes and four zeros remain.
    const Case cases[] = {
        {"grey",
         make_png({.width = 2, .color_type = PNG_COLOR_TYPE_GRAY},
                  [](std::uint32_t, png_bytep r) { r[0] = 10, r[1] = 200; }),
         {{10, 10, 10, 255}, {200, 200, 200, 255}}},
        {"grey with alpha",
         make_png({.color_type = PNG_COLOR_TYPE_GRAY_ALPHA},
                  [](std::uint32_t, png_bytep r) { r[0] = 200, r[1] = 128; }),
         {{100, 100, 100, 128}}},
        {"1-bit grey",
         make_png({.width = 3, .color_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 1},
                  [](std::uint32_t, png_bytep r) { r[0] = 0b10100000; }),
         {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
        {"RGB",
         make_png({.color_type = PNG_COLOR_TYPE_RGB},
                  [](std::uint32_t, png_bytep r) { r[0] = 1, r[1] = 2, r[2] = 3; }),
         {{1, 2, 3, 255}}},
        {"RGBA", small_png(), {{100, 50, 25, 128}, {0, 0, 255, 255}}},
        {"16-bit RGBA is stripped to the high bytes",
         make_png({.bit_depth = 16},
                  [](std::uint32_t, png_bytep r) {
                      // PNG stores 16-bit samples high byte first: 0xAB12, 0x40FF, 0x0080, 0xFF01.
                      // The second one tells stripping from rounding, since scaling 0x40FF to 8
                      // bits would give 0x41. The alpha strips to 0xFF, so premultiplying leaves
                      // the colours alone.
                      const png_byte v[] = {0xAB, 0x12, 0x40, 0xFF, 0x00, 0x80, 0xFF, 0x01};
                      std::copy(std::begin(v), std::end(v), r);
                  }),
         {{0xAB, 0x40, 0x00, 0xFF}}},
        {"palette with transparency",
         make_png({.width = 2,
                   .color_type = PNG_COLOR_TYPE_PALETTE,
                   .palette = {{255, 0, 0}, {0, 255, 0}},
                   .trns = {255, 0}},
                  [](std::uint32_t, png_bytep r) { r[0] = 0, r[1] = 1; }),
         {{255, 0, 0, 255}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const auto canvas = decode_png_rgba(c.file);
        // A failed decode has to end the test here, because the next line dereferences the result.
        ASSERT_TRUE(canvas) << c.what << ": " << canvas.error();
        EXPECT_EQ(pixels(*canvas), c.want) << c.what;
    }
}

TEST(DecodePng, InterlacedEqualsProgressiveRows) {
    // Red follows x and green follows y without overflowing a byte (12 x 19 = 228, 10 x 23 = 230),
    // so all 143 pixels differ and one misplaced by an interlacing pass shows. Neither side is a
    // multiple of 8, which cuts Adam7's pattern short at the right and bottom edges.
    const auto fill = [](std::uint32_t y, png_bytep r) {
        for (std::uint32_t x = 0; x < 13; ++x)
            r[3 * x] = png_byte(x * 19), r[3 * x + 1] = png_byte(y * 23), r[3 * x + 2] = 7;
    };
    const auto flat =
        decode_png_rgba(make_png({.width = 13, .height = 11, .color_type = PNG_COLOR_TYPE_RGB}, fill));
    const auto adam7 = decode_png_rgba(
        make_png({.width = 13, .height = 11, .color_type = PNG_COLOR_TYPE_RGB, .interlaced = true}, fill));
    ASSERT_TRUE(flat && adam7) << (adam7 ? "" : adam7.error());
    EXPECT_EQ(pixels(*flat), pixels(*adam7));
}

TEST(Decode, SideLimitOnEveryFormat) {
    const auto grey_png = [](std::uint32_t w, std::uint32_t h) {
        // One bit per pixel and light compression keep the largest file cheap: a row of 8192
        // pixels is 1024 bytes. The empty callback leaves make_png's zeroed row buffer untouched,
        // so the image is black.
        return make_png(
            {.width = w, .height = h, .color_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 1, .zlib_level = 1},
            [](std::uint32_t, png_bytep) {});
    };
    const auto grey_jpeg = [](std::uint32_t w, std::uint32_t h) {
        return make_jpeg({.width = w, .height = h, .space = JCS_GRAYSCALE, .components = 1, .quality = 10},
                         [](std::uint32_t, JSAMPROW r) { r[0] = 0; });
    };
    // Both sides sit at the limit at once, so a cap on the area below 8192 x 8192 would fail here
    // too. Reading the bottom right pixel checks that the raster reaches its last row and column.
    const auto big = decode_png_rgba(grey_png(8192, 8192));
    ASSERT_TRUE(big) << big.error();
    EXPECT_EQ(big->width(), 8192);
    EXPECT_EQ(big->pixel(8191, 8191), (PremulPixel{0, 0, 0, 255}));
    // The other side is 1, so the refusal must come from the side length and not from the number
    // of pixels. Width and height are tried separately, as a check on one alone would let the
    // other through.
    EXPECT_FALSE(decode_png_rgba(grey_png(8193, 1)));
    EXPECT_FALSE(decode_png_rgba(grey_png(1, 8193)));
    EXPECT_TRUE(decode_jpeg_rgba(grey_jpeg(8192, 1)));
    EXPECT_FALSE(decode_jpeg_rgba(grey_jpeg(8193, 1)));
    EXPECT_TRUE(decode_webp_rgba(webp_lossless(8192, 1, std::vector<std::uint8_t>(8192 * 4, 255))));
    // The encoder accepts 8193, so the file is valid and the refusal comes from the decoder, whose
    // message must name the size.
    const auto wide = decode_webp_rgba(webp_lossless(8193, 1, std::vector<std::uint8_t>(8193 * 4, 255)));
    ASSERT_FALSE(wide);
    EXPECT_NE(wide.error().find("8193 x 1"), std::string::npos) << wide.error();
}

TEST(DecodeJpeg, GreyAndColourOnly) {
    const auto grey =
        decode_jpeg_rgba(make_jpeg({.width = 4, .height = 2, .space = JCS_GRAYSCALE, .components = 1},
                                   [](std::uint32_t, JSAMPROW r) { std::fill_n(r, 4, 77); }));
    ASSERT_TRUE(grey) << grey.error();
    // Flat grey survives JPEG coding at this quality without loss, so the comparison can be exact.
    for (const PremulPixel p : pixels(*grey)) EXPECT_EQ(p, (PremulPixel{77, 77, 77, 255}));

    for (const bool progressive : {false, true}) {
        const auto rgb = decode_jpeg_rgba(
            make_jpeg({.width = 16, .height = 16, .progressive = progressive}, [](std::uint32_t, JSAMPROW r) {
                for (int x = 0; x < 16; ++x) r[3 * x] = 250, r[3 * x + 1] = 20, r[3 * x + 2] = 40;
            }));
        ASSERT_TRUE(rgb) << rgb.error();
        // Colour goes through a lossy conversion and quantisation, so each channel may be off by
        // 4. JPEG stores no alpha, so that must be exactly 255.
        const PremulPixel p = rgb->pixel(8, 8);
        EXPECT_EQ(p.a, 255);
        EXPECT_NEAR(p.r, 250, 4);
        EXPECT_NEAR(p.g, 20, 4);
        EXPECT_NEAR(p.b, 40, 4);
    }
    // Eight pixels of four samples make the 32 bytes of a row. The file is a complete JPEG, so
    // what gets refused is its colour space, not damage.
    const auto cmyk =
        decode_jpeg_rgba(make_jpeg({.width = 8, .height = 8, .space = JCS_CMYK, .components = 4},
                                   [](std::uint32_t, JSAMPROW r) { std::fill_n(r, 32, 100); }));
    EXPECT_FALSE(cmyk);
}

TEST(DecodeWebp, AlphaPremultipliedOpaqueWithout) {
    const auto lossless = decode_webp_rgba(webp_lossless(2, 1, {200, 100, 50, 128, 9, 8, 7, 255}));
    ASSERT_TRUE(lossless) << lossless.error();
    EXPECT_EQ(pixels(*lossless), (std::vector<PremulPixel>{{100, 50, 25, 128}, {9, 8, 7, 255}}));
    // Lossy coding may alter the colours, so just the alpha is checked: a file without an alpha
    // channel must come out opaque.
    const auto lossy = decode_webp_rgba(make_lossy_webp(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 128)));
    ASSERT_TRUE(lossy) << lossy.error();
    EXPECT_EQ(lossy->pixel(3, 3).a, 255);
}

TEST(Decode, HostileBytesFailCleanly) {
    // The files are tiny because the loop below decodes each one at every shorter length. The
    // widest is the 9 x 9 JPEG, which sets the bound used for the cut files.
    const std::vector<std::vector<std::uint8_t>> files = {
        small_png(),
        make_png({.width = 5, .height = 4, .color_type = PNG_COLOR_TYPE_RGB, .interlaced = true},
                 [](std::uint32_t y, png_bytep r) { std::fill_n(r, 15, png_byte(y * 40)); }),
        make_jpeg({.width = 9, .height = 9, .progressive = true},
                  [](std::uint32_t y, JSAMPROW r) { std::fill_n(r, 27, JSAMPLE(y * 20)); }),
        webp_lossless(3, 3, std::vector<std::uint8_t>(36, 99)),
        make_lossy_webp(4, 4, std::vector<std::uint8_t>(48, 30)),
    };
    // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(11);
    for (const auto& file : files) {
        // Every prefix: a clean failure or a raster of the declared size.
        for (std::size_t n = 0; n < file.size(); ++n) {
            const std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
            const auto r = decode_image_bytes(cut, ImageFormat::Unknown);
            if (r) {
                // A file that lost just its tail may still decode. Cutting cannot change the width
                // in the header, so no result may be wider than 9.
                EXPECT_LE(r->width(), 9);
            }
        }
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bad = file;
            // Up to three bits of a fresh copy change; a bit picked twice is flipped back.
            for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] ^= std::uint8_t(1u << (rng() % 8));
            const auto r = decode_image_bytes(bad, ImageFormat::Unknown);
            if (r) {
                // Unlike a cut, a flip can change the declared size, so a result is held to the
                // general side limit instead of 9.
                EXPECT_LE(r->width(), int(kMaxImageSide));
                EXPECT_LE(r->height(), int(kMaxImageSide));
            }
        }
    }
    EXPECT_FALSE(decode_image_bytes({}, ImageFormat::Unknown));
}

class ImageCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this fixture in parallel processes.
        dir = velmora::testing::test_out_dir() / "editor" /
              ("image_cache_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes what an earlier run left behind, so a test sees just the files it writes.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The cache outlives a single test within a process. Emptying it lets the entry counts
        // below start from zero.
        clear_image_cache();
    }
    void TearDown() override { clear_image_cache(); }
    // Replaces any file of that name. The stream is a temporary that closes at the end of its
    // statement, so the bytes are written out before the caller loads the path.
    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(ImageCacheTest, ExtensionChoosesTheDecoder) {
    const auto png = small_png();
    const auto webp = webp_lossless(3, 2, std::vector<std::uint8_t>(24, 255));
    struct Case {
        std::string name;
        const std::vector<std::uint8_t>* bytes;
        bool loads;
    };
    // Letter case does not matter, and an unknown extension such as .bmp counts as none, so the
    // contents decide. A known extension is binding: a PNG named .jpg and a WebP named .png both
    // fail.
    const Case cases[] = {
        {"upper.PNG", &png, true}, {"png-as.jpg", &png, false},  // only the JPEG decoder is tried
        {"plain", &webp, true},                                  // no extension: PNG, JPEG, then WebP
        {"odd.bmp", &png, true},   {"image.WebP", &webp, true}, {"webp-as.png", &webp, false},
    };
    for (const Case& c : cases) EXPECT_EQ(load_image(write(c.name, *c.bytes)) != nullptr, c.loads) << c.name;
    EXPECT_EQ(image_format_for_path("a/b.JPEG"), ImageFormat::Jpeg);
    // The dot belongs to the folder name, so the file has no extension.
    EXPECT_EQ(image_format_for_path("a.b/c"), ImageFormat::Unknown);
    EXPECT_FALSE(load_image(dir / "missing.png"));
    EXPECT_FALSE(load_image(dir)) << "a folder";
}

TEST_F(ImageCacheTest, ReloadsAChangedFileAndResetsAfterFour) {
    const auto path = write("mark.png", small_png());
    const SharedImageAsset first = load_image(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(load_image(path), first) << "unchanged: the cached asset";

    // Saved over with another size: decoded again.
    write("mark.png", make_png({.width = 3, .height = 3, .color_type = PNG_COLOR_TYPE_GRAY},
                               [](std::uint32_t, png_bytep r) { std::fill_n(r, 3, 5); }));
    const SharedImageAsset second = load_image(path);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->canvas.width(), 3);
    EXPECT_EQ(first->canvas.width(), 2) << "a holder keeps the old image";
    // The new asset took the old one's place under the same path; keeping both would give 2.
    EXPECT_EQ(image_cache_size(), 1u);

    // Without this, mark.png would hold one of the four places and the reset would come one
    // insertion earlier.
    clear_image_cache();
    // Holding the assets keeps their memory in use, so a newly decoded one cannot land at an old
    // address and compare equal by accident.
    std::vector<SharedImageAsset> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(load_image(write("f" + std::to_string(i) + ".png", small_png())));
    EXPECT_EQ(image_cache_size(), 1u) << "the fifth insertion found four entries and emptied the cache";
    EXPECT_EQ(load_image(dir / "f4.png"), held[4]);
    // f0.png has not changed on disk, so a different handle shows that its entry went with the
    // reset and the file was decoded again.
    EXPECT_NE(load_image(dir / "f0.png"), held[0]);
}

TEST(Conversions, PremultiplyRoundingAndShortSources) {
    // Three whole pixels and two surplus bytes, which both conversions drop. The second pixel
    // separates them: 1 x 254 / 255 is 0.996, which truncates to 0 but rounds to 1. Alpha 0 clears
    // the colour in both.
    const std::vector<std::uint8_t> px = {200, 100, 50, 128, 255, 1, 0, 254, 9, 9, 9, 0, 1, 2};
    EXPECT_EQ(premultiply_truncating(px),
              (std::vector<std::uint8_t>{100, 50, 25, 128, 254, 0, 0, 254, 0, 0, 0, 0}));
    const auto rounded = premultiply_rgba(3, 1, px);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(pixels(*rounded),
              (std::vector<PremulPixel>{{100, 50, 25, 128}, {254, 1, 0, 254}, {0, 0, 0, 0}}));

    // Against the definition for every (colour, alpha) pair.
    std::vector<std::uint8_t> all;
    // Alpha is the outer loop and colour the inner one, so in the 256 x 256 canvas x is the colour
    // and y the alpha.
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c)
            all.insert(all.end(), {std::uint8_t(c), std::uint8_t(c), std::uint8_t(c), std::uint8_t(a)});
    const auto table = premultiply_rgba(256, 256, all);
    ASSERT_TRUE(table);
    // Adding 127 before dividing rounds to nearest: colour 1 gives 254 / 255 = 0 at alpha 127 and
    // 255 / 255 = 1 at alpha 128.
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c)
            ASSERT_EQ(table->pixel(int(c), int(a)).r, (c * a + 127) / 255) << c << "," << a;

    // Three bytes for four pixels: the pixel without a source stays fully transparent instead of
    // turning opaque black.
    const auto grey = gray_to_rgba(2, 2, std::vector<std::uint8_t>{7, 8, 9});
    ASSERT_TRUE(grey);
    EXPECT_EQ(pixels(*grey),
              (std::vector<PremulPixel>{{7, 7, 7, 255}, {8, 8, 8, 255}, {9, 9, 9, 255}, {0, 0, 0, 0}}));
    const auto rgb = rgb_to_rgba(1, 1, std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->pixel(0, 0), (PremulPixel{1, 2, 3, 255})) << "surplus bytes ignored";
    EXPECT_FALSE(new_image_canvas(0, 5));
    EXPECT_FALSE(new_image_canvas(8193, 1));
    EXPECT_TRUE(new_image_canvas(1, 8192));
}

}  // namespace
}  // namespace velmora
