// system_info_win.cpp: where the system information's facts come from on Windows.
#include "diagnose/system_info_win.h"

#include <dxgi1_6.h>
#include <windows.h>

#include "app/autostart_win.h"
#include "app/system_probes_win.h"
#include "capture/hdr/display_list_win.h"
#include "common/utf.h"

namespace velmora {
namespace {

// Supplies the facts from the registry, DXGI and the program's own probes. WindowsFacts implements
// SystemFactsSource and is handed out as one shared object by windows_system_facts. It caches
// nothing, so each call asks again, and a failed registry or DXGI query yields none or a shorter
// list.
constexpr wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<std::uint32_t> read_ubr() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The flag accepts only a DWORD, so a value of another type also ends as none.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kVersionKey, L"UBR", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

class WindowsFacts final : public SystemFactsSource {
  public:
    WindowsVersionValues windows_version() override {
        return {read_windows_version_value(L"CurrentBuildNumber"), read_windows_version_value(L"ProductName"),
                read_windows_version_value(L"DisplayVersion"), read_ubr()};
    }
    bool elevated() override { return process_elevated(); }
    std::vector<std::string> gpu_names() override {
        std::vector<std::string> names;
        Result<ComPtr<IDXGIFactory1>> factory = create_dxgi_factory();
        if (!factory) return names;
        // Looks at eight adapters at most; the enumeration fails past the last one, which ends the
        // loop earlier.
        for (UINT i = 0; i < 8; ++i) {
            IDXGIAdapter1* adapter = nullptr;
            if (FAILED((*factory)->EnumAdapters1(i, &adapter)) || !adapter) break;
            DXGI_ADAPTER_DESC1 desc{};
            const bool described = SUCCEEDED(adapter->GetDesc1(&desc));
            // Released before the checks so that the continue below leaks no reference; desc is a
            // copy and stays usable.
            adapter->Release();
            if (!described || (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE)) continue;
            add_gpu_name(names, from_wide(desc.Description));
        }
        return names;
    }
    std::vector<MonitorInfo> monitors() override { return monitor_info_list(hdr_monitor_list()); }
    AutostartStatus autostart() override { return query_autostart_task(); }
    // The qualification is needed: unqualified, the name would find this member and call itself
    // forever.
    float ui_scale_factor(UiScaleSetting option) override { return velmora::ui_scale_factor(option); }
};

}  // namespace

std::optional<std::string> read_windows_version_value(const wchar_t* name) {
    wchar_t buffer[256]{};
    // The size is in bytes, not characters. A value that does not fit in the buffer fails the call
    // and gives none.
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kVersionKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    buffer[255] = 0;
    return from_wide(buffer);
}

SystemFactsSource& windows_system_facts() {
    // Built on the first call and kept until the program ends; callers must not delete it.
    static WindowsFacts facts;
    return facts;
}

}  // namespace velmora
