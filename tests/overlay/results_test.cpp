// results_test.cpp: how a session ends in each of its results, with the workers' replies fed in through
// their slots: copy with its timeout, quick save with its toast, save as through the dialog, pin and the
// pin hand-back, long shot, the picked colour's text, and results that arrive after a recapture.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <tuple>

#include "app/relay_slots.h"
#include "app/theme.h"
#include "config/config.h"
#include "i18n/texts.h"
#include "output/output_jobs.h"
#include "overlay/color_text.h"
#include "overlay/interaction/keys.h"
#include "overlay/results.h"
#include "overlay_fixture.h"
#include "support/scratch.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr IRect kSel{50, 60, 100, 80};

fs::path scratch(const std::string& name) { return test::unique_scratch_dir(VELMORA_TEST_OUT, "overlay", name); }

// Builds the expected message from the same text table the session uses, so a change of wording
// does not break the comparisons; only the placeholder e is filled.
std::string with_e(OverlayText id, std::string_view e) {
    return fill_placeholders(overlay_text(id), {{"e", e}});
}

// Needs a selection around (70, 80) to (120, 120) before the call; kSel covers x 50 to 150 and y
// 60 to 140. The tool is put down afterwards so that later keys and presses do not draw again. A
// failing ASSERT returns from this helper only, not from the calling test.
void draw_rect(OverlayFixture& f) {
    f.arm(AnnotationKind::Rect);
    f.drag({70, 80}, {120, 120});
    f.arm(static_cast<AnnotationKind>(kNoTool));
    f.state.tool = kNoTool;
    ASSERT_EQ(f.state.document.objects.size(), 1u);
}

ModifierState alt() { return {.alt = true}; }

// The quick-save hotkey Alt+S, as the window delivers it (a system key).
void quick_save_key(OverlayFixture& f) { f.send(KeyDownEvent{'S', alt(), false, true, true, {}}); }

// Plays the worker: fills the slot first, then sends the message that makes the session read it.
// The generation is read at the time of the call, so the quick save must already have been started
// in the current round, or deliver refuses the result and the ASSERT fails.
void deliver_quick_save(OverlayFixture& f, Result<std::string> r) {
    ASSERT_TRUE(quick_save_job_slot().deliver(f.state.result_generation, std::move(r)));
    f.send(WorkerResultEvent{WorkerResultKind::QuickSaveDone, {}});
}

TEST(OverlayCopy, BakesTheSelectionAndClosesWhenTheClipboardAnswers) {
    // Success and failure both end the session with Done; the only difference is whether an error
    // is left to show after the close.
    for (const bool fails : {false, true}) {
        OverlayFixture f;
        f.select(kSel);
        f.key('C', ctrl());
        ASSERT_EQ(f.fx.copy_jobs.size(), 1u);
        // A reference into the recorded list, used until the end of the pass, so no second copy
        // may be queued meanwhile.
        const CopyJob& job = f.fx.copy_jobs[0];
        EXPECT_EQ(job.image.width(), 100u);
        EXPECT_EQ(job.image.height(), 80u);
        // The first pixel is the fixture's opaque grey; 200 is C8 in hex, the same colour the
        // picker test below reads as #C8C8C8.
        EXPECT_EQ(std::vector<std::uint8_t>(job.image.data(), job.image.data() + 4),
                  (std::vector<std::uint8_t>{200, 200, 200, 255}));
        EXPECT_EQ(job.generation, f.state.result_generation);
        // back() looks at the timer set last, so timers set earlier in the session do not matter.
        EXPECT_EQ(f.fx.timers_set.back(), (std::pair<std::uint32_t, std::uint32_t>{kTimerCopyTimeout, 3000}));
        EXPECT_TRUE(f.fx.outcomes.empty());  // open until the clipboard answers

        f.send(WorkerResultEvent{WorkerResultKind::CopyDone, {}});  // a message with no result: not the answer
        EXPECT_TRUE(f.fx.outcomes.empty());

        // True because the session still waits for this generation; the timeout and recapture
        // tests cover the refusals.
        ASSERT_TRUE(copy_job_slot().deliver(job.generation, fails ? Result<void>(fail("busy")) : ok()));
        f.send(WorkerResultEvent{WorkerResultKind::CopyDone, {}});
        EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
        EXPECT_TRUE(f.fx.errors.empty());
        // The failure is recorded as an error for after the close, not in errors, because the
        // overlay goes away even when the clipboard refused the image.
        EXPECT_EQ(f.fx.errors_after_close,
                  fails ? std::vector<std::string>{with_e(OverlayText::CopyFailed, "busy")} : std::vector<std::string>{});
    }
}

