// The overlay window under Wine: its class, creation and teardown, a scripted sequence of messages
// through the real window procedure (drag, present, cancel, close), whole sessions on one thread with
// their outcomes, the presentation DIB, and the cursor handles with their size cache.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>
#include <chrono>
#include <future>
#include <thread>

#include "app/app_messages.h"
#include "app/image_block_win.h"
#include "common/message_wait_win.h"
#include "common/standby_thread.h"
#include "overlay/cursor/cursor_handles_win.h"
#include "overlay/frame.h"
#include "overlay/frame_present_win.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_window_win.h"
#include "overlay/session_win.h"

namespace velmora {
namespace {

CapturedImage pattern_image(std::uint32_t w, std::uint32_t h) {
    CapturedImage img = CapturedImage::blank(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &img.bgra[(std::size_t(y) * w + x) * 4];
            p[2] = std::uint8_t(x * 3);  // R
            p[1] = std::uint8_t(y * 5);  // G
            p[0] = std::uint8_t(x + y);  // B
            p[3] = 255;
        }
    return img;
}

OverlayRequest quiet_request() {
    OverlayRequest r;
    r.key_hints = false;
    r.recapture_hotkey = {};  // no global hotkey taken by a test
    return r;
}

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

// Everything a window procedure test needs: the record attached to a real, hidden overlay window.
struct AttachedOverlay {
    std::unique_ptr<OverlayWindow> record;
    HWND hwnd = nullptr;

    explicit AttachedOverlay(std::uint32_t w = 320, std::uint32_t h = 240) {
        register_overlay_class(instance());
        auto state = build_overlay_state(pattern_image(w, h), quiet_request(), 1.0f);
        EXPECT_TRUE(state.has_value());
        record = std::make_unique<OverlayWindow>(std::move(*state));
        hwnd = *create_overlay_window(instance());
        record->hwnd = hwnd;
        record->surface = *create_dib_dc(int(w), int(h));
        attach_overlay(hwnd, record.get());
    }
    ~AttachedOverlay() {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    LRESULT send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(hwnd, msg, wp, lp); }
    // Runs the posted messages of this thread (WM_CLOSE, activation) as the session loop would; true when
    // WM_QUIT came.
    bool pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return true;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        return false;
    }
};

TEST(OverlayWindow, ClassAndWindowAreTheOverlaysAndTeardownDetachesTheRecord) {
    register_overlay_class(instance());
    register_overlay_class(instance());  // the second session's registration fails harmlessly
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(instance(), kOverlayClassName, &wc));
    EXPECT_EQ(wc.style, UINT(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    EXPECT_EQ(wc.lpfnWndProc, &overlay_wndproc);

    AttachedOverlay o;
    wchar_t title[64] = {};
    GetWindowTextW(o.hwnd, title, 64);
    EXPECT_STREQ(title, L"velmora.overlay");
    EXPECT_EQ(GetWindowLongPtrW(o.hwnd, GWL_STYLE) & WS_POPUP, WS_POPUP);
    const LONG_PTR ex = GetWindowLongPtrW(o.hwnd, GWL_EXSTYLE);
    EXPECT_EQ(ex & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_FALSE(IsWindowVisible(o.hwnd));
    EXPECT_EQ(attached_overlay(o.hwnd), o.record.get());

    // Painting and cursor messages answer as handled.
    EXPECT_EQ(o.send(WM_ERASEBKGND), 1);
    EXPECT_EQ(o.send(WM_SETCURSOR, WPARAM(o.hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);

    // Destruction posts the loop's WM_QUIT and leaves no way from the window to the record.
    DestroyWindow(o.hwnd);
    EXPECT_TRUE(o.pump());
    EXPECT_FALSE(IsWindow(o.hwnd));
}

TEST(OverlayWindow, ADragThroughTheWindowProcedureSelectsPresentsAndEscCancels) {
    AttachedOverlay o;
    OverlayState& s = o.record->state;
    o.send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 40));
    o.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
    EXPECT_EQ(GetCapture(), o.hwnd);
    o.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 100));
    o.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 160));
    o.send(WM_LBUTTONUP, 0, MAKELPARAM(200, 160));
    EXPECT_NE(GetCapture(), o.hwnd);
    ASSERT_TRUE(s.selection.has_value());
    EXPECT_EQ(*s.selection, (IRect{50, 40, 150, 120}));

    // The frame shows the selection clean and the rest dimmed, and what was drawn reached the DIB.
    EXPECT_EQ(s.frame_canvas.pixel(120, 100), s.clean_canvas.pixel(120, 100));
    EXPECT_EQ(s.frame_canvas.pixel(10, 10), s.dimmed_canvas.pixel(10, 10));
    EXPECT_EQ(s.frame_canvas.pixel(50, 80), (PremulPixel{26, 115, 232, 255}));    // the frame's left edge
    EXPECT_EQ(s.frame_canvas.pixel(50, 100), (PremulPixel{255, 255, 255, 255}));  // its left handle
    const auto dib_pixel = [&](int x, int y) {
        const std::uint8_t* p = o.record->surface.bits().data() + (std::size_t(y) * 320 + std::size_t(x)) * 4;
        return PremulPixel{p[2], p[1], p[0], p[3]};
    };
    for (const auto& [x, y] : {std::pair{120, 100}, std::pair{50, 100}, std::pair{60, 45}}) {
        EXPECT_EQ(dib_pixel(x, y), s.frame_canvas.pixel(x, y)) << x << "," << y;
    }

    // The recapture hotkey starts over on the frame that was on screen: frame and handles included.
    const PremulPixel edge = s.frame_canvas.pixel(50, 80);
    o.send(WM_HOTKEY, HOTKEY_RECAPTURE, 0);
    EXPECT_FALSE(s.selection.has_value());
    EXPECT_EQ(s.clean_canvas.pixel(50, 80), edge);

    // A timer the overlay does not own goes to the default procedure; Esc with no annotations cancels.
    o.send(WM_TIMER, 77, 0);
    EXPECT_FALSE(o.record->ended);
    o.send(WM_KEYDOWN, VK_ESCAPE, 1);
    ASSERT_TRUE(o.record->ended.has_value());
    EXPECT_EQ(o.record->ended->code, OutcomeCode::Cancelled);
    // The close was posted; the default procedure destroys the window and the loop's quit follows.
    EXPECT_TRUE(IsWindow(o.hwnd));
    EXPECT_TRUE(o.pump());
    EXPECT_FALSE(IsWindow(o.hwnd));
}

