// keys_test.cpp: the overlay's key order, configured keys, output requests, save hotkeys, fade-in and
// recapture.
#include <gtest/gtest.h>

#include "editor/document.h"
#include "overlay/interaction/keys.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

// Runs overlay sessions on a fixture and checks both the session state and the lists that record
// what the overlay asked for, such as copy jobs, pin posts, outcomes and repaints. Tests build
// their own fixture, so no state passes from one to the next. Key bindings and hotkeys are written
// straight into the state before the events that depend on them, and most tests place the
// selection below first.
constexpr IRect kSel{50, 50, 100, 100};

TEST(OverlayKeys, ToolForKeyOrder) {
    OverlayFixture f;
    f.state.tool_keys.highlight = f.state.tool_keys.blur;  // two tools on one key: blur comes first
    // Two different "no tool" answers follow: V is bound to the move tool and gives kNoTool, while
    // Q is bound to nothing and gives kToolNone. Mixing them up would make an unbound key drop the
    // armed tool.
    EXPECT_EQ(tool_for_key(f.state, '4'), std::uint32_t(AnnotationKind::Blur));
    EXPECT_EQ(tool_for_key(f.state, 'V'), kNoTool);
    EXPECT_EQ(tool_for_key(f.state, 'W'), std::uint32_t(AnnotationKind::Watermark));
    EXPECT_EQ(tool_for_key(f.state, 'Q'), kToolNone);
    f.key('8');
    EXPECT_EQ(f.state.tool, std::uint8_t(AnnotationKind::Line));
    f.key('V');
    EXPECT_EQ(f.state.tool, kNoTool);
}

TEST(OverlayKeys, ToolKeyEqualToPinKey) {
    OverlayFixture f;
    f.state.pin_key = '1';
    // With a selection in place the pin key wins over the tool key that shares its character, so
    // one pin is posted and no tool gets armed.
    f.select(kSel);
    f.key('1');
    ASSERT_EQ(f.fx.pin_posts.size(), 1u);
    EXPECT_EQ(f.state.tool, kNoTool);

    OverlayRequest request;
    request.pin_key = '2';
    request.pin_edit = PinEditSource{{}, 0, 0, 10, 10, 50, 50, 0};
    // While a pin is being edited the order turns round: the same character arms its tool and
    // posts no pin.
    OverlayFixture pin(200, 200, request);
    pin.key('2');
    EXPECT_TRUE(pin.fx.pin_posts.empty());
    EXPECT_EQ(pin.state.tool, std::uint8_t(AnnotationKind::Arrow));
    pin.key('V');  // the move tool cannot be chosen while a pin is edited
    EXPECT_EQ(pin.state.tool, std::uint8_t(AnnotationKind::Arrow));
    pin.key(kVkSpace);  // hands the edited pin back
    ASSERT_EQ(pin.fx.pin_posts.size(), 1u);
    EXPECT_EQ(pin.fx.pin_posts[0].message, PinMessage::PinEdited);
}

TEST(OverlayKeys, ResultKeys) {
    {
        OverlayFixture f;
        f.select(kSel);
        f.key(kVkReturn);  // Enter copies
        ASSERT_EQ(f.fx.copy_jobs.size(), 1u);
        f.key('C', ctrl());  // a copy in flight is not started twice
        EXPECT_EQ(f.fx.copy_jobs.size(), 1u);
    }
    {
        OverlayFixture f;
        f.state.longshot_key = 4;  // the middle button
        f.select(kSel);
        // The press at (10, 10) lies outside the selection, which starts at 50, yet the configured
        // button still ends the session, and the outcome carries the selection's rectangle rather
        // than the pointer.
        f.send(MouseDownEvent{MouseButton::Middle, {10, 10}, {}, {}});
        ASSERT_EQ(f.fx.outcomes.size(), 1u);
        EXPECT_EQ(f.fx.outcomes[0], (OverlayOutcome{OutcomeCode::LongShot, 50, 50, 100, 100}));
    }
}

TEST(OverlayKeys, DoubleClickInsideTheSelectionConfirmsOrPins) {
    for (bool pins : {false, true}) {
        OverlayFixture f;
        f.state.double_click_pins = pins;
        f.select(kSel);
        // A full click goes before the double-click event, as in a real input sequence, so the
        // first click must not disturb the selection that the double-click acts on.
        f.press(100, 100);
        f.release(100, 100);
        f.send(DoubleClickEvent{MouseButton::Left, {100, 100}, {}, {}});
        EXPECT_EQ(f.fx.pin_posts.size(), pins ? 1u : 0u);
        EXPECT_EQ(f.fx.copy_jobs.size(), pins ? 0u : 1u);
    }
}

