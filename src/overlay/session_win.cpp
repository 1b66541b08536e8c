// session_win.cpp: the overlay session's set-up, message loop and teardown.
#include "overlay/session_win.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_messages.h"
#include "common/debug_log.h"
#include "app/hotkeys.h"
#include "app/relay_slots.h"
#include "common/message_wait_win.h"
#include "common/shell_win.h"
#include "app/system_probes_win.h"
#include "capture/gdi_capture_win.h"
#include "i18n/texts.h"
#include "overlay/frame.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_window_win.h"
#include "overlay/results.h"
#include "app/shell_dialogs_win.h"
#include "overlay/selection_state.h"
#include "overlay/snap/snap_platform_win.h"
#include "overlay/snap/window_snap.h"
#include "overlay/toolbar/fontlist/font_list.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

std::string elapsed(Clock::duration d) {
    return fmt::format("{:.3f}ms", std::chrono::duration<double, std::milli>(d).count());
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<IRect>*>(data)->push_back(
            {r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    return TRUE;
}

// rcMonitor of every monitor, in screen pixels.
std::vector<IRect> screen_monitors() {
    std::vector<IRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// A letter key's character is its own code on every layout, so letters are answered without the system:
// a thread's first MapVirtualKeyW loads its keyboard layout, 12-21 ms under Wine, and the hint panel of
// every session asks for its letter keys.
std::uint32_t system_key_char(std::uint32_t key) {
    if (key >= 'A' && key <= 'Z') return key;
    return MapVirtualKeyW(key, MAPVK_VK_TO_CHAR);
}

// DestroyWindow runs the procedure's WM_DESTROY, which posts WM_QUIT for the loop. Where no loop will
// read it (a set-up that failed, a loop that already ended), it is taken out again so the thread's next
// message loop does not end at once.
void destroy_window_quietly(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return;
    DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void register_recapture_hotkey(OverlayWindow& w) {
    const std::uint32_t key = w.state.recapture_key;
    const std::uint32_t mods = w.state.recapture_modifiers;
    if (w.state.pin_edit || !registers_as_hotkey(key)) return;
    if (RegisterHotKey(w.hwnd, HOTKEY_RECAPTURE, hotkey_modifiers(mods), key)) {
        w.recapture_hotkey = true;
        return;
    }
    debug_line("再次截图键注册失败（{:#x} + {}）：{}", key, mods, GetLastError());
}

// The loop of the session: until the window's WM_DESTROY has posted WM_QUIT. False when GetMessageW
// failed, which leaves the window alive.
bool run_loop(HWND hwnd) {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return true;
        if (got == -1) {
            debug_line("覆盖层消息循环失败：{}", GetLastError());
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_DESTROY && msg.hwnd == hwnd) return true;
    }
}

}  // namespace

PreparedOverlay::~PreparedOverlay() { destroy_window_quietly(window); }

OverlayWindow& PreparedOverlay::ensure_record(std::shared_ptr<FramePool> pool) {
    if (!record) record = std::make_unique<OverlayWindow>(OverlayState{}, std::move(pool));
    return *record;
}

namespace {
// The overlay window warm_overlay_thread made on this thread, until prepare_overlay takes it. A plain
// handle: the system destroys a thread's windows when the thread ends.
thread_local HWND t_standby_window = nullptr;

void place_hidden(HWND hwnd, const IRect& place) {
    RECT now{};
    if (GetWindowRect(hwnd, &now) && now.left == place.x && now.top == place.y &&
        now.right - now.left == place.width && now.bottom - now.top == place.height)
        return;
    SetWindowPos(hwnd, HWND_TOPMOST, place.x, place.y, place.width, place.height, SWP_NOACTIVATE | SWP_NOREDRAW);
}
}  // namespace

void warm_overlay_thread(HINSTANCE instance, bool keep_window) {
    MSG msg;
    (void)PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's message queue
    prefetch_font_list(text_engine());
    register_overlay_class(instance);
    if (Result<HWND> window = create_overlay_window(instance)) {
        if (keep_window) {
            const VirtualScreen screen = virtual_screen_metrics();
            place_hidden(*window, IRect{screen.x, screen.y, screen.width, screen.height});
            destroy_window_quietly(std::exchange(t_standby_window, *window));
        } else {
            destroy_window_quietly(*window);
        }
    }
    serve_pending_messages();
}

void prepare_overlay(PreparedOverlay& p, HINSTANCE instance, std::optional<IRect> place) {
    // The font list's families are enumerated while the user selects, not when the list first opens.
    prefetch_font_list(text_engine());
    // 1-2. Class and window.
    register_overlay_class(instance);
    const auto before_window = Clock::now();
    // The window made ahead, unless something destroyed it meanwhile (its WM_QUIT was dropped then).
    const HWND standby = std::exchange(t_standby_window, nullptr);
    Result<HWND> created =
        standby && IsWindow(standby) ? Result<HWND>(standby) : create_overlay_window(instance);
    timing_line("建窗：CreateWindowEx {}", elapsed(Clock::now() - before_window));
    if (!created) {
        p.window_error = created.error();
        return;
    }
    if (place) place_hidden(*created, *place);
    destroy_window_quietly(p.window);
    p.window = *created;
}

namespace {
// One write in every page, so the system maps them now rather than at the first frame's writes. On this
// thread alone: spread over the pixel helpers, the mapping slowed the screen read running meanwhile (by a
// third at 3840 x 2160 under Wine).
void touch_pages(std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t kPage = 4096;
    volatile std::uint8_t* v = bytes;
    for (std::size_t i = 0; i < size; i += kPage) v[i] = 0;
}
}  // namespace

void prepare_overlay_pixels(PreparedOverlay& p, int width, int height) {
    if (width <= 0 || height <= 0) return;
    OverlayWindow& w = p.ensure_record();
    if (w.surface.empty() || w.surface.width() != width || w.surface.height() != height) {
        Result<DibSurface> surface = create_dib_dc(width, height);
        if (!surface) return;  // build_overlay_record tries again and keeps the error
        w.surface = std::move(*surface);
    }
    touch_pages(w.surface.bits().data(), w.surface.bits().size());
    if (Result<Canvas> dimmed = Canvas::create(width, height)) {
        touch_pages(dimmed->data(), std::size_t(dimmed->stride()) * std::size_t(height));
        p.dimmed_ahead = std::move(*dimmed);
    }
}

Result<void> build_overlay_record(PreparedOverlay& p, CapturedImage image, const OverlayRequest& request,
                                  std::optional<float> ui_scale) {
    OverlayWindow& w = p.ensure_record();
    p.record_built = false;
    const auto failed = [&p](std::string error) -> Result<void> {
        p.record_error = error;
        return fail(std::move(error));
    };

    // 7. The presentation surface, first: the record's frame canvas is made over its pixels, so frames
    // are composed where the window blits from and presenting needs no copy.
    const auto before_dib = Clock::now();
    if (w.surface.empty() || w.surface.width() != int(image.width) ||
        w.surface.height() != int(image.height)) {
        w.surface = DibSurface();
        Result<DibSurface> surface = create_dib_dc(int(image.width), int(image.height));
        if (!surface) return failed(surface.error());
        w.surface = std::move(*surface);
    }
    const auto dib_time = Clock::now() - before_dib;

    // 4-6. The record with its canvases, dimmed over the record's pool.
    w.pool.start_helpers();
    OverlaySetupTimes times;
    Result<OverlayState> built = build_overlay_state(
        std::move(image), request, ui_scale ? *ui_scale : ui_scale_factor(request.ui_scale), w.surface.bits(),
        &w.pool, &times, std::exchange(p.dimmed_ahead, std::nullopt));
    if (!built) return failed(built.error());
    w.state = std::move(*built);  // the canvases' pixels stay where they are
    timing_line("初始化：原图 clone {}，暗化 {}，暗图 clone {}，DIB {}", elapsed(times.clean_copy),
                elapsed(times.dimming), elapsed(times.dimmed_copy), elapsed(dib_time));
    p.record_built = true;
    return ok();
}

void read_overlay_surroundings(PreparedOverlay& p) {
    p.monitors_ahead = screen_monitors();
    if (POINT cursor{}; GetCursorPos(&cursor)) p.cursor_ahead = IPoint{cursor.x, cursor.y};
}

void finish_overlay_record(PreparedOverlay& p) {
    if (!p.record || !p.record_built || p.record_finished) return;
    OverlayState& state = p.record->state;
    if (!p.monitors_ahead) read_overlay_surroundings(p);
    state.monitors = std::move(*p.monitors_ahead);  // moved into overlay pixels
    p.monitors_ahead.reset();
    for (IRect& m : state.monitors) {
        m.x -= state.origin.x;
        m.y -= state.origin.y;
    }
    state.key_char_map = system_key_char;
    // 9-10. Where the pointer is, and the hint panel it may cover, composed into the frame; before the
    // record has a window the first WM_PAINT presents it.
    if (p.cursor_ahead && !state.pointer) {
        state.pointer = IPoint{p.cursor_ahead->x - state.origin.x, p.cursor_ahead->y - state.origin.y};
    }
    update_hint_panel(state, p.record->effects);
    p.record_finished = true;
}

OverlayOutcome run_overlay_session(CapturedImage image, const OverlayRequest& request,
                                   const OverlaySessionArgs& args) {
    PreparedOverlay prepared;
    prepare_overlay(prepared, args.instance, IRect{image.x, image.y, int(image.width), int(image.height)});
    if (prepared.window) (void)build_overlay_record(prepared, std::move(image), request);
    return run_prepared_overlay_session(prepared, args);
}

OverlayOutcome run_prepared_overlay_session(PreparedOverlay& prepared, const OverlaySessionArgs& args) {
    const OverlayOutcome cancelled{OutcomeCode::Cancelled};
    const auto started = Clock::now();

    if (!prepared.window) {
        show_message_box(
            nullptr, overlay_text_with(OverlayText::OverlayWindowCreateFailed, {"e", prepared.window_error}),
            MB_ICONERROR);
        return cancelled;
    }
    const HWND hwnd = std::exchange(prepared.window, nullptr);  // from here the session destroys it
    if (!prepared.record_built || !prepared.record) {
        debug_line("覆盖层初始化失败：{}", prepared.record_error);
        destroy_window_quietly(hwnd);
        return cancelled;
    }
    // 9-10, unless done already.
    finish_overlay_record(prepared);
    const std::optional<IPoint> cursor = std::exchange(prepared.cursor_ahead, std::nullopt);
    // Outlives the record, which asks it about windows until it is freed.
    WindowSnapPlatform snap_platform(hwnd);
    std::unique_ptr<OverlayWindow> w = std::move(prepared.record);
    prepared.record_built = prepared.record_finished = false;
    w->hwnd = hwnd;
    OverlayState& state = w->state;
    state.overlay_window = reinterpret_cast<WindowHandle>(hwnd);
    state.main_window = reinterpret_cast<WindowHandle>(args.main_window);
    // 3. The recapture hotkey needs the window and the settings.
    register_recapture_hotkey(*w);

    // 8. No input method until a text editor asks for one.
    w->detached_ime = ImmAssociateContext(hwnd, nullptr);
    w->ime_detached = true;

    // 9. The window under the pointer, to snap to.
    state.snap_platform = &snap_platform;
    if (cursor) {
        update_window_snap(state, w->effects, cursor->x - state.origin.x, cursor->y - state.origin.y, false,
                           OverlayClock::now());
    }

    // 12. From here on the window procedure serves the record.
    attach_overlay(hwnd, w.get());

    // 13-14. Shown transparent, faded in while the first frame is already painted. Shown without being
    // activated: the activation (17) follows as soon as the frame is up, while activating inside the
    // show would put the activation messages before the first frame.
    start_fade_in(state, w->effects);
    const auto before_show = Clock::now();
    SetWindowPos(hwnd, HWND_TOPMOST, state.origin.x, state.origin.y, int(state.image_width),
                 int(state.image_height), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    const auto show_time = Clock::now() - before_show;

    // 15-16. A pin edit starts selected, with its toolbar; then the first frame.
    const auto before_frame = Clock::now();
    if (state.pin_edit) {
        relayout_toolbar(state, w->effects);
        w->repaint(IRect{0, 0, int(state.image_width), int(state.image_height)});
    }
    // The first frame goes straight to the window's DC, the pixels a WM_PAINT would put there, and the
    // window is validated: BeginPaint costs the show a few more milliseconds under Wine. Without a DC
    // the first frame comes through WM_PAINT.
    if (HDC dc = GetDC(hwnd)) {
        WindowPresenter presenter(hwnd, w->surface, &w->pool);
        presenter.present_to(dc, state.frame_canvas, IRect{0, 0, int(state.image_width), int(state.image_height)});
        ReleaseDC(hwnd, dc);
        ValidateRect(hwnd, nullptr);
    } else {
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
    }
    const auto frame_time = Clock::now() - before_frame;
    const auto shown_at = Clock::now();  // on screen with its first frame

    // 11. The UI Automation worker warms up while the overlay fades in; starting its thread before the
    // show would only delay the first frame.
    if (state.control_snap && !state.pin_edit) ensure_uia_worker(state);

    // 17. Activation: now, since the show left the window inactive, once more from the loop's first
    // message, and once after the fade.
    const auto before_activate = Clock::now();
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    PostMessageW(hwnd, WM_APP_ACTIVATE_OVERLAY, 0, 0);
    const auto activate_time = Clock::now() - before_activate;

    // 18. Timing, then the loop.
    timing_line("显示分解：建窗+初始化 {}，SetWindowPos {}，首帧 {}，前台+焦点 {}",
                elapsed(before_show - started), elapsed(show_time), elapsed(frame_time),
                elapsed(activate_time));
    if (timing_env_present()) timing_line("覆盖层创建到显示完成 {}", elapsed(shown_at - started));
    if (const auto requested = capture_start_slot().take()) {
        timing_line("热键到覆盖层显示 {}", elapsed(shown_at - *requested));
    }
    debug_line("覆盖层显示 {}x{}，原点 ({}, {})", state.image_width, state.image_height, state.origin.x,
               state.origin.y);

    const bool loop_ok = run_loop(hwnd);

    // Teardown.
    const FrameStats stats = take_frame_stats();
    if (stats.frames > 0) {
        timing_line("本次共重绘 {} 帧：平均 {:.1f}ms，最大 {:.1f}ms", stats.frames,
                    double(stats.total_ns) / double(stats.frames) / 1e6, double(stats.max_ns) / 1e6);
    }
    OverlayOutcome outcome = w->ended.value_or(outcome_of(state));
    // A window closed another way (Alt+F4) still lets go of its workers.
    if (!state.session_ended) drop_pending_results(state, w->effects, true);
    if (!loop_ok) outcome = cancelled;  // the loop broke: whatever the user did was not finished
    unregister_recapture_hotkey(hwnd);
    // The record is detached before the window goes, so no message of the destruction reaches it, and
    // freed only after the window is gone.
    if (IsWindow(hwnd)) {
        attach_overlay(hwnd, nullptr);
        if (w->ime_detached) ImmAssociateContext(hwnd, w->detached_ime);
        destroy_window_quietly(hwnd);
    }
    // The record stops waiting for its workers; what they report later they show themselves.
    const std::vector<std::string> errors = std::move(w->errors_after_close);
    w.reset();
    for (const std::string& text : errors) {
        show_message_box(find_hidden_window().value_or(nullptr), text, MB_ICONERROR);
    }
    debug_line("覆盖层结束：{}", static_cast<std::uint32_t>(outcome.code));
    return outcome;
}

}  // namespace velmora
