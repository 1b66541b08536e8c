// text_editor_test.cpp: the overlay's text editor driven by key, character and IME event scripts: text,
// caret and selection after each script; commit, cancel and the pop-up order; paste and copy; badges and
// text watermarks with their undo steps; the editor's box and IME anchor.
#include "overlay/textinput/text_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "common/utf.h"
#include "overlay/interaction/keys.h"
#include "overlay/toolbar/toolbar_commands.h"
#include "overlay_fixture.h"

namespace velmora::testing {
namespace {

// Drives the text editor through the overlay's event handling: a script step becomes a key or IME
// event, and the tests then read the editor, the document and the recorded effects. Most tests
// start with a click that opens an empty editor at (100, 100); badges and watermarks reach the
// same editor by a double-click or a drag. While a new text is typed it lives in the editor alone,
// and committing moves it into the document as one undo step. Positions are counted in code
// points, and in the expected widths a character takes 10 pixels.
constexpr IRect kSel{50, 50, 300, 200};
constexpr std::uint32_t kVkHome = 0x24, kVkEnd = 0x23;

// The step types below exist so that a script can be written as a plain list in a table; run_step
// turns each into the events a real session would get.
struct Key {
    std::uint32_t vk;
    ModifierState mods{};
};
struct Chars {
    std::u16string units;  // one WM_CHAR per unit
};
// Unlike Chars, a composition goes out whole in one event, since an input method replaces its
// unfinished text as a unit.
struct Compose {
    std::u16string units;
};
struct ImeResult {
    std::u16string units;
};
struct EndCompose {};
using Step = std::variant<Key, Chars, Compose, ImeResult, EndCompose>;

// Visits the variant by type; the last branch takes what is left, which is EndCompose. A new step
// type needs its own branch above it, or it would be sent as the end of a composition.
void run_step(OverlayFixture& f, const Step& step) {
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Key>)
                f.key(s.vk, s.mods);
            else if constexpr (std::is_same_v<S, Chars>) {
                // Splitting by unit leaves it to the editor to join surrogate halves. A lone half
                // can be sent too, which is how the dropped-surrogate cases below are made.
                for (char16_t u : s.units) f.send(ImeTextEvent{ImeTextKind::Char, std::u16string(1, u), {}});
            } else if constexpr (std::is_same_v<S, Compose>)
                f.send(ImeTextEvent{ImeTextKind::Composition, s.units, {}});
            else if constexpr (std::is_same_v<S, ImeResult>)
                f.send(ImeTextEvent{ImeTextKind::Result, s.units, {}});
            else
                f.send(ImeTextEvent{ImeTextKind::EndComposition, {}, {}});
        },
        step);
}

// A selection with the text tool armed and an editor opened by a click at (100, 100).
void open_new_text(OverlayFixture& f) {
    // The order matters: the tool is armed over an existing selection, and a press and release at
    // one point then count as a click that opens the editor.
    f.select(kSel);
    f.arm(AnnotationKind::Text);
    f.press(100, 100);
    f.release(100, 100);
    // A failed ASSERT leaves only this helper and not the test that called it, so the scripted
    // test asserts the editor again before it reads it.
    ASSERT_TRUE(f.state.text_editor.has_value());
}

// Needs an open editor. The editor holds UTF-32, and the conversion lets the tests compare with
// ordinary UTF-8 literals.
std::string text_of_editor(const OverlayFixture& f) { return utf32_to_utf8(f.state.text_editor->chars); }