TEST(OverlayCopy, WithoutASelectionTheOverlayJustCloses) {
    OverlayFixture f;
    f.key(kVkReturn);
    EXPECT_TRUE(f.fx.copy_jobs.empty());
    EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
}

TEST(OverlayCopy, TimeoutClosesAndALateFailureIsTheWorkersToShow) {
    OverlayFixture f;
    f.select(kSel);
    f.key('C', ctrl());
    // Kept before the timeout, so that the late reply below carries the number of the copy that
    // was given up.
    const std::uint64_t generation = f.fx.copy_jobs.at(0).generation;
    f.send(TimerEvent{kTimerCopyTimeout, {}});
    EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
    EXPECT_FALSE(f.state.copy_in_flight);
    // The worker finds nobody waiting and shows its failure itself (output jobs test that side).
    EXPECT_FALSE(copy_job_slot().deliver(generation, fail("busy")));
}

TEST(OverlayCopy, AFailureThatArrivedAsTheOverlayClosedIsStillShown) {
    OverlayFixture f;
    f.select(kSel);
    f.key('C', ctrl());
    // Only the slot is filled and no WorkerResultEvent follows, so close_as_done itself has to
    // look for a waiting result; otherwise the failure would be lost with the session.
    ASSERT_TRUE(copy_job_slot().deliver(f.state.result_generation, fail("busy")));
    close_as_done(f.state, f.fx);  // e.g. the window closed before the message was read
    EXPECT_EQ(f.fx.errors_after_close, std::vector<std::string>{with_e(OverlayText::CopyFailed, "busy")});
}

TEST(OverlayRecapture, ResultsOfTheOldRoundDoNotEndTheNewOne) {
    OverlayFixture f;
    // The 1 matches the Alt that quick_save_key sends; without this setting the key would start no
    // job.
    f.state.quick_save_hotkey = {'S', 1};
    f.select(kSel);
    f.key('C', ctrl());
    const std::uint64_t old_copy = f.fx.copy_jobs.at(0).generation;
    // A recapture during a copy gives the copy up and changes the generation, which is what makes
    // the old worker's reply undeliverable.
    f.send(RecaptureEvent{});
    EXPECT_FALSE(f.state.copy_in_flight);
    EXPECT_NE(f.state.result_generation, old_copy);
    EXPECT_FALSE(copy_job_slot().deliver(old_copy, ok()));
    // The message can still arrive although its result was refused. With nothing in the slot it
    // must not end the new round, which the empty outcomes at the end confirm.
    f.send(WorkerResultEvent{WorkerResultKind::CopyDone, {}});

    // A quick save of the new round, then a late one of the round before it.
    f.select(kSel);
    quick_save_key(f);
    ASSERT_EQ(f.fx.quick_save_jobs.size(), 1u);
    // The number was taken from a copy but is tried on the quick-save slot: a generation belongs
    // to the round, not to one kind of job, so both slots refuse it.
    EXPECT_FALSE(quick_save_job_slot().deliver(old_copy, std::string("old.png")));
    f.send(WorkerResultEvent{WorkerResultKind::QuickSaveDone, {}});
    EXPECT_TRUE(f.state.quick_save_in_flight);
    EXPECT_TRUE(f.fx.outcomes.empty());
}

