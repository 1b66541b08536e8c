// longshot_session_win.cpp: the long-screenshot windows, their procedures and the session's loop.
#include "longshot/longshot_session_win.h"

#include <windows.h>
// After windows.h, which they build on.
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "app/app_messages.h"
#include "app/hotkeys_win.h"
#include "app/shell_dialogs_win.h"
#include "app/system_probes_win.h"
#include "common/debug_log.h"
#include "common/env.h"
#include "common/shell_win.h"
#include "common/utf.h"
#include "i18n/texts.h"
#include "longshot/frame_source_win.h"
#include "longshot/longshot_bar.h"
#include "longshot/longshot_log.h"
#include "output/output_jobs_win.h"
#include "overlay/toolbar/tip/tooltip.h"
#include "render/present_win.h"

namespace velmora {
namespace {

// Runs one long screenshot on Windows, from the chosen region to the finished image. The session
// function opens the frame source, builds the engine, creates the frame, preview, bar and tip
// windows, and pumps messages until the bar is destroyed. The bar's procedure turns messages into
// calls of the portable handlers, which act on the windows through the Session they are handed.
// Canvases are copied into DIB surfaces and pushed to layered windows. The bar's pointer to the
// Session must be set before its timer and hotkeys start, and the engine must outlive the Session.
constexpr wchar_t kBorderClass[] = L"velmora.longshot.border";
constexpr wchar_t kBarClass[] = L"velmora.longshot";
constexpr wchar_t kPreviewClass[] = L"velmora.longshot.preview";
constexpr wchar_t kTipClass[] = L"velmora.longshot.tip";
// A COLORREF holds blue in the high byte and red in the low one. The key must differ from the
// frame colour, or the border would vanish along with the middle.
constexpr COLORREF kColorKey = 0x030201;  // RGB(1, 2, 3)
// Layered and transparent together let mouse input fall through to the windows below, so the
// frame, preview and tip never block scrolling. The bar is created without the transparent style
// because it needs clicks.
constexpr DWORD kPassiveExStyle =
    WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

// The log file always; the dumps and the replay recording while VELMORA_DEBUG is set.
class SessionDiagnostics final : public LongshotDiagnostics {
  public:
    SessionDiagnostics() {
        // Without debugging no recorder exists, and the two recording callbacks below do nothing.
        if (debug_dumps_enabled()) recorder_.emplace(longshot_recording_dir());
    }
    void log(std::string_view line) override { append_longshot_log(line); }
    bool dumps_enabled() const override { return debug_dumps_enabled(); }
    void dump(std::string_view tag, std::span<const std::uint8_t> reference,
              std::span<const std::uint8_t> current, std::uint32_t width, std::uint32_t height) override {
        dump_longshot_frames(tag, reference, current, width, height);
    }
    void first_frame(std::span<const std::uint8_t> frame, std::uint32_t width,
                     std::uint32_t height) override {
        dump_longshot_first_frame(frame, width, height);
    }
    void frame_grabbed(std::span<const std::uint8_t> frame, std::uint32_t width,
                       std::uint32_t height) override {
        if (recorder_) recorder_->frame(frame, width, height);
    }
    // Must reach the recorder in order with the grabbed frames, because the marker is named after
    // the frame that comes next.
    void undone() override {
        if (recorder_) recorder_->undo();
    }

  private:
    std::optional<FrameRecorder> recorder_;
};

struct WindowDeleter {
    void operator()(HWND w) const {
        // The window may already be gone, hence the check. DestroyWindow works only on the thread
        // that created the window, so the owner must be released on the session's thread.
        if (w && IsWindow(w)) DestroyWindow(w);
    }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

// Everything the session made; released in reverse order of its members.
struct Session final : LongshotBarEffects {
    HINSTANCE instance = nullptr;
    // Holds a plain pointer to the engine, which the session function declares earlier so that it
    // is destroyed later.
    LongshotBar bar;
    UniqueWindow frame;
    UniqueWindow preview;
    DibSurface preview_dib;
    IRect preview_rect;
    UniqueWindow tip;
    DibSurface tip_dib;
    DibSurface bar_dib;
    HWND bar_window = nullptr;  // destroyed by the loop's end (WM_DESTROY ends the loop)

