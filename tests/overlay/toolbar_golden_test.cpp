// toolbar_golden_test.cpp: the toolbar (text row and watermark row), the two drop-downs and the font list
// as the frame draws them, in the light and the dark theme at scales 1 and 2, against golden PNGs under
// tests/data/golden/toolbar (VELMORA_UPDATE_GOLDEN=1 rewrites them), with probes whose colours follow
// from the theme; and frames of hover changes that present the button alone and equal a full redraw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/num.h"
#include "overlay/frame.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay/toolbar/dropdown_menu.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "overlay/toolbar/toolbar_commands.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "render/golden.h"
#include "support/fixed_text.h"
#include "support/quiet_overlay_effects.h"

namespace velmora::testing {
namespace {

constexpr Rgba kBackground{90, 140, 200, 255};

struct Presenter final : FramePresenter {
    std::vector<IRect> rects;
    void present(const Canvas&, IRect r) override { rects.push_back(r); }
};

class ComposingEffects final : public QuietOverlayEffects {
  public:
    explicit ComposingEffects(OverlayState& s) : state_(s) {}
    void repaint(IRect r) override { repaint_rect(state_, r, presenter, {}); }
    Presenter presenter;

  private:
    OverlayState& state_;
};

struct Scene {
    FixedTextEngine text{8, 16, {"Alpha", "Beta", "Fixed Sans", "Gamma"}};
    OverlayState state;
    std::optional<ComposingEffects> fx;

    // The selection near the bottom: the bar and its pop-ups stand above it, over the dimmed capture.
    Scene(const ThemePalette& theme, float s, int w = 1700) {
        const int h = int(420 * s);
        set_current_ui_language(UiLanguage::En);
        CapturedImage image = CapturedImage::blank(std::uint32_t(w), std::uint32_t(h));
        for (std::size_t i = 0; i < image.bgra.size(); i += 4) {  // B, G, R, A in memory
            image.bgra[i] = kBackground.b, image.bgra[i + 1] = kBackground.g;
            image.bgra[i + 2] = kBackground.r, image.bgra[i + 3] = 255;
        }
        OverlayRequest request;
        request.key_hints = false;
        request.theme = &theme;
        auto built = build_overlay_state(image, request, s);
        EXPECT_TRUE(built);
        state = std::move(*built);
        state.text = &text;
        state.monitors = {IRect{0, 0, w, h}};
        state.default_font = shared_text("Beta");
        fx.emplace(state);
        repaint_all(state, fx->presenter, {});
        set_selection(state, *fx, IRect{40, int(340 * s), 600, int(40 * s)});
    }
    void run(ToolbarCommand c) { run_toolbar_command(state, *fx, c); }
    const ToolbarLayout& bar() { return *state.toolbar; }
    IRect button(ToolbarCommand c) { return *toolbar_button_rect(*state.toolbar, c); }
    void hover(IPoint p) { update_toolbar_hover(state, *fx, p); }
    PremulPixel at(int x, int y) { return state.frame_canvas.pixel(x, y); }
    Canvas crop(IRect r) {
        auto out = Canvas::create(r.width, r.height);
        EXPECT_TRUE(out);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) out->set_pixel(x, y, at(r.x + x, r.y + y));
        return std::move(*out);
    }
};

// The straight colour over an opaque one, as premultiplied source-over gives it (to within rounding).
Rgba over(Rgba top, Rgba under) {
    const auto ch = [&](std::uint8_t a, std::uint8_t b) {
        return std::uint8_t((a * top.a + b * (255 - top.a) + 127) / 255);
    };
    return {ch(top.r, under.r), ch(top.g, under.g), ch(top.b, under.b), 255};
}
Rgba dimmed(Rgba c) {
    return {std::uint8_t(c.r * 135 / 256), std::uint8_t(c.g * 135 / 256), std::uint8_t(c.b * 135 / 256), 255};
}

void expect_near(PremulPixel got, Rgba want, const std::string& what) {
    EXPECT_EQ(got.a, 255) << what;
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
}

struct Theme {
    const char* name;
    const ThemePalette* palette;
};
constexpr Theme kThemes[] = {{"light", &kLightPalette}, {"dark", &kDarkPalette}};

std::string suffix(const Theme& t, float s) { return std::string("_") + t.name + (s == 1 ? "_100" : "_200"); }

TEST(ToolbarGolden, TextRowWithProbes) {
    for (const Theme& theme : kThemes) {
        for (const float s : {1.0f, 2.0f}) {
            const std::string name = "text_row" + suffix(theme, s);
            SCOPED_TRACE(name);
            Scene sc(*theme.palette, s);
            sc.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Text)));
            const IRect arrow = sc.button(toolbar_command(kCmdSelectTool, 1));
            sc.hover({arrow.x + 3, arrow.y + 3});
            const ThemePalette& p = *theme.palette;
            const IRect b = sc.bar().bar;
            const Rgba under = dimmed(kBackground);
            const Rgba fill = over(p.fill, under);
            // The bar's left edge: the dimmed capture left of it, the fill in its padding.
            expect_near(sc.at(b.x - 1, b.y + b.height / 2), under, "left of the bar");
            expect_near(sc.at(b.x + 2, b.y + b.height / 2), fill, "padding");
            // The active Text tool: a 5 px rounded background in the active colour.
            const IRect text_tool = sc.button(toolbar_command(kCmdSelectTool, 2));
            expect_near(sc.at(text_tool.x + 1, text_tool.y + text_tool.height / 2), over(p.active, fill),
                        "active tool");
            // The hovered arrow button: the hover colour, where its icon leaves the background free.
            expect_near(sc.at(arrow.x + 1, arrow.y + arrow.height / 2), over(p.hover, fill), "hover");
            // The separator before the fill button: 1 px at x - gap / 2 - 1.
            const int sep = sc.bar().separators[1] - sc.bar().gap / 2 - 1;
            expect_near(sc.at(sep, sc.bar().main_row.y + sc.bar().main_row.height / 2),
                        over(p.separator, fill), "separator");
            expect_near(sc.at(sep + 1, sc.bar().main_row.y + sc.bar().main_row.height / 2), fill,
                        "beside it");
            // The current swatch is its colour; the gradient slot is white at its centre.
            const IRect swatch = sc.button(toolbar_command(kCmdSelectColorSlot, 0, 0));
            expect_near(sc.at(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2),
                        kDefaultSwatchColors[0], "swatch");
            const IRect gradient = sc.button(toolbar_command(kCmdSelectColorSlot, 0, 2));
            const PremulPixel centre =
                sc.at(gradient.x + gradient.width / 2, gradient.y + gradient.height / 2);
            EXPECT_GT(std::min({centre.r, centre.g, centre.b}), 225);
            // The size value "24" centred in its button, in the text colour (fixed-metrics cells).
            const IRect value = sc.button(toolbar_command(kCmdFontSizeValue));
            expect_near(sc.at(value.x + value.width / 2 - 2, value.y + value.height / 2), over(p.text, fill),
                        "size value");
            testing::expect_matches_golden_in("golden/toolbar", sc.crop(grow_rect(b, 2)), name + ".png");
        }
    }
}

