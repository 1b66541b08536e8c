// overlay_faults_test.cpp: undo and redo wait for gestures and drags to end; moving the selection keeps
// the undo history with the annotations; a held Esc never confirms the discard.
#include <gtest/gtest.h>

#include "editor/document.h"
#include "overlay/interaction/keys.h"
#include "overlay/objedit/object_edit.h"
#include "overlay/selection_state.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

// Checks rules that span several events: history stays locked while a gesture is open, stored
// snapshots shift along with the selection, and a discard needs two separate presses. The gesture
// and move tests start from two_rects and walk the undo and redo stacks to prove that nothing was
// lost. The cancel tests give their events explicit times in milliseconds, so the confirmation
// window is tested without waiting.
constexpr IRect kSel{50, 50, 100, 100};

// A selection with two rectangles, each one undo step.
void two_rects(OverlayFixture& f) {
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    // The Rect tool stays armed and the last rectangle stays selected afterwards, so tests that
    // need another starting point must reset both.
    f.drag({60, 60}, {76, 76});  // its handles (drawn around the stroke) stay clear of the next press
    f.drag({90, 90}, {110, 110});
    // A fatal failure returns only from this helper, and the calling test carries on.
    ASSERT_EQ(f.state.document.undo.size(), 2u);
}

// ---- Undo and redo during a gesture -----------------------------------------------------------------

struct GestureCase {
    const char* name;
    // Begins the gesture and leaves it unfinished. As a plain function pointer it accepts only
    // lambdas that capture nothing.
    void (*start)(OverlayFixture&);
};
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }


// When a start function runs, only the first rectangle, 60 to 76, is left, nothing is selected and
// the Rect tool is armed. The coordinates are chosen for that state: (120, 60) is free space to
// draw in, and (150, 150) is the selection's corner.
const GestureCase kGestures[] = {
    {"drawing", [](OverlayFixture& f) { f.press(120, 60), f.move(140, 70); }},
    {"object drag",
     [](OverlayFixture& f) {
         // With the tool off, a press on the left edge drags the rectangle. The pending press row
         // keeps the tool and does not move, so it is still undecided between selecting and
         // drawing.
         f.state.tool = kNoTool;
         f.press(60, 70), f.move(64, 72);
     }},
    {"selection drag",
     [](OverlayFixture& f) {
         f.state.tool = kNoTool;
         f.press(140, 60), f.move(150, 60);
     }},
    {"selection handle drag", [](OverlayFixture& f) { f.press(150, 150), f.move(160, 160); }},
    {"pending press", [](OverlayFixture& f) { f.press(60, 70); }},
    {"slider drag", [](OverlayFixture& f) { f.state.slider_drag.slider = 0; }},
    {"colour panel drag",
     [](OverlayFixture& f) {
         // Like the slider, this drag is set directly in the state instead of through pointer
         // events, so the test has to clear it again itself.
         f.state.color_panel.open = true;
         f.state.color_panel.rect = {200, 200, 100, 80};
         f.state.color_panel.drag = ColorPanelDrag::Hue;
     }},
};

class OverlayUndoDuringGesture : public ::testing::TestWithParam<GestureCase> {};