    void repaint() override { paint(); }
    void destroy_bar() override {
        // Only starts the end: WM_DESTROY posts the quit message, and the loop in the session
        // function stops when it reads it. Calling this again after that is harmless.
        if (bar_window && IsWindow(bar_window)) DestroyWindow(bar_window);
    }
    void set_tip_timer() override { SetTimer(bar_window, kLongshotTipTimer, kLongshotTipDelayMs, nullptr); }
    void kill_tip_timer() override { KillTimer(bar_window, kLongshotTipTimer); }
    // Windows sends one WM_MOUSELEAVE per request, so tracking has to be asked for again after
    // each leave.
    void track_mouse_leave() override {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, bar_window, 0};
        TrackMouseEvent(&t);
    }
    void hide_tip() override {
        if (tip) ShowWindow(tip.get(), SW_HIDE);
    }
    bool show_tip(IRect box, std::string_view text) override {
        // The surface is made once for the largest tip. A box that exceeds it is refused, since
        // there would be no pixels behind part of the window.
        if (!tip || tip_dib.empty() || box.width > tip_dib.width() || box.height > tip_dib.height())
            return false;
        Result<Canvas> canvas = Canvas::create(box.width, box.height);
        if (!canvas) return false;
        // The canvas holds nothing but the tip, so it is painted at the origin whatever place the
        // box has on the screen.
        paint_tooltip(*canvas, Tooltip{std::string(text), {0, 0, box.width, box.height}}, *bar.palette,
                      bar.metrics.s, text_engine());
        copy_rows_to_dib(*canvas, tip_dib);
        // The box is relative to the virtual screen, whose origin is negative when a monitor lies
        // left of the main one: origin -1920 and box x 2000 give screen x 80.
        POINT dst{bar.screen.x + box.x, bar.screen.y + box.y}, src{0, 0};
        SIZE size{box.width, box.height};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // Moves, sizes and fills the window in one call, which is why it can be created as 1 x 1.
        // Only the box's part of the shared surface is used, so leftovers of a larger tip outside
        // it do not show.
        if (!UpdateLayeredWindow(tip.get(), nullptr, &dst, &size, tip_dib.dc(), &src, 0, &blend, ULW_ALPHA))
            return false;
        ShowWindow(tip.get(), SW_SHOWNOACTIVATE);
        return true;
    }
    std::optional<std::string> choose_save_path(const SaveDialogRequest& request) override {
        return save_file_dialog(bar_window, request.folder, request.file_name, request.extension);
    }
    void unregister_hotkeys() override {
        // Relies on the ids of all four hotkeys lying in the range from finish to save-as; one
        // placed outside it would stay registered.
        for (int id = HOTKEY_LONGSHOT_FINISH; id <= HOTKEY_LONGSHOT_SAVE_AS; ++id)
            unregister_hotkey(bar_window, id);
    }
    // Enter and Escape are taken without a modifier, so no other program receives them while they
    // are registered. That is why they are released around the save dialog.
    void register_hotkeys() override {
        // Failures are ignored: the keys then work only while the bar has the keyboard focus.
        (void)register_hotkey_raw(bar_window, HOTKEY_LONGSHOT_FINISH, 0, VK_RETURN);
        (void)register_hotkey_raw(bar_window, HOTKEY_LONGSHOT_CANCEL, 0, VK_ESCAPE);
        (void)register_hotkey_raw(bar_window, HOTKEY_LONGSHOT_UNDO, MOD_CONTROL, 'Z');
        (void)register_hotkey_raw(bar_window, HOTKEY_LONGSHOT_SAVE_AS, MOD_CONTROL, 'S');
    }
    FileNameTime now() override { return now_for_file_name(); }
    bool is_folder(const std::string& path) override {
        // An empty path is refused before conversion, and a file-system error reads as "not a
        // folder" through the error code instead of throwing.
        if (path.empty()) return false;
        std::error_code ec;
        return std::filesystem::is_directory(save_path_from_text(path), ec);
    }
    // Qualified because the plain name would find this member, which takes no argument.
    std::filesystem::path default_save_dir() override { return velmora::default_save_dir(process_env); }

