// The tray menu's window under a real message loop: the window it makes, keys and clicks that pick or
// dismiss it, the quit message and the owner's end while it runs, and one menu at a time.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/app_messages.h"
#include "app/popmenu/popup_menu.h"
#include "app/popmenu/popup_menu_win.h"
#include "app/system_probes_win.h"
#include "app_window_support.h"
#include "i18n/texts.h"
#include "render/text.h"

namespace velmora {
namespace {

HWND find_menu() { return FindWindowW(L"velmora.popmenu", nullptr); }

// Runs one step per timer tick while the menu's nested loop runs, each given the menu window (null when
// there is none); the last step repeats until the menu is gone, so a test never hangs on a lost message.
class Script {
  public:
    explicit Script(std::vector<std::function<void(HWND)>> steps) : steps_(std::move(steps)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 30, &Script::tick);
    }
    ~Script() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    std::size_t steps_run() const { return next_; }

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* s = current_;
        if (!s || s->steps_.empty()) return;
        if (++s->ticks_ > kGiveUpTicks) {
            ADD_FAILURE() << "the menu was still open after every step";
            if (HWND menu = find_menu()) DestroyWindow(menu);
            return;
        }
        const std::size_t i = std::min(s->next_, s->steps_.size() - 1);
        if (s->next_ < s->steps_.size()) ++s->next_;
        s->steps_[i](find_menu());
    }

    static constexpr int kGiveUpTicks = 150;

    static inline Script* current_ = nullptr;
    std::vector<std::function<void(HWND)>> steps_;
    std::size_t next_ = 0;
    int ticks_ = 0;
    UINT_PTR timer_ = 0;
};

void key(HWND menu, WPARAM vk) {
    if (menu) PostMessageW(menu, WM_KEYDOWN, vk, 0);
}

PopupMenuState menu_state(float scale = 1) {
    set_current_ui_language(UiLanguage::En);
    return make_popup_menu_state(tray_menu_items(), kDarkPalette, scale, text_engine());
}

class TrayMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        owner_ = test::create_plain_window(L"velmora.test.menuowner");
        // The menu opens with its corner under the anchor; the real pointer must not be there, or the
        // row under it would be highlighted before the test's own input.
        const RECT w = monitor_work_area(0, 0);
        SetCursorPos(w.left + 2, w.top + 2);
    }
    void TearDown() override {
        if (IsWindow(owner_)) DestroyWindow(owner_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    POINT middle_of_work_area() const {
        const RECT w = monitor_work_area(0, 0);
        return {(w.left + w.right) / 2, (w.top + w.bottom) / 2};
    }
    HWND owner_ = nullptr;
};

TEST_F(TrayMenu, KeysPickARowAndTheWindowIsTheLayeredTopmostMenu) {
    const POINT at = middle_of_work_area();
    const PopupMenuState state = menu_state(1.5f);
    RECT rect{};
    LONG_PTR ex_style = 0;
    wchar_t title[32] = {};
    HWND menu_owner = nullptr;
    Script script({
        [&](HWND menu) {
            ASSERT_NE(menu, nullptr);
            GetWindowRect(menu, &rect);
            ex_style = GetWindowLongPtrW(menu, GWL_EXSTYLE);
            GetWindowTextW(menu, title, 32);
            menu_owner = GetWindow(menu, GW_OWNER);
            key(menu, VK_DOWN);
        },
        [](HWND menu) { key(menu, VK_DOWN); },
        [](HWND menu) { key(menu, 'A'); },  // no meaning
        [](HWND menu) { key(menu, VK_RETURN); },
    });
    EXPECT_EQ(run_popup_menu(owner_, state, at), CMD_PIN_CLIPBOARD);
    EXPECT_EQ(find_menu(), nullptr);
    EXPECT_EQ(rect.right - rect.left, state.width);
    EXPECT_EQ(rect.bottom - rect.top, state.height);
    EXPECT_EQ(rect.left, at.x - state.width + 8);
    EXPECT_EQ(rect.top, at.y - state.height + 8);
    EXPECT_EQ(ex_style & (WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_STREQ(title, L"velmora.menu");
    EXPECT_EQ(menu_owner, owner_);
}

TEST_F(TrayMenu, DismissedWithoutACommand) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
    };
    const Case cases[] = {
        {"Escape", [](HWND menu) { key(menu, VK_ESCAPE); }},
        {"Enter without a highlight",
         [](HWND menu) {
             key(menu, VK_RETURN);
             key(menu, VK_ESCAPE);
         }},
        {"left button outside, as the capture reports it",
         [](HWND menu) { PostMessageW(menu, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-20, -20)); }},
        {"right button outside",
         [](HWND menu) { PostMessageW(menu, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, -3)); }},
        {"deactivated", [](HWND menu) { SendMessageW(menu, WM_ACTIVATE, WA_INACTIVE, 0); }},
        {"closed", [](HWND menu) { PostMessageW(menu, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        Script script({[](HWND menu) { ASSERT_NE(menu, nullptr); }, c.act});
        EXPECT_EQ(run_popup_menu(owner_, menu_state(), middle_of_work_area()), std::nullopt) << c.name;
        EXPECT_EQ(find_menu(), nullptr) << c.name;
    }
}

// The menu's procedure without the activation notices, as on a system that never sends them or for a
// menu that never became active.
LRESULT CALLBACK without_activation(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_ACTIVATE || message == WM_NCACTIVATE) return 0;
    return CallWindowProcW(popup_menu_proc, window, message, wparam, lparam);
}

TEST_F(TrayMenu, APressOutsideTheMenuClosesItWithoutAnInactiveNotice) {
    // A real click far from the menu, through the system's input queue: whichever of the capture or the
    // mouse hook sees it first, the menu must go without a command.
    const RECT work = monitor_work_area(0, 0);
    const POINT at{work.right - 10, work.bottom - 10};
    Script script({
        [](HWND menu) {
            ASSERT_NE(menu, nullptr);
            SetWindowLongPtrW(menu, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&without_activation));
        },
        [&](HWND) {
            SetCursorPos(work.left + 5, work.top + 5);
            INPUT in[2] = {};
            in[0].type = in[1].type = INPUT_MOUSE;
            in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
            in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
            SendInput(2, in, sizeof(INPUT));
        },
        [](HWND) {},
    });
    EXPECT_EQ(run_popup_menu(owner_, menu_state(), at), std::nullopt);
    EXPECT_EQ(find_menu(), nullptr);
}

