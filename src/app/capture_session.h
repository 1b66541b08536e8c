// capture_session.h: how a screenshot request becomes a capture-session thread and how that thread ends,
// without Win32. The request takes `capture_busy` with one exchange (a request while it is set is dropped),
// switches the pin hotkey off for the session, snapshots the configuration into a CaptureJob and starts
// the thread; the thread grabs the screen, runs the overlay on the grab, goes on with a long screenshot
// when the overlay ended with one, and always ends by clearing the flag and posting the end message to
// the main window. capture_session_win.cpp supplies the real hosts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "app/theme.h"
#include "common/window_slots.h"
#include "capture/capture.h"
#include "common/result.h"
#include "common/standby_thread.h"
#include "config/config.h"
#include "overlay/overlay_types.h"

namespace velmora {

class FramePool;

// What a capture-session thread receives; the thread owns it. `settings` is a copy of the running
// configuration at the moment of the request, so later changes do not reach the session; the overlay
// builds its request from it.
struct CaptureJob {
    Config settings;
    const ThemePalette* palette = &kDarkPalette;  // one of the two constants, never null
    std::uintptr_t hinstance = 0;                 // the program's instance handle
    WindowHandle main_window = 0;                 // target of WM_APP_CAPTURE_FINISHED
    std::uint32_t longshot_max_height = 0;
    UiScaleSetting ui_scale = UiScaleSetting::Auto;
    // A thread started ahead and ready for the screen grab, when there is one (the host uses a new
    // thread otherwise).
    std::shared_ptr<StandbyThread> grabber;
    // The overlay's pixel pool, made ahead with its helper threads started, when there is one.
    std::shared_ptr<FramePool> pool;
};

CaptureJob make_capture_job(const Config& running, bool dark, std::uintptr_t hinstance,
                            WindowHandle main_window);

// The UI-thread side of a request.
class CaptureLauncher {
  public:
    virtual ~CaptureLauncher() = default;
    virtual void unregister_pin_hotkey() = 0;
    // Used to undo the session start when its thread cannot be started.
    virtual void register_global_hotkeys() = 0;
    virtual CaptureJob make_job() = 0;
    virtual Result<void> spawn_session(CaptureJob job) = 0;
    virtual void show_error(std::string_view text) = 0;
};

enum class CaptureStart : std::uint8_t { Started, Dropped, Failed };

// A thread that cannot be started leaves nothing behind: the flag is cleared, the pin hotkey comes back
// and the failure is shown as a failed screen capture.
CaptureStart begin_capture_session(std::atomic<bool>& busy, CaptureLauncher& launcher);

// The world as the session thread sees it.
class CaptureSessionHost {
  public:
    virtual ~CaptureSessionHost() = default;
    // Grabs the whole virtual screen and keeps it for run_overlay; the grab's virtual-screen rectangle,
    // or the error. The host may set the overlay up on the grab from here on (the Windows host builds
    // the overlay's record on the grab's own thread while this one makes the overlay window).
    virtual Result<IRect> grab_virtual_screen(const CaptureJob& job) = 0;
    // The overlay session on the kept grab, on this thread until its window is gone.
    virtual OverlayOutcome run_overlay(const CaptureJob& job) = 0;
    // The long-screenshot session over the outcome's region, on this thread until its windows are gone;
    // it shows its own failures.
    virtual void run_long_screenshot(const OverlayOutcome& region, const CaptureJob& job) = 0;
    virtual void show_error(std::string_view text) = 0;
    virtual void post_finished(WindowHandle main_window) = 0;
};

// The body of a capture-session thread. The flag is cleared before the end message is posted, so the main
// window accepts the next request as soon as it handles that message.
void run_capture_session(CaptureJob job, std::atomic<bool>& busy, CaptureSessionHost& host);

// Owns the one session thread at a time. A finished session's thread is joined when the next one starts
// or when the main window hears of its end; one still running when the program ends is released to end
// with the process, since nothing is waited for at exit. The next session's thread may be started ahead
// of its request (prepare), so a request finds a thread that is up and warm; each session still has a
// thread of its own.
class SessionThread {
  public:
    SessionThread() = default;
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;
    ~SessionThread();

    // Starts the next session's thread, which runs `warm` and waits for start() (through `waiting` when
    // given); nothing when one waits already. A thread the system refuses is left to start().
    void prepare(std::function<void()> warm, std::shared_ptr<StandbyWait> waiting = {});
    // Runs `body` on the prepared thread, or on a new one; the error text when the system refuses a thread.
    Result<void> start(std::function<void()> body);
    // Joins the previous session's thread when its body has returned; otherwise leaves it alone.
    void reap();
    bool running() const;
    bool prepared() const { return next_ != nullptr; }

  private:
    std::unique_ptr<StandbyThread> current_;
    std::unique_ptr<StandbyThread> next_;
};

}  // namespace velmora
