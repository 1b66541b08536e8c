// The HDR tone map: half-float decoding, the two tables at their edges (0, the SDR white, above it,
// negative, infinite and NaN values) for 80 and 240 nits, and whole-frame conversion with row padding,
// both byte orders, threads, and B8G8R8A8 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "capture/hdr/tone_map.h"

namespace velmora {
namespace {

// Half-float bit patterns of the values the cases use.
constexpr std::uint16_t h_zero = 0x0000, h_neg_zero = 0x8000, h_min_sub = 0x0001, h_quarter = 0x3400,
                        h_half = 0x3800, h_0_18 = 0x31C3, h_one = 0x3C00, h_1_5 = 0x3E00, h_two = 0x4000,
                        h_three = 0x4200, h_max = 0x7BFF, h_minus_one = 0xBC00, h_pos_inf = 0x7C00,
                        h_neg_inf = 0xFC00, h_nan = 0x7E00, h_0_001 = 0x1419;

// The decoder splits a pattern into sign, a 5-bit exponent and a 10-bit mantissa. 0x3E00 has
// exponent 15 and mantissa 512, so it is (1 + 512/1024) × 2^0 = 1.5. Exponent 31 marks infinities
// and NaN, which become 0 so that a broken pixel turns black and does not spread through later
// arithmetic.
TEST(HalfFloat, DecodesNormalsSubnormalsAndTreatsInfinitiesAndNanAsZero) {
    EXPECT_EQ(half_bits_value(h_zero), 0.0f);
    EXPECT_EQ(half_bits_value(h_one), 1.0f);
    EXPECT_EQ(half_bits_value(h_1_5), 1.5f);
    EXPECT_EQ(half_bits_value(h_minus_one), -1.0f);
    // 0x7BFF is the largest finite pattern: exponent 30 and mantissa 1023 give (1 + 1023/1024) ×
    // 2^15 = 65504.
    EXPECT_EQ(half_bits_value(h_max), 65504.0f);
    EXPECT_EQ(half_bits_value(h_min_sub), std::ldexp(1.0f, -24));
    EXPECT_EQ(half_bits_value(0x03FF), 1023.0f * std::ldexp(1.0f, -24));  // largest subnormal
    EXPECT_EQ(half_bits_value(h_pos_inf), 0.0f);
    EXPECT_EQ(half_bits_value(h_neg_inf), 0.0f);
    EXPECT_EQ(half_bits_value(h_nan), 0.0f);
    // A NaN with the sign and the whole mantissa set: the exponent alone must decide, not a match
    // with one NaN pattern.
    EXPECT_EQ(half_bits_value(0xFFFF), 0.0f);
}

TEST(ToneMapTables, SrgbTableFollowsTheCurveAtItsEdgesAndInside) {
    const auto a = srgb_encode_table();
    // Values worked out from the sRGB transfer function: linear part up to 0.0031308, then the power.
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 3);  // 1/1023 is past the linear part's end
    // 3/1023 is about 0.00293, below 0.0031308, so the linear part applies: 0.00293 × 12.92 × 255
    // is about 9.66, which rounds to 10.
    EXPECT_EQ(a[3], 10);
    EXPECT_EQ(a[256], 137);
    EXPECT_EQ(a[512], 188);
    EXPECT_EQ(a[1023], 255);
    // A brighter input must not come out darker. Starting at 1 keeps a[i - 1] inside the table.
    for (std::size_t i = 1; i < a.size(); ++i) EXPECT_GE(a[i], a[i - 1]) << i;
}

// The scale is what scene values are divided by, so it must stay above zero. White levels of 0 or
// below get the floor of 0.01, and NaN, which no comparison would catch, counts as 80 nits.
TEST(ToneMapTables, ScaleIsTheSdrWhiteOver80NitsWithAFloor) {
    EXPECT_EQ(tone_map_scale(80.0f), 1.0f);
    EXPECT_EQ(tone_map_scale(240.0f), 3.0f);
    EXPECT_EQ(tone_map_scale(0.0f), 0.01f);
    EXPECT_EQ(tone_map_scale(-50.0f), 0.01f);
    EXPECT_EQ(tone_map_scale(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST(ToneMapTables, EntriesAtTheEdgesFor80And240Nits) {
    struct Case {
        float nits;
        std::uint16_t h;
        std::uint8_t expected;
    };
    // An entry is found by dividing by the scale, clamping to 0..1 and rounding to one of 1024
    // curve positions. At 240 nits, 2.0 becomes 2/3, position 682, and the curve gives 213; 1.0
    // becomes 1/3, position 341, and gives 156.
    const Case cases[] = {
        // 80 nits: scene 1.0 is SDR white.
        {80, h_zero, 0},
        {80, h_neg_zero, 0},
        {80, h_min_sub, 0},
        {80, h_0_001, 3},
        {80, h_0_18, 118},
        {80, h_quarter, 137},
        {80, h_half, 188},
        {80, h_one, 255},
        {80, h_1_5, 255},
        {80, h_max, 255},
        {80, h_minus_one, 0},
        {80, h_pos_inf, 0},
        {80, h_neg_inf, 0},
        {80, h_nan, 0},
        // 240 nits: scene values are divided by 3 first, so 3.0 is white and 1.5 lands where 0.5 did.
        {240, h_1_5, 188},
        {240, h_one, 156},
        {240, h_three, 255},
        {240, h_two, 213},
        {240, h_minus_one, 0},
        {240, h_pos_inf, 0},
        {240, h_nan, 0},
    };
    for (const Case& c : cases) {
        const ToneMapTable table(c.nits);
        EXPECT_EQ(table[c.h], c.expected) << c.nits << " nits, half 0x" << std::hex << c.h;
    }
}

TEST(ToneMapTables, EveryEntryEqualsTheFormulaTakenLiterally) {
    // The plain definition, one pattern at a time, against the table's shortcuts (negatives and the run
    // at and above white filled without a division), for several white levels, including the floor.
    const auto a = srgb_encode_table();
    // 0 and 0.8 nits both end at the scale 0.01, one raised to it and the other reaching it by
    // division. 10000 nits gives 125, where far more patterns stay below white.
    for (const float nits : {80.0f, 240.0f, 203.0f, 1000.0f, 0.0f, 0.8f, 10000.0f}) {
        const ToneMapTable table(nits);
        const float s = std::max(nits / 80.0f, 0.01f);
        // Mismatches are counted, so a broken table gives one failure for a white level instead of
        // thousands.
        int wrong = 0;
        // The counter is wider than the pattern: a 16-bit one would wrap from 65535 to 0 and the
        // loop would not end.
        for (std::uint32_t h = 0; h < 65536; ++h) {
            const int e = (h >> 10) & 31, m = h & 1023;
            const float sign = (h & 0x8000) ? -1.0f : 1.0f;
            // Exponent 0 has no implicit leading 1, so its value is the mantissa times 2^-24; the
            // other finite patterns add the 1 and use a bias of 15.
            const float value =
                e == 31  ? 0.0f
                : e == 0 ? sign * static_cast<float>(m) * std::pow(2.0f, -24.0f)
                         : sign * (1.0f + static_cast<float>(m) / 1024.0f) * std::pow(2.0f, e - 15.0f);
            const float q = value / s;
            // Clamping comes before the cast because converting a float outside the range of int
            // is undefined. Adding 0.5 makes the cast round: a q of 0.5 gives 511.5 + 0.5 = 512.
            const int index =
                std::isfinite(q) ? static_cast<int>(std::clamp(q, 0.0f, 1.0f) * 1023.0f + 0.5f) : 0;
            wrong += table[static_cast<std::uint16_t>(h)] != a[static_cast<std::size_t>(index)];
        }
        EXPECT_EQ(wrong, 0) << nits << " nits";
    }
}

// An FP16 texture of width × height pixels with `pad` spare bytes after each row, filled from `texel`.
struct Fp16Texture {
    std::vector<std::uint8_t> bytes;
    FrameTexture view;
    Fp16Texture(std::uint32_t width, std::uint32_t height, std::size_t pad, auto texel) {
        // A pixel takes 8 bytes, four channels of two. The width is widened first so that the
        // product is computed as size_t.
        const std::size_t pitch = std::size_t{width} * 8 + pad;
        // The pixel loop overwrites the filler everywhere except in the padding, so a reader that
        // walks rows without the pitch picks up 0xCD bytes as pixels.
        bytes.assign(pitch * height, 0xCD);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::array<std::uint16_t, 4> t = texel(x, y);
                std::memcpy(bytes.data() + y * pitch + x * 8, t.data(), 8);
            }
        }
        // Set last, once bytes has its final size and contents; resizing bytes afterwards would
        // leave the view describing the old buffer.
        view = {bytes, pitch, width, height, FrameFormat::rgba16_float};
    }
};

TEST(ToneMapFrame, MapsEachChannelThroughTheTableIgnoringAlphaAndPadding) {
    const std::uint16_t values[] = {h_zero, h_quarter, h_half, h_one, h_two, h_minus_one, h_nan, h_0_18};
    // The channels step through the values at different rates, so a swapped pair shows. Pixel (1,
    // 1) takes entries 2, 4 and 6, which are 0.5, 2.0 and NaN: 188, 255, 0 in rgba order and 0,
    // 255, 188 in bgra order.
    auto texel = [&](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint16_t, 4>{values[(x + y) % 8], values[(x * 3 + y) % 8],
                                            values[(x + 5 * y) % 8],
                                            static_cast<std::uint16_t>(x * 977 + y)};  // alpha: anything
    };
    // The source pitch is 7 × 8 + 24 = 80 bytes, while the output rows are packed at 28 bytes.
    const Fp16Texture tex(7, 5, 24, texel);
    const ToneMapTable table(80.0f);
    for (const PixelOrder order : {PixelOrder::rgba, PixelOrder::bgra}) {
        SCOPED_TRACE(order == PixelOrder::rgba ? "rgba" : "bgra");
        const std::vector<std::uint8_t> out = convert_frame(tex.view, 80.0f, order, 1);
        ASSERT_EQ(out.size(), 7u * 5 * 4);
        for (std::uint32_t y = 0; y < 5; ++y) {
            for (std::uint32_t x = 0; x < 7; ++x) {
                const auto t = texel(x, y);
                const std::uint8_t* p = &out[(y * 7 + x) * 4];
                const std::uint8_t r = table[t[0]], g = table[t[1]], b = table[t[2]];
                if (order == PixelOrder::rgba) {
                    // The extra parentheses keep the commas inside the braces from being read as
                    // separators of macro arguments.
                    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}),
                              (std::array<std::uint8_t, 4>{r, g, b, 255}));
                } else {
                    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}),
                              (std::array<std::uint8_t, 4>{b, g, r, 255}));
                }
            }
        }
    }
}

