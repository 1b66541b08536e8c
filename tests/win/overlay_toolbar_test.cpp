// The toolbar with DirectWrite under Wine: the watermark row's chip labels fit their chips in every UI
// language at scales 1 and 2, the slider labels get the width they measure, and the font list's family
// list is built once on the helper thread and is the engine's sorted list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/num.h"
#include "i18n/texts.h"
#include "overlay/overlay_state.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "render/paint.h"
#include "render/text_dwrite_win.h"

namespace velmora {
namespace {

class ToolbarText : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(dwrite_factory(), nullptr); }
    void TearDown() override { set_current_ui_language(saved_); }
    TextEngine& dw = directwrite_text_engine();
    UiLanguage saved_ = current_ui_language();
};

// Drawn centred in its chip (with room around it), every label stays on its chip.
TEST_F(ToolbarText, ChipLabelsFitTheirChipsInEveryLanguage) {
    const OverlayText chips[] = {OverlayText::WatermarkText, OverlayText::WatermarkImage,
                                 OverlayText::WatermarkSingle, OverlayText::WatermarkTile,
                                 OverlayText::WatermarkPickImage};
    for (const UiLanguage lang : {UiLanguage::ZhHans, UiLanguage::ZhHant, UiLanguage::En, UiLanguage::Ja}) {
        set_current_ui_language(lang);
        for (const float s : {1.0f, 1.25f, 2.0f}) {
            const int w = scaled_px(38, s), h = scaled_px(26, s), margin = 10;
            for (const OverlayText id : chips) {
                const std::string_view label = overlay_text(id);
                auto canvas = Canvas::create(w + 2 * margin, h + 2 * margin);
                ASSERT_TRUE(canvas);
                draw_text_centered(dw, *canvas, IRect{margin, margin, w, h}, label, dw.ui_font(13 * s),
                                   Rgba{0, 0, 0, 255});
                // The widest labels ("タイル") may reach one pixel into the S(4) gap between chips, never
                // further: no label touches its neighbour's.
                int inside = 0, outside = 0;
                for (int y = 0; y < canvas->height(); ++y)
                    for (int x = 0; x < canvas->width(); ++x) {
                        const std::uint8_t a = canvas->pixel(x, y).a;
                        const bool in = x >= margin && x < margin + w && y >= margin && y < margin + h;
                        const bool near = x >= margin - 1 && x <= margin + w && y >= margin && y < margin + h;
                        if (in && a > 0) ++inside;
                        if (!near && a > 0) ++outside;
                    }
                EXPECT_GT(inside, 10) << label << " at " << s;
                EXPECT_EQ(outside, 0) << label << " at " << s;
            }
        }
    }
}

TEST_F(ToolbarText, SliderLabelsReserveWhatTheyMeasure) {
    set_current_ui_language(UiLanguage::En);
    const TextSize opacity = dw.measure(overlay_text(OverlayText::OpacityLabel), dw.ui_font(13));
    EXPECT_GT(opacity.width, 20);
    EXPECT_EQ(slider_label_width(dw, 1.0f, overlay_text(OverlayText::OpacityLabel)),
              int(std::ceil(opacity.width)) + 2);
}

TEST_F(ToolbarText, FontListIsTheEnginesSortedFamilies) {
    prefetch_font_list(dw);
    prefetch_font_list(dw);  // once per process
    const std::span<const std::string> families = system_font_list(dw);
    ASSERT_FALSE(families.empty());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
    EXPECT_EQ(system_font_list(dw).data(), families.data());  // built once, never again
}

}  // namespace
}  // namespace velmora
