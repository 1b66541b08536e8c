// StraightRgbaImage: size checks, and the canvas hand-over demultiplying exactly as the canvas itself does,
// also in the banded form large canvases take.
#include "output/rgba_image.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/canvas.h"

namespace velmora {
namespace {

// Checks two ways to obtain a StraightRgbaImage, each giving a result that may be empty. Raw bytes
// are accepted only if their count fits the stated size, and a canvas is converted and compared
// with what its own to_rgba writes. The generator seed is fixed, so a failing pixel comes back on
// the next run.
TEST(RgbaImage, TakesOnlyBytesThatMakeTheImage) {
    struct Case {
        std::size_t bytes;
        std::uint32_t w, h;
        bool ok;
    };
    // 3 x 2 needs 24 bytes, so 23 and 25 both fail. The last size needs more bytes than 64 bits
    // can count and must be refused.
    for (const Case c : {Case{24, 3, 2, true}, Case{23, 3, 2, false}, Case{25, 3, 2, false},
                         Case{0, 0, 0, true}, Case{0, 0xFFFFFFFF, 0xFFFFFFFF, false}}) {
        auto img = StraightRgbaImage::from_rgba(std::vector<std::uint8_t>(c.bytes), c.w, c.h);
        EXPECT_EQ(img.has_value(), c.ok) << c.bytes << " for " << c.w << " x " << c.h;
    }
    EXPECT_EQ(rgba_byte_count(3, 2), 24u);
}

TEST(RgbaImage, FromCanvasMatchesTheCanvasConversion) {
    std::mt19937 rng(3);
    for (auto [w, h] : {std::pair{7, 5}, {1100, 1000}}) {  // the second is converted in bands
        auto canvas = Canvas::create(w, h);
        ASSERT_TRUE(canvas);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto a = static_cast<std::uint8_t>(rng());
                // Premultiplied channels may not exceed alpha: the modulus a + 1 gives 0..a, so
                // alpha 0 forces zero channels.
                canvas->set_pixel(x, y,
                                  PremulPixel{static_cast<std::uint8_t>(rng() % (a + 1u)),
                                              static_cast<std::uint8_t>(rng() % (a + 1u)),
                                              static_cast<std::uint8_t>(rng() % (a + 1u)), a});
            }
        std::vector<std::uint8_t> expected(std::size_t(w) * h * 4);
        canvas->to_rgba(expected.data(), std::size_t(w) * 4);
        auto img = StraightRgbaImage::from_canvas(*canvas);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width(), std::uint32_t(w));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), img->bytes().begin(), img->bytes().end()));
    }
    EXPECT_FALSE(StraightRgbaImage::from_canvas(Canvas()));
}

}  // namespace
}  // namespace velmora
