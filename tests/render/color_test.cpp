// OKLab conversions against the published reference values, gamut mapping and the contrast colour.
#include "render/color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

TEST(Oklab, MatchesPublishedValues) {
    struct Case {
        Rgba srgb;
        float L, a, b;
    };
    // Reference values of the OKLab definition for the sRGB primaries, white and black.
    const Case cases[] = {
        {{255, 255, 255, 255}, 1.0f, 0.0f, 0.0f},           {{0, 0, 0, 255}, 0.0f, 0.0f, 0.0f},
        {{255, 0, 0, 255}, 0.62796f, 0.22486f, 0.12585f},   {{0, 255, 0, 255}, 0.86644f, -0.23389f, 0.17950f},
        {{0, 0, 255, 255}, 0.45201f, -0.03246f, -0.31153f},
    };
    for (const Case& c : cases) {
        const Oklab lab = srgb_to_oklab(c.srgb);
        EXPECT_NEAR(lab.L, c.L, 2e-4) << int(c.srgb.r) << "," << int(c.srgb.g) << "," << int(c.srgb.b);
        EXPECT_NEAR(lab.a, c.a, 2e-4);
        EXPECT_NEAR(lab.b, c.b, 2e-4);
    }
    const Oklch lch = oklab_to_oklch(srgb_to_oklab({0, 0, 255, 255}));
    EXPECT_NEAR(lch.C, 0.31321f, 2e-4);
    EXPECT_NEAR(lch.h, 264.052f, 0.01);  // atan2 is negative: made positive modulo 360
    const Oklab back = oklch_to_oklab(lch);
    EXPECT_NEAR(back.b, -0.31153f, 2e-4);
}

TEST(Oklab, InGamutColoursSurviveTheRoundTrip) {
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const Rgba c{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255};
                ASSERT_EQ(oklab_to_srgb_mapped(srgb_to_oklab(c)), c) << r << "," << g << "," << b;
            }
}

TEST(Oklab, OutOfGamutColoursKeepLightnessAndHue) {
    // Far too much chroma at three lightnesses and hues; the bytes come from a double-precision
    // reference of the same chroma bisection.
    struct Case {
        Oklab in;
        Rgba want;
    };
    const Case cases[] = {{{0.7f, 0.4f, 0.0f}, {255, 87, 153, 255}},
                          {{0.5f, -0.3f, 0.3f}, {58, 116, 0, 255}},
                          {{0.9f, 0.0f, -0.5f}, {209, 221, 255, 255}}};
    for (const Case& c : cases) {
        const Oklab w = c.in;
        ASSERT_FALSE(in_srgb_gamut(oklab_to_linear_srgb(w)));
        const Rgba m = oklab_to_srgb_mapped(w);
        EXPECT_NEAR(m.r, c.want.r, 1);
        EXPECT_NEAR(m.g, c.want.g, 1);
        EXPECT_NEAR(m.b, c.want.b, 1);
        EXPECT_EQ(m.a, 255);
        const Oklab got = srgb_to_oklab(m);
        EXPECT_NEAR(got.L, w.L, 0.01);
        const float hue_in = std::atan2(w.b, w.a), hue_out = std::atan2(got.b, got.a);
        EXPECT_NEAR(std::remainder(hue_out - hue_in, 6.2831853f), 0, 0.05);
        EXPECT_LT(std::hypot(got.a, got.b), std::hypot(w.a, w.b));
    }
    // Lightness beyond white leaves only white.
    EXPECT_EQ(oklab_to_srgb_mapped({1.2f, 0.1f, 0.1f}), (Rgba{255, 255, 255, 255}));
}

TEST(ContrastColor, SwitchesAtTheLumaThreshold) {
    struct Case {
        Rgba in;
        bool white;
    };
    const Case cases[] = {{{255, 255, 0, 255}, false},  {{0, 0, 255, 255}, true},
                          {{149, 149, 149, 255}, true}, {{150, 150, 150, 255}, false},
                          {{150, 150, 150, 0}, false},  {{0, 0, 0, 0}, true}};
    for (const Case& c : cases) {
        const Rgba want = c.white ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        EXPECT_EQ(contrast_color(c.in), want) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
    }
}

}  // namespace
}  // namespace velmora
