// bar_test.cpp: the long-screenshot bar without windows: its geometry, the handlers and commands driven
// through a recording fake, and the preview.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/relay_slots.h"
#include "i18n/texts.h"
#include "longshot/longshot_bar.h"
#include "longshot/longshot_fixture.h"

namespace velmora {
namespace {

using test::at;

// Tests the long-screenshot bar in three layers: functions that compute rectangles from metrics
// and a screen, handlers that change a LongshotBar and ask for outside actions through
// LongshotBarEffects, and painting. BarFixture joins a bar to an engine that has already stitched
// a scripted scroll, and FakeEffects logs requests in order, so a test can check both the
// resulting state and the sequence of actions. The tip and status tests depend on the process-wide
// UI language and set it themselves first.
TEST(LongshotGeometry, BarWidthAndPlacement) {
    const VirtualRect screen{0, 0, 1920, 1080};
    const LongshotMetrics narrow = longshot_metrics(1, 300);
    EXPECT_EQ(narrow.bar_width, 470);
    // The bar is centred under the region with a gap of 6: x = 400 + 300 / 2 - 470 / 2 = 315 and y
    // = 200 + 300 + 6 = 506.
    EXPECT_EQ(bar_window_rect({400, 200, 300, 300}, narrow, screen), (IRect{315, 506, 470, 40}));
    // The bar follows the region's width within limits: 300 was raised to 470 and 1000 is lowered
    // to 760 here, while at scale 2 the same 1000 is kept because the upper limit grows with the
    // scale.
    EXPECT_EQ(longshot_metrics(1, 1000).bar_width, 760);
    EXPECT_EQ(longshot_metrics(2, 1000).bar_width, 1000);
    EXPECT_EQ(longshot_metrics(1.5f, 100).bar_height, 60);

    // Bottom within 46 px of the screen's bottom: above the region.
    EXPECT_EQ(bar_window_rect({400, 200, 300, 835}, narrow, screen).y, 200 - 40 - 6);
    // The exact edge: the region ends at 1034, and 1034 + 6 + 40 = 1080 still fits. One row more
    // gives 1081, which sends the bar above the region.
    EXPECT_EQ(bar_window_rect({400, 200, 300, 834}, narrow, screen).y, 200 + 834 + 6);
}

TEST(LongshotGeometry, BarStaysOnAVirtualScreenThatDoesNotStartAtZero) {
    // A monitor above the primary one: the virtual screen runs from y = -1080 to 1080.
    const VirtualRect screen{-1920, -1080, 3840, 2160};
    // The screen's edges are origin plus size, here -1080 + 2160 = 1080 at the bottom and -1920 +
    // 3840 = 1920 at the right. In the first case the region ends at 1060 and would need 1106, so
    // the bar goes above it.
    const LongshotMetrics m = longshot_metrics(1, 300);
    // Near the bottom of the whole screen (not of its height from 0): above the region.
    EXPECT_EQ(bar_window_rect({0, 800, 300, 260}, m, screen).y, 800 - 46);
    // A region filling the screen: above would leave the screen, so the bar sits at its top.
    EXPECT_EQ(bar_window_rect({-1920, -1080, 3840, 2160}, m, screen).y, -1080);
    // Sides: a narrow region at the left edge keeps the wide bar on the screen.
    EXPECT_EQ(bar_window_rect({-1920, 0, 100, 100}, m, screen).x, -1920);
    // Centring would put the bar at 1820 + 50 - 235 = 1635, past the right edge, so it is pulled
    // back to 1450.
    EXPECT_EQ(bar_window_rect({1820, 0, 100, 100}, m, screen).x, 1920 - 470);
}

TEST(LongshotGeometry, ButtonsRightToLeftAndHitTest) {
    const LongshotMetrics m = longshot_metrics(1, 470);
    const std::vector<BarButton> b = layout_bar_buttons(m);
    ASSERT_EQ(b.size(), 4u);
    // The list starts with the rightmost button, and the last field is the command id, which runs
    // the other way: b[0] is id 3 at x = 436 and b[3] is id 0 at x = 340. Neighbours are 32 apart,
    // 28 for the button and 4 for the gap.
    EXPECT_EQ(b[0], (BarButton{470 - 6 - 28, 0, 28, 40, 3}));
    EXPECT_EQ(b[3], (BarButton{470 - 6 - 28 - 3 * 32, 0, 28, 40, 0}));
    EXPECT_EQ(hit_test_bar_button(b, b[0].x, 0), 3);
    // Right and bottom edges are exclusive: offset 27 and row 39 are the last inside, 28 and 40
    // the first outside.
    EXPECT_EQ(hit_test_bar_button(b, b[0].x + 27, 39), 3);
    EXPECT_EQ(hit_test_bar_button(b, b[0].x + 28, 10), kNoButton);
    EXPECT_EQ(hit_test_bar_button(b, b[3].x, 40), kNoButton);
}

TEST(LongshotGeometry, PreviewBesideTheRegionOrNone) {
    const VirtualRect screen{0, 0, 1920, 1080};
    // The preview is 240 wide with a gap of 10. A region 80 rows tall gets the minimum of 120, and
    // with its bottom at 180 the preview starts at 60. For the full-height region plain bottom
    // alignment would give y = 1080 - 560 = 520; a margin of 10 to the screen's edge makes it 510.
    const LongshotMetrics m = longshot_metrics(1, 300);
    // More room right: right of the region, bottom-aligned with it.
    EXPECT_EQ(preview_window_rect({100, 200, 300, 400}, m, screen), (IRect{410, 200, 240, 400}));
    // More room left.
    EXPECT_EQ(preview_window_rect({1500, 100, 300, 80}, m, screen), (IRect{1250, 60, 240, 120}));
    // Less than 120 px of room on both sides.
    EXPECT_EQ(preview_window_rect({100, 0, 1720, 500}, m, screen), std::nullopt);
    // Tall regions: at most 560 rows, kept inside the screen.
    EXPECT_EQ(preview_window_rect({100, 0, 300, 1080}, m, screen), (IRect{410, 510, 240, 560}));
}

TEST(LongshotTexts, TipsAndStatus) {
    set_current_ui_language(UiLanguage::En);
    // The argument is the command id of a button, not its place in the list that
    // layout_bar_buttons returns.
    EXPECT_EQ(longshot_tip_text(0), "Undo \u00B7 Ctrl+Z");
    EXPECT_EQ(longshot_tip_text(1), "Save as \u00B7 Ctrl+S");
    EXPECT_EQ(longshot_tip_text(2), "Done (copy & save) \u00B7 Enter");
    EXPECT_EQ(longshot_tip_text(3), "Cancel \u00B7 Esc");

    test::PageScene scene;
    test::ScriptRun run = test::run_script(scene, {at(0), at(0)});
    EXPECT_EQ(longshot_status(*run.engine), LongshotText::ScrollHint);
    // The frames at 700 and 900 share no rows with the stitched ones, so they cannot be located.
    // The states below are then added to this same engine, which shows the precedence: Finished
    // hides the failure, and Cancelled hides Finished.
    test::ScriptRun failing = test::run_script(scene, {at(0), at(0), at(700), at(900)});
    EXPECT_EQ(longshot_status(*failing.engine), LongshotText::StitchFailed);
    failing.engine->set_finished(true);
    EXPECT_EQ(longshot_status(*failing.engine), LongshotText::Finished);
    failing.engine->set_stopped();
    EXPECT_EQ(longshot_status(*failing.engine), LongshotText::Cancelled);
}

// Records what the handlers ask for.
struct FakeEffects final : LongshotBarEffects {
    // Kept in call order, because several tests compare the sequence and not just the presence of
    // a request.
    std::vector<std::string> calls;
    // Left empty, the dialog counts as cancelled.
    std::optional<std::string> dialog_answer;
    std::optional<SaveDialogRequest> asked;
    bool folders_exist = true;
    void repaint() override { calls.push_back("repaint"); }
    void destroy_bar() override { calls.push_back("destroy"); }
    void set_tip_timer() override { calls.push_back("tip timer"); }
    void kill_tip_timer() override { calls.push_back("kill tip timer"); }
    // Not logged, so lists compared in full do not have to mention it.
    void track_mouse_leave() override {}
    void hide_tip() override { calls.push_back("hide tip"); }
    std::optional<IRect> tip_box;
    bool show_tip(IRect box, std::string_view text) override {
        tip_box = box;
        calls.push_back("show tip " + std::string(text));
        return true;
    }
    std::optional<std::string> choose_save_path(const SaveDialogRequest& request) override {
        calls.push_back("dialog");
        asked = request;
        return dialog_answer;
    }
    void unregister_hotkeys() override { calls.push_back("hotkeys off"); }
    void register_hotkeys() override { calls.push_back("hotkeys on"); }
    // A fixed time, 2026-03-04 05:06:07, makes the suggested file name predictable:
    // velmora-20260304-050607.
    FileNameTime now() override { return {{2026, 3, 4, 5, 6, 7}, 0}; }
    bool is_folder(const std::string&) override { return folders_exist; }
    std::filesystem::path default_save_dir() override { return "C:\\Users\\me\\Pictures\\velmora"; }
};

struct BarFixture {
    test::PageScene scene;
    // Uses scene, so it has to stay declared after it. The first frame gives 120 rows and the
    // scroll by 40 adds one push, for 160 rows; undoing that push leaves 120.
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(40)});
    test::ScriptedSource* source = nullptr;
    LongshotBar bar;
    FakeEffects fx;
    BarFixture() {
        // The bar only borrows the engine; run owns it and has to outlive the bar.
        bar.engine = run.engine.get();
        bar.metrics = longshot_metrics(1, scene.width);
        bar.bar = {0, 0, bar.metrics.bar_width, bar.metrics.bar_height};
        bar.screen = {0, 0, 1920, 1080};
        bar.buttons = layout_bar_buttons(bar.metrics);
    }
};