TEST_P(OverlayUndoDuringGesture, UndoAndRedoAreIgnoredUntilItEnds) {
    OverlayFixture f;
    two_rects(f);
    // This overload works on the document alone and skips the overlay's gesture check. It leaves
    // work waiting for both undo and redo, so ignoring them is a real result and not an empty
    // stack.
    document_undo(f.state.document);  // one step on each stack
    // The selected index still points at the second rectangle, which the undo has just removed.
    select_object(f.state, f.fx, std::nullopt);
    const std::vector<Annotation> before = f.state.document.objects;
    GetParam().start(f);
    // Counted after the gesture starts, so that a change made by starting it is not blamed on the
    // undo keys.
    const std::size_t undo_before = f.state.document.undo.size(), redo_before = f.state.document.redo.size();
    f.key('Z', ctrl());
    f.key('Y', ctrl());
    f.key('Z', ctrl_shift());
    EXPECT_FALSE(velmora::document_undo(f.state, f.fx));
    EXPECT_FALSE(velmora::document_redo(f.state, f.fx));
    EXPECT_EQ(f.state.document.undo.size(), undo_before);
    EXPECT_EQ(f.state.document.redo.size(), redo_before);
    EXPECT_EQ(f.state.document.objects.size() >= before.size(), true);

    // The gesture ends normally and the history is whole: undoing everything gives the empty list.
    f.release(200, 200);
    // A drag still marked as active would make document_undo return false at once, and the loop
    // below would end with annotations left over.
    f.state.slider_drag = {};
    f.state.color_panel = {};
    while (velmora::document_undo(f.state, f.fx)) {
    }
    EXPECT_TRUE(f.state.document.objects.empty()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Overlay, OverlayUndoDuringGesture, ::testing::ValuesIn(kGestures),
                         [](const auto& param_info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "object drag" becomes "object_drag".
                             std::string n = param_info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// ---- History follows a moved selection --------------------------------------------------------------

RectF box_of(const Annotation& a) { return normalized(a.as<RectData>()->box); }

// Edges may touch: a box ending exactly at x + width still counts as inside.
bool inside(const Annotation& a, IRect sel) {
    const RectF b = box_of(a);
    return b.left >= sel.x && b.top >= sel.y && b.right <= sel.x + sel.width && b.bottom <= sel.y + sel.height;
}

struct MoveCase {
    const char* name;
    bool by_keys;
    bool undo_first;  // undo before the move, so the move happens with a redo step waiting
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }


class OverlayHistoryFollowsSelection : public ::testing::TestWithParam<MoveCase> {};

TEST_P(OverlayHistoryFollowsSelection, UndoAndRedoStayInsideTheMovedSelection) {
    const MoveCase& c = GetParam();
    OverlayFixture f;
    two_rects(f);
    // With nothing selected and no tool armed, the arrow keys and a drag on empty space move the
    // selection itself rather than one annotation.
    select_object(f.state, f.fx, std::nullopt);
    f.state.tool = kNoTool;
    // Puts the second rectangle on the redo stack only, so the move has to shift snapshots there
    // as well as on the undo stack.
    if (c.undo_first) f.key('Z', ctrl());

    if (c.by_keys) {
        // Thirty nudges of 5 cover the same distance as the mouse drag from 140 to 290, so both
        // ways share the expected values below.
        for (int i = 0; i < 30; ++i) f.key(kVkRight, shift());  // 150 px
    } else {
        f.drag({140, 60}, {290, 60});
    }
    const IRect moved = *f.state.selection;
    ASSERT_EQ(moved, (IRect{200, 50, 100, 100})) << c.name;
    // The first rectangle travels with the selection, from 60 to 210.
    ASSERT_EQ(box_of(f.state.document.objects[0]).left, 210);

    // Walk the whole history both ways; every list it shows lies inside the moved selection.
    const auto all_inside = [&] {
        for (const Annotation& a : f.state.document.objects)
            if (!inside(a, moved)) return false;
        return true;
    };
    while (velmora::document_undo(f.state, f.fx)) EXPECT_TRUE(all_inside()) << c.name;
    EXPECT_TRUE(f.state.document.objects.empty());
    while (velmora::document_redo(f.state, f.fx)) EXPECT_TRUE(all_inside()) << c.name;
    ASSERT_EQ(f.state.document.objects.size(), 2u);
    // The second rectangle began at 90 to 110 across and gains 150, even in the cases where it sat
    // on the redo stack during the move.
    EXPECT_EQ(box_of(f.state.document.objects[1]), (RectF{240, 90, 260, 110}));
}

INSTANTIATE_TEST_SUITE_P(Overlay, OverlayHistoryFollowsSelection,
                         ::testing::Values(MoveCase{"mouse", false, false}, MoveCase{"keys", true, false},
                                           MoveCase{"mouse_with_redo", false, true},
                                           MoveCase{"keys_with_redo", true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(OverlayHistoryFollowsSelection, SharedFreehandPointsStayShared) {
    Document doc;
    Annotation stroke;
    stroke.data = FreehandData{FreehandPoints({{1, 1}, {5, 5}})};
    // Pushed before the edit begins, so the snapshot taken by the edit already contains the
    // stroke.
    document_push(doc, stroke);
    document_begin_edit(doc);
    document_commit(doc, true);  // the snapshot shares the points with the object
    translate_document_with_history(doc, 10, 0);
    const auto& now = doc.objects[0].as<FreehandData>()->points;
    const auto& then = doc.undo[0][0].as<FreehandData>()->points;
    // The list and the snapshot hold the same points, which must shift exactly once. Shifting them
    // once for each holder would put x at 21 instead of 11.
    EXPECT_EQ(now.view()[0], (PointF{11, 1}));
    EXPECT_TRUE(now.shares_storage_with(then));
}

// ---- Held Esc ---------------------------------------------------------------------------------------

TEST(OverlayCancel, HeldEscNeverConfirmsTheDiscard) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    f.drag({60, 60}, {80, 80});
    f.key(kVkEscape, {}, 0);
    ASSERT_TRUE(f.state.press_again_hint.has_value());
    // These repeats all fall inside the 2 second window, so time alone would let them confirm; the
    // repeat flag is what holds them back.
    for (long t = 500; t <= 1900; t += 33) f.key(kVkEscape, {}, t, /*repeat=*/true);
    EXPECT_TRUE(f.fx.outcomes.empty());
    EXPECT_FALSE(f.state.discard);
    // Letting go and pressing again within 2 s discards.
    f.key(kVkEscape, {}, 1950);
    ASSERT_EQ(f.fx.outcomes.size(), 1u);
    EXPECT_EQ(f.fx.outcomes[0].code, OutcomeCode::Cancelled);
}

TEST(OverlayCancel, HeldEscDoesNotRunDownTheCancelChain) {
    OverlayFixture f;
    // Without the confirmation, one Esc is enough to end the session once the panel is closed, so
    // a repeat that got through would show up as an outcome.
    f.state.confirm_cancel = false;
    f.state.color_panel.open = true;
    f.state.color_panel.rect = {10, 10, 50, 50};
    f.key(kVkEscape, {}, 0);
    EXPECT_FALSE(f.state.color_panel.open);
    f.key(kVkEscape, {}, 500, true);
    f.key(kVkEscape, {}, 533, true);
    EXPECT_TRUE(f.fx.outcomes.empty());
    f.key(kVkEscape, {}, 600);
    EXPECT_EQ(f.fx.outcomes.size(), 1u);
}

struct CancelStep {
    enum Kind { Esc, RightClick, OtherKey } kind;
    // Time of the event in milliseconds, counted on the same scale as the other steps of the case.
    long ms;
};
struct CancelCase {
    const char* name;
    std::vector<CancelStep> steps;
    bool discarded;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }


class OverlayCancelChain : public ::testing::TestWithParam<CancelCase> {};

TEST_P(OverlayCancelChain, PressAgainConfirmation) {
    const CancelCase& c = GetParam();
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    // Gives the document something to lose; without an annotation the first Esc would close the
    // session with no confirmation.
    f.drag({60, 60}, {80, 80});
    for (const CancelStep& s : c.steps) {
        switch (s.kind) {
        case CancelStep::Esc: f.key(kVkEscape, {}, s.ms); break;
        // Q is bound to no tool here, yet pressing it still withdraws the pending confirmation.
        case CancelStep::OtherKey: f.key('Q', {}, s.ms); break;
        // The right button counts on release, so a button-up event alone stands for the click.
        case CancelStep::RightClick: f.send(MouseUpEvent{MouseButton::Right, {100, 100}, {}, at_ms(s.ms)}); break;
        }
    }
    EXPECT_EQ(!f.fx.outcomes.empty(), c.discarded) << c.name;
    if (c.discarded) {
        EXPECT_EQ(f.fx.outcomes.back().code, OutcomeCode::Cancelled);
    }
}

// The window includes its end: 2000 ms still confirms and 2001 does not. Both presses must also be
// of the same kind, so Esc followed by a right click does not discard.
INSTANTIATE_TEST_SUITE_P(
    Overlay, OverlayCancelChain,
    ::testing::Values(CancelCase{"esc_twice", {{CancelStep::Esc, 0}, {CancelStep::Esc, 300}}, true},
                      CancelCase{"esc_at_2s", {{CancelStep::Esc, 0}, {CancelStep::Esc, 2000}}, true},
                      CancelCase{"esc_too_late", {{CancelStep::Esc, 0}, {CancelStep::Esc, 2001}}, false},
                      CancelCase{"key_between", {{CancelStep::Esc, 0}, {CancelStep::OtherKey, 100}, {CancelStep::Esc, 200}},
                                 false},
                      CancelCase{"esc_then_right", {{CancelStep::Esc, 0}, {CancelStep::RightClick, 100}}, false},
                      CancelCase{"right_twice", {{CancelStep::RightClick, 0}, {CancelStep::RightClick, 100}}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(OverlayCancel, EmptyDocumentClosesAtOnce) {
    OverlayFixture f;
    f.key(kVkEscape);
    ASSERT_EQ(f.fx.outcomes.size(), 1u);
    EXPECT_EQ(f.fx.outcomes[0].code, OutcomeCode::Cancelled);
    f.key(kVkEscape);
    EXPECT_EQ(f.fx.outcomes.size(), 1u);  // a session ends once
}

TEST(OverlayCancel, HintTimerFadesAndRemovesTheHint) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Rect);
    f.drag({60, 60}, {80, 80});
    f.key(kVkEscape, {}, 0);
    ASSERT_TRUE(f.state.press_again_hint);
    // The pair holds the timer's id and its delay: the hint stands for 1500 ms, then the same
    // timer is set again at 30 ms to drive the fade.
    EXPECT_EQ(f.fx.timers_set.back(), (std::pair<std::uint32_t, std::uint32_t>{kTimerPressAgain, 1500}));
    f.send(TimerEvent{kTimerPressAgain, at_ms(1500)});
    EXPECT_TRUE(f.state.press_again_hint->fading);
    EXPECT_EQ(f.fx.timers_set.back(), (std::pair<std::uint32_t, std::uint32_t>{kTimerPressAgain, 30}));
    // One tick stamped 500 ms after the fade began is enough to remove the hint; the ticks that
    // would normally come between are not needed.
    f.send(TimerEvent{kTimerPressAgain, at_ms(2000)});
    EXPECT_FALSE(f.state.press_again_hint);
    f.key(kVkEscape, {}, 2010);  // the first press is forgotten with the hint
    EXPECT_TRUE(f.fx.outcomes.empty());
}

}  // namespace
}  // namespace velmora::testing
