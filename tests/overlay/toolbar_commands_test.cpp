// toolbar_commands_test.cpp: what each toolbar command does to the session (one table), clicks on the
// bar, the drop-down rows, the font list, the sliders, the watermark image choice, the property row
// following the tool and the selected object, and the hover with its tooltip.
#include "overlay/toolbar/toolbar_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "editor/document.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "overlay/toolbar/tip/tooltip.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "overlay_fixture.h"
#include "render/watermark/watermark.h"

namespace velmora::testing {
namespace {

// Checks the toolbar from two sides: commands run directly against the session, and presses on the
// rectangles that the current layout gives for the buttons. The fixture starts with a selection,
// so the toolbar exists, and with the recorded effects cleared. Commands change the state, the
// selected object or the recorded effects, and the tests read these back together with the undo
// count, which shows whether a change became one step or none. The later tests follow the pop-ups,
// the sliders, the property row and the hover, whose geometry is worked out from the live layout
// and not from fixed coordinates.
constexpr IRect kSel{100, 100, 400, 300};
constexpr auto kArrow = std::uint8_t(AnnotationKind::Arrow);

// The language is set because tooltips are compared as English text. Clearing the effects after
// the selection lets a test count only what it causes itself.
struct ToolbarFixture : OverlayFixture {
    ToolbarFixture() : OverlayFixture(1000, 600) {
        set_current_ui_language(UiLanguage::En);
        select(kSel);
        fx.clear();
    }
    // It returns a value, so it can't use ASSERT. A missing button or toolbar is reported as a
    // failure and gives an empty rectangle, and the test runs on.
    IRect rect_of(ToolbarCommand c) {
        EXPECT_TRUE(state.toolbar);
        const auto r = state.toolbar ? toolbar_button_rect(*state.toolbar, c) : std::nullopt;
        EXPECT_TRUE(r) << "no button " << int(c.code);
        return r.value_or(IRect{});
    }
    // Takes the full way through the pointer events, so the button has to be in the current
    // layout. The point is two pixels inside the corner, which keeps it off the border.
    void click(ToolbarCommand c) {
        const IRect r = rect_of(c);
        press(r.x + 2, r.y + 2);
        release(r.x + 2, r.y + 2);
    }
    // Skips the hit test, so it also works for a command whose button isn't shown at the moment,
    // such as bold without the text tool.
    void run(ToolbarCommand c) { run_toolbar_command(state, fx, c); }
    // An annotation drawn with a tool and left selected.
    // A watermark is drawn with image content: one with no text yet is not kept.
    void draw(AnnotationKind k, IPoint from, IPoint to) {
        if (k == AnnotationKind::Watermark && !state.watermark_is_image) arm_image_watermark();
        else arm(k);
        drag(from, to);
        // Leaves only this helper when it fails, so the table test asks for a fatal failure after
        // each setup.
        ASSERT_TRUE(state.selected_object);
    }
    // A text watermark, as its editor leaves it (an empty one is not kept), selected.
    void place_watermark() {
        WatermarkData w;
        w.content = new_watermark_content(
            WatermarkText{false, false, shared_text("DRAFT"), shared_text("Fixed Sans")});
        // The box holds corners, not a size: it runs from (150, 150) to (300, 250). An
        // annotation's rectangle elsewhere in this file, such as kSel, is position and size.
        w.box = {150, 150, 300, 250};
        Annotation a;
        a.data = w;
        // The begin, push and commit form one undo step, the same as a drawn object. A test that
        // then changes the watermark expects the count to go from 1 to 2.
        document_begin_edit(state.document);
        document_push(state.document, a);
        document_commit(state.document, true);
        select_object(state, fx, state.document.objects.size() - 1);
    }
    // Needs a selected object, as the pointer is dereferenced without a check.
    const Annotation& selected() { return *selected_annotation(state); }
};

std::string data_file(const char* name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }

// A row of the table: the setup prepares the session, the command runs once, and the check reads
// the result. Effects recorded by the setup are cleared before the command.
struct CommandCase {
    const char* name;
    std::function<void(ToolbarFixture&)> setup;
    ToolbarCommand command;
    std::function<void(ToolbarFixture&)> check;
};

TEST(ToolbarCommands, EachCommandsEffectOnTheSession) {
    const auto none = [](ToolbarFixture&) {};
    const CommandCase cases[] = {
        {"select tool", none, toolbar_command(kCmdSelectTool, kArrow),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.tool, kArrow); }},
        {"clear tool", [](ToolbarFixture& f) { f.arm(AnnotationKind::Rect); }, toolbar_command(kCmdClearTool),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.tool, kNoTool); }},
        {"clear tool in pin-edit mode keeps the tool",
         [](ToolbarFixture& f) {
             // The tool is armed before pin-edit mode is set, so the command finds a tool it would
             // otherwise clear.
             f.arm(AnnotationKind::Rect);
             f.state.pin_edit = true;
         },
         toolbar_command(kCmdClearTool),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.tool, std::uint8_t(AnnotationKind::Rect)); }},
        {"swatch slot", none, toolbar_command(kCmdSelectColorSlot, 0, 1),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.color_slot, 1u); }},
        {"gradient slot with the text tool and nothing selected does nothing",
         [](ToolbarFixture& f) { f.arm(AnnotationKind::Text); }, toolbar_command(kCmdSelectColorSlot, 0, 2),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.color_slot, 0u); }},
        {"gradient slot turns a selected arrow into the gradient",
         [](ToolbarFixture& f) {
             // The drag leaves the arrow selected and is undo step one; the colour change has to
             // add exactly one more.
             f.draw(AnnotationKind::Arrow, {150, 150}, {300, 250});
         },
         toolbar_command(kCmdSelectColorSlot, 0, 2),
         [](ToolbarFixture& f) {
             EXPECT_EQ(f.state.color_slot, 2u);
             EXPECT_TRUE(f.selected().style.gradient);
             EXPECT_EQ(f.state.document.undo.size(), 2u);  // the drawing and the colour
         }},
        {"fill with the rect tool flips the switch, a selected line stays",
         [](ToolbarFixture& f) {
             // The line stays selected while the rectangle tool is armed, so the command has two
             // possible targets. Only the tool can be filled: the switch flips, and the undo count
             // stays at the one step of the drawing.
             f.draw(AnnotationKind::Line, {150, 150}, {300, 250});
             f.arm(AnnotationKind::Rect);
         },
         toolbar_command(kCmdToggleFill),
         [](ToolbarFixture& f) {
             EXPECT_TRUE(f.state.fill);
             EXPECT_EQ(f.state.document.undo.size(), 1u);
         }},
        {"fill without a fillable tool or object does nothing",
         [](ToolbarFixture& f) { f.arm(AnnotationKind::Arrow); }, toolbar_command(kCmdToggleFill),
         [](ToolbarFixture& f) { EXPECT_FALSE(f.state.fill); }},
        {"line style with the arrow tool", [](ToolbarFixture& f) { f.arm(AnnotationKind::Arrow); },
         toolbar_command(kCmdSetLineStyle, std::uint8_t(LineStyle::Dashed)),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.line_style, LineStyle::Dashed); }},
        {"line style with the text tool does nothing", [](ToolbarFixture& f) { f.arm(AnnotationKind::Text); },
         toolbar_command(kCmdSetLineStyle, std::uint8_t(LineStyle::Dashed)),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.line_style, LineStyle::Solid); }},
        {"badge mark makes a selected badge a check as one undo step and arms the badge tool",
         [](ToolbarFixture& f) {
             // Start and end are the same point, which makes the drag a click, and that is how a
             // badge is placed.
             f.draw(AnnotationKind::Number, {200, 200}, {200, 200});
             // Arming another tool makes the check meaningful: the badge tool can be active
             // afterwards only because the command armed it.
             f.arm(AnnotationKind::Rect);
         },
         toolbar_command(kCmdSetBadgeMark, std::uint8_t(BadgeMark::Check)),
         [](ToolbarFixture& f) {
             EXPECT_EQ(f.selected().as<NumberData>()->mark, BadgeMark::Check);
             EXPECT_EQ(f.state.badge_mark, BadgeMark::Check);
             EXPECT_EQ(f.state.tool, std::uint8_t(AnnotationKind::Number));
             EXPECT_EQ(f.state.document.undo.size(), 2u);
         }},
        {"line-style menu opens", none, toolbar_command(kCmdLineStyleMenu),
         [](ToolbarFixture& f) { EXPECT_TRUE(f.state.line_style_menu.open); }},
        {"badge-mark menu opens and closes the line-style menu",
         [](ToolbarFixture& f) { f.run(toolbar_command(kCmdLineStyleMenu)); },
         toolbar_command(kCmdBadgeMarkMenu),
         [](ToolbarFixture& f) {
             // Only one drop-down may be open at a time, so opening this one has to close the menu
             // opened in the setup.
             EXPECT_TRUE(f.state.badge_mark_menu.open);
             EXPECT_FALSE(f.state.line_style_menu.open);
         }},
        {"undo",
         [](ToolbarFixture& f) {
             f.draw(AnnotationKind::Rect, {150, 150}, {300, 250});
         },
         toolbar_command(kCmdUndo), [](ToolbarFixture& f) { EXPECT_TRUE(f.state.document.objects.empty()); }},
        {"redo",
         [](ToolbarFixture& f) {
             f.draw(AnnotationKind::Rect, {150, 150}, {300, 250});
             // The undo empties the document first, so the one object found afterwards was brought
             // back by the redo.
             f.run(toolbar_command(kCmdUndo));
         },
         toolbar_command(kCmdRedo),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.document.objects.size(), 1u); }},
        {"copy", none, toolbar_command(kCmdCopy),
         [](ToolbarFixture& f) { EXPECT_EQ(f.fx.copy_jobs.size(), 1u); }},
        {"save as", none, toolbar_command(kCmdSaveAs),
         [](ToolbarFixture& f) { EXPECT_EQ(f.fx.save_dialogs.size(), 1u); }},
        {"quick save", none, toolbar_command(kCmdQuickSave),
         [](ToolbarFixture& f) { EXPECT_EQ(f.fx.quick_save_jobs.size(), 1u); }},
        {"pin", none, toolbar_command(kCmdPin),
         [](ToolbarFixture& f) { EXPECT_EQ(f.fx.pin_posts.size(), 1u); }},
        {"long shot", none, toolbar_command(kCmdLongShot),
         [](ToolbarFixture& f) { EXPECT_TRUE(f.state.long_shot_request.requested); }},
        {"font list opens over the text row's font button",
         [](ToolbarFixture& f) {
             // The font button belongs to the text tool's property row, so the tool has to be
             // chosen before there is a button for the list to open over.
             f.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Text)));
         },
         toolbar_command(kCmdFontList), [](ToolbarFixture& f) { EXPECT_TRUE(f.state.font_list.open); }},
        {"bold goes to the defaults without a text", none, toolbar_command(kCmdToggleBold),
         [](ToolbarFixture& f) { EXPECT_TRUE(f.state.bold); }},
        {"italic", none, toolbar_command(kCmdToggleItalic),
         [](ToolbarFixture& f) { EXPECT_TRUE(f.state.italic); }},
        {"size up", none, toolbar_command(kCmdFontSizeUp),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.text_size, 26); }},
        {"size down stops at 10", [](ToolbarFixture& f) { f.state.text_size = 11; },
         toolbar_command(kCmdFontSizeDown), [](ToolbarFixture& f) { EXPECT_EQ(f.state.text_size, 10); }},
        {"size value does nothing", none, toolbar_command(kCmdFontSizeValue),
         [](ToolbarFixture& f) { EXPECT_EQ(f.state.text_size, 24); }},
        {"image source without an image asks for one; cancelled it stays on text", none,
         toolbar_command(kCmdWatermarkSource, 1),
         [](ToolbarFixture& f) {
             // The dialog is asked for once and gives no file here. The source must then stay on
             // text, as an image watermark without an image has nothing to draw.
             EXPECT_EQ(f.fx.image_dialogs, 1);
             EXPECT_FALSE(f.state.watermark_is_image);
         }},
        {"tiling on stretches a selected watermark over the selection",
         [](ToolbarFixture& f) { f.place_watermark(); }, toolbar_command(kCmdWatermarkTiling, 1),
         [](ToolbarFixture& f) {
             const auto* w = f.selected().as<WatermarkData>();
             EXPECT_TRUE(w->tiled);
             // The selection is at (100, 100) and measures 400 by 300, so its far corner is (500,
             // 400).
             EXPECT_EQ(w->box, (CornerBox{100, 100, 500, 400}));
             // The defaults follow the selected object, so the next watermark is tiled as well.
             EXPECT_TRUE(f.state.watermark_tiled);
             EXPECT_EQ(f.state.document.undo.size(), 2u);
         }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row, so the rows don't depend on their order and one can be added
        // anywhere.
        ToolbarFixture f;
        c.setup(f);
        // A failed ASSERT inside a setup has only left the helper. Going on would let the check
        // dereference a missing selection.
        if (::testing::Test::HasFatalFailure()) return;
        // Without this, effects caused by the setup would be counted in checks such as "one copy
        // job".
        f.fx.clear();
        f.run(c.command);
        c.check(f);
    }
}

