// display_list_win.cpp: DisplayConfig, DXGI output and monitor enumeration.
#include "capture/hdr/display_list_win.h"

#include <fmt/format.h>

#include <string_view>

#include "common/shell_win.h"
#include "common/utf.h"

namespace velmora {
namespace {

// The device-info requests carry their size in the header; these are the sizes the system expects.
static_assert(sizeof(DISPLAYCONFIG_SOURCE_DEVICE_NAME) == 84);
static_assert(sizeof(DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO) == 32);
static_assert(sizeof(DISPLAYCONFIG_SDR_WHITE_LEVEL) == 24);

// Bit 1 of the advanced-colour value says that HDR is switched on. Bit 0 says that the display
// supports it, so a capable display with HDR off is still treated as SDR.
constexpr UINT32 advanced_color_enabled_bit = 0x2;

// A fixed WCHAR array up to its first zero (the whole array when there is none), as UTF-8 with invalid
// units replaced.
template <std::size_t N>
std::string fixed_name(const WCHAR (&units)[N]) {
    std::size_t n = 0;
    while (n < N && units[n] != 0) ++n;
    return from_wide(std::wstring_view(units, n));
}

// Asks for the name first, then the colour state, then the white level, and stops at the first
// answer that leaves nothing more to ask. `usable` turns true as soon as the name is known, so a
// failed colour or white query still yields a listed display with default values.
HdrMonitorInfo describe_path(const DISPLAYCONFIG_PATH_INFO& path, bool& usable) {
    HdrMonitorInfo info;
    usable = false;

    DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
    source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    source.header.size = sizeof(source);
    // The name belongs to the source side of the path; the colour and white-level requests below
    // address the target side. Mixing up the two ids would query another object.
    source.header.adapterId = path.sourceInfo.adapterId;
    source.header.id = path.sourceInfo.id;
    if (DisplayConfigGetDeviceInfo(&source.header) != ERROR_SUCCESS) return info;
    info.name = fixed_name(source.viewGdiDeviceName);
    // Later look-ups match by name, so a path without one could not be found.
    if (info.name.empty()) return info;
    usable = true;

    DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO colour{};
    colour.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_ADVANCED_COLOR_INFO;
    colour.header.size = sizeof(colour);
    colour.header.adapterId = path.targetInfo.adapterId;
    colour.header.id = path.targetInfo.id;
    if (DisplayConfigGetDeviceInfo(&colour.header) != ERROR_SUCCESS || !(colour.value & advanced_color_enabled_bit)) {
        return info;
    }
    info.hdr = true;

    DISPLAYCONFIG_SDR_WHITE_LEVEL white{};
    white.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL;
    white.header.size = sizeof(white);
    white.header.adapterId = path.targetInfo.adapterId;
    white.header.id = path.targetInfo.id;
    // If this query fails, the display stays HDR with the default 80 nits.
    if (DisplayConfigGetDeviceInfo(&white.header) == ERROR_SUCCESS) {
        info.sdr_white_nits = sdr_white_nits_from_level(white.SDRWhiteLevel);
    }
    return info;
}

// GetDpiForMonitor lives in shcore.dll, which the program does not link; it is looked up once.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// The static is initialised on the first call, and a failed look-up is remembered too. The library
// is not freed, which keeps the returned pointer valid.
GetDpiForMonitorFn dpi_for_monitor_fn() {
    static const GetDpiForMonitorFn fn = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        if (!shcore) return GetDpiForMonitorFn{};
        return reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    }();
    return fn;
}

std::uint32_t effective_dpi(HMONITOR monitor) {
    constexpr int mdt_effective_dpi = 0;
    if (const GetDpiForMonitorFn fn = dpi_for_monitor_fn()) {
        UINT dpi_x = 0;
        UINT dpi_y = 0;
        // For the effective DPI the system reports the same value for both axes, so returning the
        // horizontal one is enough.
        if (SUCCEEDED(fn(monitor, mdt_effective_dpi, &dpi_x, &dpi_y))) return dpi_x;
    }
    return 96;
}

}  // namespace