TEST(ToneMapFrame, ThreadedBandsGiveTheSameBytesAsOneThread) {
    // 37 rows over 8 threads: bands of 5 rows, the last one of 2.
    auto texel = [](std::uint32_t x, std::uint32_t y) {
        // The casts keep the low 16 bits, so the third channel wraps: x ^ y = 16 gives 65584,
        // which becomes 48. Arbitrary patterns are fine, since the runs are compared with each
        // other and not with known colours.
        return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(x * 131 + y * 7),
                                            static_cast<std::uint16_t>(x * 17 + y * 1031),
                                            static_cast<std::uint16_t>((x ^ y) * 4099), 0};
    };
    const Fp16Texture tex(53, 37, 8, texel);
    const auto one = convert_frame(tex.view, 203.0f, PixelOrder::bgra, 1);
    // 64 asks for more threads than there are rows, so the split must cope with having less than
    // one row for each.
    for (const unsigned threads : {2u, 3u, 8u, 64u}) {
        EXPECT_EQ(convert_frame(tex.view, 203.0f, PixelOrder::bgra, threads), one) << threads << " threads";
    }
}

TEST(ToneMapFrame, Bgra8FramesAreOnlyReorderedAndMadeOpaque) {
    // 3 × 2 pixels, pitch 16 (4 spare bytes per row).
    std::vector<std::uint8_t> bytes = {
        10, 20, 30, 0, 11, 21, 31, 7, 12, 22, 32, 255, 0xEE, 0xEE, 0xEE, 0xEE,
        40, 50, 60, 1, 41, 51, 61, 2, 42, 52, 62, 3,   0xEE, 0xEE, 0xEE, 0xEE,
    };
    // The pitch of 16 is three pixels of 4 bytes plus the spare 4. The 0xEE bytes must not reach
    // the output.
    const FrameTexture tex{bytes, 16, 3, 2, FrameFormat::bgra8};
    // 240 nits must leave 8-bit values alone: 30 stays 30 and is not divided by 3. Four threads
    // are also more than the two rows.
    EXPECT_EQ(convert_frame(tex, 240.0f, PixelOrder::rgba, 4),
              (std::vector<std::uint8_t>{30, 20, 10, 255, 31, 21, 11, 255, 32, 22, 12, 255,
                                         60, 50, 40, 255, 61, 51, 41, 255, 62, 52, 42, 255}));
    EXPECT_EQ(convert_frame(tex, 240.0f, PixelOrder::bgra, 1),
              (std::vector<std::uint8_t>{10, 20, 30, 255, 11, 21, 31, 255, 12, 22, 32, 255,
                                         40, 50, 60, 255, 41, 51, 61, 255, 42, 52, 62, 255}));
}