// A window standing in for the main window: it takes the pin blocks it is posted.
struct PinReceiver {
    HWND hwnd = nullptr;
    PinReceiver() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = instance();
        wc.lpszClassName = L"velmora.test.pins";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance(), nullptr);
    }
    ~PinReceiver() { DestroyWindow(hwnd); }
    // The first message of this id, with its block taken over.
    std::optional<std::pair<std::vector<std::uint8_t>, LPARAM>> receive(UINT id) {
        MSG m;
        while (PeekMessageW(&m, hwnd, 0, 0, PM_REMOVE)) {
            if (m.message != id) continue;
            UniqueGlobal block = take_posted_image_block(m.wParam);
            if (!block) return std::nullopt;
            const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block.get()));
            std::vector<std::uint8_t> copy(bytes, bytes + GlobalSize(block.get()));
            GlobalUnlock(block.get());
            return std::pair{std::move(copy), m.lParam};
        }
        return std::nullopt;
    }
};

TEST(OverlayWindow, PinKeyPostsTheStraightImageBlockToTheMainWindow) {
    PinReceiver main_window;
    AttachedOverlay o;
    OverlayState& s = o.record->state;
    s.main_window = reinterpret_cast<WindowHandle>(main_window.hwnd);
    s.origin = {-100, 20};
    s.pin_key = VK_F3;
    s.selection = IRect{10, 5, 3, 2};
    o.send(WM_KEYDOWN, VK_F3, 1);
    ASSERT_TRUE(o.record->ended.has_value());
    EXPECT_EQ(o.record->ended->code, OutcomeCode::Done);

    const auto got = main_window.receive(WM_APP_NEW_PIN);
    ASSERT_TRUE(got.has_value());
    const std::vector<std::uint8_t>& b = got->first;
    ASSERT_GE(b.size(), 16u + 3 * 2 * 4);
    const auto field = [&](int i) {
        std::uint32_t v = 0;
        std::memcpy(&v, b.data() + i * 4, 4);
        return v;
    };
    EXPECT_EQ(field(0), 3u);
    EXPECT_EQ(field(1), 2u);
    EXPECT_EQ(std::int32_t(field(2)), -90);
    EXPECT_EQ(std::int32_t(field(3)), 25);
    const std::vector<std::uint8_t> source = pattern_image(320, 240).to_rgba();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(b[16 + (y * 3 + x) * 4 + c], source[((5 + y) * 320 + 10 + x) * 4 + c]);
    EXPECT_EQ(got->second, 0);
}

