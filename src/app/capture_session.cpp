// capture_session.cpp: the start and the body of a capture session.
#include "app/capture_session.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "common/debug_log.h"
#include "app/relay_slots.h"
#include "i18n/texts.h"

namespace velmora {

CaptureJob make_capture_job(const Config& running, bool dark, std::uintptr_t hinstance,
                            WindowHandle main_window) {
    CaptureJob job;
    job.settings = running;
    job.palette = &theme_palette(dark);
    job.hinstance = hinstance;
    job.main_window = main_window;
    job.longshot_max_height = running.longshot_max_height;
    job.ui_scale = running.ui_scale;
    return job;
}

CaptureStart begin_capture_session(std::atomic<bool>& busy, CaptureLauncher& launcher) {
    if (busy.exchange(true)) return CaptureStart::Dropped;
    if (timing_enabled()) capture_start_slot().put(std::chrono::steady_clock::now());
    launcher.unregister_pin_hotkey();
    Result<void> started = launcher.spawn_session(launcher.make_job());
    if (started) return CaptureStart::Started;

    capture_start_slot().clear();
    busy.store(false, std::memory_order_release);
    launcher.register_global_hotkeys();
    launcher.show_error(fill_placeholders(app_text(AppText::ScreenCaptureFailed), {{"e", started.error()}}));
    return CaptureStart::Failed;
}

void run_capture_session(CaptureJob job, std::atomic<bool>& busy, CaptureSessionHost& host) {
    debug_line("截图会话开始");
    std::optional<OverlayOutcome> long_shot;
    {
        Result<IRect> image = fail("");
        try {
            image = host.grab_virtual_screen(job);
        } catch (const std::exception& e) {
            // A virtual screen too large for memory fails the capture; it must not end the thread with
            // the busy flag still set, which would refuse every later capture.
            image = fail(e.what());
        }
        if (!image) {
            debug_line("截图会话抓屏失败：{}", image.error());
            host.show_error(
                fill_placeholders(app_text(AppText::ScreenCaptureFailed), {{"e", image.error()}}));
        } else {
            debug_line("截图会话抓屏 {}x{}，原点 ({}, {})", image->width, image->height, image->x, image->y);
            const OverlayOutcome outcome = host.run_overlay(job);
            if (outcome.code == OutcomeCode::LongShot) long_shot = outcome;
        }
    }  // the host keeps the grab no longer than the overlay
    // The long screenshot grabs its own frames: the first grab is gone by then.
    if (long_shot) host.run_long_screenshot(*long_shot, job);
    debug_line("截图会话结束");
    busy.store(false, std::memory_order_release);
    host.post_finished(job.main_window);
}

SessionThread::~SessionThread() = default;  // each thread's own end rules (StandbyThread) apply

void SessionThread::prepare(std::function<void()> warm, std::shared_ptr<StandbyWait> waiting) {
    if (next_) return;
    if (Result<std::unique_ptr<StandbyThread>> standby = StandbyThread::start(std::move(warm), std::move(waiting)))
        next_ = std::move(*standby);
}

Result<void> SessionThread::start(std::function<void()> body) {
    std::unique_ptr<StandbyThread> thread = std::move(next_);
    if (!thread) {
        Result<std::unique_ptr<StandbyThread>> started = StandbyThread::start();
        if (!started) return fail(std::move(started.error()));
        thread = std::move(*started);
    }
    // The previous session cleared the busy flag before its last step, so this join is at most brief.
    if (current_) current_->join();
    current_ = std::move(thread);
    current_->run(std::move(body));
    return ok();
}

void SessionThread::reap() {
    if (current_ && current_->finished()) current_.reset();
}

bool SessionThread::running() const { return current_ && !current_->finished(); }

}  // namespace velmora
