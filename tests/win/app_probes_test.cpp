// The system probes (theme, scale, monitors), the key names with the system's layout, the check of pin
// windows named in messages, and image blocks posted between windows of the process.
#include <gtest/gtest.h>

#include "app/image_block_win.h"
#include "app/key_names.h"
#include "app/main_window_services_win.h"
#include "app/system_probes_win.h"
#include "app_window_support.h"
#include "i18n/texts.h"
#include "pin/pin_list.h"

namespace velmora {
namespace {

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Sets (or, with no value, deletes) AppsUseLightTheme for one test and puts the old state back after.
class ThemeValue {
  public:
    ThemeValue() {
        RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
        DWORD size = sizeof(old_value_);
        had_value_ = RegQueryValueExW(key_, L"AppsUseLightTheme", nullptr, &old_type_,
                                      reinterpret_cast<BYTE*>(&old_value_), &size) == ERROR_SUCCESS;
    }
    ~ThemeValue() {
        if (had_value_) {
            RegSetValueExW(key_, L"AppsUseLightTheme", 0, old_type_,
                           reinterpret_cast<const BYTE*>(&old_value_), sizeof(old_value_));
        } else {
            RegDeleteValueW(key_, L"AppsUseLightTheme");
        }
        RegCloseKey(key_);
    }
    void set_dword(DWORD v) {
        RegSetValueExW(key_, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                       sizeof(v));
    }
    void set_text(const wchar_t* v) {
        RegSetValueExW(key_, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(v),
                       static_cast<DWORD>((wcslen(v) + 1) * sizeof(wchar_t)));
    }
    void remove() { RegDeleteValueW(key_, L"AppsUseLightTheme"); }

  private:
    HKEY key_ = nullptr;
    bool had_value_ = false;
    DWORD old_type_ = 0;
    DWORD old_value_ = 0;
};

TEST(AppProbes, FollowReadsTheSystemThemeEachTime) {
    ThemeValue value;
    value.set_dword(1);
    EXPECT_FALSE(theme_is_dark(ThemeSetting::Follow));
    EXPECT_EQ(read_apps_use_light_theme(), 1u);
    value.set_dword(0);
    EXPECT_TRUE(theme_is_dark(ThemeSetting::Follow));
    value.set_dword(2);
    EXPECT_TRUE(theme_is_dark(ThemeSetting::Follow));
    value.set_text(L"1");  // not a DWORD
    EXPECT_EQ(read_apps_use_light_theme(), std::nullopt);
    EXPECT_TRUE(theme_is_dark(ThemeSetting::Follow));
    value.remove();  // older systems
    EXPECT_TRUE(theme_is_dark(ThemeSetting::Follow));
    // The fixed settings do not look at the system.
    value.set_dword(1);
    EXPECT_TRUE(theme_is_dark(ThemeSetting::Dark));
    value.set_dword(0);
    EXPECT_FALSE(theme_is_dark(ThemeSetting::Light));
}

TEST(AppProbes, ScaleFactorFixedOrMeasuredWithinBounds) {
    EXPECT_EQ(ui_scale_factor(UiScaleSetting::Scale200), 2.0f);
    EXPECT_EQ(ui_scale_factor(UiScaleSetting::Scale125), 1.25f);
    const float measured = ui_scale_factor(UiScaleSetting::Auto);
    EXPECT_GE(measured, 1.0f);
    EXPECT_LE(measured, 3.0f);
}

TEST(AppProbes, WorkAreaOfAPointOutsideEveryMonitorIsTheNearestOne) {
    const RECT near_origin = monitor_work_area(10, 10);
    const RECT far_away = monitor_work_area(-100000, 100000);
    EXPECT_GT(far_away.right - far_away.left, 0);
    EXPECT_GT(far_away.bottom - far_away.top, 0);
    EXPECT_TRUE(monitor_from_point(-100000, 100000));
    // With one monitor (the test display) both are the same.
    if (GetSystemMetrics(SM_CMONITORS) == 1) {
        EXPECT_TRUE(EqualRect(&near_origin, &far_away));
    }
}

TEST(AppProbes, KeyNamesWithTheSystemLayout) {
    set_current_ui_language(UiLanguage::En);
    EXPECT_EQ(key_name(0x41), "A");
    EXPECT_EQ(key_name(112), "F1");
    EXPECT_EQ(key_name(4), "Middle click");
    EXPECT_EQ(shortcut_text(112, 15), "Ctrl+Alt+Shift+Win+F1");
    EXPECT_EQ(shortcut_text(0, 2), "Unset");
    if (MapVirtualKeyW(255, MAPVK_VK_TO_CHAR) == 0) {
        EXPECT_EQ(key_name(255), "Key 0xff");
    }
}

TEST(AppPinCheck, OnlyAListedPinWithItsStateIsALivePin) {
    // The class name proves nothing (any program may use it): only the list of pins this program made.
    HWND pin = test::create_plain_window(L"velmora.test.pinlike");
    ASSERT_TRUE(pin);
    const auto handle = reinterpret_cast<WindowHandle>(pin);
    SetWindowLongPtrW(pin, GWLP_USERDATA, 1);
    EXPECT_EQ(live_pin_window(pin), std::nullopt);  // not a listed pin, whatever it carries
    pin_list().add(handle);
    EXPECT_EQ(live_pin_window(pin), pin);
    SetWindowLongPtrW(pin, GWLP_USERDATA, 0);
    EXPECT_EQ(live_pin_window(pin), std::nullopt);  // listed, but its state is gone
    pin_list().remove(handle);

    EXPECT_EQ(live_pin_window(nullptr), std::nullopt);
    EXPECT_EQ(live_pin_window(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0001))), std::nullopt);
    DestroyWindow(pin);
    EXPECT_EQ(live_pin_window(pin), std::nullopt);  // closed meanwhile
}

UniqueGlobal make_block() { return UniqueGlobal(GlobalAlloc(GMEM_MOVEABLE, 16)); }

TEST(AppImageBlocks, APostedBlockIsTakenOnceAndForeignNumbersNever) {
    HWND target = test::create_plain_window(L"velmora.test.blocks");
    UniqueGlobal block = make_block();
    ASSERT_TRUE(block);
    const HGLOBAL raw = block.get();
    ASSERT_TRUE(post_image_block(target, WM_APP + 3, std::move(block), 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, target, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    EXPECT_EQ(reinterpret_cast<HGLOBAL>(msg.wParam), raw);
    UniqueGlobal taken = take_posted_image_block(msg.wParam);
    EXPECT_EQ(taken.get(), raw);
    EXPECT_EQ(take_posted_image_block(msg.wParam), nullptr);  // the same message again

    // A block this process allocated but never posted, and plain numbers, are not taken (nor freed).
    UniqueGlobal unposted = make_block();
    EXPECT_EQ(take_posted_image_block(reinterpret_cast<WPARAM>(unposted.get())), nullptr);
    EXPECT_NE(GlobalFlags(unposted.get()), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(take_posted_image_block(0x12345678), nullptr);
    EXPECT_EQ(take_posted_image_block(0), nullptr);
    DestroyWindow(target);
}

TEST(AppImageBlocks, AFailedPostFreesTheBlockAndForgetsIt) {
    UniqueGlobal block = make_block();
    const auto raw = reinterpret_cast<WPARAM>(block.get());
    const HWND gone = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0001));
    EXPECT_FALSE(post_image_block(gone, WM_APP + 3, std::move(block), 0));
    EXPECT_EQ(take_posted_image_block(raw), nullptr);
}

}  // namespace
}  // namespace velmora
