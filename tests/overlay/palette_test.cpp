// palette_test.cpp: gradient palette generation and giving the current style to the selected object.
#include <cmath>

#include <gtest/gtest.h>

#include "editor/document.h"
#include "overlay/palette.h"
#include "overlay/selection_state.h"
#include "overlay_fixture.h"
#include "render/color.h"

namespace velmora::testing {
namespace {

// Tests how gradient palettes are built from a base colour and how the session's colour, fill and
// line style reach the selected object. Generated colours are converted back to OKLab or OKLCh,
// because the expected rules are about lightness and hue, and the tolerances absorb the rounding
// to 8-bit channels. The style tests draw a real object through Selected, change the session state
// and then call apply_style_to_selected; the state change alone does not touch the object.
float hue_of(Rgba c) { return oklab_to_oklch(srgb_to_oklab(c)).h; }
float hue_diff(float a, float b) {
    // Wraps the difference into -180 up to but not including 180. Adding 540 keeps the value
    // positive, since fmod keeps the sign of its input: for 10 and 350, -340 + 540 = 200, and 200
    // - 180 = 20.
    float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
    return d;
}

TEST(OverlayPalette, GreyBaseGivesALightnessRamp) {
    const Rgba grey{0x9E, 0x9E, 0x9E, 255};
    const float L = srgb_to_oklab(grey).L;
    for (std::uint32_t step : {0u, 1u, 2u, 7u}) {
        const Palette p = gradient_palette(grey, step);
        // The round shifts only the light end: w is 0 in round 0 and about 0.048 in round 1, while
        // the last colour is expected at L - 0.2 in each tested round.
        const float w = 0.05f * std::sin(1.3f * static_cast<float>(step));
        EXPECT_NEAR(srgb_to_oklab(p[0]).L, L + w, 0.01) << step;
        EXPECT_NEAR(srgb_to_oklab(p[7]).L, L - 0.2f, 0.01) << step;
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(p[i].a, 255);
            EXPECT_LE(std::abs(p[i].r - p[i].b), 2);
            if (i > 0) {
                // The small slack lets neighbours round to the same 8-bit grey.
                EXPECT_LT(srgb_to_oklab(p[i]).L, srgb_to_oklab(p[i - 1]).L + 1e-3);
            }
        }
    }
}

TEST(OverlayPalette, ChromaticBaseStepsHueAndDirection) {
    const Rgba red{229, 57, 53, 255};
    const float h = hue_of(red);
    const Palette p0 = gradient_palette(red, 0);
    EXPECT_NEAR(hue_diff(hue_of(p0[0]), h), 0, 2);
    // Lightness around hue 90 is lifted: L = min(max(cos(h - 90), 0) x 0.08 + 0.8, 0.96).
    const float expected_l = std::min(std::max(std::cos((h - 90) * 3.14159265f / 180), 0.0f) * 0.08f + 0.8f, 0.96f);
    // For a hue of 30, say, the cosine is 0.5 and the expected lightness 0.84.
    EXPECT_NEAR(srgb_to_oklab(p0[0]).L, expected_l, 0.01);

    const Palette p1 = gradient_palette(red, 1), p2 = gradient_palette(red, 2);
    EXPECT_NEAR(hue_diff(hue_of(p2[0]), hue_of(p1[0])), 45, 3);
    // Eight colours have seven gaps, so neighbours lie about 51.4 degrees apart.
    const float step1 = hue_diff(hue_of(p1[1]), hue_of(p1[0]));
    const float step2 = hue_diff(hue_of(p2[1]), hue_of(p2[0]));
    EXPECT_NEAR(step1, -360.0f / 7, 4);  // odd steps run backwards
    EXPECT_NEAR(step2, 360.0f / 7, 4);
    for (const Palette& p : {p0, p1, p2})
        for (Rgba c : p) {
            EXPECT_EQ(c.a, 255);
            EXPECT_GT(oklab_to_oklch(srgb_to_oklab(c)).C, 0.02f);  // 92 % of the gamut limit, not grey
        }
}

TEST(OverlayPalette, RegenerationAdvancesTheRound) {
    OverlayFixture f;
    // A copy, because the next call replaces the palette in the state.
    const Palette first = f.state.palette;
    regenerate_gradient_palette(f.state);
    EXPECT_EQ(f.state.palette_round, 1u);
    // The seed stays and only the round advances, so a palette can be rebuilt from these two
    // values.
    EXPECT_EQ(f.state.palette, gradient_palette(f.state.palette_seed, 1));
    EXPECT_NE(f.state.palette, first);
}

TEST(OverlayPalette, ApplyGradientKeepsAlphaWidthAndLineStyle) {
    AnnotationStyle s;
    s.color = {10, 20, 30, 128};
    s.width = 7;
    s.line_style = LineStyle::Dashed;
    const Palette p = gradient_palette({229, 57, 53, 255}, 0);
    const AnnotationStyle out = apply_gradient_palette(s, p);
    ASSERT_TRUE(out.gradient);
    // The palette's own alpha is 255; the style's 128 has to replace it in each colour.
    for (Rgba c : *out.gradient) EXPECT_EQ(c.a, 128);
    EXPECT_EQ(out.color, (Rgba{p[0].r, p[0].g, p[0].b, 128}));
    EXPECT_EQ(out.width, 7);
    EXPECT_EQ(out.line_style, LineStyle::Dashed);
    AnnotationStyle nan = s;
    nan.width = std::nanf("");
    // NaN is unequal to itself, so a style with a NaN width counts as different even from its own
    // copy.
    EXPECT_FALSE(style_eq(nan, nan));
    EXPECT_TRUE(style_eq(out, out));
}

struct Selected {
    OverlayFixture f;
    explicit Selected(AnnotationKind kind) {
        f.select({50, 50, 300, 200});
        if (kind == AnnotationKind::Watermark) f.arm_image_watermark();
        else f.arm(kind);
        // Both corners lie inside the selection made above. Releasing the button leaves the new
        // object selected, which apply_style_to_selected depends on.
        f.drag({100, 100}, {200, 180});
        EXPECT_TRUE(f.state.selected_object.has_value());
    }
    Annotation& obj() { return f.state.document.objects.at(0); }
};

TEST(OverlayPalette, SwatchSlotRemovesTheGradientAndKeepsAlpha) {
    Selected s(AnnotationKind::Rect);
    // Starts with a gradient and an alpha of 90, so the test can tell that the first is dropped
    // and the second kept.
    s.obj().style = apply_gradient_palette(AnnotationStyle{{1, 2, 3, 90}, 4, {}, LineStyle::Solid}, s.f.state.palette);
    s.f.state.color_slot = 1;
    apply_style_to_selected(s.f.state, s.f.fx);
    const Rgba c = s.f.state.swatch_colors[1];
    EXPECT_EQ(s.obj().style.color, (Rgba{c.r, c.g, c.b, 90}));
    EXPECT_FALSE(s.obj().style.gradient);
    const std::size_t steps = s.f.state.document.undo.size();
    apply_style_to_selected(s.f.state, s.f.fx);  // the same colour again
    // Applying an unchanged style must not add an undo step that would undo nothing.
    EXPECT_EQ(s.f.state.document.undo.size(), steps);
}

TEST(OverlayPalette, GradientSlotLeavesKindsWithoutGradientsAlone) {
    for (AnnotationKind kind : {AnnotationKind::Highlight, AnnotationKind::Blur, AnnotationKind::Glow,
                                AnnotationKind::Watermark}) {
        // A new session for each kind, so the object under test is at index 0.
        Selected s(kind);
        const AnnotationStyle before = s.obj().style;
        s.f.state.color_slot = 2;
        apply_style_to_selected(s.f.state, s.f.fx);
        // The plain colour must stay too, not take the first palette colour.
        EXPECT_EQ(s.obj().style.color, before.color) << int(kind);
        EXPECT_FALSE(s.obj().style.gradient) << int(kind);
    }
    // The counterpart: the same slot does give an arrow a gradient, so the checks above do not
    // pass merely because slot 2 has no effect.
    Selected arrow(AnnotationKind::Arrow);
    arrow.f.state.color_slot = 2;
    apply_style_to_selected(arrow.f.state, arrow.f.fx);
    EXPECT_TRUE(arrow.obj().style.gradient);
}

TEST(OverlayPalette, FillAndLineStyleFollowTheSession) {
    Selected s(AnnotationKind::Rect);
    s.f.state.line_style = LineStyle::DashDot;
    apply_style_to_selected(s.f.state, s.f.fx);
    EXPECT_EQ(s.obj().style.line_style, LineStyle::DashDot);
    s.f.state.fill = true;
    // Differs from the object's DashDot on purpose; otherwise the last check could not show that
    // the session's line style was held back.
    s.f.state.line_style = LineStyle::Solid;
    apply_style_to_selected(s.f.state, s.f.fx);
    EXPECT_TRUE(s.obj().as<RectData>()->filled);
    EXPECT_EQ(s.obj().style.line_style, LineStyle::DashDot);  // a filled box has no line style
}

TEST(OverlayPalette, ApplicabilityRules) {
    const Annotation* none = nullptr;
    const auto tool = [](AnnotationKind k) { return static_cast<std::uint8_t>(k); };
    EXPECT_FALSE(gradient_applies(tool(AnnotationKind::Text), none));
    EXPECT_TRUE(gradient_applies(kNoTool, none));
    Annotation line;
    line.data = LineData{};
    // An armed tool decides before the object: with Rect armed, fill applies although a line is
    // passed. Without a tool the line itself is asked, and it has no fill.
    EXPECT_TRUE(fill_applies(tool(AnnotationKind::Rect), &line));
    EXPECT_FALSE(fill_applies(kNoTool, &line));
    EXPECT_TRUE(line_style_applies(tool(AnnotationKind::Rect), none, false));
    EXPECT_FALSE(line_style_applies(tool(AnnotationKind::Rect), none, true));
    // The last argument is the fill setting. It rules out a line style for a rectangle but not for
    // a line.
    EXPECT_TRUE(line_style_applies(kNoTool, &line, true));
}

}  // namespace
}  // namespace velmora::testing