    // The bar, and the preview when its rows changed; a failed push is logged and redrawn next time.
    void paint() {
        if (preview && preview_needs_redraw(bar)) {
            // Recorded before drawing and taken back only when the push fails. If the canvas
            // cannot be made the revision stays, so the same rows are not tried again at each
            // paint.
            bar.preview_revision = bar.engine->revision();
            Result<Canvas> p = paint_longshot_preview(*bar.engine, preview_rect.width, preview_rect.height,
                                                      bar.metrics.margin, *bar.palette);
            if (p) {
                copy_rows_to_dib(*p, preview_dib);
                if (Result<void> r = push_layered(preview.get(), preview_dib); !r) {
                    debug_line("长截图预览刷新失败：{}", r.error());
                    bar.preview_revision.reset();
                }
            }
        }
        // The bar is drawn on every call, whatever happened to the preview. Both early returns
        // leave the dirty flag set, so the bar still counts as out of date until a push succeeds.
        Result<Canvas> c = paint_longshot_bar(bar);
        if (!c) return;
        copy_rows_to_dib(*c, bar_dib);
        if (Result<void> r = push_layered(bar_window, bar_dib); !r) {
            debug_line("长截图工具条刷新失败：{}", r.error());
            return;
        }
        bar.dirty = false;
    }
};

LRESULT CALLBACK longshot_border_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client{};
        GetClientRect(window, &client);
        const int w = client.right, h = client.bottom;
        // The user data of this window is the frame thickness as a number, not a pointer as in the
        // bar's window.
        const int t = static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (HBRUSH key = CreateSolidBrush(kColorKey)) {
            // The whole client area gets the key colour first, which the layered window shows as
            // transparent; the border is then painted over its edges.
            FillRect(dc, &client, key);
            DeleteObject(key);
        }
        if (HBRUSH blue =
                CreateSolidBrush(RGB(kLongshotFrameColor.r, kLongshotFrameColor.g, kLongshotFrameColor.b))) {
            // In a window of 804 x 604 with thickness 2 the strips are rows 0-1 and 602-603 and
            // columns 0-1 and 802-803. They overlap at the corners, which does no harm with one
            // solid colour.
            const RECT bars[4] = {{0, 0, w, t}, {0, h - t, w, h}, {0, 0, t, h}, {w - t, 0, w, h}};
            for (const RECT& r : bars) FillRect(dc, &r, blue);
            DeleteObject(blue);
        }
        EndPaint(window, &ps);
        return 0;
    }
    // Posts no quit message: only the bar's destruction may end the session's loop.
    if (message == WM_DESTROY) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

// For the preview and the tip. Their pixels are pushed as layered content, so there is no painting
// to handle here, and closing them does not end the loop.
LRESULT CALLBACK longshot_passive_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

BarKey bar_key(WPARAM vk) {
    switch (vk) {
        case VK_RETURN:
            return BarKey::Enter;
        case VK_ESCAPE:
            return BarKey::Escape;
        case 'S':
            return BarKey::S;
        case 'Z':
            return BarKey::Z;
        default:
            return BarKey::Other;
    }
}

LRESULT CALLBACK longshot_bar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* s = reinterpret_cast<Session*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Handled before the pointer check, because the bar can be destroyed before its Session is
    // attached, when its surface cannot be made. The quit message is posted in that case too.
    if (message == WM_DESTROY) {
        KillTimer(window, kLongshotTickTimer);
        PostQuitMessage(0);
        return 0;
    }
    // The pointer is null during creation and until setup is complete, so early messages get the
    // default handling instead of reaching a half-built bar.
    if (!s) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_TIMER:
            on_bar_timer(s->bar, static_cast<std::uint32_t>(wparam), *s);
            return 0;
        case WM_MOUSEMOVE:
            // The signed macros keep negative coordinates intact. The popup has no border or
            // title, so client coordinates are the bar pixels the buttons are laid out in.
            on_bar_mouse_move(s->bar, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), *s);
            return 0;
        case WM_MOUSELEAVE:
            on_bar_mouse_leave(s->bar, *s);
            return 0;
        case WM_LBUTTONDOWN:
            on_bar_button_down(s->bar, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), *s);
            return 0;
        case WM_KEYDOWN:
            // The high bit of the key state means "down", which makes the signed value negative.
            on_bar_key(s->bar, bar_key(wparam), GetKeyState(VK_CONTROL) < 0, *s);
            return 0;
        case WM_HOTKEY:
            on_bar_hotkey(s->bar, static_cast<int>(wparam), *s);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void register_class(HINSTANCE instance, const wchar_t* name, WNDPROC proc, bool cursor, UINT style = 0) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = cursor ? LoadCursorW(nullptr, IDC_ARROW) : nullptr;
    wc.lpszClassName = name;
    (void)RegisterClassW(&wc);  // a class left from an earlier session is fine
}

HWND create_popup(HINSTANCE instance, DWORD ex_style, const wchar_t* cls, const wchar_t* title, IRect r) {
    return CreateWindowExW(ex_style, cls, title, WS_POPUP, r.x, r.y, r.width, r.height, nullptr, nullptr,
                           instance, nullptr);
}