TEST_F(TrayMenu, AClickOnARowPicksIt) {
    const PopupMenuState state = menu_state();
    Script script({
        [&](HWND menu) {
            ASSERT_NE(menu, nullptr);
            PostMessageW(menu, WM_MOUSEMOVE, 0, MAKELPARAM(30, state.item_tops[3] + 5));
            PostMessageW(menu, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, state.item_tops[3] + 5));
        },
    });
    EXPECT_EQ(run_popup_menu(owner_, state, middle_of_work_area()), CMD_EXIT);
}

TEST_F(TrayMenu, AQuitWhileOpenEndsTheMenuAndIsPostedAgain) {
    Script script({[](HWND menu) { ASSERT_NE(menu, nullptr); }, [](HWND) { PostQuitMessage(7); }});
    EXPECT_EQ(run_popup_menu(owner_, menu_state(), middle_of_work_area()), std::nullopt);
    EXPECT_EQ(find_menu(), nullptr);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(TrayMenu, TheOwnerGoingAwayEndsTheMenuAndKeepsItsQuit) {
    // The main window's end posts the quit that ends the program; the menu must not swallow it.
    Script script({[](HWND menu) { ASSERT_NE(menu, nullptr); },
                   [&](HWND) {
                       DestroyWindow(owner_);
                       PostQuitMessage(0);
                   }});
    EXPECT_EQ(run_popup_menu(owner_, menu_state(), middle_of_work_area()), std::nullopt);
    EXPECT_EQ(find_menu(), nullptr);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(TrayMenu, OnlyOneMenuRunsAtATime) {
    std::optional<std::optional<std::uint16_t>> nested;
    int menus_seen = 0;
    Script script({
        [&](HWND menu) {
            ASSERT_NE(menu, nullptr);
            nested = run_popup_menu(owner_, menu_state(), middle_of_work_area());
            EnumWindows(
                [](HWND w, LPARAM p) -> BOOL {
                    wchar_t name[32] = {};
                    GetClassNameW(w, name, 32);
                    if (std::wstring_view(name) == L"velmora.popmenu") ++*reinterpret_cast<int*>(p);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&menus_seen));
        },
        [](HWND menu) { key(menu, VK_ESCAPE); },
    });
    EXPECT_EQ(run_popup_menu(owner_, menu_state(), middle_of_work_area()), std::nullopt);
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(*nested, std::nullopt);
    EXPECT_EQ(menus_seen, 1);
}

}  // namespace
}  // namespace velmora