TEST(OverlayQuickSave, ToastThenCloseOnTimerOrClick) {
    // end is the action that dismisses the toast, and located tells whether that action must also
    // ask for the saved file to be located.
    struct Case {
        const char* what;
        std::function<void(OverlayFixture&)> end;
        bool located;
    };
    // The click inside takes its position from the toast's own rect, so it may run only while a
    // toast is up; the ASSERT on f.state.toast before c.end guards that. The point (1, 1) is clear
    // of the toast, which sits below kSel.
    const Case cases[] = {
        {"timer", [](OverlayFixture& f) { f.send(TimerEvent{kTimerToast, {}}); }, false},
        {"click inside", [](OverlayFixture& f) { f.press(f.state.toast->rect.x + 2, f.state.toast->rect.y + 2); }, true},
        {"click outside", [](OverlayFixture& f) { f.press(1, 1); }, false},
        {"Enter", [](OverlayFixture& f) { f.key(kVkReturn); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayFixture f;
        f.state.quick_save_hotkey = {'S', 1};
        f.state.quick_save.dir = "D:\\shots";
        f.select(kSel);
        quick_save_key(f);
        ASSERT_EQ(f.fx.quick_save_jobs.size(), 1u);
        // The folder set on the session travels inside the job, so the worker needs nothing from
        // the session's state.
        EXPECT_EQ(f.fx.quick_save_jobs[0].config.dir, std::optional<std::string>("D:\\shots"));
        EXPECT_TRUE(f.state.quick_save_in_flight);
        f.key(kVkEscape);  // ignored while the file is written
        f.send(MouseUpEvent{MouseButton::Right, {5, 5}, {}, {}});
        EXPECT_TRUE(f.fx.outcomes.empty());
        // The running save blocks another: the count stays at 1 until the reply clears
        // quick_save_in_flight.
        quick_save_key(f);  // and no second one
        EXPECT_EQ(f.fx.quick_save_jobs.size(), 1u);

        deliver_quick_save(f, std::string("D:\\shots\\shot-1.png"));
        ASSERT_TRUE(f.state.toast);
        // The toast names only the last part of the path, shot-1.png, while the locate request
        // further down uses the full path.
        EXPECT_EQ(f.state.toast->text,
                  fill_placeholders(overlay_text(OverlayText::SavedToast), {{"name", "shot-1.png"}}));
        // A successful save does not end the session by itself; it starts the toast timer, and the
        // close comes from that timer or from the user.
        EXPECT_EQ(f.fx.timers_set.back(), (std::pair<std::uint32_t, std::uint32_t>{kTimerToast, 2000}));
        f.key('1');  // the toast takes every key
        EXPECT_EQ(f.state.tool, kNoTool);
        EXPECT_TRUE(f.fx.outcomes.empty());

        // Whichever way the toast goes, it must leave exactly one Done, and only the click inside
        // adds a locate request.
        c.end(f);
        EXPECT_FALSE(f.state.toast);
        EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
        EXPECT_EQ(f.fx.located,
                  c.located ? std::vector<std::string>{"D:\\shots\\shot-1.png"} : std::vector<std::string>{});
    }
}

TEST(OverlayQuickSave, WithoutNotifyClosesAsSoonAsTheFileIsWritten) {
    OverlayFixture f;
    f.state.quick_save_hotkey = {'S', 1};
    // With notify off there is no toast to wait for, so the result message itself closes the
    // session.
    f.state.quick_save.notify = false;
    f.select(kSel);
    quick_save_key(f);
    deliver_quick_save(f, std::string("D:\\a.png"));
    EXPECT_FALSE(f.state.toast);
    EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
}

TEST(OverlayQuickSave, AFailureIsShownAndTheOverlayStaysForAnotherTry) {
    OverlayFixture f;
    f.state.quick_save_hotkey = {'S', 1};
    f.select(kSel);
    quick_save_key(f);
    deliver_quick_save(f, fail("disk full"));
    // Unlike a failed copy, this error is shown while the overlay is open, so it lands in errors
    // and not in errors_after_close.
    EXPECT_EQ(f.fx.errors, std::vector<std::string>{with_e(OverlayText::QuickSaveFailed, "disk full")});
    EXPECT_TRUE(f.fx.outcomes.empty());
    EXPECT_FALSE(f.state.quick_save_in_flight);
    // Works only because the failure cleared quick_save_in_flight; the count of 2 is the failed
    // job plus this one.
    quick_save_key(f);
    EXPECT_EQ(f.fx.quick_save_jobs.size(), 2u);
}

TEST(OverlayQuickSave, APathWithAQuoteIsNotLocated) {
    OverlayFixture f;
    f.state.quick_save_hotkey = {'S', 1};
    f.select(kSel);
    quick_save_key(f);
    deliver_quick_save(f, std::string("D:\\a\"b.png"));
    // The click still dismisses the toast and ends the session; only the locate request is left
    // out when the path contains a double quote.
    f.press(f.state.toast->rect.x + 1, f.state.toast->rect.y + 1);
    EXPECT_TRUE(f.fx.located.empty());
    EXPECT_EQ(f.fx.outcomes.size(), 1u);
}

TEST(OverlayQuickSave, RefusedInPinEditAndWithoutASelection) {
    OverlayFixture f;
    f.state.quick_save_hotkey = {'S', 1};
    quick_save_key(f);
    EXPECT_TRUE(f.fx.quick_save_jobs.empty());
    f.select(kSel);
    f.state.pin_edit = true;
    // Called directly, past the key handling, so the refusal in pin-edit mode has to come from
    // quick_save_selection itself. A selection exists here, which leaves pin_edit as the reason.
    quick_save_selection(f.state, f.fx);
    EXPECT_TRUE(f.fx.quick_save_jobs.empty());
}

TEST(OverlayQuickSave, ToastPlacement) {
    // Text 100 x 20 at scale 1: the toast is 128 x 36; gap 8, margin 4; image 400 x 300.
    struct Case {
        std::optional<IRect> selection;
        IRect toast;
    };
    // First case: x = 50 + 100/2 - 128/2 = 36 and y = 60 + 80 + 8 = 148. Second: below would start
    // at 298 and not fit in 300, so y = 200 - 8 - 36 = 156. Third: neither side fits, so y = 300 -
    // 4 - 36 = 260, and x = -14 is raised to the margin 4. Fourth: centring gives x = 286, limited
    // to 400 - 128 - 4 = 268. Last: x = (400 - 128) / 2 = 136 and y is the gap, 8.
    const Case cases[] = {
        {IRect{50, 60, 100, 80}, {36, 148, 128, 36}},     // below the selection, centred on it
        {IRect{50, 200, 100, 90}, {36, 156, 128, 36}},    // no room below: above it
        {IRect{0, 10, 100, 285}, {4, 260, 128, 36}},      // no room above either: at the bottom, x clamped
        {IRect{300, 60, 100, 80}, {268, 148, 128, 36}},   // x clamped at the right margin
        {std::nullopt, {136, 8, 128, 36}},                // no selection: the top of the image
    };
    for (const Case& c : cases) {
        OverlayFixture f;
        f.state.selection = c.selection;
        EXPECT_EQ(toast_rect(f.state, 100, 20), c.toast);
    }
}

// Gives the save-as tests a fixed clock and an environment that knows only USERPROFILE, so
// proposed names and folders can be compared exactly. The profile is a scratch folder, which keeps
// the default save folder away from the real user's files.
class OverlaySaveAs : public ::testing::Test {
  protected:
    void SetUp() override {
        // The 2 matches the Ctrl that the tests send with S.
        f.state.save_hotkey = {'S', 2};
        f.fx.output_effects.now = [] {
            return FileNameTime{LocalTime{2026, 12, 19, 7, 5, 9}, 0};
        };
        f.fx.output_effects.env = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "USERPROFILE") return profile.string();
            return std::nullopt;
        };
        // These slots outlive a test, so a folder or extension left by an earlier one would
        // otherwise be read as this test's result.
        relay_slots().pending_save_dir.clear();
        relay_slots().pending_save_ext.clear();
    }
    OverlayFixture f;
    fs::path profile = scratch("save_as_profile");
};