// ---- Clicks and menus -------------------------------------------------------------------------------

TEST(ToolbarCommands, ClickingAButtonRunsItsCommandAndAGapDoesNothing) {
    ToolbarFixture f;
    f.click(toolbar_command(kCmdSelectTool, kArrow));
    EXPECT_EQ(f.state.tool, kArrow);
    // A press on the bar never reaches the selection below it.
    EXPECT_EQ(f.state.selection, kSel);
    // Read again after the click, because choosing a tool can change the layout of the bar.
    const IRect arrow = f.rect_of(toolbar_command(kCmdSelectTool, kArrow));
    f.press(arrow.x + arrow.width + 1, arrow.y + 2);  // the gap after it
    f.release(arrow.x + arrow.width + 1, arrow.y + 2);
    EXPECT_EQ(f.state.tool, kArrow);
    // A press in the gap is used up by the bar. Passed on, it could have started a drag of the
    // selection.
    EXPECT_FALSE(f.state.selection_drag.kind != kSelectionDragNone);
    // The tool key runs the same command.
    f.key('1');
    EXPECT_EQ(f.state.tool, std::uint8_t(AnnotationKind::Rect));
}

TEST(ToolbarCommands, MenuRowsChooseTheirValue) {
    ToolbarFixture f;
    f.arm(AnnotationKind::Line);
    f.click(toolbar_command(kCmdLineStyleMenu));
    ASSERT_TRUE(f.state.line_style_menu.open);
    const IRect menu = f.state.line_style_menu.rect;
    // The menu stands above its button (there is room above the bar).
    EXPECT_EQ(menu.y + menu.height + 2, f.rect_of(toolbar_command(kCmdLineStyleMenu)).y);
    // A menu has 4 pixels of padding and rows of 26. The offset 4 + 52 + 5 = 61 is therefore five
    // pixels into row 2, counting from 0.
    f.hover(menu.x + 10, menu.y + 4 + 26 * 2 + 5);
    EXPECT_EQ(f.state.line_style_menu.hovered_row, 2);
    // The offset 4 + 26 + 5 = 35 falls into row 1, the dashed style.
    f.press(menu.x + 10, menu.y + 4 + 26 + 5);
    f.release(menu.x + 10, menu.y + 4 + 26 + 5);
    EXPECT_FALSE(f.state.line_style_menu.open);
    EXPECT_EQ(f.state.line_style, LineStyle::Dashed);

    // The Number button's corner opens the badge-mark menu; its third row is the cross.
    const IRect number = f.rect_of(toolbar_command(kCmdSelectTool, 6));
    // Two pixels in from the lower right corner. The same button pressed near its upper left
    // corner selects the tool instead.
    f.press(number.x + number.width - 2, number.y + number.height - 2);
    f.release(number.x + number.width - 2, number.y + number.height - 2);
    ASSERT_TRUE(f.state.badge_mark_menu.open);
    const IRect badge = f.state.badge_mark_menu.rect;
    f.press(badge.x + 10, badge.y + 4 + 52 + 5);
    // Checked before any release: a row acts on the press.
    EXPECT_EQ(f.state.badge_mark, BadgeMark::Cross);
    // Choosing a mark also arms the badge tool, as the command does in the table above.
    EXPECT_EQ(f.state.tool, std::uint8_t(AnnotationKind::Number));

    // A press outside an open menu closes it and goes on to the selection.
    f.click(toolbar_command(kCmdLineStyleMenu));
    ASSERT_TRUE(f.state.line_style_menu.open);
    // This point is inside the selection and away from the bar and the menu.
    f.press(300, 200);
    EXPECT_FALSE(f.state.line_style_menu.open);
}