// One row of the table: the steps and the state they must leave. The caret is in code points, not
// bytes or UTF-16 units, so 'a' followed by U+1F600 ends at 2. A row that omits composition and
// select_all still checks them, as empty and false.
struct ScriptCase {
    const char* name;
    std::vector<Step> steps;
    std::string text;
    std::size_t caret;
    std::string composition = "";
    bool select_all = false;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a dump
// of the object's bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class EditorScript : public ::testing::TestWithParam<ScriptCase> {};

// Each case gets a new fixture, so no text, caret or undo step carries over from the one before.
// The four properties are checked with EXPECT, so one wrong value doesn't hide the others.
TEST_P(EditorScript, GivesTextCaretAndSelection) {
    const ScriptCase& c = GetParam();
    OverlayFixture f;
    open_new_text(f);
    for (const Step& s : c.steps) run_step(f, s);
    ASSERT_TRUE(f.state.text_editor.has_value());
    EXPECT_EQ(text_of_editor(f), c.text);
    EXPECT_EQ(f.state.text_editor->caret, c.caret);
    EXPECT_EQ(utf32_to_utf8(f.state.text_editor->composition), c.composition);
    EXPECT_EQ(f.state.text_editor->select_all, c.select_all);
}

const ModifierState kShift{.shift = true};
const ModifierState kCtrl{.ctrl = true};

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores. Two rows traced: in insert_in_middle the caret goes from 5 to 3, X lands there and
// the caret ends at 4; in backspace_and_delete the caret stands at 3 in "abcd", Backspace takes
// the c and leaves the caret at 2, and Delete then takes the d.
INSTANTIATE_TEST_SUITE_P(
    Overlay, EditorScript,
    ::testing::Values(
        ScriptCase{"typing", {Chars{u"Hello \u4e16\u754c"}}, "Hello \u4e16\u754c", 8},
        ScriptCase{
            "insert_in_middle", {Chars{u"Hello"}, Key{kVkLeft}, Key{kVkLeft}, Chars{u"X"}}, "HelXlo", 4},
        ScriptCase{
            "home_end", {Chars{u"bc"}, Key{kVkHome}, Chars{u"a"}, Key{kVkEnd}, Chars{u"d"}}, "abcd", 4},
        ScriptCase{"caret_clamped", {Chars{u"ab"}, Key{kVkRight}, Key{kVkHome}, Key{kVkLeft}}, "ab", 0},
        ScriptCase{"up_down_do_nothing", {Chars{u"ab"}, Key{kVkUp}, Key{kVkDown}}, "ab", 2},
        ScriptCase{
            "backspace_and_delete", {Chars{u"abcd"}, Key{kVkLeft}, Key{kVkBack}, Key{kVkDelete}}, "ab", 2},
        ScriptCase{
            "edges_delete_nothing", {Chars{u"ab"}, Key{kVkDelete}, Key{kVkHome}, Key{kVkBack}}, "ab", 0},
        ScriptCase{"surrogate_pair_is_one_code_point", {Chars{u"a\U0001F600"}}, "a\U0001F600", 2},
        ScriptCase{"backspace_removes_the_whole_pair", {Chars{u"a\U0001F600"}, Key{kVkBack}}, "a", 1},
        ScriptCase{
            "lone_low_surrogate_dropped", {Chars{std::u16string{u'a', char16_t(0xDC00), u'b'}}}, "ab", 2},
        ScriptCase{"high_without_low_dropped", {Chars{std::u16string{char16_t(0xD83D), u'b'}}}, "b", 1},
        // A combining mark is a code point of its own: Backspace takes it alone.
        ScriptCase{"combining_mark", {Chars{u"e\u0301"}, Key{kVkBack}}, "e", 1},
        ScriptCase{"combining_mark_caret", {Chars{u"e\u0301x"}, Key{kVkLeft}}, "e\u0301x", 2},
        ScriptCase{"control_characters_not_inserted",
                   {Chars{std::u16string{u'a', char16_t(0x7F), char16_t(0x85), char16_t(0x9F), u'\t', u'b'}}},
                   "ab",
                   2},
        ScriptCase{"select_all_then_type", {Chars{u"abc"}, Key{'A', kCtrl}, Chars{u"x"}}, "x", 1},
        ScriptCase{"select_all_then_backspace", {Chars{u"abc"}, Key{'A', kCtrl}, Key{kVkBack}}, "", 0},
        ScriptCase{"select_all_shown", {Chars{u"abc"}, Key{'A', kCtrl}}, "abc", 3, "", true},
        ScriptCase{"select_all_cleared_by_arrow", {Chars{u"abc"}, Key{'A', kCtrl}, Key{kVkLeft}}, "abc", 2},
        ScriptCase{"shift_enter_breaks_line", {Chars{u"a"}, Key{kVkReturn, kShift}, Chars{u"b"}}, "a\nb", 3},
        ScriptCase{"ctrl_enter_breaks_line", {Chars{u"a"}, Key{kVkReturn, kCtrl}}, "a\n", 2},
        ScriptCase{"other_ctrl_keys_do_nothing", {Chars{u"a"}, Key{'B', kCtrl}, Key{'X', kCtrl}}, "a", 1},
        ScriptCase{
            "composition_shown_not_inserted", {Chars{u"ab"}, Key{kVkLeft}, Compose{u"ni"}}, "ab", 1, "ni"},
        ScriptCase{"result_inserted_at_caret",
                   {Chars{u"ab"}, Key{kVkLeft}, Compose{u"ni"}, ImeResult{u"\u4f60"}},
                   "a\u4f60b",
                   2},
        ScriptCase{"result_replaces_select_all",
                   {Chars{u"ab"}, Key{'A', kCtrl}, ImeResult{u"\u4f60\u597d"}},
                   "\u4f60\u597d",
                   2},
        ScriptCase{"end_composition_clears_it", {Chars{u"a"}, Compose{u"n"}, EndCompose{}}, "a", 1}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// ---- Commit and cancel ------------------------------------------------------------------------------

TEST(TextEditor, EnterCommitsOneUndoStepAndSelectsTheText) {
    OverlayFixture f;
    open_new_text(f);
    EXPECT_TRUE(f.state.document.objects.empty());  // nothing enters the document while typing
    run_step(f, Chars{u"Hi"});
    f.key(kVkReturn);
    EXPECT_FALSE(f.state.text_editor.has_value());
    // A fatal check, because the lines below index the first object.
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    const TextData* t = f.state.document.objects[0].as<TextData>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(text_of(t->text), "Hi");
    EXPECT_EQ(t->x, 100);
    EXPECT_EQ(t->y, 100);
    EXPECT_EQ(t->width, 20);                              // measured
    // The selection spans x from 50 to 350 and the text starts at 100, so 250 are left for a line.
    EXPECT_EQ(t->wrap_width, std::optional<float>(250));  // up to the selection's right edge
    EXPECT_EQ(f.state.document.objects[0].style.color, f.state.swatch_colors[0]);
    EXPECT_EQ(f.state.document.undo.size(), 1u);
    // The committed text stays selected, so a property change that follows can go to it.
    EXPECT_EQ(f.state.selected_object, std::optional<std::size_t>(0));
    // Input methods are switched on when the editor opens and off when it closes. Comparing the
    // whole list also catches a second, needless switch.
    EXPECT_EQ(f.fx.ime_enabled, (std::vector<bool>{true, false}));
}

TEST(TextEditor, EmptyNewTextLeavesNothing) {
    OverlayFixture f;
    open_new_text(f);
    // Enter on an empty new text closes the editor like a cancel: a commit here would leave an
    // invisible object and an undo step that seems to do nothing.
    f.key(kVkReturn);
    EXPECT_TRUE(f.state.document.objects.empty());
    EXPECT_TRUE(f.state.document.undo.empty());
}

TEST(TextEditor, ClickAwayCommitsAndEscOrCtrlZCancel) {
    {
        OverlayFixture f;
        open_new_text(f);
        run_step(f, Chars{u"ab"});
        // With the rectangle tool armed, a press that got past the editor would begin a rectangle.
        // The single object of kind Text shows that the click was used up by the commit.
        f.arm(AnnotationKind::Rect);  // the click away starts nothing else
        f.press(300, 200);
        f.release(300, 200);
        ASSERT_EQ(f.state.document.objects.size(), 1u);
        EXPECT_EQ(f.state.document.objects[0].kind(), AnnotationKind::Text);
    }
    // Ctrl+Z inside a new text drops the whole edit, as Esc does; it doesn't undo single
    // characters.
    for (const Key cancel : {Key{kVkEscape}, Key{'Z', kCtrl}}) {
        OverlayFixture f;
        open_new_text(f);
        run_step(f, Chars{u"ab"});
        run_step(f, cancel);
        EXPECT_FALSE(f.state.text_editor.has_value());
        EXPECT_TRUE(f.state.document.objects.empty());
        EXPECT_TRUE(f.fx.outcomes.empty());  // Esc in the editor never reaches the session's cancel
    }
}

TEST(TextEditor, EscClosesAnOpenPopUpBeforeTheEdit) {
    OverlayFixture f;
    open_new_text(f);
    run_step(f, Chars{u"ab"});
    // The pop-ups are opened by setting their state, so the test depends on the order of closing
    // and not on how the toolbar opens them.
    f.state.color_panel.open = true;
    f.state.color_panel.rect = {60, 150, 208, 200};
    f.key(kVkEscape);
    EXPECT_FALSE(f.state.color_panel.open);
    ASSERT_TRUE(f.state.text_editor.has_value());
    EXPECT_EQ(text_of_editor(f), "ab");
    f.state.font_list.open = true;
    // Three presses of Esc in all: the panel, then the font list, then the editor. The text has to
    // survive the first two.
    f.key(kVkEscape);
    EXPECT_FALSE(f.state.font_list.open);
    ASSERT_TRUE(f.state.text_editor.has_value());
    f.key(kVkEscape);
    EXPECT_FALSE(f.state.text_editor.has_value());
}

TEST(TextEditor, RightClickCommitsAfterClosingAPopUp) {
    OverlayFixture f;
    open_new_text(f);
    run_step(f, Chars{u"ab"});
    f.state.line_style_menu.open = true;
    // Only the release is sent, and that is what the right button acts on. The same event goes out
    // twice: the first closes the menu and leaves the editor, the second commits.
    f.send(MouseUpEvent{MouseButton::Right, {120, 120}, {}, {}});
    EXPECT_FALSE(f.state.line_style_menu.open);
    EXPECT_TRUE(f.state.text_editor.has_value());
    f.send(MouseUpEvent{MouseButton::Right, {120, 120}, {}, {}});
    EXPECT_FALSE(f.state.text_editor.has_value());
    EXPECT_EQ(f.state.document.objects.size(), 1u);
    // A right click used by the editor must not also end the session.
    EXPECT_TRUE(f.fx.outcomes.empty());
}

TEST(TextEditor, EditingAnExistingTextIsOneStepAndEmptyRemovesIt) {
    OverlayFixture f;
    open_new_text(f);
    run_step(f, Chars{u"ab"});
    f.key(kVkReturn);
    // Another tool is armed on purpose: the double-click has to open the text under it and not
    // draw. The point (105, 105) lies within the text, which starts at (100, 100) and is 20 wide.
    f.arm(AnnotationKind::Rect);
    f.send(DoubleClickEvent{MouseButton::Left, {105, 105}, {}, {}});
    ASSERT_TRUE(f.state.text_editor.has_value());
    EXPECT_EQ(text_of_editor(f), "ab");
    // The editor reopens with the caret at the end, so the "c" typed next is appended.
    EXPECT_EQ(f.state.text_editor->caret, 2u);
    run_step(f, Chars{u"c"});
    f.key(kVkReturn);
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    EXPECT_EQ(text_of(f.state.document.objects[0].as<TextData>()->text), "abc");
    // Two steps: the creation and the edit, however many keys the edit took.
    EXPECT_EQ(f.state.document.undo.size(), 2u);

    f.send(DoubleClickEvent{MouseButton::Left, {105, 105}, {}, {}});
    ASSERT_TRUE(f.state.text_editor.has_value());
    f.key('A', kCtrl);
    f.key(kVkDelete);
    f.key(kVkReturn);
    EXPECT_TRUE(f.state.document.objects.empty());
    // Committing an emptied text deletes the object, and the deletion is a step of its own, so it
    // can be undone.
    EXPECT_EQ(f.state.document.undo.size(), 3u);
    // The selection is an index into the objects, so it has to be cleared when the object goes.
    EXPECT_FALSE(f.state.selected_object.has_value());
}

// ---- Clipboard --------------------------------------------------------------------------------------

TEST(TextEditor, PasteFiltersLineEndsAndControls) {
    // CR LF becomes one line feed and a lone CR becomes one as well; U+0001, U+007F, U+0085 and
    // the tab are dropped. What remains is a, line feed, b, line feed, c, d.
    const PastedText p = filter_pasted_text(U"a\r\nb\rc\x01\x7f\u0085\td");
    EXPECT_EQ(utf32_to_utf8(p.chars), "a\nb\ncd");
    EXPECT_FALSE(p.truncated);
    // One input is over the limit and one below is exactly at it: the flag reports characters that
    // were cut, not a full buffer.
    const PastedText big = filter_pasted_text(std::u32string(5000, U'x'));
    EXPECT_EQ(big.chars.size(), kMaxPasteChars);
    EXPECT_TRUE(big.truncated);
    EXPECT_FALSE(filter_pasted_text(std::u32string(kMaxPasteChars, U'x')).truncated);
}

TEST(TextEditor, PasteInsertsAtCaretWithItsNotices) {
    OverlayFixture f;
    open_new_text(f);
    run_step(f, Chars{u"ad"});
    f.key(kVkLeft);
    // With "ad" and the caret at 1, the paste inserts b, line feed and c, three code points once
    // the CR is gone, so the caret ends at 4.
    f.fx.clipboard = "b\r\nc";
    f.key('V', kCtrl);
    EXPECT_EQ(text_of_editor(f), "ab\ncd");
    EXPECT_EQ(f.state.text_editor->caret, 4u);
    EXPECT_FALSE(f.state.text_editor->notice.has_value());

    f.fx.clipboard = std::string(5000, 'y');
    // Selecting all first makes the paste replace the text, so the length afterwards is exactly
    // the paste limit.
    f.key('A', kCtrl);
    f.key('V', kCtrl);
    EXPECT_EQ(f.state.text_editor->chars.size(), kMaxPasteChars);
    ASSERT_TRUE(f.state.text_editor->notice.has_value());
    EXPECT_EQ(f.state.text_editor->notice->first, "Pasted (truncated to 4096 chars)");

    // Two ways to have nothing to paste: a clipboard without text, and a text of which the filter
    // leaves nothing. Both show the same notice and leave the text as it was.
    for (const std::optional<std::string>& clip :
         {std::optional<std::string>{}, std::optional<std::string>{"\x01\x02"}}) {
        f.fx.clipboard = clip;
        f.key('V', kCtrl);
        ASSERT_TRUE(f.state.text_editor->notice.has_value());
        EXPECT_EQ(f.state.text_editor->notice->first, "No text in clipboard");
        EXPECT_EQ(f.state.text_editor->chars.size(), kMaxPasteChars);
    }
    // The next change drops the notice.
    run_step(f, Chars{u"z"});
    // A notice speaks of the last action, so it must not outlive the next edit.
    EXPECT_FALSE(f.state.text_editor->notice.has_value());
}

TEST(TextEditor, CopyPutsTheWholeTextOnTheClipboard) {
    OverlayFixture f;
    open_new_text(f);
    f.key('C', kCtrl);  // empty: nothing copied, nothing shown
    EXPECT_TRUE(f.fx.texts_copied.empty());
    EXPECT_FALSE(f.state.text_editor->notice.has_value());
    run_step(f, Chars{u"a\u4e16c"});
    // The caret is moved off the end to show that copying ignores it and takes the whole text.
    f.key(kVkLeft);
    f.key('C', kCtrl);
    EXPECT_EQ(f.fx.texts_copied, (std::vector<std::string>{"a\u4e16c"}));
    // The notice counts code points: the text is 3 characters, though it takes 5 bytes in UTF-8.
    EXPECT_EQ(f.state.text_editor->notice->first, "Copied 3 chars");
    // The failure must replace the earlier success notice, or the user would believe that the
    // second copy worked.
    f.fx.copy_text_result = std::unexpected(std::string("busy"));
    f.key('C', kCtrl);
    EXPECT_EQ(f.state.text_editor->notice->first, "Copy failed, please retry");
    EXPECT_TRUE(f.fx.outcomes.empty());  // Ctrl+C in the editor never copies the selection
}

// ---- Badges -----------------------------------------------------------------------------------------

TEST(TextEditor, BadgeEditorTakesFourBadgeCharactersAndCommitsOnce) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Number);
    // A click places the badge at once and numbers it 1, without an editor; the double-click below
    // opens one on it.
    f.press(150, 150);
    f.release(150, 150);
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    f.send(DoubleClickEvent{MouseButton::Left, {150, 150}, {}, {}});
    ASSERT_TRUE(f.state.text_editor.has_value());
    EXPECT_TRUE(f.state.text_editor->single_line);
    EXPECT_EQ(text_of_editor(f), "1");
    // The old "1" counts towards the four characters, so it is removed before typing.
    f.key(kVkBack);
    // The letter, the emoji and the space are refused, 1 to 4 go in, and the 5 finds the badge
    // full.
    run_step(f, Chars{u"a\U0001F600 12345"});
    EXPECT_EQ(text_of_editor(f), "1234");
    f.key('A', kCtrl);  // no select-all in the badge editor
    EXPECT_FALSE(f.state.text_editor->select_all);
    f.key(kVkReturn, kShift);  // always commits
    EXPECT_FALSE(f.state.text_editor.has_value());
    EXPECT_EQ(f.state.document.objects[0].as<NumberData>()->number, 1234u);
    // One step for placing the badge and one for its new number.
    EXPECT_EQ(f.state.document.undo.size(), 2u);

    // The same number again changes nothing and adds no step; a mark makes it a check.
    f.send(DoubleClickEvent{MouseButton::Left, {150, 150}, {}, {}});
    f.key(kVkReturn);
    EXPECT_EQ(f.state.document.undo.size(), 2u);
    f.send(DoubleClickEvent{MouseButton::Left, {150, 150}, {}, {}});
    // Four backspaces because the editor reopens with "1234". The field has to be empty, since a
    // mark takes the place of the number.
    for (int i = 0; i < 4; ++i) f.key(kVkBack);
    run_step(f, Chars{u"v"});
    f.key(kVkReturn);
    EXPECT_EQ(f.state.document.objects[0].as<NumberData>()->mark, BadgeMark::Check);
    EXPECT_EQ(f.state.document.undo.size(), 3u);
}

// ---- Text watermarks --------------------------------------------------------------------------------

struct WatermarkEnd {
    const char* name;
    std::vector<Step> steps;
    bool kept;
};
void PrintTo(const WatermarkEnd& c, std::ostream* os) { *os << c.name; }
class WatermarkEditor : public ::testing::TestWithParam<WatermarkEnd> {};

// The watermark stays while its editor is open; with a text it is one undo step, without one it leaves
// neither an object nor a step.
TEST_P(WatermarkEditor, NewTextWatermark) {
    const WatermarkEnd& c = GetParam();
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Watermark);
    f.drag({100, 100}, {200, 160});
    ASSERT_TRUE(f.state.text_editor.has_value());
    EXPECT_TRUE(f.state.text_editor->watermark);
    // The new editor starts with everything selected, so the first character typed replaces
    // whatever it shows.
    EXPECT_TRUE(f.state.text_editor->select_all);
    // The watermark is already in the document so that it can be seen while typing, but no undo
    // step exists until the commit.
    EXPECT_EQ(f.state.document.objects.size(), 1u);
    EXPECT_TRUE(f.state.document.undo.empty());
    for (const Step& s : c.steps) run_step(f, s);
    EXPECT_FALSE(f.state.text_editor.has_value());
    if (!c.kept) {
        EXPECT_TRUE(f.state.document.objects.empty());
        EXPECT_TRUE(f.state.document.undo.empty());
        // A pending edit left open would be picked up by the next change to the document, so a
        // dropped watermark has to close it too.
        EXPECT_FALSE(f.state.document.pending.has_value());
        return;
    }
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    const auto& content = *f.state.document.objects[0].as<WatermarkData>()->content;
    EXPECT_EQ(text_of(std::get<WatermarkText>(content).text), "Hi");
    EXPECT_EQ(f.state.document.undo.size(), 1u);
    // One undo removes the watermark completely: the drag that placed it and the text typed into
    // it are the same step.
    ASSERT_TRUE(document_undo(f.state.document));
    EXPECT_TRUE(f.state.document.objects.empty());
}