TEST(LongshotBarCommands, SaveAsCancelledKeepsStitchingWithTheHotkeysBackOn) {
    set_current_ui_language(UiLanguage::En);
    BarFixture f;
    f.bar.last_save_ext = "jpg";
    f.bar.last_save_dir = "D:\\shots";
    on_bar_hotkey(f.bar, 304, f.fx);
    // Enter and Esc belong to the dialog while it is open: the hotkeys are off around it.
    const std::vector<std::string> want{"repaint", "hotkeys off", "dialog", "hotkeys on", "repaint"};
    EXPECT_EQ(f.fx.calls, want);
    ASSERT_TRUE(f.fx.asked);
    EXPECT_EQ(f.fx.asked->file_name, "velmora-20260304-050607.jpg");
    EXPECT_EQ(f.fx.asked->extension, "jpg");
    EXPECT_EQ(f.fx.asked->folder, "D:\\shots");
    EXPECT_FALSE(f.bar.close);
    EXPECT_FALSE(f.bar.engine->finished());
    EXPECT_FALSE(f.bar.engine->stopped());
    EXPECT_EQ(f.bar.engine->rows(), 160u);  // the rows are all still there
}

TEST(LongshotBarCommands, SaveAsWithAPathRemembersItAndCloses) {
    BarFixture f;
    f.fx.folders_exist = false;
    f.fx.dialog_answer = "C:\\out\\Long.PNG";
    // These slots outlive a single test, so old values are cleared first; otherwise the checks
    // below could pass on something left by another test.
    relay_slots().pending_save_ext.clear();
    relay_slots().pending_save_dir.clear();
    on_bar_key(f.bar, BarKey::S, true, f.fx);
    EXPECT_EQ(f.fx.asked->folder, std::nullopt);  // neither folder exists
    EXPECT_EQ(f.fx.asked->file_name, "velmora-20260304-050607.png");
    EXPECT_TRUE(f.bar.close);
    EXPECT_TRUE(f.bar.engine->finished());
    EXPECT_EQ(f.fx.calls.back(), "destroy");
    // The extension comes from the chosen path and is stored in lower case: Long.PNG gives png,
    // while the path itself keeps its spelling.
    EXPECT_EQ(relay_slots().pending_save_ext.take(), "png");
    EXPECT_TRUE(relay_slots().pending_save_dir.take().has_value());
    ASSERT_TRUE(f.bar.chosen_path);
    EXPECT_EQ(f.bar.chosen_path->filename().string(), "Long.PNG");
}