TEST(OverlayKeys, SaveHotkeys) {
    EXPECT_TRUE(hotkey_matches('S', 1, 'S', false, false, true, false));
    EXPECT_FALSE(hotkey_matches('S', 1, 'S', true, false, true, false));  // an extra modifier held
    // A hotkey with key 0 is unset. It must not match even when the pressed key is also 0 and no
    // modifier is held.
    EXPECT_FALSE(hotkey_matches(0, 0, 0, false, false, false, false));
    OverlayFixture f;
    // Both hotkeys use S and differ only in the modifier value: 1 answers to Alt and 2 to Ctrl.
    f.state.quick_save_hotkey = {'S', 1};
    f.state.save_hotkey = {'S', 2};
    f.select(kSel);
    f.send(KeyDownEvent{'S', {.alt = true}, false, true, true, {}});  // Alt+S arrives as a system key
    EXPECT_EQ(f.fx.quick_save_jobs.size(), 1u);
    f.key('S', ctrl());
    EXPECT_EQ(f.fx.save_dialogs.size(), 1u);
}

TEST(OverlayKeys, ToastTakesEveryKey) {
    OverlayFixture f;
    f.select(kSel);
    f.state.toast = Toast{"Saved", {10, 10, 50, 20}};
    f.key('1');
    EXPECT_EQ(f.state.tool, kNoTool);
    EXPECT_TRUE(f.fx.outcomes.empty());
    // With the toast up, Enter closes it and ends the session with Done, where it would otherwise
    // copy the selection.
    f.key(kVkReturn);
    EXPECT_FALSE(f.state.toast);
    ASSERT_EQ(f.fx.outcomes.size(), 1u);
    EXPECT_EQ(f.fx.outcomes[0].code, OutcomeCode::Done);
}

TEST(OverlayFade, EightStepsThenActivation) {
    OverlayFixture f;
    start_fade_in(f.state, f.fx);
    // Ten ticks are sent for eight steps; the last two must add neither an alpha nor a second
    // activation.
    for (int i = 0; i < 10; ++i) f.send(TimerEvent{kTimerFadeIn, {}});
    // After the starting 0, step k gives 255 x (1 - (1 - k/8)^2), rounded: k = 1 gives 59.8, so
    // 60, and k = 4 gives 191.25, so 191.
    EXPECT_EQ(f.fx.alphas, (std::vector<std::uint8_t>{0, 60, 112, 155, 191, 219, 239, 251, 255}));
    EXPECT_EQ(f.fx.posts, (std::vector<OverlayPost>{OverlayPost::Activate}));
    EXPECT_EQ(f.fx.repaints.back(), (IRect{0, 0, 400, 300}));
    finish_fade_in(f.state, f.fx);  // safe to call twice
    EXPECT_EQ(f.fx.posts.size(), 1u);

    OverlayFixture g;
    // With no timer to drive the steps, the window must jump straight to full alpha, or it would
    // stay invisible.
    g.fx.refuse_timers = true;
    start_fade_in(g.state, g.fx);
    EXPECT_EQ(g.fx.alphas, (std::vector<std::uint8_t>{0, 255}));
}

TEST(OverlayRecapture, StartsOverOnTheShownFrame) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    f.drag({60, 60}, {90, 90});
    // The marker goes into the frame on screen, not into the clean canvas, so finding it there
    // afterwards proves that the shown frame became the new source image.
    f.state.frame_canvas.set_pixel(5, 5, PremulPixel{10, 20, 30, 255});
    f.send(RecaptureEvent{});
    EXPECT_TRUE(f.state.document.objects.empty());
    EXPECT_TRUE(f.state.document.undo.empty());
    EXPECT_FALSE(f.state.selection);
    EXPECT_EQ(f.state.tool, kNoTool);
    EXPECT_EQ(f.state.clean_canvas.pixel(5, 5), (PremulPixel{10, 20, 30, 255}));
    // Integer division rounds down, so 10, 20 and 30 become 5, 10 and 15, while alpha stays 255.
    EXPECT_EQ(f.state.dimmed_canvas.pixel(5, 5), (PremulPixel{10 * 135 / 256, 20 * 135 / 256, 30 * 135 / 256, 255}));
    EXPECT_TRUE(f.state.frame_is_dimmed);
}

TEST(OverlayKeys, NudgeMovesTheSelectedObjectInsideTheSelection) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Highlight);
    f.drag({100, 100}, {120, 120});
    const std::size_t steps = f.state.document.undo.size();
    // Shift makes the nudge 5 pixels, taking the left edge from 100 to 105 as one undo step.
    f.key(kVkRight, shift());
    EXPECT_EQ(normalized(f.state.document.objects[0].as<HighlightData>()->box).left, 105);
    EXPECT_EQ(f.state.document.undo.size(), steps + 1);
    // Twenty nudges of 5 would carry the bottom edge from 120 to 220, but the selection ends at
    // 150, so the object has to stop there.
    for (int i = 0; i < 20; ++i) f.key(kVkDown, shift());
    const RectF b = object_bounds(f.state.document.objects[0]);
    EXPECT_LE(b.bottom, kSel.y + kSel.height + 1e-3);
    EXPECT_EQ(f.state.selection, kSel);
}

}  // namespace
}  // namespace velmora::testing
