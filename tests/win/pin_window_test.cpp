// Pin windows under Wine: creation at a given place with the border, the list and its limit, handles that
// are no live pin, closing one and all, wheel zoom around the centre with the smooth pass, the border
// toggle at zoom 2, the image replacement of an edit, Space repeats, and pins from a CF_DIB and a
// CF_BITMAP clipboard.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "app/app_messages.h"
#include "common/window_slots.h"
#include "pin/border_hotkey.h"
#include "pin/clipboard_image.h"
#include "pin/pin_clipboard_win.h"
#include "pin/pin_list.h"
#include "pin/pin_pixels.h"
#include "pin/pin_window_win.h"
#include "win/app_window_support.h"
#include "support/canvas_checks.h"

namespace velmora {
namespace {

// Empties the calling thread's queue and returns without waiting. SendMessageW to a window of this
// thread calls its procedure directly, so the tests need this only for what was posted, such as
// WM_CLOSE or the result of a smooth pass.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Red counts the pixels modulo 256 while green and blue stay constant, so neighbouring columns
// differ and pixel (0, 0) is 0, 100, 200, alpha. The result is unwrapped unchecked, so the size
// must be one that from_rgba accepts.
StraightRgbaImage image_of(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<std::uint8_t>(i / 4);
        px[i + 1] = 100;
        px[i + 2] = 200;
        px[i + 3] = alpha;
    }
    return std::move(*StraightRgbaImage::from_rgba(std::move(px), w, h));
}

RECT rect_of(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// A failed creation is recorded as a non-fatal failure and gives nullptr, so a test that goes on
// to use the handle should assert on it first.
HWND make_pin(std::uint32_t w, std::uint32_t h, PinPoint at, bool border = true) {
    Result<HWND> pin = create_pin(PinArgs{image_of(w, h), GetModuleHandleW(nullptr), false, at, border});
    EXPECT_TRUE(pin) << (pin ? "" : pin.error());
    return pin ? *pin : nullptr;
}

// Closes the message boxes this process shows (OK), as a user would, until it is stopped.
class BoxCloser {
  public:
    BoxCloser()
        : thread_([this] {
              while (!stop_) {
                  // #32770 is the window class of all system dialogs, and the search covers the
                  // whole desktop. The process check below keeps other programs' dialogs from
                  // being answered.
                  if (HWND box = FindWindowW(L"#32770", nullptr)) {
                      DWORD pid = 0;
                      GetWindowThreadProcessId(box, &pid);
                      if (pid == GetCurrentProcessId()) {
                          // The click is posted, so the box may still be there at the next look 20
                          // ms later and be counted again. `closed` is therefore a count of
                          // clicks, good for "at least one" but not for an exact number of boxes.
                          PostMessageW(box, WM_COMMAND, IDOK, 0);
                          ++closed;
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    // The flag has to be set before the join, or the loop would never end. The wait is about one
    // 20 ms sleep at most.
    ~BoxCloser() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> closed{0};

  private:
    std::atomic<bool> stop_{false};
    // Declared last on purpose: members are initialised in declaration order, and the thread reads
    // stop_ and closed as soon as it starts.
    std::thread thread_;
};

class PinWindows : public ::testing::Test {
  protected:
    // Walks a snapshot because destroying a pin also takes it off the list. The list belongs to
    // the process and counts towards the pin limit, so each test has to leave it empty for the
    // next one.
    void TearDown() override {
        for (WindowHandle w : pin_list().snapshot()) DestroyWindow(reinterpret_cast<HWND>(w));
        pump();
        EXPECT_EQ(pin_list().size(), 0u);
    }
};

TEST_F(PinWindows, APinIsALayeredTopmostWindowAtItsPlaceWithTheBorder) {
    HWND pin = make_pin(100, 50, {300, 200});
    ASSERT_TRUE(pin);
    const RECT r = rect_of(pin);
    // The given position is that of the window, not of the image: 100 x 50 plus one border pixel
    // on each side makes 102 x 52 at (300, 200), and the image itself starts at (301, 201).
    EXPECT_EQ((std::array<LONG, 4>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
              (std::array<LONG, 4>{300, 200, 102, 52}));
    wchar_t name[32] = {}, title[32] = {};
    GetClassNameW(pin, name, 32);
    GetWindowTextW(pin, title, 32);
    EXPECT_STREQ(name, L"velmora.pin");
    EXPECT_STREQ(title, L"velmora.pin");
    const LONG_PTR ex = GetWindowLongPtrW(pin, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(IsWindowVisible(pin));
    EXPECT_TRUE(pin_list().contains(reinterpret_cast<WindowHandle>(pin)));
    PinState* state = live_pin_state(pin);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->border_width, 1u);
    EXPECT_EQ(state->dib.width(), 102);
    const PinRect content = pin_content_rect(*state);
    EXPECT_EQ(content, (PinRect{301, 201, 100, 50}));
    // A position far outside ends 4 pixels inside the virtual screen.
    HWND outside = make_pin(10, 10, {-100000, -100000});
    const RECT f = rect_of(outside);
    // The expected place comes from the system metrics because the virtual screen's origin is not
    // always (0, 0); it is negative when a monitor lies left of or above the primary one.
    EXPECT_EQ(f.left, GetSystemMetrics(SM_XVIRTUALSCREEN) + 4);
    EXPECT_EQ(f.top, GetSystemMetrics(SM_YVIRTUALSCREEN) + 4);
}

TEST_F(PinWindows, OnlyListedLivePinsAreTrusted) {
    HWND pin = make_pin(20, 20, {10, 10});
    // This window belongs to another thread, so the lookup is tried on a foreign thread's window
    // as well as on a plain one of this thread.
    test::WindowOnThread stranger(L"velmora.test.stranger");
    HWND plain = test::create_plain_window(L"velmora.test.plain");
    EXPECT_TRUE(live_pin_state(pin));
    EXPECT_FALSE(live_pin_state(nullptr));
    EXPECT_FALSE(live_pin_state(plain));
    EXPECT_FALSE(live_pin_state(stranger.window()));
    // Sent, not posted: the window is gone when the call returns, so the checks below need no
    // pump.
    SendMessageW(pin, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(pin));
    EXPECT_FALSE(live_pin_state(pin));  // a closed pin's handle is no pin any more
    EXPECT_FALSE(pin_list().contains(reinterpret_cast<WindowHandle>(pin)));
    DestroyWindow(plain);
}

TEST_F(PinWindows, TheTwentyFirstPinIsRefusedAndOneClosedMakesRoom) {
    std::vector<HWND> pins;
    for (int i = 0; i < 20; ++i) pins.push_back(make_pin(8, 8, {10 + i, 10}));
    ASSERT_EQ(pin_list().size(), 20u);
    {
        // The closer must already be running when create_pin is called, since the message box
        // expected here waits for an answer and this thread is inside the call. The scope ends its
        // thread before the rest of the test.
        BoxCloser closer;
        Result<HWND> refused =
            create_pin(PinArgs{image_of(8, 8), GetModuleHandleW(nullptr), true, std::nullopt, true});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Pin limit");
        EXPECT_GE(closer.closed.load(), 1);
    }
    EXPECT_EQ(pin_list().size(), 20u);
    // Hidden pins (being edited) still count.
    ShowWindow(pins[3], SW_HIDE);
    EXPECT_EQ(pin_list().size(), 20u);
    DestroyWindow(pins[0]);
    EXPECT_EQ(pin_list().size(), 19u);
    // The list stands at 19 here, so this pin takes the twentieth and last place.
    EXPECT_TRUE(make_pin(8, 8, {500, 500}));
}

TEST_F(PinWindows, WheelZoomKeepsTheCentreAndTheSmoothPassKeepsTheSize) {
    HWND pin = make_pin(100, 100, {400, 300}, false);
    // One notch up scales by 1.1. The centre (450, 350) stays put, so the 110 pixel window starts
    // at 450 - 55 = 395 and 350 - 55 = 295.
    SendMessageW(pin, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(450, 350));
    RECT r = rect_of(pin);
    EXPECT_EQ((std::array<LONG, 4>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
              (std::array<LONG, 4>{395, 295, 110, 110}));
    PinState* state = live_pin_state(pin);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->shown.width(), 110);
    // Runs the smooth pass directly instead of waiting for its timer. It may change the pixels,
    // but neither the shown image nor the DIB may change size.
    finish_pin_smooth_scale(*state);
    EXPECT_EQ(state->shown.width(), 110);
    EXPECT_EQ(state->dib.width(), 110);
    // Zoom never passes 8.
    for (int i = 0; i < 40; ++i) SendMessageW(pin, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // The 40 notches are more than the cap needs: 100 pixels at zoom 8 are 800.
    EXPECT_EQ(state->shown.width(), 800);
    const std::optional<StraightRgbaImage> content = copy_pin_content(*state);
    ASSERT_TRUE(content);
    // What is copied out of a pin is the image at its present zoom, not the 100 x 100 original.
    EXPECT_EQ(content->width(), 800u);
}

// Pumps messages until `done` or about five seconds have passed.
template <typename F>
bool pump_until(F done) {
    // 250 rounds of 20 ms make the five seconds. The condition is asked once more after the loop,
    // so a change made by the last pump still counts.
    for (int i = 0; i < 250 && !done(); ++i) {
        pump();
        Sleep(20);
    }
    return done();
}

TEST_F(PinWindows, TheSmoothPassRunsOffTheUiThreadAndAStaleOneIsDropped) {
    HWND pin = make_pin(300, 200, {100, 100}, false);
    PinState* state = live_pin_state(pin);
    SendMessageW(pin, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 0);  // 270 x 180, nearest
    // The expected image is made from the untouched base at the size one notch down gives: 300 x
    // 200 times 0.9 is 270 x 180.
    const std::optional<Canvas> smooth = resize_pin_image(*state->base, {270, 180});
    ASSERT_TRUE(smooth);
    // Guards the wait below: if the nearest and the smooth image were equal, it would succeed at
    // once without any pass having run.
    ASSERT_FALSE(same_pixels(state->shown, *smooth));
    // Sending the timer message by hand starts the pass now instead of after the timer's delay.
    SendMessageW(pin, WM_TIMER, kPinSmoothTimer, 0);  // returns before the pass is done
    EXPECT_TRUE(pump_until([&] { return same_pixels(state->shown, *smooth); }));

    // A notch after the pass started makes it stale: the window keeps the newer nearest image.
    SendMessageW(pin, WM_TIMER, kPinSmoothTimer, 0);
    // A second notch multiplies again: 270 x 180 times 0.9 is 243 x 162, so the pass started above
    // is for a size no longer shown.
    SendMessageW(pin, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);  // 243 x 162
    // Without this, a timer still set on the pin could start a fresh pass for 243 x 162, whose
    // smooth result would replace the nearest image the test expects to find.
    KillTimer(pin, kPinSmoothTimer);
    const std::optional<Canvas> nearest = sample_nearest(*state->base, {243, 162});
    // Gives the stale pass time to finish, so that the pump that follows would deliver its result
    // if it were not dropped.
    Sleep(300);
    pump();
    EXPECT_TRUE(same_pixels(state->shown, *nearest));
    // Closing a pin while its pass runs is safe: the worker keeps what it needs.
    SendMessageW(pin, WM_TIMER, kPinSmoothTimer, 0);
    // `state` must not be read from here on, as it belonged to the pin. The sleep and pump below
    // let a late result arrive while the test is still watching.
    DestroyWindow(pin);
    Sleep(300);
    pump();
}

TEST_F(PinWindows, BorderToggleAtZoomTwoKeepsTheImageInPlace) {
    HWND pin = make_pin(100, 50, {200, 200}, true);  // 102 x 52
    PinState* state = live_pin_state(pin);
    ASSERT_TRUE(state);
    // The border is scaled with the image: (100 + 2) x 2 = 204 and (50 + 2) x 2 = 104, so it is 2
    // pixels wide on screen.
    rescale_pin(*state, 2.0f, false);  // 204 x 104
    const RECT before = rect_of(pin);
    ASSERT_EQ(before.right - before.left, 204);
    // The return value is the new state of the borders. Taking them away moves the window 2 pixels
    // right and down and leaves 200 x 100, so the image's pixels do not move on screen.
    EXPECT_EQ(toggle_all_pin_borders(), std::optional<bool>(false));
    const RECT after = rect_of(pin);
    EXPECT_EQ(after.left, before.left + 2);
    EXPECT_EQ(after.top, before.top + 2);
    EXPECT_EQ(after.right - after.left, 200);
    EXPECT_EQ(after.bottom - after.top, 100);
    EXPECT_EQ(state->border_width, 0u);
    EXPECT_EQ(toggle_all_pin_borders(), std::optional<bool>(true));
    EXPECT_EQ(rect_of(pin).left, before.left);
    DestroyWindow(pin);
    EXPECT_EQ(toggle_all_pin_borders(), std::nullopt);  // no pins: nothing to decide
}

TEST_F(PinWindows, AnEditedImageLandsWhereTheOldImageWasAtZoomOne) {
    HWND pin = make_pin(100, 50, {200, 200}, true);
    PinState* state = live_pin_state(pin);
    rescale_pin(*state, 2.0f, false);
    const PinRect old_content = pin_content_rect(*state);
    ASSERT_TRUE(replace_pin_image(*state, image_of(300, 120, 128)));
    const RECT r = rect_of(pin);
    // The new image starts exactly where the old one did. The window starts one pixel before it,
    // because zoom is back at 1 and the border is one pixel wide again; the width is 300 + 2 =
    // 302.
    EXPECT_EQ(r.left, old_content.x - 1);
    EXPECT_EQ(r.top, old_content.y - 1);
    EXPECT_EQ(r.right - r.left, 302);
    EXPECT_EQ(state->zoom(), 1.0f);
    // The translucent pixels go out again as they came in.
    const std::optional<StraightRgbaImage> back = copy_pin_content(*state);
    ASSERT_TRUE(back);
    // The second copy is compared with the first, not with the input. At alpha 128 the conversion
    // to premultiplied pixels and back can round a channel once, but a further round trip must not
    // shift it again.
    const StraightRgbaImage again = std::move(*StraightRgbaImage::from_rgba(
        std::vector<std::uint8_t>(back->bytes().begin(), back->bytes().end()), 300, 120));
    ASSERT_TRUE(replace_pin_image(*state, again));
    const std::optional<StraightRgbaImage> twice = copy_pin_content(*state);
    EXPECT_TRUE(std::equal(back->bytes().begin(), back->bytes().end(), twice->bytes().begin()));
    EXPECT_FALSE(replace_pin_image(*state, StraightRgbaImage{}));
    EXPECT_EQ(rect_of(pin).right - rect_of(pin).left, 302);  // the old image stays
}

TEST_F(PinWindows, SpaceAsksForOneEditAndEscCloses) {
    HWND main = test::create_plain_window(L"velmora.hidden");
    HWND pin = make_pin(20, 20, {10, 10});
    // Bit 30 of lParam says whether the key was already down. It is clear here, a fresh press, and
    // set in the two repeats below, which must not ask again.
    SendMessageW(pin, WM_KEYDOWN, VK_SPACE, 1);
    SendMessageW(pin, WM_KEYDOWN, VK_SPACE, 1 | (1 << 30));  // the held key repeating
    SendMessageW(pin, WM_KEYDOWN, VK_SPACE, 1 | (1 << 30));
    int edits = 0;
    MSG msg;
    // The filter takes only edit requests out of the main window's queue, without dispatching
    // them; wParam carries the pin to edit.
    while (PeekMessageW(&msg, main, WM_APP_EDIT_PIN, WM_APP_EDIT_PIN, PM_REMOVE)) {
        ++edits;
        EXPECT_EQ(reinterpret_cast<HWND>(msg.wParam), pin);
    }
    EXPECT_EQ(edits, 1);
    // Alt+F4 does nothing on a pin; Esc closes it.
    SendMessageW(pin, WM_SYSKEYDOWN, VK_F4, 1 << 29);
    // A close could also have been posted, so the queue is emptied before the window is found
    // still alive.
    pump();
    EXPECT_TRUE(IsWindow(pin));
    SendMessageW(pin, WM_KEYDOWN, VK_ESCAPE, 1);
    pump();
    EXPECT_FALSE(IsWindow(pin));
    DestroyWindow(main);
}

// Holds keys down for this thread's GetKeyState until the scope ends.
class HeldKeys {
  public:
    // SetKeyboardState changes the key table of the calling thread only, which is enough because
    // the pins' procedures run on this thread. 0x80 is the bit for "down"; keys not named keep the
    // state they had.
    explicit HeldKeys(std::initializer_list<BYTE> keys) {
        GetKeyboardState(saved_);
        BYTE now[256];
        std::memcpy(now, saved_, sizeof now);
        for (BYTE k : keys) now[k] = 0x80;
        SetKeyboardState(now);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }

  private:
    BYTE saved_[256];
};

TEST_F(PinWindows, CtrlWheelStepsTheOpacityAppliedOnceToThePresentedPixels) {
    HWND pin = make_pin(4, 4, {50, 50}, false);  // straight alpha 255
    PinState* state = live_pin_state(pin);
    {
        // Ctrl is reported both ways, in the key table and as MK_CONTROL in the message, as it is
        // with a real wheel turn.
        HeldKeys ctrl({VK_CONTROL});
        for (int i = 0; i < 10; ++i)
            SendMessageW(pin, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA)), 0);
        // Each notch is 24: 255 - 10 x 24 = 15. The next one down would pass below zero and stops
        // at the floor of 12, and one up from there gives 12 + 24 = 36.
        EXPECT_EQ(state->opacity, 15);
        SendMessageW(pin, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), 0);
        EXPECT_EQ(state->opacity, 12);
        SendMessageW(pin, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
        EXPECT_EQ(state->opacity, 36);
    }
    EXPECT_EQ(state->shown.width(), 4);  // no zoom with Ctrl held
    // Pixel (0, 0) is R 0, G 100, B 200, A 255: every channel x 36 / 255 in the DIB's B, G, R, A order.
    const std::span<std::uint8_t> bits = state->dib.bits();
    // 200 x 36 / 255 gives 28 and 100 x 36 / 255 gives 14. Had the opacity been applied twice,
    // blue would be about 4.
    EXPECT_EQ(std::vector<std::uint8_t>(bits.begin(), bits.begin() + 4),
              (std::vector<std::uint8_t>{28, 14, 0, 36}));
}

TEST_F(PinWindows, BorderHotkeyOnAMouseButtonAndOnPrintScreenRelease) {
    HWND main = test::create_plain_window(L"velmora.hidden");
    HWND pin = make_pin(20, 20, {10, 10});
    // Counts the requests and removes them, so each expectation below sees only what came since
    // the last call.
    const auto toggles = [&] {
        int n = 0;
        MSG msg;
        while (PeekMessageW(&msg, main, WM_APP_TOGGLE_PIN_BORDERS, WM_APP_TOGGLE_PIN_BORDERS, PM_REMOVE)) ++n;
        return n;
    };
    // Mouse buttons are given by their virtual-key codes: 4 is VK_MBUTTON, and 5 further down is
    // VK_XBUTTON1.
    set_pin_border_hotkey(4, 0);  // the middle button, no modifiers
    EXPECT_EQ(SendMessageW(pin, WM_MBUTTONDOWN, MK_MBUTTON, 0), TRUE);
    EXPECT_EQ(toggles(), 1);
    SendMessageW(pin, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), 0);
    EXPECT_EQ(toggles(), 0);
    set_pin_border_hotkey(5, 0);
    SendMessageW(pin, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), 0);
    EXPECT_EQ(toggles(), 1);
    set_pin_border_hotkey(VK_SNAPSHOT, 0);
    SendMessageW(pin, WM_KEYDOWN, VK_SNAPSHOT, 1);
    EXPECT_EQ(toggles(), 0);  // PrintScreen counts on its release
    // Bits 30 and 31 are both set, as in any real key release. Windows usually delivers only the
    // release of PrintScreen to a window, so a hotkey waiting for its press would not fire.
    SendMessageW(pin, WM_KEYUP, VK_SNAPSHOT, 1u | 3u << 30);
    EXPECT_EQ(toggles(), 1);
    set_pin_border_hotkey('B', MOD_CONTROL);
    SendMessageW(pin, WM_KEYDOWN, 'B', 1);
    EXPECT_EQ(toggles(), 0);  // Ctrl not held
    {
        HeldKeys ctrl({VK_CONTROL});
        SendMessageW(pin, WM_KEYDOWN, 'B', 1);
    }
    EXPECT_EQ(toggles(), 1);
    // The hotkey is set for the whole process, not for one pin, so it is cleared before other
    // tests send keys and buttons to their pins.
    set_pin_border_hotkey(0, 0);
    DestroyWindow(main);
}

TEST_F(PinWindows, ArrowKeysNudgeByOneOrFiveWithShift) {
    HWND pin = make_pin(20, 20, {100, 100}, false);
    // Left goes out before Shift is held, so it moves by one, 100 to 99; Down with Shift moves by
    // five, 100 to 105.
    SendMessageW(pin, WM_KEYDOWN, VK_LEFT, 1);
    {
        HeldKeys shift({VK_SHIFT});
        SendMessageW(pin, WM_KEYDOWN, VK_DOWN, 1);
    }
    const RECT r = rect_of(pin);
    EXPECT_EQ(r.left, 99);
    EXPECT_EQ(r.top, 105);
}

TEST_F(PinWindows, CloseAllClosesEveryPin) {
    for (int i = 0; i < 5; ++i) make_pin(10, 10, {20 * i, 0});
    ASSERT_EQ(pin_list().size(), 5u);
    // Posting leaves all five pins alive until the pump, which then closes them one after another.
    for (WindowHandle w : pin_list().snapshot()) PostMessageW(reinterpret_cast<HWND>(w), WM_CLOSE, 0, 0);
    pump();
    EXPECT_EQ(pin_list().size(), 0u);
}

// A 24-bit bottom-up CF_DIB of 3 x 2 (stride 12) and, separately, a CF_BITMAP-only clipboard.
std::vector<std::uint8_t> dib_3x2() {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    // A row of 3 pixels has 9 bytes and is padded to a multiple of 4, so 12; two rows follow the
    // 40 byte header.
    std::vector<std::uint8_t> v(40 + 24, 0);
    std::memcpy(v.data(), &h, 40);
    // With a positive height the second row stored is the top one. Its first pixel is 10, 11, 12
    // in B, G, R order, so the pin's first pixel must read 12, 11, 10, with alpha 255 as the
    // format has none.
    const std::uint8_t rows[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                                   10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    std::memcpy(v.data() + 40, rows, 24);
    return v;
}

// Another process may hold the clipboard open for a moment, hence up to 50 tries over about a
// second. Once SetClipboardData succeeds the system owns the handle, and the caller must neither
// free nor change it.
bool put_on_clipboard(UINT format, HANDLE data) {
    for (int i = 0; i < 50; ++i) {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            const bool set = SetClipboardData(format, data) != nullptr;
            CloseClipboard();
            return set;
        }
        Sleep(20);
    }
    return false;
}

TEST_F(PinWindows, PinFromAClipboardDib) {
    const std::vector<std::uint8_t> bytes = dib_3x2();
    // The clipboard requires memory allocated with GMEM_MOVEABLE, which has to be locked to be
    // written.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    ASSERT_TRUE(put_on_clipboard(CF_DIB, block));
    pin_from_clipboard(GetModuleHandleW(nullptr), true, false);
    ASSERT_EQ(pin_list().size(), 1u);
    PinState* state = live_pin_state(reinterpret_cast<HWND>(pin_list().snapshot()[0]));
    ASSERT_TRUE(state);
    ASSERT_EQ(state->shown.width(), 3);
    const std::optional<StraightRgbaImage> content = copy_pin_content(*state);
    ASSERT_TRUE(content);
    // The last stored row is on top.
    EXPECT_EQ(std::vector<std::uint8_t>(content->data(), content->data() + 4),
              (std::vector<std::uint8_t>{12, 11, 10, 255}));
}

TEST_F(PinWindows, PinFromAClipboardBitmapLeavesTheBitmapThere) {
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC, because a fresh memory DC holds a 1 x 1 monochrome bitmap and
    // would give a monochrome result.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 7, 5);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 7, 5};
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    FillRect(dc, &all, brush);
    // The bitmap has to leave the DC before it is handed over, as a bitmap still selected into one
    // is not free for others to use.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(put_on_clipboard(CF_BITMAP, bitmap));
    pin_from_clipboard(GetModuleHandleW(nullptr), true, true);
    ASSERT_EQ(pin_list().size(), 1u);
    PinState* state = live_pin_state(reinterpret_cast<HWND>(pin_list().snapshot()[0]));
    ASSERT_TRUE(state);
    // The last argument asks for the border: 7 + 2 = 9 here, while the DIB test passes false and
    // gets the bare 3.
    EXPECT_EQ(state->shown.width(), 9);  // with the border
    const std::optional<StraightRgbaImage> content = copy_pin_content(*state);
    ASSERT_TRUE(content);
    EXPECT_EQ(std::vector<std::uint8_t>(content->data(), content->data() + 4),
              (std::vector<std::uint8_t>{10, 20, 30, 255}));
    // A handle read from the clipboard still belongs to it. Had the pin deleted the bitmap after
    // copying it, the next reader would get nothing usable, so it is asked for again.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(GetClipboardData(CF_BITMAP) != nullptr);
    CloseClipboard();
}

TEST_F(PinWindows, TextOnTheClipboardMakesNoPin) {
    const wchar_t text[] = L"only text";
    // sizeof counts the terminating null, which CF_UNICODETEXT needs to mark its end.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    ASSERT_TRUE(put_on_clipboard(CF_UNICODETEXT, block));
    pin_from_clipboard(GetModuleHandleW(nullptr), true, true);
    EXPECT_EQ(pin_list().size(), 0u);
}

}  // namespace
}  // namespace velmora
