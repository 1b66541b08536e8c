// The OKLab gradient table, its cache of 16, sampling, the paints laid along annotations and the way a
// gradient stroke cuts its path into pieces.
#include "render/gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "render/color.h"

namespace velmora {
namespace {

GradientColors uniform(Rgba c) {
    GradientColors g;
    g.fill(c);
    return g;
}

GradientColors ramp(std::uint8_t seed) {
    GradientColors g;
    for (int k = 0; k < 8; ++k)
        g[k] = Rgba{std::uint8_t(seed + k * 30), std::uint8_t(200 - k * 20), seed, 255};
    return g;
}

TEST(GradientLut, PlacesEntriesEvenlyAndDithersEveryOne) {
    const auto lut = gradient_lut(uniform({100, 150, 200, 255}), 48);
    ASSERT_EQ(lut->entries.size(), 49u);
    static constexpr int kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    for (size_t i = 0; i < lut->entries.size(); ++i) {
        const GradientEntry& e = lut->entries[i];
        EXPECT_FLOAT_EQ(e.t, float(i) / 48.0f);
        const int step = kBayer[i % 16] >= 8 ? 1 : -1;
        EXPECT_EQ(e.color,
                  (Rgba{std::uint8_t(100 + step), std::uint8_t(150 + step), std::uint8_t(200 + step), 255}))
            << i;
    }
    // Dithering saturates at the ends of the byte range.
    const auto white = gradient_lut(uniform({255, 255, 255, 255}), 4);
    EXPECT_EQ(white->entries[1].color, (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(white->entries[0].color, (Rgba{254, 254, 254, 255}));
    // n = 0 cannot place entries at i / n; it counts as 1.
    EXPECT_EQ(gradient_lut(ramp(3), 0)->entries.size(), 2u);
}

TEST(GradientLut, InterpolatesInOklabAndAlphaLinearly) {
    GradientColors g;
    for (int k = 0; k < 8; ++k) g[k] = k < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    const auto lut = gradient_lut(g, 14);  // entry 7 is t = 0.5, halfway between stops 3 and 4
    const Rgba mid = lut->entries[7].color;
    const Oklab a = srgb_to_oklab({255, 0, 0, 255}), b = srgb_to_oklab({0, 0, 255, 255});
    const Rgba want = oklab_to_srgb_mapped({(a.L + b.L) / 2, (a.a + b.a) / 2, (a.b + b.b) / 2});
    EXPECT_NEAR(mid.r, want.r, 1);  // the dither moves each channel by one
    EXPECT_NEAR(mid.g, want.g, 1);
    EXPECT_NEAR(mid.b, want.b, 1);

    // Between two transparent stops the left colour's value holds and alpha stays 0.
    GradientColors clear;
    for (int k = 0; k < 8; ++k) clear[k] = Rgba{std::uint8_t(k * 30), 50, 50, 0};
    for (const GradientEntry& e : gradient_lut(clear, 48)->entries) EXPECT_EQ(e.color.a, 0);
    const auto cl = gradient_lut(clear, 14);
    const Rgba left = oklab_to_srgb_mapped(srgb_to_oklab(clear[3]));
    EXPECT_NEAR(cl->entries[7].color.r, left.r, 1);

    // Half-transparent to opaque: alpha runs linearly; the colour leans to the opaque side.
    GradientColors fade;
    for (int k = 0; k < 8; ++k) fade[k] = k < 4 ? Rgba{255, 255, 255, 0} : Rgba{0, 0, 0, 255};
    const auto f = gradient_lut(fade, 14);
    EXPECT_NEAR(f->entries[7].color.a, 128, 1);  // 255 x 0.5, f computed in single precision
    EXPECT_LE(f->entries[7].color.r, 1);         // weighted entirely to black
}

TEST(GradientLut, CacheSharesTablesAndEvictsTheLeastRecentlyUsed) {
    // Fills the cache with 16 fresh tables, then checks the order of eviction.
    std::vector<std::shared_ptr<const GradientLut>> held;
    for (int i = 0; i < 16; ++i) held.push_back(gradient_lut(ramp(std::uint8_t(i)), 48));
    EXPECT_EQ(gradient_lut(ramp(0), 48), held[0]);   // same table; ramp(0) is now the most recent
    EXPECT_NE(gradient_lut(ramp(0), 112), held[0]);  // another n is another table (evicts ramp(1))
    EXPECT_EQ(gradient_lut(ramp(2), 48), held[2]);
    const auto again = gradient_lut(ramp(1), 48);  // was evicted: built anew (and evicts ramp(3))
    EXPECT_NE(again, held[1]);
    EXPECT_EQ(again->entries.size(), held[1]->entries.size());
    EXPECT_EQ(held[1]->entries[5].color, again->entries[5].color);  // the evicted table stays valid
    EXPECT_NE(gradient_lut(ramp(3), 48), held[3]);  // evicted by ramp(1); its return evicts ramp(4)
    EXPECT_NE(gradient_lut(ramp(4), 48), held[4]);
    EXPECT_EQ(gradient_lut(ramp(15), 48), held[15]);
}

TEST(GradientLut, CacheIsSafeToUseFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<const GradientLut*> got(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &got] {
            for (int i = 0; i < 200; ++i) (void)gradient_lut(ramp(std::uint8_t(100 + (i + t) % 20)), 48);
            got[t] = gradient_lut(ramp(99), 48).get();
        });
    for (auto& th : threads) th.join();
    for (const auto* p : got) EXPECT_EQ(p->entries.size(), 49u);
}

TEST(SampleGradientLut, InterpolatesStoredBytesAndClampsT) {
    GradientLut t;
    t.entries = {{0, {0, 0, 0, 0}}, {0.5f, {100, 200, 50, 255}}, {1, {200, 0, 250, 255}}};
    EXPECT_EQ(sample_gradient_lut(t, -1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(sample_gradient_lut(t, 2), (Rgba{200, 0, 250, 255}));
    EXPECT_EQ(sample_gradient_lut(t, 0.25f), (Rgba{50, 100, 25, 128}));  // 127.5 rounds away from zero
    EXPECT_EQ(sample_gradient_lut(t, 0.75f), (Rgba{150, 100, 150, 255}));
    EXPECT_EQ(sample_gradient_lut(GradientLut{}, 0.5f), (Rgba{0, 0, 0, 255}));
    GradientLut one;
    one.entries = {{0, {9, 8, 7, 6}}};
    EXPECT_EQ(sample_gradient_lut(one, 0.9f), (Rgba{9, 8, 7, 6}));
}

TEST(StyleShader, ChoosesBetweenSolidAndTheGradientTable) {
    const Rgba colour{10, 20, 30, 255};
    const Paint solid = style_shader(colour, std::nullopt, {0, 0}, {10, 0});
    EXPECT_EQ(solid.kind(), Paint::Kind::Solid);
    EXPECT_EQ(solid.color(), colour);

    const GradientColors g = ramp(40);
    const Paint lin = style_shader(colour, g, {0, 0}, {10, 0});
    ASSERT_EQ(lin.kind(), Paint::Kind::Linear);
    ASSERT_EQ(lin.stops().size(), 49u);
    EXPECT_EQ(lin.stops().front().color, gradient_lut(g, 48)->entries.front().color);

    const Paint point = style_shader(colour, g, {5, 5}, {5, 5});
    EXPECT_EQ(point.kind(), Paint::Kind::Solid);
    EXPECT_EQ(point.color(), gradient_lut(g, 48)->entries.back().color);

    const Paint bad = style_shader(colour, g, {NAN, 0}, {5, 5});
    EXPECT_EQ(bad.color(), colour);
}

Path polyline(std::vector<PointF> pts) {
    Path p;
    p.move_to(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
    return p;
}

TEST(GradientStroke, CutsPathsIntoPiecesOfAtLeastEightPixels) {
    // One straight segment is one piece from t = 0 to 1, whatever its length.
    for (float len : {3.0f, 100.0f}) {
        const auto pieces = gradient_stroke_pieces(polyline({{0, 0}, {len, 0}}));
        ASSERT_EQ(pieces.size(), 1u) << len;
        EXPECT_FLOAT_EQ(pieces[0].t0, 0);
        EXPECT_FLOAT_EQ(pieces[0].t1, 1);
    }
    EXPECT_TRUE(gradient_stroke_pieces(polyline({{0, 0}, {0.3f, 0.3f}})).empty());

    // Vertices every 3 px over 27 px: three pieces of 9 px (three steps each).
    std::vector<PointF> pts;
    for (int i = 0; i <= 9; ++i) pts.push_back({float(3 * i), 0});
    const auto pieces = gradient_stroke_pieces(polyline(pts));
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(pieces[i].from.x, 9.0f * i);
        EXPECT_FLOAT_EQ(pieces[i].to.x, 9.0f * (i + 1));
        EXPECT_NEAR(pieces[i].t0, i / 3.0, 1e-6);
        EXPECT_NEAR(pieces[i].t1, (i + 1) / 3.0, 1e-6);
    }

    // Two sub-paths share one length: the second starts where the first left off.
    Path two = polyline({{0, 0}, {10, 0}});
    two.move_to({0, 20});
    two.line_to({30, 20});
    const auto tp = gradient_stroke_pieces(two);
    ASSERT_EQ(tp.size(), 2u);
    EXPECT_FLOAT_EQ(tp[0].t1, 0.25f);
    EXPECT_FLOAT_EQ(tp[1].t0, 0.25f);
    EXPECT_FLOAT_EQ(tp[1].t1, 1.0f);

    // Curves count 20 chords each.
    Path curve;
    curve.move_to({0, 0});
    curve.cubic_to({0, 0}, {0, 0}, {0, 0.1f});
    EXPECT_TRUE(gradient_stroke_pieces(curve).empty());
}

TEST(GradientStroke, DrawsNothingWithoutAGradientAndRunsFirstToLastColour) {
    auto c = Canvas::create(60, 10);
    ASSERT_TRUE(c);
    const Path line = polyline({{5, 5}, {55, 5}});
    gradient_stroke_path(*c, line, std::nullopt, 4, LineStyle::Solid, Affine{});
    for (int x = 0; x < 60; ++x) ASSERT_EQ(c->pixel(x, 5).a, 0);

    GradientColors g;
    for (int k = 0; k < 8; ++k) g[k] = k < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    gradient_stroke_path(*c, line, g, 4, LineStyle::Solid, Affine{});
    EXPECT_GT(c->pixel(6, 5).r, 200);
    EXPECT_GT(c->pixel(54, 5).b, 200);
    EXPECT_EQ(c->pixel(4, 5).a, 255);  // round caps reach past the ends

    auto d = Canvas::create(60, 10);
    gradient_stroke_path(*d, line, g, 4, LineStyle::Dashed, Affine{});
    EXPECT_EQ(d->pixel(4, 5).a, 0);   // butt caps
    EXPECT_EQ(d->pixel(18, 5).a, 0);  // the first gap runs 17..25
    EXPECT_EQ(d->pixel(10, 5).a, 255);
}

}  // namespace
}  // namespace velmora