TEST_F(OverlaySaveAs, TheDialogIsOpenedWithNameFolderAndExtension) {
    const fs::path existing = scratch("save_as_last");
    // The first four fields are set on the session before Ctrl+S, and expected is the whole
    // request: folder, file name, extension. A folder of nullopt means that none is proposed.
    struct Case {
        std::optional<std::string> name_template, ext, dir;
        NameStyle style;
        SaveDialogRequest expected;
    };
    // Without a template the style decides: Datetime adds the time, Date leaves it out. A template
    // wins over the style, but only its last path part becomes the name, so the third case gives
    // shot_ with year and month. The fourth ends in a backslash and leaves no name, which falls
    // back to the date-and-time form although the style is Date. A last folder that does not exist
    // is dropped, and a missing extension becomes png.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, NameStyle::Datetime, {std::nullopt, "velmora-20261219-070509.png", "png"}},
        {std::nullopt, "jpg", existing.string(), NameStyle::Date, {existing.string(), "velmora-20261219.jpg", "jpg"}},
        {"%USERPROFILE%\\shot_$yyyy$$MM$", "webp", "Z:\\no\\such", NameStyle::Date, {std::nullopt, "shot_202612.webp", "webp"}},
        {"shots\\", std::nullopt, std::nullopt, NameStyle::Date, {std::nullopt, "velmora-20261219-070509.png", "png"}},
    };
    f.select(kSel);
    for (const Case& c : cases) {
        // One session serves all cases: no answer is set for the dialog, which counts as cancelled
        // and keeps the session open. The list is cleared so that each pass sees just its own
        // request.
        f.fx.save_dialogs.clear();
        f.state.file_name_template = c.name_template;
        f.state.last_save_ext = c.ext;
        f.state.last_save_dir = c.dir;
        f.state.name_style = c.style;
        f.key('S', ctrl());
        ASSERT_EQ(f.fx.save_dialogs.size(), 1u);
        EXPECT_EQ(f.fx.save_dialogs[0], c.expected);
    }
    // The default folder is offered once it exists.
    fs::create_directories(profile / "Pictures" / "velmora");
    f.fx.save_dialogs.clear();
    f.state.last_save_dir.reset();
    f.key('S', ctrl());
    ASSERT_EQ(f.fx.save_dialogs.size(), 1u);
    EXPECT_TRUE(f.fx.save_dialogs[0].folder.has_value());
}