TEST(LongshotBarCommands, KeysAndHotkeysRunTheirCommands) {
    struct Case {
        const char* name;
        std::function<void(BarFixture&)> act;
        bool stopped, finished, close;
        // 160 means the rows were left alone, 120 that the one push was undone.
        std::uint32_t rows;
    };
    const Case cases[] = {
        {"esc", [](BarFixture& f) { on_bar_key(f.bar, BarKey::Escape, false, f.fx); }, true, false, true,
         160},
        {"hotkey esc", [](BarFixture& f) { on_bar_hotkey(f.bar, 302, f.fx); }, true, false, true, 160},
        {"enter", [](BarFixture& f) { on_bar_key(f.bar, BarKey::Enter, false, f.fx); }, false, true, true,
         160},
        {"ctrl+z", [](BarFixture& f) { on_bar_key(f.bar, BarKey::Z, true, f.fx); }, false, false, false, 120},
        {"z alone", [](BarFixture& f) { on_bar_key(f.bar, BarKey::Z, false, f.fx); }, false, false, false,
         160},
        {"hotkey undo", [](BarFixture& f) { on_bar_hotkey(f.bar, 303, f.fx); }, false, false, false, 120},
        {"other hotkey", [](BarFixture& f) { on_bar_hotkey(f.bar, 101, f.fx); }, false, false, false, 160},
        {"click cancel", [](BarFixture& f) { on_bar_button_down(f.bar, f.bar.buttons[0].x + 1, 5, f.fx); },
         true, false, true, 160},
        {"click undo", [](BarFixture& f) { on_bar_button_down(f.bar, f.bar.buttons[3].x + 1, 5, f.fx); },
         false, false, false, 120},
    };
    // Each case gets its own fixture, as a command leaves the engine stopped, finished or shorter.
    for (const Case& c : cases) {
        BarFixture f;
        c.act(f);
        EXPECT_EQ(f.bar.engine->stopped(), c.stopped) << c.name;
        EXPECT_EQ(f.bar.engine->finished(), c.finished) << c.name;
        EXPECT_EQ(f.bar.close, c.close) << c.name;
        EXPECT_EQ(f.bar.engine->rows(), c.rows) << c.name;
        // The end state is painted once before the bar goes.
        if (c.close) {
            // Has to be an ASSERT: with fewer than two calls the unsigned size() - 2 below would
            // wrap and index out of range.
            ASSERT_GE(f.fx.calls.size(), 2u) << c.name;
            EXPECT_EQ(f.fx.calls[f.fx.calls.size() - 2], "repaint") << c.name;
            EXPECT_EQ(f.fx.calls.back(), "destroy") << c.name;
        }
    }
}