INSTANTIATE_TEST_SUITE_P(Overlay, WatermarkEditor,
                         ::testing::Values(WatermarkEnd{"typed", {Chars{u"Hi"}, Key{kVkReturn}}, true},
                                           WatermarkEnd{"enter_empty", {Key{kVkReturn}}, false},
                                           WatermarkEnd{"escaped", {Chars{u"Hi"}, Key{kVkEscape}}, false}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(TextEditor, SizeChangesInTheWatermarkEditorStepTheWatermark) {
    OverlayFixture f;
    f.select(kSel);
    f.arm(AnnotationKind::Watermark);
    f.drag({100, 100}, {200, 160});
    ASSERT_TRUE(f.state.text_editor.has_value());
    run_step(f, Chars{u"Hi"});
    // Taken after typing, so a difference later comes from the size and not from the text.
    const RectF before = object_bounds(f.state.document.objects[0]);
    const float size_before = f.state.text_editor->font_size;
    // Applied straight to the state as a toolbar change would be, while the editor is open. It
    // must neither close the editor nor lose the typed text.
    TextPropertyChange bigger;
    bigger.kind = TextPropertyChange::Kind::Size;
    bigger.size = size_before + 3;
    apply_text_property(f.state, f.fx, bigger);
    ASSERT_TRUE(f.state.text_editor.has_value());
    EXPECT_NE(object_bounds(f.state.document.objects[0]), before);
    EXPECT_GT(f.state.text_editor->font_size, size_before);  // the editor follows the watermark
    EXPECT_EQ(text_of_editor(f), "Hi");
    f.key(kVkReturn);
    ASSERT_EQ(f.state.document.objects.size(), 1u);
    const auto& content = *f.state.document.objects[0].as<WatermarkData>()->content;
    EXPECT_EQ(text_of(std::get<WatermarkText>(content).text), "Hi");
}

// ---- Geometry ---------------------------------------------------------------------------------------

TEST(TextEditor, BoxAndImeAnchorFollowTheCaret) {
    OverlayFixture f;
    open_new_text(f);  // at (100, 100), size 24: f = 7.2, line height max(20, 28.8)
    run_step(f, Chars{u"ab"});
    const TextEditor& e = *f.state.text_editor;
    // The text covers x 100 to 120 and y 100 to 128.8. Grown by 7.2 on each side that is 92.8 to
    // 127.2 and 92.8 to 136, and whole pixels outwards give 92 to 128 and 92 to 136, which is 36
    // by 44.
    EXPECT_EQ(editor_box(f.state, e), (IRect{92, 92, 36, 44}));
    // x + caret x, y + 0.12 size + 1.1 size = 129.28
    EXPECT_EQ(ime_anchor(f.state, e), (IPoint{120, 129}));
    ASSERT_FALSE(f.fx.ime_points.empty());
    f.key(kVkHome);
    // Moving the caret has to send a new anchor, or the input method's window would stay at the
    // old place.
    EXPECT_EQ(f.fx.ime_points.back(), (IPoint{100, 129}));
    // The composition is shown after the whole text; the caret in the middle stays where it is.
    run_step(f, Compose{u"xyz"});
    EXPECT_EQ(editor_display_text(*f.state.text_editor), "abxyz");
    EXPECT_EQ(editor_caret(f.state, *f.state.text_editor).x, 0);
    f.key(kVkEnd);
    // At the end of the text the caret stands behind the composition: five characters of 10
    // pixels, not the two of the text itself.
    EXPECT_EQ(editor_caret(f.state, *f.state.text_editor).x, 50);
}

TEST(TextEditor, WheelChangesTheEditorsSize) {
    OverlayFixture f;
    open_new_text(f);
    // From 24, thirty notches of one step would end at 54, so reaching 96 shows both that Ctrl
    // takes larger steps and that the size stops there.
    for (int i = 0; i < 30; ++i) f.send(WheelEvent{{100, 100}, 120, kCtrl, {}});
    EXPECT_EQ(f.state.text_editor->font_size, 96);
    // The default for later texts follows the editor's size.
    EXPECT_EQ(f.state.text_size, 96);
    // Without Ctrl a notch changes the size by one.
    f.send(WheelEvent{{100, 100}, -120, {}, {}});
    EXPECT_EQ(f.state.text_editor->font_size, 95);
}

}  // namespace
}  // namespace velmora::testing
