// Starting a capture session and the session thread's body, with recording fakes for the Win32 sides.
#include "app/capture_session.h"

#include <gtest/gtest.h>

#include <latch>
#include <new>
#include <string>
#include <vector>

#include "i18n/texts.h"

namespace velmora {
namespace {

// Tests both halves of a capture session with fakes that append one string per call, so the order
// of steps is compared as a single list. begin_capture_session takes the busy flag and asks the
// launcher for a job and a thread; run_capture_session is that thread's body and gives the flag
// back before it posts the end. The fakes run everything on the test's own thread, and only the
// SessionThread test starts real ones.
struct FakeLauncher final : CaptureLauncher {
    std::vector<std::string> calls;
    Result<void> spawn_result = ok();
    std::optional<CaptureJob> spawned;

    void unregister_pin_hotkey() override { calls.push_back("unregister 102"); }
    void register_global_hotkeys() override { calls.push_back("register hotkeys"); }
    CaptureJob make_job() override {
        calls.push_back("job");
        Config c;
        c.longshot_max_height = 1234;
        return make_capture_job(c, true, 0x400000, 0xABC);
    }
    Result<void> spawn_session(CaptureJob job) override {
        calls.push_back("spawn");
        spawned = std::move(job);
        return spawn_result;
    }
    void show_error(std::string_view text) override { calls.push_back("box: " + std::string(text)); }
};

TEST(CaptureStart, StartsOneSessionAndDropsRequestsWhileBusy) {
    std::atomic<bool> busy{false};
    FakeLauncher launcher;
    EXPECT_EQ(begin_capture_session(busy, launcher), CaptureStart::Started);
    EXPECT_TRUE(busy.load());
    // The hotkey is released before the job is made, and the job exists before the spawn that
    // takes it.
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"unregister 102", "job", "spawn"}));
    ASSERT_TRUE(launcher.spawned);
    // 0xABC and 1234 were put in by make_job, so finding them here shows that the launcher's own
    // job was handed to the spawn unchanged.
    EXPECT_EQ(launcher.spawned->main_window, 0xABCu);
    EXPECT_EQ(launcher.spawned->longshot_max_height, 1234u);

    launcher.calls.clear();
    // The fake only stores the job and never runs a session body, so the flag is still set from
    // the first start.
    EXPECT_EQ(begin_capture_session(busy, launcher), CaptureStart::Dropped);
    EXPECT_TRUE(launcher.calls.empty());  // silently: no box, no hotkey change
    EXPECT_TRUE(busy.load());
}

TEST(CaptureStart, AThreadThatCannotStartUndoesTheStartAndSaysSo) {
    set_current_ui_language(UiLanguage::En);
    std::atomic<bool> busy{false};
    FakeLauncher launcher;
    launcher.spawn_result = fail("Resource temporarily unavailable");
    EXPECT_EQ(begin_capture_session(busy, launcher), CaptureStart::Failed);
    // With no thread there is no session body to clear the flag, so the start itself must do it,
    // or every later request would be dropped.
    EXPECT_FALSE(busy.load());
    // The hotkeys come back before the error box, so they are not left unregistered while the box
    // is open.
    EXPECT_EQ(launcher.calls,
              (std::vector<std::string>{"unregister 102", "job", "spawn", "register hotkeys",
                                        "box: Screen capture failed: Resource temporarily unavailable"}));
    // The next request is accepted.
    launcher.spawn_result = ok();
    EXPECT_EQ(begin_capture_session(busy, launcher), CaptureStart::Started);
}

TEST(CaptureJob, IsASnapshotWithThePaletteOfTheTheme) {
    Config running;
    running.ui_scale = UiScaleSetting::Scale150;
    running.longshot_max_height = 777;
    CaptureJob dark = make_capture_job(running, true, 1, 2);
    running.longshot_max_height = 1;  // a later change does not reach the job
    // The job holds the height twice, in its settings copy and in a field of its own; both must
    // keep 777 after the running value became 1.
    EXPECT_EQ(dark.settings.longshot_max_height, 777u);
    EXPECT_EQ(dark.longshot_max_height, 777u);
    EXPECT_EQ(dark.ui_scale, UiScaleSetting::Scale150);
    // Addresses are compared: the job points at one of the two shared palettes, and the dark flag
    // picks which.
    EXPECT_EQ(dark.palette, &kDarkPalette);
    EXPECT_EQ(make_capture_job(running, false, 1, 2).palette, &kLightPalette);
}

// Stands in for the screen, the overlay and the windows. It must be given the same flag as
// run_capture_session, because its entries say whether that flag was set at the moment of each
// call.
struct FakeHost final : CaptureSessionHost {
    explicit FakeHost(std::atomic<bool>& b) : busy(b) {}
    std::atomic<bool>& busy;
    // Fails unless a test sets a rectangle, so a test that expects the overlay must assign one
    // first.
    Result<IRect> grab = fail("BitBlt failed");
    std::vector<std::string> calls;
    // Starts as true so that a session that never posts its end fails the tests that expect false.
    bool busy_when_posted = true;

    bool throw_on_grab = false;
    OverlayOutcome outcome{OutcomeCode::Cancelled};