// ---- Font list --------------------------------------------------------------------------------------

std::vector<std::string> families(int n) {
    // The numbers are padded to three digits so that sorting by name keeps the numeric order: 7
    // gives "Family 007". Row 100 is then "Family 100", which the scroll checks rely on. The
    // padding is enough for up to 1000 families.
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("Family " + std::string(i < 10 ? "00" : (i < 100 ? "0" : "")) + std::to_string(i));
    return out;
}

TEST(ToolbarFontList, OpensWithTheCurrentFamilyInTheMiddle) {
    ToolbarFixture f;
    FixedTextEngine many{10, 20, families(300)};
    f.state.text = &many;
    f.state.default_font = shared_text("Family 100");
    f.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Text)));
    // Set open by hand, to show that the list doesn't share the screen with another pop-up.
    f.state.color_panel.open = true;  // opening the list closes the panel
    f.state.color_panel.rect = {10, 10, 50, 50};
    f.run(toolbar_command(kCmdFontList));
    ASSERT_TRUE(f.state.font_list.open);
    EXPECT_FALSE(f.state.color_panel.open);
    // At most ten rows of 22 pixels show at once, plus 8 pixels of padding, which makes 228.
    EXPECT_EQ(f.state.font_list.rect.height, 8 + 10 * 22);
    // Family 100 is at index 100. Five rows above it in a page of ten put it in the middle, so the
    // first row is 95.
    EXPECT_EQ(f.state.font_list.first_row, 95u);
    const IRect font_button = f.rect_of(toolbar_command(kCmdFontList));
    EXPECT_EQ(f.state.font_list.rect.x, font_button.x);
    // The list ends at or above the top of the bar, so it doesn't cover the buttons.
    EXPECT_LE(f.state.font_list.rect.y + f.state.font_list.rect.height, f.state.toolbar->bar.y);

    // The wheel scrolls by three rows and stops at the last full page.
    const IRect list = f.state.font_list.rect;
    // Wheel events scroll the list only while the pointer is over it, so the point lies well
    // inside.
    const IPoint inside{list.x + 20, list.y + 30};
    f.send(WheelEvent{inside, -120, {}, {}});
    EXPECT_EQ(f.state.font_list.first_row, 98u);
    // One row short of the end: 289 + 3 would be 292, but with 300 families and ten rows shown the
    // last full page begins at 290.
    f.state.font_list.first_row = 289;
    f.send(WheelEvent{inside, -120, {}, {}});
    EXPECT_EQ(f.state.font_list.first_row, 290u);

    // A row click applies its family to the defaults and closes the list.
    f.press(inside.x, list.y + 4 + 22 * 3 + 2);
    EXPECT_FALSE(f.state.font_list.open);
    // The press was at offset 4 + 66 + 2 = 72, two pixels into row 3 of the page. With 290 as the
    // first row that is family 293.
    EXPECT_EQ(text_of(f.state.default_font), "Family 293");
}

