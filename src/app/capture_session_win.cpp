// capture_session_win.cpp: the Win32 hosts of a capture session's start and body.
#include "app/capture_session_win.h"

#include <windows.h>

#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/hotkeys_win.h"
#include "app/session_flags.h"
#include "common/shell_win.h"
#include "app/system_probes_win.h"
#include "capture/gdi_capture_win.h"
#include "longshot/longshot_session_win.h"
#include "overlay/session_win.h"

namespace velmora {
namespace {

class SessionHost final : public CaptureSessionHost {
  public:
    Result<CapturedImage> grab_virtual_screen() override { return capture_virtual_screen(); }
    OverlayOutcome run_overlay(const CapturedImage& image, const CaptureJob& job) override {
        const OverlayRequest request = overlay_request_from_config(job.settings, *job.palette);
        const OverlaySessionArgs args{reinterpret_cast<HINSTANCE>(job.hinstance),
                                      reinterpret_cast<HWND>(job.main_window)};
        return run_overlay_session(image, request, args);
    }
    void run_long_screenshot(const OverlayOutcome& region, const CaptureJob& job) override {
        run_longshot_session(region, job);
    }
    void show_error(std::string_view text) override { show_message_box(nullptr, text, MB_ICONERROR); }
    void post_finished(WindowHandle main_window) override {
        // A failed post is ignored: the flag is already clear, so the next request still starts.
        (void)PostMessageW(reinterpret_cast<HWND>(main_window), WM_APP_CAPTURE_FINISHED, 0, 0);
    }
};

class Launcher final : public CaptureLauncher {
  public:
    explicit Launcher(AppState& state) : state_(state) {}

    void unregister_pin_hotkey() override { unregister_hotkey(state_.hwnd, HOTKEY_PIN_CLIPBOARD); }
    void register_global_hotkeys() override { velmora::register_global_hotkeys(state_); }
    CaptureJob make_job() override {
        return make_capture_job(state_.config, theme_is_dark(state_.config.theme),
                                reinterpret_cast<std::uintptr_t>(state_.hinstance),
                                reinterpret_cast<WindowHandle>(state_.hwnd));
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

void run_capture_session_thread(CaptureJob job) {
    SessionHost host;
    run_capture_session(std::move(job), capture_busy(), host);
}

}  // namespace velmora
