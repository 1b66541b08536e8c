// display_list.h: what the program knows about each display: the HDR (advanced colour) state and SDR
// white level of every active display path, and the monitor list of the system information. The queries
// that fill them are in display_list_win.h; the look-ups here are portable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// SDR white in nits when a display does not say (the scRGB reference white).
inline constexpr float default_sdr_white_nits = 80.0f;

// One active display path.
struct HdrMonitorInfo {
    std::string name;                                // GDI source device name, e.g. "\\.\DISPLAY1"
    float sdr_white_nits = default_sdr_white_nits;   // the desktop's SDR white on this display
    bool hdr = false;                                // advanced colour is enabled on the path's target
};

struct HdrLookup {
    bool hdr = false;
    float sdr_white_nits = default_sdr_white_nits;
    friend bool operator==(const HdrLookup&, const HdrLookup&) = default;
};

// The HDR state of the first display whose name equals `device_name` ignoring ASCII case; a device
// without a display path counts as SDR at 80 nits.
HdrLookup find_hdr_monitor(std::span<const HdrMonitorInfo> monitors, std::string_view device_name);

// The SDR white level as the display configuration reports it (thousandths of 80 nits) in nits; 0, which
// some drivers report, means unknown.
float sdr_white_nits_from_level(std::uint32_t level);

// One monitor of the system information.
struct MonitorInfo {
    std::string name;          // monitor device name
    std::int32_t x = 0;        // monitor rectangle in virtual-screen pixels
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t dpi = 96;    // effective DPI, 96 when the system cannot tell
    bool primary = false;
    bool hdr = false;
};

}  // namespace velmora