TEST(OverlaySaveAsName, ADefaultConfigurationProposesTheQuickSaveNameTemplate) {
    // From the configuration as a capture session sees it: no quick-save name set means its default.
    struct Case {
        std::optional<std::string> name;
        std::string expected;
    };
    // A missing name and an empty one must give the same default. In the last case hour 7 and
    // minute 5 are padded to two digits each, giving 0705.
    const Case cases[] = {
        {std::nullopt, "velmora_2026-12-19_07-05-09.png"},
        {"", "velmora_2026-12-19_07-05-09.png"},
        {"cap_$HH$$mm$", "cap_0705.png"},
    };
    for (const Case& c : cases) {
        Config config;
        config.quick_save.name = c.name;
        // The session is built from the configuration instead of having its template set by hand,
        // so the test also covers the way from quick_save.name to the proposed file name.
        OverlayFixture f(400, 300, overlay_request_from_config(config, kLightPalette));
        f.fx.output_effects.now = [] { return FileNameTime{LocalTime{2026, 12, 19, 7, 5, 9}, 0}; };
        f.fx.output_effects.env = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
        f.select(kSel);
        // Called directly, so no save hotkey has to be configured.
        save_selection_as(f.state, f.fx);
        ASSERT_EQ(f.fx.save_dialogs.size(), 1u);
        EXPECT_EQ(f.fx.save_dialogs[0].file_name, c.expected) << c.name.value_or("(none)");
    }
}

TEST_F(OverlaySaveAs, CancelledLeavesEverythingAsItWas) {
    f.select(kSel);
    draw_rect(f);
    // Forgets the effects of selecting and drawing, so the checks below see only what the dialog
    // caused.
    f.fx.clear();
    f.key('S', ctrl());
    EXPECT_TRUE(f.fx.outcomes.empty());
    EXPECT_TRUE(f.fx.save_as_jobs.empty());
    EXPECT_EQ(f.state.selection, kSel);
    EXPECT_EQ(f.state.document.objects.size(), 1u);
    EXPECT_EQ(f.fx.repaints.back(), (IRect{0, 0, 400, 300}));  // the dialog covered the image
    // The extension is handed over for remembering only when a path was chosen, so a cancelled
    // dialog must leave the slot empty.
    EXPECT_FALSE(relay_slots().pending_save_ext.get());
}

TEST_F(OverlaySaveAs, AChosenPathIsWrittenAndRemembered) {
    const fs::path folder = scratch("save_as_chosen");
    // The extension is in upper case on purpose of the checks below: the path is written exactly
    // as chosen, while the remembered extension is the lower-case jpg without a dot.
    f.fx.save_dialog_answer = (folder / "Name.JPG").string();
    f.select(kSel);
    f.key('S', ctrl());
    ASSERT_EQ(f.fx.save_as_jobs.size(), 1u);
    EXPECT_EQ(f.fx.save_as_jobs[0].path, folder / "Name.JPG");
    EXPECT_EQ(f.fx.save_as_jobs[0].image.width(), 100u);
    // The session ends as soon as the job is handed over; no worker reply was delivered here,
    // unlike in the quick-save tests.
    EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
    EXPECT_EQ(relay_slots().pending_save_ext.take(), std::optional<std::string>("jpg"));
    EXPECT_EQ(relay_slots().pending_save_dir.take(), std::optional<std::string>(folder.string()));
}

