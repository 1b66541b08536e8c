// hint_panel_layer_test.cpp: the kept hint panel layer draws what drawing the panel directly draws, at
// any place, and is never reused for other rows, another scale or another size.
#include "overlay/hint_panel_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "overlay/overlay_types.h"
#include "render/text_freetype_linux.h"

namespace velmora {
namespace {

constexpr int kW = 420, kH = 260;

// A background with every pixel different, so a misplaced layer cannot go unnoticed.
Canvas background() {
    Result<Canvas> c = Canvas::create(kW, kH);
    EXPECT_TRUE(c);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            c->set_pixel(x, y, PremulPixel{std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t((x + y) * 3), 255});
    return std::move(*c);
}

// The panel drawn straight onto the canvas, as frames drew it before the layer was kept.
void draw_directly(Canvas& frame, IRect rect, TextEngine& text, const std::vector<HintRow>& rows, float s) {
    fill_rounded_rect(frame, rect, 8 * s, Rgba{28, 28, 28, 232}, Rgba{255, 255, 255, 46});
    const HintRowMetrics m = measure_hint_rows(text, rows, s);
    TextStyle key_font = mono_font(16 * s);
    key_font.bold = true;
    const TextStyle label_font = text.ui_font(16 * s);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float top = float(rect.y) + 12 * s + float(i) * (m.row_height + 8 * s);
        const float kx = float(rect.x) + 12 * s;
        const float lx = kx + m.key_width + 16 * s;
        const TextSize ks = text.measure(rows[i].key, key_font);
        const TextSize ls = text.measure(rows[i].description, label_font);
        text.draw(frame, kx, top + (m.row_height - ks.height) / 2, rows[i].key, key_font, Rgba{122, 184, 255, 255}, {});
        text.draw(frame, lx, top + (m.row_height - ls.height) / 2, rows[i].description, label_font,
                  Rgba{255, 255, 255, 240}, {});
    }
}

// The largest difference of one channel between the two canvases, and the pixels that differ at all.
struct Difference {
    int most = 0;
    int pixels = 0;
};
Difference compare(const Canvas& a, const Canvas& b) {
    Difference d;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const PremulPixel p = a.pixel(x, y), q = b.pixel(x, y);
            const int m = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            d.most = std::max(d.most, m);
            d.pixels += m > 0;
        }
    }
    return d;
}

IRect panel_rect(TextEngine& text, const std::vector<HintRow>& rows, float s, int x, int y) {
    const HintRowMetrics m = hint_panel_metrics(text, rows, s);
    const float n = float(rows.size());
    return IRect{x, y, int(std::ceil(16 * s + m.key_width + 24 * s + m.description_width)) + 2,
                 int(std::ceil((n - 1) * 8 * s + n * m.row_height + 24 * s)) + 2};
}

class HintPanelLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (freetype_resolved_family({"Consolas", 16}).empty()) GTEST_SKIP() << "no font files to draw with";
    }
    TextEngine& text = freetype_text_engine();
    const std::vector<HintRow> rows{{"Esc", "Cancel"}, {"Ctrl+C", "Copy"}, {"Space", "Pin it"}};
    const std::vector<HintRow> other_rows{{"Esc", "Cancel"}, {"Ctrl+C", "Copy the picture"}, {"Space", "Pin it"}};
};

TEST_F(HintPanelLayer, DrawsWhatTheDirectDrawingDrawsWherePlacedAndWithFreshRows) {
    struct Case {
        const std::vector<HintRow>* rows;
        float scale;
        IPoint at;
    };
    // Each case follows the one before it, so a layer kept from the case before would show.
    const Case cases[] = {{&rows, 1.0f, {10, 12}},        {&rows, 1.0f, {57, 31}},  // moved: the same layer
                          {&other_rows, 1.0f, {57, 31}},  // another description
                          {&other_rows, 1.5f, {3, 4}},    // another scale
                          {&rows, 1.0f, {10, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.at.x << "," << c.at.y);
        const IRect rect = panel_rect(text, *c.rows, c.scale, c.at.x, c.at.y);
        Canvas expected = background(), drawn = background();
        draw_directly(expected, rect, text, *c.rows, c.scale);
        draw_hint_panel(drawn, rect, text, *c.rows, c.scale);
        const Difference d = compare(expected, drawn);
        // Composing the panel as one layer only rounds differently than drawing it in place (at a
        // glyph's anti-aliased edges two roundings may add up); a misplaced layer would differ by far more.
        EXPECT_LE(d.most, 2);
        EXPECT_LT(d.pixels, rect.width * rect.height / 4);

        // The ground: 28, 28, 28 at 232/255 over the background, just inside the panel's left edge.
        const int gx = rect.x + 4, gy = rect.y + rect.height / 2;
        const PremulPixel bg = background().pixel(gx, gy), p = drawn.pixel(gx, gy);
        EXPECT_NEAR(p.r, (28 * 232 + bg.r * (255 - 232)) / 255.0, 2);
        EXPECT_NEAR(p.g, (28 * 232 + bg.g * (255 - 232)) / 255.0, 2);
        // Outside the panel and its border nothing changes.
        const PremulPixel outside = drawn.pixel(rect.x + rect.width + 3, gy);
        const PremulPixel was = background().pixel(rect.x + rect.width + 3, gy);
        EXPECT_TRUE(outside.r == was.r && outside.g == was.g && outside.b == was.b && outside.a == was.a);
    }
}

TEST_F(HintPanelLayer, MetricsFollowTheRowsAndTheScale) {
    EXPECT_EQ(hint_panel_metrics(text, rows, 1).key_width, measure_hint_rows(text, rows, 1).key_width);
    const HintRowMetrics wider = hint_panel_metrics(text, other_rows, 1);
    EXPECT_EQ(wider.description_width, measure_hint_rows(text, other_rows, 1).description_width);
    EXPECT_GT(wider.description_width, hint_panel_metrics(text, rows, 1).description_width);
    EXPECT_EQ(hint_panel_metrics(text, rows, 2).row_height, measure_hint_rows(text, rows, 2).row_height);
}

}  // namespace
}  // namespace velmora