// The first call gives the array sizes, the second fills the arrays. If the display setup grows
// between the two, the second call fails and the list is empty. The modes are fetched because the
// call requires the array; they are not read here.
std::vector<HdrMonitorInfo> hdr_monitor_list() {
    UINT32 path_count = 0;
    UINT32 mode_count = 0;
    if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &path_count, &mode_count) != ERROR_SUCCESS) return {};
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(path_count);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(mode_count);
    if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &path_count, paths.data(), &mode_count, modes.data(), nullptr) !=
        ERROR_SUCCESS) {
        return {};
    }
    // The query writes back how many paths it filled, which can be fewer than were allocated; the
    // zeroed rest must not be described as displays.
    paths.resize(std::min<std::size_t>(path_count, paths.size()));

    std::vector<HdrMonitorInfo> monitors;
    for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
        bool usable = false;
        HdrMonitorInfo info = describe_path(path, usable);
        if (usable) monitors.push_back(std::move(info));
    }
    return monitors;
}

Result<ComPtr<IDXGIFactory1>> create_dxgi_factory() {
    ComPtr<IDXGIFactory1> factory;
    const HRESULT hr = CreateDXGIFactory1(__uuidof(IDXGIFactory1), factory.put_void());
    if (FAILED(hr)) return fail(fmt::format("CreateDXGIFactory1 failed: {}", system_error_text(static_cast<DWORD>(hr))));
    // Covers a success code with no object, so that callers can dereference the factory whenever
    // the result holds a value.
    if (!factory) return fail(fmt::format("CreateDXGIFactory1 failed: {}", system_error_text(static_cast<DWORD>(E_POINTER))));
    return factory;
}

// Each inner and outer loop ends at the first index that cannot be enumerated, while an output
// that fails a later step is skipped with `continue`, so the outputs after it are still listed.
std::vector<CaptureOutput> list_capture_outputs(IDXGIFactory1& factory, std::span<const HdrMonitorInfo> monitors) {
    std::vector<CaptureOutput> outputs;
    for (UINT a = 0;; ++a) {
        ComPtr<IDXGIAdapter1> adapter;
        if (FAILED(factory.EnumAdapters1(a, adapter.put()))) break;
        for (UINT o = 0;; ++o) {
            ComPtr<IDXGIOutput> plain;
            if (FAILED(adapter->EnumOutputs(o, plain.put()))) break;
            CaptureOutput out;
            if (FAILED(plain.query(out.output))) continue;
            DXGI_OUTPUT_DESC desc{};
            if (FAILED(out.output->GetDesc(&desc)) || !desc.AttachedToDesktop) continue;
            out.name = fixed_name(desc.DeviceName);
            // The DXGI device name and the display path's source name have the same form, which
            // makes them the key between both lists. With no match the output counts as SDR.
            const HdrLookup state = find_hdr_monitor(monitors, out.name);
            out.hdr = state.hdr;
            out.sdr_white_nits = state.sdr_white_nits;
            RECT r = desc.DesktopCoordinates;
            DXGI_OUTPUT_DESC1 desc1{};
            // The rectangle from the first description stays in use when this second query fails.
            if (SUCCEEDED(out.output->GetDesc1(&desc1))) r = desc1.DesktopCoordinates;
            out.left = r.left;
            out.top = r.top;
            out.right = r.right;
            out.bottom = r.bottom;
            outputs.push_back(std::move(out));
        }
    }
    return outputs;
}

BOOL CALLBACK collect_monitor_info(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* sink = reinterpret_cast<MonitorListSink*>(data);
    MONITORINFOEXW info{};
    // The size of the extended structure is what tells the system to fill in the device name as
    // well.
    info.cbSize = sizeof(info);
    if (!sink || !sink->monitors || !GetMonitorInfoW(monitor, &info)) return TRUE;
    MonitorInfo m;
    m.name = fixed_name(info.szDevice);
    m.x = info.rcMonitor.left;
    m.y = info.rcMonitor.top;
    // A monitor left of the primary one, from -1920 to 0, gets x -1920 and width 1920.
    m.width = info.rcMonitor.right - info.rcMonitor.left;
    m.height = info.rcMonitor.bottom - info.rcMonitor.top;
    m.dpi = effective_dpi(monitor);
    m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    m.hdr = find_hdr_monitor(sink->hdr_states, m.name).hdr;
    sink->monitors->push_back(std::move(m));
    return TRUE;
}

std::vector<MonitorInfo> monitor_info_list(std::span<const HdrMonitorInfo> hdr_states) {
    std::vector<MonitorInfo> monitors;
    // The sink can live on the stack because the enumeration runs its callbacks before it returns.
    MonitorListSink sink{&monitors, hdr_states};
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor_info, reinterpret_cast<LPARAM>(&sink));
    return monitors;
}

}  // namespace velmora