    Result<IRect> grab_virtual_screen(const CaptureJob&) override {
        calls.push_back("grab");
        if (throw_on_grab) throw std::bad_alloc();
        return grab;
    }
    OverlayOutcome run_overlay(const CaptureJob& job) override {
        // Reading the rectangle is valid only after a successful grab; run_overlay relies on the
        // session not calling it otherwise.
        const IRect image = *grab;
        calls.push_back("overlay " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                        " for " + std::to_string(job.main_window) + (busy.load() ? " (busy)" : " (idle)"));
        return outcome;
    }
    void run_long_screenshot(const OverlayOutcome& region, const CaptureJob& job) override {
        calls.push_back("long shot " + std::to_string(region.x) + "," + std::to_string(region.y) + " " +
                        std::to_string(region.width) + "x" + std::to_string(region.height) + " max " +
                        std::to_string(job.longshot_max_height) + (busy.load() ? " (busy)" : " (idle)"));
    }
    void show_error(std::string_view text) override {
        // The box is shown while the session still holds the flag.
        calls.push_back((busy.load() ? "box (busy): " : "box (idle): ") + std::string(text));
    }
    void post_finished(WindowHandle main_window) override {
        calls.push_back("post to " + std::to_string(main_window));
        // Sampled during the post, since the flag's value after the run could not show whether it
        // was cleared before or after the message.
        busy_when_posted = busy.load();
    }
};

TEST(CaptureSessionBody, AFailedGrabIsShownAndTheSessionStillEndsNormally) {
    set_current_ui_language(UiLanguage::En);
    // Set by hand, as begin_capture_session would have left it when the thread starts.
    std::atomic<bool> busy{true};
    FakeHost host(busy);
    CaptureJob job;
    job.main_window = 77;
    run_capture_session(job, busy, host);
    // No overlay entry appears: a failed grab goes straight to the box and then to the normal end.
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "grab", "box (busy): Screen capture failed: BitBlt failed", "post to 77"}));
    EXPECT_FALSE(host.busy_when_posted);  // cleared before the end message
}

TEST(CaptureSessionBody, AGrabThatRunsOutOfMemoryIsAFailedCapture) {
    set_current_ui_language(UiLanguage::En);
    std::atomic<bool> busy{true};
    FakeHost host(busy);
    host.throw_on_grab = true;
    CaptureJob job;
    job.main_window = 9;
    run_capture_session(job, busy, host);
    // The exception has to be caught inside the body; leaving a thread function, it would end the
    // whole process through std::terminate.
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "grab", "box (busy): Screen capture failed: std::bad_alloc", "post to 9"}));
    EXPECT_FALSE(busy.load());
}

TEST(CaptureSessionBody, ASuccessfulGrabRunsTheOverlayWhileBusyAndEndsWithoutABox) {
    std::atomic<bool> busy{true};
    FakeHost host(busy);
    // The negative x is a screen left of the primary one. The default outcome is Cancelled, so no
    // long screenshot follows.
    host.grab = IRect{-1920, 0, 2, 2};
    CaptureJob job;
    job.main_window = 5;
    run_capture_session(job, busy, host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"grab", "overlay 2x2 for 5 (busy)", "post to 5"}));
    EXPECT_FALSE(busy.load());
}

TEST(CaptureSessionBody, ALongShotOutcomeRunsTheLongScreenshotBeforeTheSessionEnds) {
    std::atomic<bool> busy{true};
    FakeHost host(busy);
    host.grab = IRect{0, 0, 2, 2};
    host.outcome = OverlayOutcome{OutcomeCode::LongShot, -100, 40, 300, 200};
    CaptureJob job;
    job.main_window = 5;
    job.longshot_max_height = 1234;
    run_capture_session(job, busy, host);
    // The long screenshot runs while the flag is still set, so no second session can start during
    // it. Its limit of 1234 comes from the job.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"grab", "overlay 2x2 for 5 (busy)",
                                                    "long shot -100,40 300x200 max 1234 (busy)", "post to 5"}));
    EXPECT_FALSE(host.busy_when_posted);
}

TEST(SessionThread, RunsTheBodyAndJoinsFinishedSessions) {
    SessionThread owner;
    EXPECT_FALSE(owner.running());
    // The latch holds the first body back, so running() is certain to be true below however the
    // threads are scheduled.
    std::latch release(1);
    std::atomic<int> runs{0};
    ASSERT_TRUE(owner.start([&] {
        release.wait();
        ++runs;
    }));
    EXPECT_TRUE(owner.running());
    owner.reap();  // still running: left alone, not waited for
    EXPECT_TRUE(owner.running());
    // Must come before the second start, which joins the first thread: with the latch still
    // closed, that join would wait forever.
    release.count_down();
    // Starting the next session joins the previous one first.
    ASSERT_TRUE(owner.start([&] { ++runs; }));
    while (owner.running()) std::this_thread::yield();
    owner.reap();
    // Both bodies have been counted: the first was joined by the second start, and the second had
    // finished before the reap.
    EXPECT_EQ(runs.load(), 2);
    EXPECT_FALSE(owner.running());
}

}  // namespace
}  // namespace velmora