TEST(ToolbarFontList, ShortListsAndMissingFamilies) {
    ToolbarFixture f;
    FixedTextEngine few{10, 20, {"Alpha", "Beta", "Gamma"}};
    f.state.text = &few;
    // A saved font may be absent from the engine's families. The list has no row to centre on then
    // and opens at the top.
    f.state.default_font = shared_text("Not Installed");
    f.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Text)));
    f.run(toolbar_command(kCmdFontList));
    ASSERT_TRUE(f.state.font_list.open);
    // With fewer than ten families the list shrinks to fit: three rows and the padding make 74
    // pixels.
    EXPECT_EQ(f.state.font_list.rect.height, 8 + 3 * 22);
    EXPECT_EQ(f.state.font_list.first_row, 0u);
    // The font button closes it again.
    f.run(toolbar_command(kCmdFontList));
    EXPECT_FALSE(f.state.font_list.open);
}

// ---- Sliders ----------------------------------------------------------------------------------------

TEST(ToolbarSliders, DraggingOpacityEditsTheSelectedWatermarkAsOneStep) {
    ToolbarFixture f;
    f.place_watermark();
    // Kind 0 is the row of an untiled watermark, the one that holds the opacity slider.
    ASSERT_EQ(f.state.toolbar->row_kind, 0);
    const std::size_t steps = f.state.document.undo.size();
    const IRect track = f.rect_of(toolbar_command(kCmdOpacitySlider));
    // The press already sets a value, before any movement: the left end of the track is the
    // minimum, 0.05.
    f.press(track.x, track.y + 5);
    EXPECT_EQ(f.state.slider_drag.slider, 0);
    // While dragging, watermarks are drawn in a faster preview mode. The flag is read without a
    // session, so one left on would also affect later drawing; the release has to clear it.
    EXPECT_TRUE(watermark_fast_preview());
    EXPECT_FLOAT_EQ(f.selected().as<WatermarkData>()->opacity, 0.05f);
    f.move(track.x + track.width + 40, track.y + 5);  // past the end: the maximum
    EXPECT_FLOAT_EQ(f.selected().as<WatermarkData>()->opacity, 1.0f);
    // The default moves along with the selected object, so a watermark placed next has the same
    // opacity.
    EXPECT_FLOAT_EQ(f.state.watermark_opacity, 1.0f);
    // The last pixel of the track is at width - 1, so half of that is the middle: 0.05 + 0.95 *
    // 0.5 = 0.525.
    f.move(track.x + (track.width - 1) / 2, track.y + 5);
    f.release(track.x + (track.width - 1) / 2, track.y + 5);
    EXPECT_EQ(f.state.slider_drag.slider, kSliderNone);
    EXPECT_FALSE(watermark_fast_preview());
    // The press, two moves and the release make a single step, so one undo takes the whole drag
    // back.
    EXPECT_EQ(f.state.document.undo.size(), steps + 1);
    EXPECT_NEAR(f.selected().as<WatermarkData>()->opacity, 0.05f + 0.95f * 0.5f, 1e-4);
    // A drag back to the start value leaves no step.
    const float start = f.selected().as<WatermarkData>()->opacity;
    // The same pixel gives the same value again, so the edit ends without a change and must not be
    // recorded.
    f.press(track.x + (track.width - 1) / 2, track.y + 5);
    f.release(track.x + (track.width - 1) / 2, track.y + 5);
    EXPECT_FLOAT_EQ(f.selected().as<WatermarkData>()->opacity, start);
    EXPECT_EQ(f.state.document.undo.size(), steps + 1);
}

