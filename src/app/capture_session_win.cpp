// capture_session_win.cpp: the Win32 hosts of a capture session's start and body.
#include "app/capture_session_win.h"

#include <windows.h>

#include <exception>
#include <system_error>
#include <thread>

#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/hotkeys_win.h"
#include "app/session_flags.h"
#include "common/latch.h"
#include "common/message_wait_win.h"
#include "common/shell_win.h"
#include "app/system_probes_win.h"
#include "capture/gdi_capture_win.h"
#include "longshot/longshot_session_win.h"
#include "overlay/session_win.h"

namespace velmora {
namespace {

// Raises its flag (a latch of one, which may be raised more than once) on every way out of a scope, so
// a waiting thread is never left waiting.
struct RaiseOnExit {
    Latch& flag;
    ~RaiseOnExit() { flag.count_down(); }
};

class SessionHost final : public CaptureSessionHost {
  public:
    explicit SessionHost(HINSTANCE instance) : instance_(instance) {}

    // The screen is grabbed on a helper thread, which then builds the overlay's record from it (canvases,
    // first frame), while this thread, which will run the overlay, readies the hidden window (normally
    // made ahead, already placed on the virtual screen) and the record's pixel memory: nothing of the
    // overlay is on screen yet, so none of it can be in the picture. Both threads were normally started
    // and warmed up before the request (prepare_next_capture), so neither pays a new thread's first
    // window or first screen read.
    Result<IRect> grab_virtual_screen(const CaptureJob& job) override {
        const OverlayRequest request = overlay_request_from_config(job.settings, *job.palette);
        // Measured before the grab starts: the monitor probes wait on a screen read under way (20 ms
        // under Wine), and the record needs the factor as soon as the grab is done.
        const float ui_scale = ui_scale_factor(request.ui_scale);
        Result<IRect> grabbed = fail("");
        std::exception_ptr thrown;
        // The record is built once this thread is done with the pixel memory it makes for it.
        Latch pixels_ready{1};
        FramePool& pool = prepared_.ensure_record(job.pool).pool;
        // Set once the screen has been read (or could not be).
        Latch screen_read{1};
        const auto grab = [&] {
            const RaiseOnExit read{screen_read};
            try {
                Result<CapturedImage> image = capture_virtual_screen();
                screen_read.count_down();
                if (!image) {
                    grabbed = fail(std::move(image.error()));
                    return;
                }
                grabbed = IRect{image->x, image->y, int(image->width), int(image->height)};
                pixels_ready.wait();
                // A record that cannot be built ends the session quietly, as a failed set-up does.
                (void)build_overlay_record(prepared_, std::move(*image), request, ui_scale);
            } catch (...) {
                thrown = std::current_exception();
            }
        };
        // The grab runs on the thread started for it ahead of the request, or on a new one; it is
        // waited for on every way out of here, since it works on this frame's locals. The thread started
        // ahead ends later on its own and is joined with the job.
        StandbyThread* grabber = job.grabber.get();
        std::jthread helper;
        if (!grabber || !grabber->run(grab)) {
            grabber = nullptr;
            try {
                helper = std::jthread(grab);
            } catch (const std::system_error&) {
                pixels_ready.count_down();
                grab();  // no thread to spare: one after the other
            }
        }
        const bool beside = grabber || helper.joinable();
        struct Waiter {
            StandbyThread* thread;
            ~Waiter() {
                if (thread) thread->wait();
            }
        } waiter{grabber};
        // Destroyed before the waiter: the grab never waits for pixel memory that will not come.
        const RaiseOnExit release{pixels_ready};
        const VirtualScreen screen = virtual_screen_metrics();
        prepare_overlay(prepared_, instance_, IRect{screen.x, screen.y, screen.width, screen.height});
        if (beside) {
            prepare_overlay_pixels(prepared_, screen.width, screen.height);
            // The pixel helpers, which the record's set-up needs next, are normally started already
            // (whichever thread comes first starts them).
            pool.start_helpers();
            pixels_ready.count_down();
            // While the grab's thread builds the record, this one reads what the record needs of the
            // system.
            screen_read.wait();
            read_overlay_surroundings(prepared_);
        }
        if (helper.joinable()) helper.join();
        if (grabber) grabber->wait();
        if (thrown) std::rethrow_exception(thrown);
        return grabbed;
    }
    OverlayOutcome run_overlay(const CaptureJob& job) override {
        const OverlaySessionArgs args{instance_, reinterpret_cast<HWND>(job.main_window)};
        return run_prepared_overlay_session(prepared_, args);
    }
    void run_long_screenshot(const OverlayOutcome& region, const CaptureJob& job) override {
        run_longshot_session(region, job);
    }
    void show_error(std::string_view text) override { show_message_box(nullptr, text, MB_ICONERROR); }
    void post_finished(WindowHandle main_window) override {
        // A failed post is ignored: the flag is already clear, so the next request still starts.
        (void)PostMessageW(reinterpret_cast<HWND>(main_window), WM_APP_CAPTURE_FINISHED, 0, 0);
    }

  private:
    HINSTANCE instance_;
    PreparedOverlay prepared_;  // what a failed grab leaves unused goes with the host
};

class Launcher final : public CaptureLauncher {
  public:
    explicit Launcher(AppState& state) : state_(state) {}

    void unregister_pin_hotkey() override { unregister_hotkey(state_.hwnd, HOTKEY_PIN_CLIPBOARD); }
    void register_global_hotkeys() override { velmora::register_global_hotkeys(state_); }
    CaptureJob make_job() override {
        CaptureJob job = make_capture_job(state_.config, theme_is_dark(state_.config.theme),
                                          reinterpret_cast<std::uintptr_t>(state_.hinstance),
                                          reinterpret_cast<WindowHandle>(state_.hwnd));
        job.grabber = std::move(state_.next_grabber);
        job.pool = std::move(state_.next_pool);
        return job;
    }
    Result<void> spawn_session(CaptureJob job) override {
        return state_.session_thread.start(
            [job = std::move(job)]() mutable { run_capture_session_thread(std::move(job)); });
    }
    void show_error(std::string_view text) override { show_message_box(nullptr, text, MB_ICONERROR); }

  private:
    AppState& state_;
};

}  // namespace

void start_capture(AppState& state) {
    Launcher launcher(state);
    (void)begin_capture_session(capture_busy(), launcher);
}

void prepare_next_capture(AppState& state) {
    const HINSTANCE instance = state.hinstance;
    // The thread keeps the overlay's hidden window while it waits, so it serves its messages meanwhile;
    // without an event to wait on it only warms up, and makes its window when the request comes.
    if (Result<std::shared_ptr<MessageWait>> waiting = MessageWait::create()) {
        state.session_thread.prepare([instance] { warm_overlay_thread(instance); }, std::move(*waiting));
    } else {
        state.session_thread.prepare([instance] { warm_overlay_thread(instance, false); });
    }
    if (!state.next_grabber) {
        // The grab thread also starts the overlay pool's helpers, which the record needs right after the
        // grab; they then wait, as it does, for the request.
        auto pool = std::make_shared<FramePool>(session_pool_threads());
        Result<std::unique_ptr<StandbyThread>> grabber = StandbyThread::start([pool] {
            warm_screen_capture();
            pool->start_helpers();
        });
        if (grabber) {
            state.next_grabber = std::move(*grabber);
            state.next_pool = std::move(pool);
        }
    }
}

void run_capture_session_thread(CaptureJob job) {
    SessionHost host(reinterpret_cast<HINSTANCE>(job.hinstance));
    run_capture_session(std::move(job), capture_busy(), host);
}

}  // namespace velmora
