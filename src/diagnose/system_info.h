// system_info.h: the one-screen system information the About page's feedback link copies: program and
// Windows version, privileges, GPUs, monitors and the main switches. The facts are gathered by
// system_info_win.cpp (or given by a test); the text is built here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/autostart.h"
#include "capture/hdr/display_list.h"
#include "config/config.h"

namespace velmora {

// The registry values under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion that name the Windows
// version; each none when it could not be read.
struct WindowsVersionValues {
    std::optional<std::string> current_build_number;
    std::optional<std::string> product_name;
    std::optional<std::string> display_version;
    std::optional<std::uint32_t> ubr;
};

struct SystemFacts {
    WindowsVersionValues windows;
    bool elevated = false;
    std::vector<std::string> gpus;  // hardware adapters' descriptions, in adapter order
    std::vector<MonitorInfo> monitors;
    AutostartStatus autostart;
    float ui_scale_factor = 1;  // the factor of the config's ui_scale option
};

// Where the facts come from: the system in the program, recorded facts in tests. Monitor facts are their
// own call so a fuller monitor list can take the place of the one used today.
class SystemFactsSource {
  public:
    virtual ~SystemFactsSource() = default;
    virtual WindowsVersionValues windows_version() = 0;
    virtual bool elevated() = 0;
    virtual std::vector<std::string> gpu_names() = 0;
    virtual std::vector<MonitorInfo> monitors() = 0;
    virtual AutostartStatus autostart() = 0;
    virtual float ui_scale_factor(UiScaleSetting option) = 0;
};
SystemFacts gather_system_facts(SystemFactsSource& source, const Config& config);

std::string windows_version_text(const WindowsVersionValues& values);
// "主屏 2560×1440 @100%（HDR 关）"; without a label the label and its blank are left out.
std::string format_monitor_line(std::string_view label, const MonitorInfo& monitor);
std::string monitor_summary(const std::vector<MonitorInfo>& monitors);
// Adds a GPU description: trimmed, and skipped when empty or already listed.
void add_gpu_name(std::vector<std::string>& names, std::string_view description);

// Three lines, each ending in a line break.
std::string build_system_info(const SystemFacts& facts, const Config& config);

}  // namespace velmora