// ---- Watermark image --------------------------------------------------------------------------------

TEST(ToolbarWatermarkImage, AChosenFileMustLoadWithinTheImageLimits) {
    ToolbarFixture f;
    // The process id in the name keeps test processes that run at the same time from writing to or
    // deleting each other's file.
    const std::filesystem::path bad =
        std::filesystem::path(VELMORA_TEST_OUT) / ("not_an_image_" + std::to_string(::getpid()) + ".png");
    std::filesystem::create_directories(bad.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command opens the file.
    std::ofstream(bad) << "this is no image";
    f.fx.image_dialog_answer = bad.string();
    f.run(toolbar_command(kCmdWatermarkSource, 1));
    EXPECT_FALSE(f.state.watermark_is_image);
    // The path is checked as well as the switch: a file that doesn't load must not be remembered,
    // or the tool would later take it for a chosen image.
    EXPECT_FALSE(f.state.watermark_image_path);
    std::filesystem::remove(bad);

    f.fx.image_dialog_answer = data_file("render/icons_24.png");
    f.run(toolbar_command(kCmdWatermarkSource, 1));
    EXPECT_TRUE(f.state.watermark_is_image);
    EXPECT_EQ(f.state.watermark_image_path, data_file("render/icons_24.png"));
    // The watermark tool with an image already chosen asks nothing.
    f.fx.clear();
    // Effects were cleared just above, so the count of 0 below belongs to this command alone.
    f.run(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Watermark)));
    EXPECT_EQ(f.fx.image_dialogs, 0);
}