TEST(LongshotBarCommands, HoverArmsTheTipAndLeavingDropsIt) {
    set_current_ui_language(UiLanguage::En);
    BarFixture f;
    const BarButton undo = f.bar.buttons[3];
    // Moving over the button records its id as the hover, and the tip itself appears only when the
    // timer fires.
    on_bar_mouse_move(f.bar, undo.x + 2, 3, f.fx);
    EXPECT_EQ(f.bar.hover, 0);
    on_bar_timer(f.bar, kLongshotTipTimer, f.fx);
    EXPECT_EQ(f.bar.tip_state, TipState::Shown);
    EXPECT_EQ(f.fx.calls.back(), "show tip Undo \u00B7 Ctrl+Z");
    on_bar_mouse_leave(f.bar, f.fx);
    EXPECT_EQ(f.bar.hover, kNoButton);
    EXPECT_EQ(f.bar.tip_state, TipState::Hidden);
    // In this state neither moving nor the timer may ask for a tip again. The log is cleared first
    // because it still holds the tip shown above.
    f.bar.tip_state = TipState::Unavailable;
    f.fx.calls.clear();
    on_bar_mouse_move(f.bar, undo.x + 2, 3, f.fx);
    on_bar_timer(f.bar, kLongshotTipTimer, f.fx);
    EXPECT_EQ(std::count(f.fx.calls.begin(), f.fx.calls.end(), "show tip Undo \u00B7 Ctrl+Z"), 0);
}

TEST(LongshotBarCommands, TipCentredOnTheButtonBelowTheBarOrAboveNearTheBottom) {
    set_current_ui_language(UiLanguage::En);
    for (const int bar_y : {600, 1040}) {
        BarFixture f;
        // The screen ends at -50 + 1130 = 1080. A bar at 600 has room below it, while one at 1040
        // ends exactly on that edge, so its tip goes above.
        f.bar.screen = {-100, -50, 1920, 1130};  // the tip is placed relative to the screen's top-left
        f.bar.bar = {400, bar_y, f.bar.metrics.bar_width, 40};
        const BarButton undo = f.bar.buttons[3];
        on_bar_mouse_move(f.bar, undo.x + 1, 1, f.fx);
        on_bar_timer(f.bar, kLongshotTipTimer, f.fx);
        ASSERT_TRUE(f.fx.tip_box) << bar_y;
        const IRect box = *f.fx.tip_box;
        // Subtracting the screen's origin (-100, -50) adds 100 and 50. For the bar at 600 the top
        // is 650 and the tip starts at 696; the 14 is half of the 28 px button.
        const int bar_top = bar_y + 50, centre = 400 + 100 + undo.x + 14;
        if (bar_y == 600)
            EXPECT_EQ(box.y, bar_top + 40 + 6);
        else
            EXPECT_EQ(box.y, bar_top - box.height - 6);
        // One pixel of tolerance covers the integer halving of an odd width.
        EXPECT_LE(std::abs(box.x + box.width / 2 - centre), 1) << bar_y;
    }
}