TEST(ToolbarGolden, WatermarkRowWithChipsAndSliders) {
    for (const Theme& theme : kThemes) {
        for (const float s : {1.0f, 2.0f}) {
            const std::string name = "watermark_row" + suffix(theme, s);
            SCOPED_TRACE(name);
            Scene sc(*theme.palette, s);
            sc.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Watermark)));
            sc.run(toolbar_command(kCmdWatermarkTiling, 1));
            ASSERT_EQ(sc.bar().row_kind, 1);
            const ThemePalette& p = *theme.palette;
            const Rgba fill = over(p.fill, dimmed(kBackground));
            // The chosen chips (Text, Tile) have the active background, the others none.
            const IRect text = sc.button(toolbar_command(kCmdWatermarkSource, 0));
            const IRect image = sc.button(toolbar_command(kCmdWatermarkSource, 1));
            // Above the labels, which start 5 px down.
            expect_near(sc.at(text.x + text.width / 2, text.y + 2), over(p.active, fill), "chosen chip");
            expect_near(sc.at(image.x + image.width / 2, image.y + 2), fill, "other chip");
            // Opacity 0.4: the track is filled in accent up to 0.4 x (w - 1) from its left end.
            const IRect track = sc.button(toolbar_command(kCmdOpacitySlider));
            const int mid = track.y + track.height / 2;
            const int knob = track.x + round_to<int>(float(track.width - 1) * (0.4f - 0.05f) / 0.95f);
            expect_near(sc.at(track.x + 3, mid), over(p.accent, fill), "filled track");
            expect_near(sc.at(track.x + track.width - 3, mid), over(p.border, fill), "empty track");
            expect_near(sc.at(knob, mid), over(p.text, over(p.border, fill)), "knob over the track");
            testing::expect_matches_golden_in("golden/toolbar", sc.crop(grow_rect(sc.bar().bar, 2)),
                                              name + ".png");
        }
    }
}