// ---- The property row follows the tool and the object -----------------------------------------------

TEST(ToolbarRow, FollowsTheToolAndTheSelectedObject) {
    ToolbarFixture f;
    // With no tool armed and nothing selected there are no properties to show.
    EXPECT_FALSE(f.state.toolbar->property_row_shown);
    f.click(toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Watermark)));
    EXPECT_EQ(f.state.toolbar->row_kind, 0);
    f.click(toolbar_command(kCmdWatermarkTiling, 1));
    // Tiling swaps the row for kind 1, which adds the spacing slider. Turning it off has to remove
    // the slider again, since spacing means nothing for a single watermark.
    EXPECT_EQ(f.state.toolbar->row_kind, 1);
    EXPECT_TRUE(toolbar_button_rect(*f.state.toolbar, toolbar_command(kCmdSpacingSlider)));
    f.click(toolbar_command(kCmdWatermarkTiling, 0));
    EXPECT_EQ(f.state.toolbar->row_kind, 0);
    EXPECT_FALSE(toolbar_button_rect(*f.state.toolbar, toolbar_command(kCmdSpacingSlider)));

    // Two texts: selecting one after the other keeps the layout.
    f.click(toolbar_command(kCmdClearTool));
    EXPECT_FALSE(f.state.toolbar->property_row_shown);
    // The texts are pushed straight into the document, without a begin or commit around them. The
    // undo count is therefore read just before the click on bold and compared with that, not with
    // a fixed number.
    for (float y : {150.0f, 250.0f}) {
        Annotation a;
        TextData t;
        t.x = 150, t.y = y;
        t.text = shared_text("Hi");
        t.font_family = shared_text("Fixed Sans");
        a.data = t;
        // No editor is involved to measure the text, so its size is worked out here with the
        // fixture's engine.
        measure_annotation(a, f.text);
        document_push(f.state.document, a);
    }
    select_object(f.state, f.fx, 0);
    // Kind 3 is the text row. It is shown although no tool is armed: the selected object decides.
    EXPECT_EQ(f.state.toolbar->row_kind, 3);
    // A copy and not a reference, because selecting the other text may replace the layout held by
    // the state.
    const ToolbarLayout before = *f.state.toolbar;
    f.fx.clear();
    select_object(f.state, f.fx, 1);
    EXPECT_EQ(f.state.toolbar->bar, before.bar);
    EXPECT_EQ(f.state.toolbar->buttons.size(), before.buttons.size());
    // Bold goes to the selected text as one undo step.
    const std::size_t steps = f.state.document.undo.size();
    f.click(toolbar_command(kCmdToggleBold));
    EXPECT_TRUE(f.state.document.objects[1].as<TextData>()->bold);
    // The other text must stay as it was: the change goes to the selected object, not to each text
    // in the document.
    EXPECT_FALSE(f.state.document.objects[0].as<TextData>()->bold);
    EXPECT_EQ(f.state.document.undo.size(), steps + 1);
}