void show_start_error(std::string_view e) {
    // The box has no owner window, because at this point the session has made none.
    show_message_box(nullptr,
                     fill_placeholders(longshot_text(LongshotText::StartFailed), {{"e", std::string(e)}}),
                     MB_ICONERROR);
}

}  // namespace

void run_longshot_session(const OverlayOutcome& region, const CaptureJob& job) {
    debug_line("长截图开始 ({}, {}) {}x{}", region.x, region.y, region.width, region.height);
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(job.hinstance);
    // 1. The frame source.
    if (region.width == 0 || region.height == 0 || region.width > 0x7FFFFFFF || region.height > 0x7FFFFFFF)
        return show_start_error(longshot_text(LongshotText::ViewportSizeInvalid));
    // Fits after the check above: 0x7FFFFFFF is the largest 32-bit signed value, and a zero side
    // has been refused.
    const auto w = static_cast<std::int32_t>(region.width), h = static_cast<std::int32_t>(region.height);
    Result<std::unique_ptr<FallbackFrameSource>> source = FallbackFrameSource::open(region.x, region.y, w, h);
    if (!source) return show_start_error(source.error());

    // 2-3. The engine and the sizes.
    SessionDiagnostics diagnostics;
    // Takes over the frame source but only points to the diagnostics, which therefore come first
    // and are destroyed last.
    LongshotEngine engine(region.width, region.height, job.longshot_max_height, std::move(*source),
                          &diagnostics);
    const float scale = ui_scale_factor(job.ui_scale);
    const Region r{region.x, region.y, region.width, region.height};

    // The bar's window keeps a raw pointer to this object, so it must stay at one address until
    // the message loop has ended. An early return releases whatever windows it owns by then.
    auto session = std::make_unique<Session>();
    Session& s = *session;
    s.instance = instance;
    s.bar.engine = &engine;
    s.bar.palette = job.palette;
    s.bar.metrics = longshot_metrics(scale, region.width);
    s.bar.screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    s.bar.last_save_ext = job.settings.last_save_ext;
    s.bar.last_save_dir = job.settings.last_save_dir;
    s.bar.name_style = job.settings.name_style;
    const LongshotMetrics& m = s.bar.metrics;

    // 4. The frame around the region: colour-keyed, click-through; the session goes on without it.
    register_class(instance, kBorderClass, longshot_border_proc, true, CS_HREDRAW | CS_VREDRAW);
    const IRect fr = frame_window_rect(r, m);
    s.frame.reset(create_popup(instance, kPassiveExStyle, kBorderClass, L"长截图边框", fr));
    if (s.frame) {
        // The thickness is stored before the window is shown, since the border's first WM_PAINT
        // reads it.
        SetWindowLongPtrW(s.frame.get(), GWLP_USERDATA, m.frame);
        SetLayeredWindowAttributes(s.frame.get(), kColorKey, 255, LWA_COLORKEY);
        SetWindowPos(s.frame.get(), HWND_TOPMOST, fr.x, fr.y, fr.width, fr.height,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }

    // 5-6. The bar's place and buttons.
    s.bar.bar = bar_window_rect(r, m, s.bar.screen);
    s.bar.buttons = layout_bar_buttons(m);

    // 7. The preview, when there is room beside the region.
    if (std::optional<IRect> pr = preview_window_rect(r, m, s.bar.screen)) {
        // The surface comes before the window, and the flag is set only when both exist. If either
        // fails, the session continues without a preview.
        if (Result<DibSurface> dib = create_dib_dc(pr->width, pr->height)) {
            register_class(instance, kPreviewClass, longshot_passive_proc, true);
            s.preview.reset(create_popup(instance, kPassiveExStyle, kPreviewClass, L"长截图预览", *pr));
            if (s.preview) {
                s.preview_dib = std::move(*dib);
                s.preview_rect = *pr;
                s.bar.has_preview = true;
                SetWindowPos(s.preview.get(), HWND_TOPMOST, pr->x, pr->y, pr->width, pr->height,
                             SWP_SHOWWINDOW | SWP_NOACTIVATE);
            }
        }
    }

    // 8. The bar.
    register_class(instance, kBarClass, longshot_bar_proc, true, CS_HREDRAW | CS_VREDRAW);
    const IRect br = s.bar.bar;
    // Not activating leaves the keyboard focus with the program being captured when a button is
    // clicked, so the commands also need hotkeys.
    s.bar_window = create_popup(instance, WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                kBarClass, L"长截图", br);
    // The one window the session cannot do without: it carries the timer and the commands, and its
    // destruction ends the loop.
    if (!s.bar_window) {
        // Read at once, because later Windows calls can overwrite the thread's last error.
        const std::string error = last_error_text();
        show_message_box(nullptr,
                         fill_placeholders(longshot_text(LongshotText::WindowCreateFailed), {{"e", error}}),
                         MB_ICONERROR);
        return;
    }
    // Detaches the input method, which could otherwise take S, Z or Enter for composition before
    // they arrive as plain key codes.
    ImmAssociateContext(s.bar_window, nullptr);
    Result<DibSurface> bar_dib = create_dib_dc(br.width, br.height);
    if (!bar_dib) {
        DestroyWindow(s.bar_window);
        MSG drain;
        // Destroying the bar has just posted WM_QUIT although no loop of this session will read
        // it. Left in the queue, it would end the next message loop on this thread.
        while (PeekMessageW(&drain, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        return;
    }
    s.bar_dib = std::move(*bar_dib);

    // 9. The tooltip window, sized for the largest of the four tips.
    int tip_w = 0, tip_h = 0;
    for (std::uint8_t i = 0; i < 4; ++i) {
        // Only the size of each layout is used, so the anchor is a dummy and the bounds are far
        // larger than a tip.
        const IRect box =
            layout_tooltip({0, 1, 0, 1}, longshot_tip_text(i), {0, 0, 100000, 100000}, m.s, text_engine());
        tip_w = std::max(tip_w, box.width);
        tip_h = std::max(tip_h, box.height);
    }
    // Starts as unavailable and becomes hidden, that is usable, only when both the window and its
    // surface exist. A session without tips works otherwise as usual.
    s.bar.tip_state = TipState::Unavailable;
    if (tip_w >= 1 && tip_h >= 1) {
        register_class(instance, kTipClass, longshot_passive_proc, false);
        s.tip.reset(create_popup(instance, kPassiveExStyle, kTipClass, L"", {0, 0, 1, 1}));
        Result<DibSurface> tip_dib = create_dib_dc(tip_w, tip_h);
        if (s.tip && tip_dib) {
            s.tip_dib = std::move(*tip_dib);
            s.bar.tip_state = TipState::Hidden;
        } else {
            s.tip.reset();
        }
    }

    // 10-12. Live: state in the bar, shown, hotkeys, the tick, one paint.
    SetWindowLongPtrW(s.bar_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    SetWindowPos(s.bar_window, HWND_TOPMOST, br.x, br.y, br.width, br.height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    s.register_hotkeys();
    // This timer drives the session through on_bar_timer, about 11 times a second at 90 ms. It is
    // stopped when the bar is destroyed.
    SetTimer(s.bar_window, kLongshotTickTimer, kLongshotTickMs, nullptr);
    // A layered window filled by pushes shows nothing before the first one, so this does not wait
    // for a tick.
    s.paint();
    debug_line("长截图窗口已显示");

    // 13. Until the bar is destroyed.
    MSG msg;
    // The result is 0 for WM_QUIT and -1 for an error; comparing with 0 ends the loop on both.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // The end: output unless cancelled; an image that cannot be made is reported, never dropped.
    s.unregister_hotkeys();
    // The windows go before the result is made, so none of them stays on the screen during that
    // work or behind an error box.
    s.frame.reset();
    s.preview.reset();
    s.tip.reset();
    LongshotEnd end = end_longshot(engine);
    // Two levels are told apart: an empty optional means cancelled, and a filled one holds either
    // the image or an error text.
    if (!end.result) {
        debug_line("长截图已取消");
        return;
    }
    if (!*end.result) {
        debug_line("长截图拼接结果无法生成：{}", end.result->error());
        show_message_box(
            nullptr, fill_placeholders(overlay_text(OverlayText::SaveFailed), {{"e", end.result->error()}}),
            MB_ICONERROR);
        return;
    }
    debug_line("长截图完成 {}x{}", (*end.result)->width(), (*end.result)->height());
    // The image is moved into the job, so its size is logged before this call and the result must
    // not be read after it. The job holds no reference to the engine or the session, which both
    // end on return.
    start_longshot_output_job(LongshotOutputJob{std::move(**end.result), s.bar.chosen_path});
}

}  // namespace velmora