TEST(ToneMapFrame, IncompleteTexturesAreRefusedNotOverread) {
    std::vector<std::uint8_t> bytes(4 * 8 * 3);  // 4 × 3 FP16 pixels, unpadded
    struct Case {
        const char* what;
        FrameTexture tex;
        bool complete;
    };
    const std::span<const std::uint8_t> all(bytes);
    // A complete texture needs a non-zero size, a pitch of at least one row of pixels, and pitch ×
    // height bytes. Here 32 × 3 = 96 fits exactly, 95 bytes are too few, a pitch of 24 is below 4
    // × 8, and 48 × 3 = 144 exceeds the buffer. Eight B8G8R8A8 pixels also make a 32-byte row.
    const Case cases[] = {
        {"exact", {all, 32, 4, 3, FrameFormat::rgba16_float}, true},
        {"last row ends early", {all.first(all.size() - 1), 32, 4, 3, FrameFormat::rgba16_float}, false},
        {"pitch below the row", {all, 24, 4, 3, FrameFormat::rgba16_float}, false},
        {"pitch too long for the rows", {all, 48, 4, 3, FrameFormat::rgba16_float}, false},
        {"last row without padding", {all.first(32 * 2 + 32), 40, 4, 3, FrameFormat::rgba16_float}, false},
        {"zero width", {all, 32, 0, 3, FrameFormat::rgba16_float}, false},
        {"zero height", {all, 32, 4, 0, FrameFormat::rgba16_float}, false},
        {"8-bit rows fit twice", {all, 32, 8, 3, FrameFormat::bgra8}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texture_is_complete(c.tex), c.complete) << c.what;
        // An empty result is how the conversion reports a refusal, so it must agree with the
        // completeness check.
        EXPECT_EQ(convert_frame(c.tex, 80.0f, PixelOrder::rgba, 2).empty(), !c.complete) << c.what;
    }
}

}  // namespace
}  // namespace velmora