// ---- Hover and tooltips -----------------------------------------------------------------------------

TEST(ToolbarHover, RepaintsTheButtonNotTheBarAndShowsTheTooltipAfterTheTimer) {
    ToolbarFixture f;
    const IRect arrow = f.rect_of(toolbar_command(kCmdSelectTool, kArrow));
    f.hover(arrow.x + 3, arrow.y + 3);
    EXPECT_EQ(f.state.hovered_item, kCmdSelectTool);
    ASSERT_EQ(f.fx.repaints.size(), 1u);
    // One repaint, of the button with a margin of one pixel. Repainting the whole bar for each
    // pointer move would cost far more.
    EXPECT_EQ(f.fx.repaints[0], grow_rect(arrow, 1));
    ASSERT_FALSE(f.fx.timers_set.empty());
    // The tooltip isn't shown at once; the hover only sets its timer.
    EXPECT_EQ(f.fx.timers_set.back(), (std::pair<std::uint32_t, std::uint32_t>{kTimerTooltip, 400}));
    // Another tool button is another hover, though its code is the same.
    const IRect rect = f.rect_of(toolbar_command(kCmdSelectTool, 0));
    // Choosing the button by code alone would miss this move, as both share kCmdSelectTool. The
    // cleared list makes the repaint below the only one.
    f.fx.clear();
    f.hover(rect.x + 3, rect.y + 3);
    ASSERT_EQ(f.fx.repaints.size(), 1u);
    // The old button loses its highlight and the new one gains it, in one repaint that covers
    // both.
    EXPECT_EQ(f.fx.repaints[0], *union_rect(grow_rect(arrow, 1), grow_rect(rect, 1)));

    // The timer is sent by hand, so the test doesn't wait for real time to pass.
    f.send(TimerEvent{kTimerTooltip, {}});
    ASSERT_TRUE(f.state.tooltip);
    EXPECT_EQ(f.state.tooltip->text, "Rectangle tool · 1");
    // Under the bar, centred on the button.
    EXPECT_EQ(f.state.tooltip->rect.y, f.state.toolbar->bar.y + f.state.toolbar->bar.height + 6);
    EXPECT_EQ(f.state.tooltip->rect.x + f.state.tooltip->rect.width / 2, rect.x + rect.width / 2);
    // Leaving the bar drops it.
    const IRect tip = f.state.tooltip->rect;
    f.fx.clear();
    f.hover(300, 200);
    EXPECT_FALSE(f.state.tooltip);
    EXPECT_EQ(f.state.hovered_item, kHoverNone);
    ASSERT_EQ(f.fx.repaints.size(), 1u);
    // The area must include the tooltip grown by 2, or parts of its edge would stay on the screen,
    // together with the button that loses its highlight.
    EXPECT_EQ(f.fx.repaints[0], *union_rect(grow_rect(rect, 1), grow_rect(tip, 2)));
}