TEST(OverlayPin, HandsTheBakedImageToTheMainWindow) {
    OverlayFixture f;
    f.state.pin_key = 'P';
    f.state.origin = {-1920, 0};
    f.select(kSel);
    f.key('P');
    ASSERT_EQ(f.fx.pin_posts.size(), 1u);
    const auto& post = f.fx.pin_posts[0];
    EXPECT_EQ(post.message, PinMessage::NewPin);
    // The position is in screen coordinates: the selection's x of 50 plus the origin's -1920 gives
    // -1870, and y stays 60 + 0.
    EXPECT_EQ((std::array<std::int64_t, 4>{post.width, post.height, post.x, post.y}),
              (std::array<std::int64_t, 4>{100, 80, -1870, 60}));
    // Four bytes for each pixel, with no padding between rows: 100 x 80 x 4 = 32,000.
    EXPECT_EQ(post.pixels.size(), 100u * 80 * 4);
    EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
}

TEST(OverlayPin, FailuresKeepTheOverlayAndNoSelectionJustCloses) {
    const std::pair<PinPostResult, OverlayText> failures[] = {
        {PinPostResult::NoMemory, OverlayText::PinOutOfMemory},
        {PinPostResult::LockFailed, OverlayText::PinImageLockFailed},
    };
    // Each failure has its own message and leaves the session open, so the selection is still
    // there for another try.
    for (const auto& [result, text] : failures) {
        OverlayFixture f;
        f.fx.pin_post_result = result;
        f.select(kSel);
        pin_selection(f.state, f.fx);
        EXPECT_EQ(f.fx.errors, std::vector<std::string>{std::string(overlay_text(text))});
        EXPECT_TRUE(f.fx.outcomes.empty());
    }
    // A post the main window refused: the overlay stays open with the error instead of losing the image.
    for (const bool edit : {false, true}) {
        OverlayRequest request;
        if (edit)
            request.pin_edit =
                PinEditSource{std::vector<std::uint8_t>(30 * 20 * 4, 255), 30, 20, 10, 12, 30, 20, 7};
        OverlayFixture f(200, 200, request);
        f.fx.pin_post_result = PinPostResult::PostFailed;
        if (edit) {
            f.key(kVkReturn);
        } else {
            f.select(kSel);
            pin_selection(f.state, f.fx);
        }
        ASSERT_EQ(f.fx.errors.size(), 1u) << edit;
        // Only the start of the message is compared; rfind with position 0 matches at the
        // beginning and nowhere else.
        EXPECT_EQ(f.fx.errors[0].rfind("Failed to create the pin: ", 0), 0u) << f.fx.errors[0];
        EXPECT_TRUE(f.fx.outcomes.empty()) << edit;
    }
    // Without a selection there is nothing to lose, so pinning posts nothing and closes the
    // session as Done.
    OverlayFixture f;
    pin_selection(f.state, f.fx);
    EXPECT_TRUE(f.fx.pin_posts.empty());
    EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
}

TEST(OverlayPin, AnEditedPinGoesBackToItsWindowInOverlayCoordinates) {
    OverlayRequest request;
    request.pin_edit = PinEditSource{std::vector<std::uint8_t>(30 * 20 * 4, 255), 30, 20, 10, 12, 30, 20, 0x4242};
    OverlayFixture f(200, 200, request);
    // A non-zero origin shows the difference from a new pin: the position posted below is still
    // 10, 12, with no origin added.
    f.state.origin = {-100, -50};
    f.key(kVkReturn);
    ASSERT_EQ(f.fx.pin_posts.size(), 1u);
    const auto& post = f.fx.pin_posts[0];
    EXPECT_EQ(post.message, PinMessage::PinEdited);
    // The last value is the pin given in the request; it has to come back unchanged, as it tells
    // which pin was edited.
    EXPECT_EQ((std::array<std::int64_t, 5>{post.width, post.height, post.x, post.y, std::int64_t(post.pin)}),
              (std::array<std::int64_t, 5>{30, 20, 10, 12, 0x4242}));

    OverlayFixture g(200, 200, request);
    g.fx.pin_post_result = PinPostResult::NoMemory;
    g.key(kVkReturn);
    // An edited pin that cannot be posted has its own out-of-memory text, different from that of a
    // new pin.
    EXPECT_EQ(g.fx.errors, std::vector<std::string>{std::string(overlay_text(OverlayText::PinUpdateOutOfMemory))});
    EXPECT_TRUE(g.fx.outcomes.empty());
}

