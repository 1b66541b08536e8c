// color_panel_test.cpp: the colour panel's HSV maths, its opening from a swatch button, presses, drags and
// releases on the swatch and on the selected annotation, with the undo steps they leave.
#include "overlay/toolbar/colorpanel/color_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/relay_slots.h"
#include "i18n/texts.h"
#include "overlay/color_text.h"
#include "overlay/overlay_geometry.h"
#include "overlay/textinput/text_editor.h"
#include "overlay/toolbar/toolbar_commands.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

// Runs the colour panel through the overlay's own event path: a double click on a swatch button
// opens it, then presses, moves and releases change hue, saturation and value. The result is read
// back from the swatch colours, the relay slot that hands them on, and the selected annotation
// with its undo stack. A test must open the panel before using its rectangles, since they are
// computed from the open panel's state. The selection below fixes where the toolbar, and with it
// the panel, is placed.
constexpr IRect kSel{100, 200, 600, 300};

struct PanelFixture : OverlayFixture {
    PanelFixture() : OverlayFixture(1000, 600) {
        set_current_ui_language(UiLanguage::En);
        select(kSel);
        // The relay slots live outside the fixture, so colours left by an earlier test are taken
        // out here; otherwise a later has_value() check could pass without a new hand-over.
        relay_slots().pending_swatch_colors.take();
    }
    void open(std::uint64_t slot = 0) {
        // The button is found by its command, with the slot number as argument, so the tests do
        // not depend on toolbar coordinates.
        const auto r = toolbar_button_rect(*state.toolbar, toolbar_command(kCmdSelectColorSlot, 0, slot));
        ASSERT_TRUE(r);
        send(DoubleClickEvent{MouseButton::Left, {r->x + r->width / 2, r->y + r->height / 2}, {}, {}});
        ASSERT_TRUE(state.color_panel.open);
    }
    // Maps fractions to a pixel inside the rectangle. The factor is width - 1, so that 1.0 lands
    // on the last column and not one past it.
    IPoint in(IRect r, float fx_, float fy_) {
        return {r.x + static_cast<int>(fx_ * static_cast<float>(r.width - 1)),
                r.y + static_cast<int>(fy_ * static_cast<float>(r.height - 1))};
    }
    void drag_square(float from_s, float from_v, float to_s, float to_v) {
        const IRect sq = sv_square_rect(state.color_panel);
        // Value grows upwards while y grows downwards, hence 1 - v: full value is the top row.
        const IPoint a = in(sq, from_s, 1 - from_v), b = in(sq, to_s, 1 - to_v);
        press(a.x, a.y);
        move(b.x, b.y);
        release(b.x, b.y);
    }
};

TEST(ColorPanelMaths, HsvRoundTripsAtTheEdges) {
    // Steps of 51 give six levels per channel, both ends included. The 216 colours cover black and
    // the greys, where hue carries no information.
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51) {
                const Rgba c{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255};
                const Hsv h = rgb_to_hsv(c);
                EXPECT_EQ(hsv_to_rgba(h.hue, h.saturation, h.value), c) << r << "," << g << "," << b;
            }
    const Rgba red{255, 0, 0, 255};
    EXPECT_EQ(hsv_to_rgba(360, 1, 1), red);
    EXPECT_EQ(hsv_to_rgba(-360, 1, 1), red);
    EXPECT_EQ(hsv_to_rgba(720, 2, 5), red);  // saturation and value clamped
    // With zero saturation hue has no influence, so even a NaN hue must come out as plain white.
    EXPECT_EQ(hsv_to_rgba(std::numeric_limits<float>::quiet_NaN(), 0, 1), (Rgba{255, 255, 255, 255}));
    // Half value is 127.5 of 255 and rounds up to 128.
    EXPECT_EQ(hsv_to_rgba(120, 1, 0.5f), (Rgba{0, 128, 0, 255}));
}

TEST(ColorPanel, OpensForTheSwatchWithItsColour) {
    PanelFixture f;
    // Set before opening, because the panel takes its hue, saturation and value from the swatch;
    // pure blue is hue 240.
    f.state.swatch_colors[1] = Rgba{0, 0, 255, 255};
    f.open(1);
    EXPECT_EQ(f.state.color_slot, 1u);
    EXPECT_FLOAT_EQ(f.state.color_panel.hue, 240);
    EXPECT_FLOAT_EQ(f.state.color_panel.saturation, 1);
    const IRect r = f.state.color_panel.rect;
    EXPECT_EQ(r.width, 208);
    EXPECT_EQ(r.height, 14 + 104 + 48 + 40);
    // Above the toolbar when there is room.
    EXPECT_EQ(r.y + r.height + 6, f.state.toolbar->bar.y);
}