TEST(ToolbarTooltips, TextsWithTheirKeys) {
    ToolbarFixture f;
    // The modifier value 2 gives the "Ctrl+" in the label expected for saving.
    f.state.save_hotkey = {'S', 2};
    // A key of 0 means that none is assigned: the tooltip then ends after its text, with no dot
    // and no key.
    f.state.tool_keys.glow = 0;
    f.state.pin_key = 0;
    // An empty text means that the command has no tooltip, as for bold; it is not a tooltip with
    // an empty string.
    struct Case {
        ToolbarCommand command;
        std::optional<std::string> text;
    } cases[] = {
        {toolbar_command(kCmdSelectTool, kArrow), "Arrow tool · 2"},
        {toolbar_command(kCmdSelectTool, std::uint8_t(AnnotationKind::Glow)), "Spotlight"},  // key 0
        {toolbar_command(kCmdClearTool), "Move selection · V"},
        {toolbar_command(kCmdSaveAs), "Save as… · Ctrl+S"},
        {toolbar_command(kCmdCopy), "Copy · Ctrl+C"},
        {toolbar_command(kCmdPin), "Pin to screen"},
        {toolbar_command(kCmdSelectColorSlot, 0, 0), "#E53935 · double-click to change"},
        {toolbar_command(kCmdOpacitySlider), "Opacity · drag to adjust"},
        {toolbar_command(kCmdToggleBold), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tooltip_text(f.state, c.command), c.text) << int(c.command.code);
    // Without a key there is no label, even though a modifier is given.
    EXPECT_EQ(hotkey_label_opt(0, 2, f.state.key_char_map), std::nullopt);
    const std::string gradient = *tooltip_text(f.state, toolbar_command(kCmdSelectColorSlot, 0, 2));
    // A find from the back that starts at position 0 can match only there, so this checks that the
    // text begins with a colour. The next check looks for the arrow and the second colour; the
    // gradient's actual colours are left open.
    EXPECT_EQ(gradient.rfind("#", 0), 0u);
    EXPECT_NE(gradient.find(" → #"), std::string::npos);
}

}  // namespace
}  // namespace velmora::testing