TEST(OverlayLongShot, TheRegionIsInVirtualScreenCoordinates) {
    OverlayFixture f;
    f.state.origin = {-1920, 0};
    // Unlike copy and pin, a long shot without a selection does not close the overlay.
    request_long_screenshot(f.state, f.fx);  // no selection: nothing
    EXPECT_TRUE(f.fx.outcomes.empty());
    f.select({10, 20, 300, 200});
    request_long_screenshot(f.state, f.fx);
    // The outcome carries the region and no pixels: x = 10 - 1920 = -1910, with y and the size
    // unchanged.
    EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::LongShot, -1910, 20, 300, 200}}));
}

TEST(OverlayColorText, CIsThePickersOnlyBeforeASelection) {
    {
        OverlayFixture f;
        // The picker takes the colour under the pointer, so the pointer has to be placed before C
        // is pressed.
        f.hover(5, 5);
        f.key('C');
        EXPECT_EQ(f.fx.texts_copied, std::vector<std::string>{"#C8C8C8"});
        EXPECT_EQ(f.fx.outcomes, (std::vector<OverlayOutcome>{{OutcomeCode::Done}}));
    }
    {
        OverlayFixture f;
        // Copying text reports its result at once, with no worker involved, so a failure is shown
        // in the open overlay and the session goes on.
        f.fx.copy_text_result = fail("busy");
        f.hover(5, 5);
        f.key('C');
        EXPECT_EQ(f.fx.errors, std::vector<std::string>{with_e(OverlayText::CopyFailed, "busy")});
        EXPECT_TRUE(f.fx.outcomes.empty());
    }
    {
        // With a selection and annotations a plain C (and a Shift release) is not the picker's.
        OverlayFixture f;
        f.select(kSel);
        draw_rect(f);
        f.hover(5, 5);
        // Noted beforehand because the Shift release below must not change it once there is a
        // selection.
        const ColorTextFormat format = f.state.picker_format;
        f.key('C');
        f.send(KeyUpEvent{kVkShift, {}, {}});
        EXPECT_TRUE(f.fx.texts_copied.empty());
        EXPECT_TRUE(f.fx.outcomes.empty());
        EXPECT_EQ(f.state.picker_format, format);
        EXPECT_EQ(f.state.document.objects.size(), 1u);
    }
}

TEST(OverlayColorText, Formats) {
    // For (26, 115, 232) the largest channel is 232 and the smallest 26. Lightness is 258 / 510,
    // or 51%; saturation is 206 / (510 - 258), or 82%; blue is largest, so hue is 240 + 60 * (26 -
    // 115) / 206, or 214. White and black have equal channels, where hue and saturation are 0.
    // Alpha plays no part: a fully transparent black still gives #000000.
    const std::tuple<Rgba, ColorTextFormat, const char*> cases[] = {
        {Rgba{26, 115, 232, 255}, ColorTextFormat::Hex, "#1A73E8"},
        {Rgba{26, 115, 232, 255}, ColorTextFormat::Rgb, "rgb(26, 115, 232)"},
        {Rgba{26, 115, 232, 255}, ColorTextFormat::Hsl, "hsl(214, 82%, 51%)"},
        {Rgba{255, 255, 255, 255}, ColorTextFormat::Hsl, "hsl(0, 0%, 100%)"},
        {Rgba{0, 0, 0, 255}, ColorTextFormat::Hsl, "hsl(0, 0%, 0%)"},
        {Rgba{255, 0, 0, 255}, ColorTextFormat::Hsl, "hsl(0, 100%, 50%)"},
        {Rgba{255, 0, 1, 255}, ColorTextFormat::Hsl, "hsl(0, 100%, 50%)"},  // 359.8 rounds to 360, which is 0
        {Rgba{0, 0, 0, 0}, ColorTextFormat::Hex, "#000000"},
    };
    for (const auto& [color, format, text] : cases)
        EXPECT_EQ(format_color_text(color, format), std::optional<std::string>(text)) << text;
    // With no colour under the pointer there is no text at all, rather than an empty string.
    EXPECT_FALSE(format_color_text(std::nullopt, ColorTextFormat::Hex));
}

}  // namespace
}  // namespace velmora::testing