TEST(ColorPanel, DragsPinAtTheEndsAndPresetsSetTheSwatch) {
    PanelFixture f;
    f.open();
    const IRect bar = hue_bar_rect(f.state.color_panel);
    f.press(bar.x + 5, bar.y + 2);
    f.move(bar.x - 300, bar.y + 2);
    EXPECT_EQ(f.state.color_panel.hue, 0);
    f.move(bar.x + bar.width + 300, 0);  // anywhere on the screen while dragging
    // The right end stays 360 and is not wrapped to 0, although both are the same red.
    EXPECT_EQ(f.state.color_panel.hue, 360);
    f.release(0, 0);
    EXPECT_TRUE(f.state.color_panel.open);
    // take() empties the slot, so the same check after the preset press proves a second hand-over.
    EXPECT_TRUE(relay_slots().pending_swatch_colors.take().has_value());

    const IRect sq = sv_square_rect(f.state.color_panel);
    f.press(sq.x + 10, sq.y + 10);
    f.move(sq.x + 10, sq.y - 50);
    EXPECT_EQ(f.state.color_panel.value, 1);
    f.move(sq.x + 10, sq.y + sq.height + 50);
    EXPECT_EQ(f.state.color_panel.value, 0);
    // The release point is not read as one more move: the swatch stays black, the colour of the
    // last move below the square.
    f.release(0, 0);
    EXPECT_EQ(f.state.swatch_colors[0], (Rgba{0, 0, 0, 255}));

    // Between two presets: swallowed, the panel stays.
    const IRect p0 = swatch_rect(f.state.color_panel, 0), p1 = swatch_rect(f.state.color_panel, 1);
    // The x is the right edge of the first preset plus half the gap to the second.
    f.press(p0.x + p0.width + (p1.x - p0.x - p0.width) / 2, p0.y + 2);
    EXPECT_TRUE(f.state.color_panel.open);
    // The white preset.
    f.press(p0.x + 2, p0.y + 2);
    f.release(p0.x + 2, p0.y + 2);
    EXPECT_EQ(f.state.swatch_colors[0], (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(f.state.color_panel.saturation, 0);
    EXPECT_TRUE(relay_slots().pending_swatch_colors.take().has_value());
    // Outside: it closes and the press goes on.
    f.press(5, 5);
    EXPECT_FALSE(f.state.color_panel.open);
}

TEST(ColorPanel, ADragOnTheSelectedObjectIsOneStepOrNone) {
    PanelFixture f;
    f.arm(AnnotationKind::Rect);
    f.drag({150, 250}, {300, 350});
    ASSERT_TRUE(f.state.selected_object);
    // Drawing the rectangle has left its own undo steps, so later counts are compared with this
    // one.
    const std::size_t steps = f.state.document.undo.size();
    f.open();
    f.drag_square(0.2f, 0.2f, 0.9f, 0.9f);
    EXPECT_EQ(f.state.document.undo.size(), steps + 1);
    const Rgba dragged = f.state.document.objects[0].style.color;
    EXPECT_EQ(dragged, f.state.swatch_colors[0]);
    // A drag that ends where it began leaves no step.
    f.drag_square(0.9f, 0.9f, 0.9f, 0.9f);
    EXPECT_EQ(f.state.document.undo.size(), steps + 1);
    // A single undo has to take back the whole drag, not just its last move.
    ASSERT_TRUE(document_undo(f.state.document));
    EXPECT_NE(f.state.document.objects[0].style.color, dragged);
}

TEST(ColorPanel, ADragDropsTheGradientOfAnObjectDrawnWithIt) {
    PanelFixture f;
    f.state.color_slot = 2;
    f.arm(AnnotationKind::Rect);
    f.drag({150, 250}, {300, 350});
    ASSERT_TRUE(f.state.document.objects[0].style.gradient.has_value());
    const std::size_t steps = f.state.document.undo.size();
    // Opens slot 0, while the object was drawn with slot 2 and its gradient.
    f.open();
    // The swatch's own colour: only the gradient goes, which is still a visible change and one step.
    const Hsv h = rgb_to_hsv(f.state.swatch_colors[0]);
    f.drag_square(h.saturation, h.value, h.saturation, h.value);
    EXPECT_FALSE(f.state.document.objects[0].style.gradient.has_value());
    EXPECT_EQ(f.state.document.undo.size(), steps + 1);
}

TEST(ColorPanel, APresetWhileTypingKeepsTheTextAndColoursIt) {
    PanelFixture f;
    f.arm(AnnotationKind::Text);
    f.press(150, 250);
    f.release(150, 250);
    f.send(ImeTextEvent{ImeTextKind::Char, u"a", {}});
    f.open();
    ASSERT_TRUE(f.state.text_editor.has_value());
    const IRect green = swatch_rect(f.state.color_panel, 6);
    // Cleared so that the repaint found below can only come from the preset press.
    f.fx.clear();
    f.press(green.x + 2, green.y + 2);
    f.release(green.x + 2, green.y + 2);
    ASSERT_TRUE(f.state.text_editor.has_value());  // a press on the panel is not a click away
    const IRect box = editor_box(f.state, *f.state.text_editor);
    // The text box is repainted with a 2 px margin, so the typed text shows its new colour at
    // once.
    EXPECT_TRUE(std::any_of(f.fx.repaints.begin(), f.fx.repaints.end(),
                            [&](IRect r) { return r == grow_rect(box, 2); }));
    f.key(0x1B);  // the first Esc closes the panel, the typed text stays
    ASSERT_TRUE(f.state.text_editor.has_value());
    // Enter commits the editor: the text becomes the document's single object and carries the
    // preset's green.
    f.key(0x0D);
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    EXPECT_EQ(f.state.document.objects[0].style.color, (Rgba{0x43, 0xA0, 0x47, 255}));
}

}  // namespace
}  // namespace velmora::testing
