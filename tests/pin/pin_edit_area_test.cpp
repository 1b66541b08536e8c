// pin_edit_area_test.cpp: the room a pin edit leaves for the overlay toolbar (its extent at two scales,
// with hidden items, wider than the pin, or too large for the screen) and the overlay's bar inside that
// area: below the image, whole, for every row the edit can show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/toolbar_catalogue.h"
#include "common/num.h"
#include "i18n/texts.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "pin/pin_edit.h"
#include "support/fixed_text.h"

namespace velmora {
namespace {

constexpr PinRect kScreen{0, 0, 1920, 1080};

// Fixed-metrics text for the watermark row's slider labels: 10 px a character.
testing::FixedTextEngine& fixed_text() {
    static testing::FixedTextEngine text{10, 20};
    return text;
}

Config config_hiding(std::vector<std::string> hidden) {
    Config c;
    c.toolbar.hidden = std::move(hidden);
    return c;
}

// Everything but the colour group, the edit group and the file group: eleven tools in pin-edit mode.
const std::vector<std::string> kAllTools = {
    "tool.rect",   "tool.arrow", "tool.text",    "tool.highlight", "tool.blur",     "tool.glow",
    "tool.number", "tool.line",  "tool.ellipse", "tool.freehand",  "tool.watermark"};

// Everything but the watermark tool and the text row.
Config only_the_watermark_tool() {
    Config c;
    for (const ToolbarItem& item : toolbar_catalogue())
        if (item != ToolbarItem::tool(std::uint8_t(AnnotationKind::Watermark)) &&
            item != ToolbarItem::plain(ToolbarItemTag::TextRow))
            c.toolbar.hidden.emplace_back(toolbar_item_id(item));
    return c;
}

// At scale 1 the pin-edit main row holds eleven tools (26 + 4 each), three colour buttons (22 + 4),
// fill, the double-width line style, undo and redo, then the three file buttons, with the padding of 5
// and a group gap of 5 before each later group: 665 wide. The text row under it makes the bar
// 34 + 3 + 30 = 67 high. At scale 2 every metric doubles.
TEST(PinEditArea, ToolbarExtentAndEditArea) {
    set_current_ui_language(UiLanguage::En);
    struct Case {
        const char* what;
        Config config;
        float scale;
        PinSize pin;
        PinSize extent;
        std::optional<PinEditArea> area;  // for the pin's content at (600, 300)
    } cases[] = {
        {"defaults, bar wider than the pin",
         Config{},
         1.0f,
         {300, 200},
         {665, 67},
         PinEditArea{{600 - 4 - 182, 296, 673, 200 + 8 + 8 + 67}, {4 + 182, 4}}},
        {"defaults at scale 2",
         Config{},
         2.0f,
         {300, 200},
         {1330, 134},
         PinEditArea{{600 - 8 - 515, 292, 1346, 200 + 16 + 16 + 134}, {8 + 515, 8}}},
        {"a pin wider than the bar",
         Config{},
         1.0f,
         {900, 300},
         {665, 67},
         PinEditArea{{596, 296, 908, 300 + 8 + 8 + 67}, {4, 4}}},
        // Tools hidden: 5 + colours 78 + gap 5 + edit 146 + gap 5 + files 90 + 5 - 4 = 330 (the first
        // group shown gets no gap before it; the text row is 310 wide).
        {"tools hidden",
         config_hiding(kAllTools),
         1.0f,
         {400, 100},
         {330, 67},
         PinEditArea{{596, 296, 408, 100 + 8 + 8 + 67}, {4, 4}}},
        // Without the text row the bar is the main row alone.
        {"text row hidden",
         config_hiding({"edit.text_row"}),
         1.0f,
         {300, 200},
         {665, 34},
         PinEditArea{{414, 296, 673, 200 + 8 + 8 + 34}, {186, 4}}},
        // 592 + 1416 would pass the screen's right edge: the area is pushed left, the image keeps its
        // place inside it.
        {"text row hidden at scale 2",
         config_hiding({"edit.text_row"}),
         2.0f,
         {1400, 200},
         {1330, 68},
         PinEditArea{{1920 - 1416, 292, 1416, 200 + 16 + 16 + 68}, {8, 8}}},
        // One main-row button: a tiled watermark's row (638 with 72-px slider labels and 42-px values)
        // is the widest the edit can show, wider than the text row.
        {"only the watermark tool",
         only_the_watermark_tool(),
         1.0f,
         {300, 200},
         {638, 67},
         PinEditArea{{600 - 4 - 169, 296, 646, 200 + 8 + 8 + 67}, {4 + 169, 4}}},
        // The pin is taller than the screen less its margins and the bar.
        {"too large", Config{}, 1.0f, {1000, 1000}, {665, 67}, std::nullopt},
        {"too large at scale 2", Config{}, 2.0f, {600, 950}, {1330, 134}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PinSize extent = pin_edit_toolbar_extent(c.config, c.pin, c.scale, fixed_text());
        EXPECT_EQ(extent, c.extent);
        EXPECT_EQ(pin_edit_area({600, 300}, c.pin, c.scale, extent, kScreen), c.area);
    }
}

TEST(PinEditArea, NothingShownLeavesTheImageWithItsMargin) {
    std::vector<std::string> all = kAllTools;
    for (const char* id : {"color.1", "color.2", "color.3", "edit.fill", "edit.line", "edit.undo",
                           "edit.redo", "edit.text_row", "file.copy", "file.save", "file.quicksave"})
        all.emplace_back(id);
    const Config c = config_hiding(all);
    EXPECT_EQ(pin_edit_toolbar_extent(c, {300, 200}, 1.0f, fixed_text()), (PinSize{0, 0}));
    EXPECT_EQ(pin_edit_area({600, 300}, {300, 200}, 1.0f, {0, 0}, kScreen),
              (PinEditArea{{596, 296, 308, 208}, {4, 4}}));
}

// The overlay of an edit: the captured area as its surface and the pin at its place in it. Whichever
// row the bar shows (none with the rectangle tool, the text row, a tiled watermark's row), it lies
// whole inside the area, S(8) below the image, also when the watermark's row is the widest.
TEST(PinEditArea, TheOverlayPlacesTheBarInsideTheAreaBelowTheImage) {
    set_current_ui_language(UiLanguage::En);
    const std::pair<const char*, Config> configs[] = {{"defaults", Config{}},
                                                      {"only the watermark tool", only_the_watermark_tool()}};
    for (const auto& [what, config] : configs) {
        for (const float scale : {1.0f, 1.5f, 2.0f}) {
            for (const PinSize pin : {PinSize{300, 200}, PinSize{900, 120}}) {
                SCOPED_TRACE(::testing::Message()
                             << what << ", scale " << scale << ", pin " << pin.width << "x" << pin.height);
                const PinSize extent = pin_edit_toolbar_extent(config, pin, scale, fixed_text());
                const auto area = pin_edit_area({600, 300}, pin, scale, extent, kScreen);
                ASSERT_TRUE(area);
                const int w = area->area.width, h = area->area.height;

                OverlayRequest request;
                request.hidden_toolbar_items = config.toolbar.hidden;
                request.pin_edit =
                    PinEditSource{std::vector<std::uint8_t>(std::size_t(pin.width) * pin.height * 4, 255),
                                  pin.width,
                                  pin.height,
                                  area->image.x,
                                  area->image.y,
                                  pin.width,
                                  pin.height,
                                  0};
                auto built = build_overlay_state(CapturedImage::blank(std::uint32_t(w), std::uint32_t(h)),
                                                 request, scale);
                ASSERT_TRUE(built);
                OverlayState state = std::move(*built);
                state.text = &fixed_text();
                const IRect sel = *state.selection;
                EXPECT_EQ(sel, (IRect{area->image.x, area->image.y, int(pin.width), int(pin.height)}));

                for (const auto& [tool, rows] :
                     {std::pair{AnnotationKind::Rect, false}, std::pair{AnnotationKind::Text, true},
                      std::pair{AnnotationKind::Watermark, true}}) {
                    SCOPED_TRACE(int(tool));
                    state.tool = std::uint8_t(tool);
                    state.watermark_tiled = tool == AnnotationKind::Watermark;
                    const auto bar = place_toolbar_for_selection(state, sel);
                    ASSERT_TRUE(bar);
                    EXPECT_EQ(bar->property_row_shown, rows);
                    EXPECT_EQ(bar->bar.y, sel.y + sel.height + scaled_px(8, scale));
                    EXPECT_GE(bar->bar.x, 0);
                    EXPECT_LE(bar->bar.x + bar->bar.width, w);
                    // The tallest bar fills the room left for it, one margin above the bottom.
                    if (rows) {
                        EXPECT_EQ(bar->bar.y + bar->bar.height, h - scaled_px(4, scale));
                    }
                    EXPECT_LE(bar->bar.y + bar->bar.height, h);
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora
