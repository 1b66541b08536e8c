// The settings window under a real message loop: it opens at t(720) wide with its title, a second request
// while it is open makes no second window, closing applies and saves, and the WM_SETTINGCHANGE text is
// read only within readable memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "app/app_win.h"
#include "i18n/texts.h"
#include "settings/settings_window_win.h"

namespace velmora {
namespace {

TEST(SettingsChangeText, ReadOnlyWithinReadableMemory) {
    EXPECT_TRUE(setting_change_is_color_set(reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
    EXPECT_FALSE(setting_change_is_color_set(reinterpret_cast<LPARAM>(L"Policy")));
    EXPECT_FALSE(setting_change_is_color_set(reinterpret_cast<LPARAM>(L"ImmersiveColorSetX")));
    EXPECT_FALSE(setting_change_is_color_set(0));

    // Two pages: the first readable, the second not. A text that runs up to the end of the first page
    // without a terminator is read up to that end and no further.
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    const SIZE_T page = si.dwPageSize;
    auto* base =
        static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));
    const std::wstring name = L"ImmersiveColorSet";
    auto* at_end = reinterpret_cast<wchar_t*>(base + page) - name.size();
    std::memcpy(at_end, name.data(), name.size() * sizeof(wchar_t));
    EXPECT_TRUE(setting_change_is_color_set(reinterpret_cast<LPARAM>(at_end)));
    auto* one_short = reinterpret_cast<wchar_t*>(base + page) - 3;
    std::memcpy(one_short, L"Imm", 3 * sizeof(wchar_t));
    EXPECT_FALSE(setting_change_is_color_set(reinterpret_cast<LPARAM>(one_short)));
    EXPECT_FALSE(setting_change_is_color_set(reinterpret_cast<LPARAM>(base + page)));
    VirtualFree(base, 0, MEM_RELEASE);
}

struct OpenCheck {
    int ticks = 0;
    int client_width = 0;
    int client_height = 0;
    std::wstring title;
    AppState* app = nullptr;
    int windows_after_second_open = 0;
};
OpenCheck* g_check = nullptr;

BOOL CALLBACK count_settings(HWND w, LPARAM data) {
    wchar_t cls[64]{};
    GetClassNameW(w, cls, 64);
    if (std::wstring(cls) == kSettingsWindowClass) ++*reinterpret_cast<int*>(data);
    return TRUE;
}

void CALLBACK inspect_and_close(HWND, UINT, UINT_PTR id, DWORD) {
    OpenCheck& c = *g_check;
    HWND w = FindWindowW(kSettingsWindowClass, nullptr);
    if (++c.ticks > 200 || (w && IsWindowVisible(w))) {
        KillTimer(nullptr, id);
        if (!w) return;
        RECT r{};
        GetClientRect(w, &r);
        c.client_width = r.right;
        c.client_height = r.bottom;
        wchar_t title[128]{};
        GetWindowTextW(w, title, 128);
        c.title = title;
        open_settings_window(*c.app);  // open already: brings it forward and returns at once
        EnumWindows(count_settings, reinterpret_cast<LPARAM>(&c.windows_after_second_open));
        PostMessageW(w, WM_CLOSE, 0, 0);
    }
}

TEST(SettingsWindow, OpensOnceAtItsWidthAndClosesBack) {
    const UiLanguage saved = current_ui_language();
    set_current_ui_language(UiLanguage::En);
    AppState app;
    app.hinstance = GetModuleHandleW(nullptr);
    app.config.ui_scale = UiScaleSetting::Scale100;
    OpenCheck check;
    check.app = &app;
    g_check = &check;
    SetTimer(nullptr, 0, 20, inspect_and_close);
    open_settings_window(app);
    g_check = nullptr;
    EXPECT_EQ(check.client_width, 720);
    EXPECT_GE(check.client_height, 552);
    EXPECT_EQ(check.title, L"Velmora Settings");
    EXPECT_EQ(check.windows_after_second_open, 1);
    EXPECT_EQ(app.settings_open, 0);
    EXPECT_EQ(FindWindowW(kSettingsWindowClass, nullptr), nullptr);
    set_current_ui_language(saved);
}

}  // namespace
}  // namespace velmora
