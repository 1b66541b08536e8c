// The system-information text from recorded facts: the Windows version rules, the monitor line with
// positions relative to the primary, GPUs, and the switches line.
#include "diagnose/system_info.h"

#include <gtest/gtest.h>

#include "i18n/texts.h"

namespace velmora {
namespace {

// Stands in for the live system. A test fills the public fields and the overrides hand them back,
// while elevation, autostart status and scale factor are fixed, so the expected text does not
// depend on the machine.
class RecordedFacts final : public SystemFactsSource {
  public:
    WindowsVersionValues windows;
    std::vector<std::string> gpus;
    std::vector<MonitorInfo> monitor_list;
    WindowsVersionValues windows_version() override { return windows; }
    bool elevated() override { return false; }
    std::vector<std::string> gpu_names() override { return gpus; }
    std::vector<MonitorInfo> monitors() override { return monitor_list; }
    AutostartStatus autostart() override { return {}; }
    // 1.3333 has more digits than are displayed, so the Auto case also checks the rounding to
    // 1.33.
    float ui_scale_factor(UiScaleSetting o) override { return o == UiScaleSetting::Auto ? 1.3333f : 1.25f; }
};

TEST(SystemInfo, WindowsVersionRules) {
    struct Case {
        WindowsVersionValues values;
        const char* text;
    };
    // From build 22000 on, "Windows 10" in the product name is shown as "Windows 11"; 21999 keeps
    // its name, and so does "22000x", which is not a number. Surrounding blanks are trimmed, a
    // blank release is left out, and so is a revision that is zero or absent. Without a build the
    // whole text becomes the fixed "not recognised" wording, even when the other values are known.
    const Case cases[] = {
        {{"22631", "Windows 10 Pro", "23H2", 3007}, "Windows 11 Pro 23H2 22631.3007"},
        {{"19045", "Windows 10 Home", "22H2", 0}, "Windows 10 Home 22H2 19045"},
        {{" 22000 ", "Windows 10 Pro", "  ", std::nullopt}, "Windows 11 Pro 22000"},
        {{"21999", "Windows 10 Pro", std::nullopt, 5}, "Windows 10 Pro 21999.5"},
        {{"22000x", "Windows 10 Pro", std::nullopt, std::nullopt}, "Windows 10 Pro 22000x"},
        {{"22621", std::nullopt, std::nullopt, std::nullopt}, "Windows 22621"},
        {{std::nullopt, "Windows 10 Pro", "22H2", 1}, "Windows（版本未识别）"},
    };
    for (const Case& c : cases) EXPECT_EQ(windows_version_text(c.values), c.text);
}

TEST(SystemInfo, MonitorLines) {
    const MonitorInfo primary{"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, 96, true, false};
    // Builds a secondary screen of 1920 by 1080. The percentage in the text is dpi / 96, so 120
    // gives 125% and 144 gives 150%.
    auto at = [](std::int32_t x, std::int32_t y, std::uint32_t dpi, bool hdr) {
        return MonitorInfo{"m", x, y, 1920, 1080, dpi, false, hdr};
    };
    EXPECT_EQ(monitor_summary({primary}), "显示器：1 块，2560×1440 @100%（HDR 关）");
    EXPECT_EQ(monitor_summary({primary, at(2560, 0, 120, false)}),
              "显示器：2 块，主屏 2560×1440 @100%（HDR 关） · 副屏1（右） 1920×1080 @125%（HDR 关）");
    // Sides are judged against the primary at 0,0 with size 2560 by 1440. The screen at x -1920
    // ends at 0 and is left, y -1080 ends at 0 and is above, y 1440 starts at the lower edge and
    // is below, and 100,100 lies inside and overlaps. List order is kept, and the numbering of
    // secondary screens skips the primary.
    EXPECT_EQ(monitor_summary({at(-1920, 0, 144, true), primary, at(0, -1080, 96, false),
                               at(0, 1440, 96, false), at(100, 100, 96, false)}),
              "显示器：5 块，副屏1（左） 1920×1080 @150%（HDR 开） · 主屏 2560×1440 @100%（HDR 关） · "
              "副屏2（上） 1920×1080 @100%（HDR 关） · 副屏3（下） 1920×1080 @100%（HDR 关） · "
              "副屏4（重叠） 1920×1080 @100%（HDR 关）");
    EXPECT_EQ(monitor_summary({}), "显示器：0 块，");
    // With no primary there is nothing to measure positions from, so only the count is given.
    EXPECT_EQ(monitor_summary({at(0, 0, 96, false), at(1920, 0, 96, false)}),
              "显示器：2 块，");  // no primary
}

// Names are compared after trimming, so the padded and the plain RTX 4070 count as one. Blank
// names are skipped and the order of first appearance is kept.
TEST(SystemInfo, GpuNamesAreTrimmedAndListedOnce) {
    std::vector<std::string> names;
    for (const char* d :
         {"  NVIDIA GeForce RTX 4070 ", "", "   ", "NVIDIA GeForce RTX 4070", "Intel(R) UHD Graphics"})
        add_gpu_name(names, d);
    EXPECT_EQ(names, (std::vector<std::string>{"NVIDIA GeForce RTX 4070", "Intel(R) UHD Graphics"}));
}

TEST(SystemInfo, WholeTextFromRecordedFacts) {
    // The interface language is shared by the whole process, so it is saved here and put back at
    // the end, or later tests would run in English.
    const UiLanguage saved = current_ui_language();
    set_current_ui_language(UiLanguage::En);
    RecordedFacts facts;
    facts.windows = {"22631", "Windows 10 Pro", "23H2", 3007};
    facts.gpus = {"GPU A", "GPU B"};
    facts.monitor_list = {{"\\\\.\\DISPLAY1", 0, 0, 1920, 1080, 96, true, false}};
    Config config;
    config.ui_scale = UiScaleSetting::Scale125;
    config.control_snap = false;
    config.pin_position = PinPosition::Center;
    const std::string text = build_system_info(gather_system_facts(facts, config), config);
    // The labels are expected in Chinese although the interface is set to English. The autostart
    // part comes from its own function, given the same default status that the fake returns.
    const std::string expected =
        "Velmora v1.2.1 · 普通权限 · Windows 11 Pro 23H2 22631.3007 · 显卡 GPU A / GPU B\n"
        "显示器：1 块，1920×1080 @100%（HDR 关）\n"
        "开关：窗口吸附 开 · 控件级捕捉 关 · 贴图位置 屏幕中间 · 双击选区空白 复制截图 · 界面缩放 "
        "125%（1.25×） · "
        "开机自启 " +
        autostart_status_text({}) + " · 长截图日志 %TEMP%\\velmora\n";
    EXPECT_EQ(text, expected);
    config.ui_scale = UiScaleSetting::Auto;
    facts.gpus.clear();
    const std::string automatic = build_system_info(gather_system_facts(facts, config), config);
    EXPECT_NE(automatic.find("界面缩放 Auto（1.33×）"), std::string::npos) << automatic;
    // With no GPU names the label is left out too, not followed by an empty list.
    EXPECT_EQ(automatic.find("显卡"), std::string::npos);
    set_current_ui_language(saved);
}

}  // namespace
}  // namespace velmora
