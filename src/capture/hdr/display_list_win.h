// display_list_win.h: the display queries of screen capture: which display paths are in HDR mode and how
// bright their SDR white is (DisplayConfig), the DXGI desktop outputs with that state attached, and the
// monitor list of the system information. None of them fails: what cannot be queried is left out or
// defaulted (SDR, 80 nits, 96 DPI), which makes the capture take the GDI path.
#pragma once

#include <windows.h>
#include <dxgi1_6.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/hdr/com_ptr_win.h"
#include "capture/hdr/display_list.h"
#include "common/result.h"

namespace velmora {

// Every active display path in QueryDisplayConfig order; empty on any failure of the query itself. A path
// whose advanced-colour query fails (always so under Wine) counts as SDR.
std::vector<HdrMonitorInfo> hdr_monitor_list();

// CreateDXGIFactory1; the error is "CreateDXGIFactory1 failed: {system text}".
Result<ComPtr<IDXGIFactory1>> create_dxgi_factory();

// One desktop output, in adapter order then output order within the adapter.
struct CaptureOutput {
    std::int32_t left = 0;     // desktop rectangle, right and bottom exclusive
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    ComPtr<IDXGIOutput6> output;
    std::string name;          // DXGI device name, as matched against the display paths
    float sdr_white_nits = default_sdr_white_nits;
    bool hdr = false;
};

// The outputs attached to the desktop that offer IDXGIOutput6, each with the HDR state of its display
// path. Outputs that cannot be described are skipped.
std::vector<CaptureOutput> list_capture_outputs(IDXGIFactory1& factory, std::span<const HdrMonitorInfo> monitors);

// EnumDisplayMonitors callback: appends the monitor's MonitorInfo to the MonitorListSink that `data`
// points to. Always continues the enumeration.
struct MonitorListSink {
    std::vector<MonitorInfo>* monitors = nullptr;
    std::span<const HdrMonitorInfo> hdr_states;
};
BOOL CALLBACK collect_monitor_info(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);

// Every monitor in EnumDisplayMonitors order, with its HDR flag looked up in `hdr_states`.
std::vector<MonitorInfo> monitor_info_list(std::span<const HdrMonitorInfo> hdr_states);

}  // namespace velmora
