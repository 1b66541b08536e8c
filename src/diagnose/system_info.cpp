// system_info.cpp: the system-information text.
#include "diagnose/system_info.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "common/num.h"
#include "i18n/texts.h"
#include "update/update_settings.h"

namespace velmora {
namespace {

// Turns the machine's facts and a few settings into a short Chinese text. gather_system_facts asks
// a SystemFactsSource for each fact and stores the answers in a SystemFacts; build_system_info
// then formats that record together with the Config, leaving the Windows version and the monitor
// line to their own functions. The formatting touches no system call, so given facts yield the
// same text. The helpers here keep no state between calls.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

std::string_view on_off(bool on) { return on ? "开" : "关"; }

}  // namespace

SystemFacts gather_system_facts(SystemFactsSource& source, const Config& config) {
    SystemFacts f;
    f.windows = source.windows_version();
    f.elevated = source.elevated();
    f.gpus = source.gpu_names();
    f.monitors = source.monitors();
    f.autostart = source.autostart();
    // The one fact that depends on a setting; pass the same Config to build_system_info, or the
    // scale word and the factor printed beside it can disagree.
    f.ui_scale_factor = source.ui_scale_factor(config.ui_scale);
    return f;
}

std::string windows_version_text(const WindowsVersionValues& v) {
    if (!v.current_build_number) return "Windows（版本未识别）";
    const std::string_view build = trim(*v.current_build_number);
    std::string product = v.product_name.value_or("Windows");
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(build.data(), build.data() + build.size(), number);
    // The build must be a number from first to last character, so "22631" counts and "22631a" does
    // not. An unparsed build is still printed, just without the renaming.
    if (ec == std::errc{} && end == build.data() + build.size() && !build.empty() && number >= 22000) {
        // Windows 11 still calls itself Windows 10 in ProductName.
        for (std::size_t at = product.find("Windows 10"); at != std::string::npos;
             at = product.find("Windows 10", at + 10))
            product.replace(at, 10, "Windows 11");
    }
    std::string out = product;
    if (v.display_version && !trim(*v.display_version).empty())
        out += " " + std::string(trim(*v.display_version));
    out += " " + std::string(build);
    // A missing or zero UBR adds no suffix. Windows 10 Pro with 23H2, 22631 and 3007 gives
    // "Windows 11 Pro 23H2 22631.3007".
    if (v.ubr && *v.ubr != 0) out += fmt::format(".{}", *v.ubr);
    return out;
}

std::string format_monitor_line(std::string_view label, const MonitorInfo& m) {
    const std::string prefix = label.empty() ? std::string() : fmt::format("{} ", label);
    // 96 dpi is 100%, so 144 dpi gives 150. lround keeps a quotient just under a whole number from
    // being cut down by one.
    const long percent = std::lround(double(m.dpi) / 96.0 * 100.0);
    return fmt::format("{}{}×{} @{}%（HDR {}）", prefix, m.width, m.height, percent, on_off(m.hdr));
}

std::string monitor_summary(const std::vector<MonitorInfo>& monitors) {
    // A single monitor needs no label or position, and its primary flag is not consulted.
    if (monitors.size() == 1) return fmt::format("显示器：1 块，{}", format_monitor_line({}, monitors[0]));
    const MonitorInfo* primary = nullptr;
    for (const MonitorInfo& m : monitors)
        if (m.primary) {
            primary = &m;
            break;
        }
    std::string detail;
    if (primary) {
        std::vector<std::string> lines;
        int number = 0;
        for (const MonitorInfo& m : monitors) {
            // Compared by address, not by flag: if two entries were marked primary, the first is
            // the main one and the other is listed as secondary.
            if (&m == primary) {
                lines.push_back(format_monitor_line("主屏", m));
                continue;
            }
            // Widened to 64 bits before adding, so position plus size cannot overflow.
            const std::int64_t l = m.x, t = m.y, r = std::int64_t{m.x} + m.width,
                               b = std::int64_t{m.y} + m.height;
            const std::int64_t pl = primary->x, pt = primary->y,
                               pr = std::int64_t{primary->x} + primary->width,
                               pb = std::int64_t{primary->y} + primary->height;
            // Edges that touch count as beside: with a primary from 0 to 2560, a monitor at x 2560
            // is on the right. Left and right are tested before above and below, so a diagonal
            // neighbor is named by its side. The last word remains for rectangles that overlap.
            const char* where = r <= pl ? "左" : l >= pr ? "右" : b <= pt ? "上" : t >= pb ? "下" : "重叠";
            lines.push_back(format_monitor_line(fmt::format("副屏{}（{}）", ++number, where), m));
        }
        detail = join(lines, " · ");
    }
    return fmt::format("显示器：{} 块，{}", monitors.size(), detail);
}

// The comparison is exact and case-sensitive, and the first occurrence keeps its place, so two
// identical cards appear once.
void add_gpu_name(std::vector<std::string>& names, std::string_view description) {
    const std::string_view name = trim(description);
    if (name.empty()) return;
    for (const std::string& n : names)
        if (n == name) return;
    names.emplace_back(name);
}

std::string build_system_info(const SystemFacts& f, const Config& config) {
    std::vector<std::string> first{fmt::format("Velmora v{}", kCurrentVersion),
                                   f.elevated ? "管理员权限" : "普通权限", windows_version_text(f.windows)};
    if (!f.gpus.empty()) first.push_back(fmt::format("显卡 {}", join(f.gpus, " / ")));
    const std::string scale_word =
        config.ui_scale == UiScaleSetting::Auto
            ? std::string(settings_text(SettingsText::ScaleAuto))
            : fmt::format("{}%", 100 + 25 * (static_cast<int>(config.ui_scale) - 1));
    const std::vector<std::string> switches{
        fmt::format("窗口吸附 {}", on_off(config.window_snap)),
        fmt::format("控件级捕捉 {}", on_off(config.control_snap)),
        fmt::format("贴图位置 {}", config.pin_position == PinPosition::Original ? "截图原位置" : "屏幕中间"),
        fmt::format("双击选区空白 {}",
                    config.double_click_action == DoubleClickAction::Copy ? "复制截图" : "贴到屏幕"),
        fmt::format("界面缩放 {}（{:.2f}×）", scale_word, f.ui_scale_factor),
        fmt::format("开机自启 {}", autostart_status_text(f.autostart)),
        "长截图日志 %TEMP%\\velmora",
    };
    return fmt::format("{}\n{}\n开关：{}\n", join(first, " · "), monitor_summary(f.monitors),
                       join(switches, " · "));
}

}  // namespace velmora