TEST(ToolbarGolden, MenusAndFontList) {
    for (const Theme& theme : kThemes) {
        for (const float s : {1.0f, 2.0f}) {
            SCOPED_TRACE(suffix(theme, s));
            const ThemePalette& p = *theme.palette;
            const Rgba under = dimmed(kBackground);
            Scene sc(*theme.palette, s);
            sc.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Line)));
            sc.run(toolbar_command(kCmdSetLineStyle, std::uint8_t(LineStyle::Dashed)));
            sc.run(toolbar_command(kCmdLineStyleMenu));
            DropdownMenu& menu = sc.state.line_style_menu;
            ASSERT_TRUE(menu.open);
            set_menu_hover(menu, {menu.rect.x + 5, menu.rect.y + scaled_px(4, s) + 2}, s);
            sc.fx->repaint(grow_rect(menu.rect, 2));
            const Rgba fill = over(p.fill, under);
            const IRect row0 = menu_row_rect(menu, 0, s), row1 = menu_row_rect(menu, 1, s);
            expect_near(sc.at(row0.x + 2, row0.y + row0.height / 2), over(p.hover, fill), "hovered row");
            expect_near(sc.at(row1.x + 2, row1.y + row1.height / 2), over(p.active, fill), "current style");
            testing::expect_matches_golden_in("golden/toolbar", sc.crop(grow_rect(menu.rect, 2)),
                                              "line_style_menu" + suffix(theme, s) + ".png");

            sc.run(toolbar_command(kCmdSetBadgeMark, std::uint8_t(BadgeMark::Check)));
            sc.run(toolbar_command(kCmdBadgeMarkMenu));
            ASSERT_TRUE(sc.state.badge_mark_menu.open);
            const IRect check = menu_row_rect(sc.state.badge_mark_menu, 1, s);
            expect_near(sc.at(check.x + 2, check.y + check.height / 2), over(p.active, fill), "current mark");
            testing::expect_matches_golden_in("golden/toolbar",
                                              sc.crop(grow_rect(sc.state.badge_mark_menu.rect, 2)),
                                              "badge_mark_menu" + suffix(theme, s) + ".png");

            sc.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Text)));
            sc.run(toolbar_command(kCmdFontList));
            const FontListPopup& list = sc.state.font_list;
            ASSERT_TRUE(list.open);
            EXPECT_EQ(list.rect.height, 2 * scaled_px(4, s) + 4 * scaled_px(22, s));
            // "Beta", the current family, is row 1: the active background and its name in accent.
            const auto beta = font_list_row_rect(list, sc.text.font_families(), 1, s);
            ASSERT_TRUE(beta);
            EXPECT_EQ(beta->family, "Beta");
            expect_near(sc.at(beta->rect.x + 2, beta->rect.y + beta->rect.height / 2), over(p.active, fill),
                        "current family");
            const int cell_y = beta->rect.y + (beta->rect.height - 16) / 2 + 3;
            expect_near(sc.at(beta->rect.x + scaled_px(6, s) + 2, cell_y),
                        over(p.accent, over(p.active, fill)), "its name");
            testing::expect_matches_golden_in("golden/toolbar", sc.crop(grow_rect(list.rect, 2)),
                                              "font_list" + suffix(theme, s) + ".png");
        }
    }
}

// A hover change composes and presents the button (grown by 1) alone, and the frame it leaves equals a
// full redraw of the same state.
TEST(ToolbarFrames, HoverChangesRepaintOneButton) {
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        Scene sc(kDarkPalette, s);
        const IRect copy = sc.button(toolbar_command(kCmdCopy));
        const IRect undo = sc.button(toolbar_command(kCmdUndo));
        sc.fx->presenter.rects.clear();
        sc.hover({copy.x + 2, copy.y + 2});
        ASSERT_EQ(sc.fx->presenter.rects.size(), 1u);
        EXPECT_EQ(sc.fx->presenter.rects[0], grow_rect(copy, 1));
        sc.fx->presenter.rects.clear();
        sc.hover({undo.x + 2, undo.y + 2});
        ASSERT_EQ(sc.fx->presenter.rects.size(), 1u);
        EXPECT_EQ(sc.fx->presenter.rects[0], *union_rect(grow_rect(copy, 1), grow_rect(undo, 1)));
        auto live = sc.state.frame_canvas.clone();
        ASSERT_TRUE(live);
        repaint_all(sc.state, sc.fx->presenter, {});
        int differ = 0;
        for (int y = 0; y < live->height(); ++y)
            for (int x = 0; x < live->width(); ++x) differ += live->pixel(x, y) != sc.at(x, y);
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
}  // namespace velmora::testing