TEST(OverlayWindow, FadeInRunsOnTheTimerAndEndsOpaqueAndUnlayered) {
    AttachedOverlay o;
    start_fade_in(o.record->state, o.record->effects);
    EXPECT_TRUE(GetWindowLongPtrW(o.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE alpha = 1;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(o.hwnd, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 0);
    for (int step = 0; step < 8; ++step) o.send(WM_TIMER, kTimerFadeIn, 0);
    EXPECT_EQ(o.record->state.fade_step, 8u);
    EXPECT_FALSE(GetWindowLongPtrW(o.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    // Ticks after the end change nothing.
    o.send(WM_TIMER, kTimerFadeIn, 0);
    EXPECT_EQ(o.record->state.fade_step, 8u);
}

// Runs sessions on a thread of their own, as the capture-session thread does, and drives each window
// with posted messages once it is shown.
struct SessionThread {
    std::thread thread;
    std::promise<std::vector<OverlayOutcome>> done;

    template <typename Script>
    SessionThread(int sessions, Script script) {
        thread = std::thread([this, sessions, script] {
            std::vector<OverlayOutcome> outcomes;
            for (int i = 0; i < sessions; ++i) {
                std::atomic<bool> finished{false};
                std::thread driver([&, i] {
                    HWND w = nullptr;
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (!finished && std::chrono::steady_clock::now() < deadline) {
                        w = FindWindowW(kOverlayClassName, nullptr);
                        if (w && IsWindowVisible(w)) break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    if (w) script(i, w);
                });
                outcomes.push_back(run_overlay_session(pattern_image(200, 150), quiet_request(),
                                                       OverlaySessionArgs{instance(), nullptr}));
                finished = true;
                driver.join();
            }
            done.set_value(outcomes);
        });
    }
    std::vector<OverlayOutcome> wait() {
        auto f = done.get_future();
        const bool ready = f.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(ready) << "the sessions did not end";
        if (!ready) {
            // Close whatever is left so the thread can be joined.
            while (HWND w = FindWindowW(kOverlayClassName, nullptr)) PostMessageW(w, WM_CLOSE, 0, 0);
        }
        thread.join();
        return ready ? f.get() : std::vector<OverlayOutcome>{};
    }
};

TEST(OverlaySession, SessionsOnOneThreadShowTheImageAndEndWithTheirOutcomes) {
    RECT shown{};
    SessionThread sessions(3, [&](int i, HWND w) {
        if (i == 0) {
            GetWindowRect(w, &shown);
            PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 1);  // cancel
        } else if (i == 1) {
            PostMessageW(w, WM_CLOSE, 0, 0);  // closed from outside: done
        } else {
            // A drag, then Esc: still nothing drawn, so the session is discarded.
            PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
            PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 70));
            PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(90, 70));
            PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 1);
        }
    });
    const std::vector<OverlayOutcome> outcomes = sessions.wait();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].code, OutcomeCode::Cancelled);
    EXPECT_EQ(outcomes[1].code, OutcomeCode::Done);
    EXPECT_EQ(outcomes[2].code, OutcomeCode::Cancelled);
    EXPECT_EQ(shown.right - shown.left, 200);
    EXPECT_EQ(shown.bottom - shown.top, 150);
    EXPECT_EQ(FindWindowW(kOverlayClassName, nullptr), nullptr);
}

// The hidden overlay windows of the calling thread.
std::vector<HWND> thread_overlay_windows() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM data) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(w, name, 64);
            if (std::wstring_view(name) == kOverlayClassName) reinterpret_cast<std::vector<HWND>*>(data)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// As the capture-session thread runs it: the record is built on another thread while this one readies