TEST(LongshotBarCommands, RepeatedGrabErrorsEndTheSessionWithWhatWasStitched) {
    BarFixture f;  // the script has ended: every further grab fails
    // The fifth failed grab in a row ends the session, and the handler then closes the bar.
    for (int i = 0; i < 5; ++i) on_bar_timer(f.bar, kLongshotTickTimer, f.fx);
    EXPECT_TRUE(f.bar.close);
    EXPECT_EQ(f.fx.calls.back(), "destroy");
    LongshotEnd end = end_longshot(*f.bar.engine);
    // Two layers: the optional says whether there is anything to output, and the Result inside
    // says whether making it worked. A cancelled session leaves the optional empty.
    ASSERT_TRUE(end.result);
    ASSERT_TRUE(*end.result);
    EXPECT_EQ((*end.result)->height(), 160u);
}

TEST(LongshotBarCommands, EndOutputsNothingWhenCancelledAndReportsAnEmptyResult) {
    BarFixture f;
    f.bar.engine->set_stopped();
    EXPECT_FALSE(end_longshot(*f.bar.engine).result);
    // Nothing was ever grabbed: the error is the grab's, to be shown.
    LongshotEngine empty(8, 8, 100, std::make_unique<test::ScriptedSource>(), nullptr);
    for (int i = 0; i < 5; ++i) empty.step();
    LongshotEnd end = end_longshot(empty);
    ASSERT_TRUE(end.result);
    EXPECT_EQ(end.result->error(), "script ended");
}

TEST(LongshotPreview, RedrawsWhenTheRowsChangeAtTheSameHeight) {
    BarFixture f;
    f.bar.has_preview = true;
    EXPECT_TRUE(preview_needs_redraw(f.bar));
    // The preview remembers the revision it last drew, and a redraw is due when the engine's
    // differs. Undo raises the revision too, so going back to fewer rows is noticed.
    f.bar.preview_revision = f.bar.engine->revision();
    EXPECT_FALSE(preview_needs_redraw(f.bar));
    f.bar.engine->undo();
    EXPECT_TRUE(preview_needs_redraw(f.bar));
    f.bar.has_preview = false;
    EXPECT_FALSE(preview_needs_redraw(f.bar));
}

TEST(LongshotPreview, NearestSamplesBottomAligned) {
    BarFixture f;  // 64 x 160 stitched rows
    const ThemePalette& p = kDarkPalette;
    Result<Canvas> c = paint_longshot_preview(*f.bar.engine, 120, 200, 6, p);
    ASSERT_TRUE(c);
    // k = min(188 / 160, 108 / 64) = 1.175: 75 x 188 at x = 22, y = 6.
    const float k = std::min(188.0f / 160.0f, 108.0f / 64.0f);
    const int kw = static_cast<int>(64 * k), kh = static_cast<int>(160 * k);
    ASSERT_EQ(kw, 75);
    ASSERT_EQ(kh, 188);
    // Centred across and resting on the 6 px bottom margin.
    const int x0 = (120 - kw) / 2, y0 = 200 - kh - 6;
    // Away from the outline's rounded corners, which blend into the corner pixels.
    for (const auto& [col, row] :
         {std::pair{0, 5}, std::pair{10, 50}, std::pair{kw - 1, kh - 5}, std::pair{37, 100}}) {
        // Maps a preview pixel back to the stitched image with integer division: column 37 and row
        // 100 read column 37 * 64 / 75 = 31 and row 100 * 160 / 188 = 85.
        const std::uint32_t v = f.scene.page(static_cast<std::uint32_t>(col * 64 / kw),
                                             static_cast<std::uint32_t>(row * 160 / kh));
        const PremulPixel want{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), 255};
        EXPECT_EQ(c->pixel(x0 + col, y0 + row), want) << col << "," << row;
    }
    EXPECT_EQ(c->pixel(2, 2).a, 0);  // outside the image and its outline
}

TEST(LongshotPaint, BarPaintsWithAndWithoutRoomForTheStatus) {
    BarFixture f;
    ASSERT_TRUE(paint_longshot_bar(f.bar));
    f.bar.metrics = longshot_metrics(1, 470);
    f.bar.bar.width = 140;  // only the buttons fit
    // At this width the rightmost button starts at 140 - 6 - 28 = 106 and the leftmost at 10, so
    // all four fit but no space is left for the status text.
    f.bar.buttons = layout_bar_buttons({.s = 1, .bar_width = 140});
    Result<Canvas> narrow = paint_longshot_bar(f.bar);
    ASSERT_TRUE(narrow);
    // The canvas takes its width from the bar's rectangle, not from the metrics, which still say
    // 470.
    EXPECT_EQ(narrow->width(), 140);
}

}  // namespace
}  // namespace velmora