// the window, then the prepared session is shown and run. Either everything is made when the request
// comes, or the thread was warmed up ahead (its window kept, hidden, while it served its messages) and
// readies the record's pixel memory and reads the monitors and the pointer beside the builder.
TEST(OverlaySession, ARecordBuiltBesideTheWindowShowsItsDimmedImage) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "window and pixel memory made ahead" : "everything made at the request");
        std::promise<OverlayOutcome> done;
        const auto session = [&] {
            std::vector<HWND> kept = thread_overlay_windows();
            EXPECT_EQ(kept.size(), ahead ? 1u : 0u);
            if (!kept.empty()) {
                EXPECT_FALSE(IsWindowVisible(kept.front()));
            }
            PreparedOverlay prepared;
            prepared.ensure_record();
            CapturedImage image = pattern_image(200, 150);
            image.x = 30, image.y = 20;
            const std::vector<std::uint8_t> captured(image.bgra.bytes().begin(), image.bgra.bytes().end());
            const std::uint8_t* dimmed_memory = nullptr;
            if (ahead) {
                prepare_overlay_pixels(prepared, 200, 150);
                EXPECT_TRUE(prepared.dimmed_ahead.has_value());
                if (prepared.dimmed_ahead) dimmed_memory = prepared.dimmed_ahead->data();
            }
            const std::uint8_t* dib_memory = prepared.record->surface.bits().data();
            std::thread builder([&] { EXPECT_TRUE(build_overlay_record(prepared, std::move(image), quiet_request())); });
            prepare_overlay(prepared, instance(), IRect{30, 20, 200, 150});
            if (ahead) read_overlay_surroundings(prepared);
            builder.join();
            if (!prepared.window || !prepared.record_built) {
                ADD_FAILURE() << "no window or no record: " << prepared.window_error << prepared.record_error;
                done.set_value(OverlayOutcome{OutcomeCode::Done});
                return;
            }
            if (ahead) {
                EXPECT_EQ(prepared.window, kept.front()) << "the window made ahead is the session's";
                EXPECT_EQ(prepared.record->surface.bits().data(), dib_memory) << "the DIB made ahead is kept";
                EXPECT_EQ(prepared.record->state.dimmed_canvas.data(), dimmed_memory);
                EXPECT_TRUE(prepared.monitors_ahead.has_value());
            }
            RECT placed{};
            GetWindowRect(prepared.window, &placed);
            EXPECT_EQ(placed.left, 30);
            EXPECT_EQ(placed.right - placed.left, 200);
            EXPECT_FALSE(IsWindowVisible(prepared.window));
            // The first frame in the DIB is the dimmed grab, pixel for pixel, and so is the dimmed canvas.
            std::vector<std::uint8_t> dimmed = captured;
            dim_pixels_reference(dimmed);
            const std::span<std::uint8_t> dib = prepared.record->surface.bits();
            EXPECT_TRUE(std::equal(dib.begin(), dib.end(), dimmed.begin(), dimmed.end()));
            EXPECT_EQ(prepared.record->state.frame_canvas.data(), dib.data());
            const Canvas& dimmed_canvas = prepared.record->state.dimmed_canvas;
            EXPECT_TRUE(std::equal(dimmed.begin(), dimmed.end(), dimmed_canvas.data()));

            std::thread driver([] {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < deadline) {
                    HWND w = FindWindowW(kOverlayClassName, nullptr);
                    if (w && IsWindowVisible(w)) {
                        RECT r{};
                        GetWindowRect(w, &r);
                        EXPECT_EQ(r.left, 30);
                        EXPECT_EQ(r.top, 20);
                        EXPECT_EQ(r.right - r.left, 200);
                        PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 1);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ADD_FAILURE() << "the overlay was never shown";
            });
            done.set_value(run_prepared_overlay_session(prepared, OverlaySessionArgs{instance(), nullptr}));
            driver.join();
            EXPECT_TRUE(thread_overlay_windows().empty());
        };
        std::unique_ptr<StandbyThread> standby;
        std::thread plain;
        if (ahead) {
            Result<std::shared_ptr<MessageWait>> waiting = MessageWait::create();
            ASSERT_TRUE(waiting);
            Result<std::unique_ptr<StandbyThread>> started =
                StandbyThread::start([] { warm_overlay_thread(instance()); }, std::move(*waiting));
            ASSERT_TRUE(started);
            standby = std::move(*started);
            standby->run(session);
        } else {
            plain = std::thread(session);
        }
        auto outcome = done.get_future();
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        if (standby) standby->join();
        if (plain.joinable()) plain.join();
        EXPECT_EQ(outcome.get().code, OutcomeCode::Cancelled);
        EXPECT_EQ(FindWindowW(kOverlayClassName, nullptr), nullptr);
    }
}

// The thread that waits for its session with the overlay's window made ahead answers what is sent to that
// window meanwhile; when the window is closed from outside, its WM_QUIT does not end the session that
// follows, which makes a window of its own.
TEST(OverlaySession, AWaitingThreadServesItsKeptWindowAndOutlivesItsClosing) {
    Result<std::shared_ptr<MessageWait>> waiting = MessageWait::create();
    ASSERT_TRUE(waiting);
    std::promise<HWND> made;
    Result<std::unique_ptr<StandbyThread>> standby = StandbyThread::start(
        [&] {
            warm_overlay_thread(instance());
            const std::vector<HWND> kept = thread_overlay_windows();
            made.set_value(kept.empty() ? nullptr : kept.front());
        },
        std::move(*waiting));
    ASSERT_TRUE(standby);
    const HWND kept = made.get_future().get();
    ASSERT_NE(kept, nullptr);
    DWORD_PTR answer = 1;
    EXPECT_NE(SendMessageTimeoutW(kept, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer), 0)
        << "the waiting thread did not answer its window's message";
    EXPECT_NE(SendMessageTimeoutW(kept, WM_CLOSE, 0, 0, SMTO_BLOCK, 5000, &answer), 0);
    EXPECT_FALSE(IsWindow(kept));

    bool quit_left = true;
    HWND second = nullptr;
    std::string error;
    ASSERT_TRUE((*standby)->run([&] {
        MSG msg;
        quit_left = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
        PreparedOverlay prepared;
        prepare_overlay(prepared, instance());
        second = prepared.window;
        error = prepared.window_error;
    }));
    (*standby)->join();
    EXPECT_FALSE(quit_left);
    EXPECT_NE(second, nullptr) << error;
    EXPECT_EQ(FindWindowW(kOverlayClassName, nullptr), nullptr);
}

TEST(OverlaySession, APreparedSessionWhoseRecordFailedEndsCancelledWithoutAWindowLeft) {
    PreparedOverlay prepared;
    prepare_overlay(prepared, instance());
    ASSERT_TRUE(prepared.window);
    EXPECT_FALSE(build_overlay_record(prepared, CapturedImage{}, quiet_request()));
    const OverlayOutcome outcome = run_prepared_overlay_session(prepared, OverlaySessionArgs{instance(), nullptr});
    EXPECT_EQ(outcome.code, OutcomeCode::Cancelled);
    EXPECT_EQ(prepared.window, nullptr);
    EXPECT_EQ(FindWindowW(kOverlayClassName, nullptr), nullptr);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(OverlaySession, AnImageThatCannotBeShownEndsCancelledWithoutAWindowLeft) {
    CapturedImage empty;
    const OverlayOutcome outcome =
        run_overlay_session(empty, quiet_request(), OverlaySessionArgs{instance(), nullptr});
    EXPECT_EQ(outcome.code, OutcomeCode::Cancelled);
    EXPECT_EQ(FindWindowW(kOverlayClassName, nullptr), nullptr);
    // No quit message is left behind for this thread's next loop.
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(OverlayPresent, DibSurfaceTakesExactlyTheRectangleItIsGiven) {
    EXPECT_FALSE(create_dib_dc(0, 10).has_value());
    Result<DibSurface> surface = create_dib_dc(64, 48);
    ASSERT_TRUE(surface.has_value());
    EXPECT_EQ(surface->bits().size(), 64u * 48u * 4u);
    std::fill(surface->bits().begin(), surface->bits().end(), std::uint8_t{0});
    Canvas frame = *Canvas::create(64, 48);
    frame.fill(Rgba{10, 20, 30, 255});
    HWND w =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, instance(), nullptr);
    WindowPresenter presenter(w, *surface, nullptr);
    presenter.present(frame, IRect{8, 4, 16, 8});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = surface->bits().data() + (std::size_t(y) * 64 + std::size_t(x)) * 4;
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
            ASSERT_EQ(p[0], inside ? 30 : 0) << x << "," << y;
            ASSERT_EQ(p[2], inside ? 10 : 0) << x << "," << y;
        }
    DestroyWindow(w);
}

TEST(OverlayCursors, DrawnCursorsAreBuiltPerSizeAndReused) {
    const auto size_of = [](HCURSOR c) {
        ICONINFO info{};
        if (!GetIconInfo(c, &info)) return 0;
        BITMAP bm{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        return int(bm.bmWidth);
    };
    for (const CursorKind kind :
         {CursorKind::Crosshair, CursorKind::Hand, CursorKind::CornerRadius, CursorKind::Rotate}) {
        SCOPED_TRACE(int(kind));
        const HCURSOR at_1 = overlay_cursor(kind, 1.0f);
        ASSERT_NE(at_1, nullptr);
        EXPECT_EQ(size_of(at_1), 32);
        // A system cursor in between does not disturb the cache.
        EXPECT_EQ(overlay_cursor(CursorKind::SizeAll, 1.0f), LoadCursorW(nullptr, IDC_SIZEALL));
        EXPECT_EQ(overlay_cursor(kind, 1.0f), at_1);
        const HCURSOR at_15 = overlay_cursor(kind, 1.5f);
        EXPECT_EQ(size_of(at_15), 48);
    }
    EXPECT_EQ(overlay_cursor(CursorKind::Arrow, 2.0f), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(overlay_cursor(CursorKind::SizeNESW, 2.0f), LoadCursorW(nullptr, IDC_SIZENESW));
}

}  // namespace
}  // namespace velmora
