// display_list.cpp: the portable look-ups of the display list.
#include "capture/hdr/display_list.h"

#include <algorithm>

namespace velmora {
namespace {

// Finds a display's HDR state by device name, compared without regard to ASCII case through two
// local helpers, and turns a reported white level into nits.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

HdrLookup find_hdr_monitor(std::span<const HdrMonitorInfo> monitors, std::string_view device_name) {
    for (const HdrMonitorInfo& m : monitors) {
        if (equals_ascii_ci(m.name, device_name)) return {m.hdr, m.sdr_white_nits};
    }
    return {};
}

float sdr_white_nits_from_level(std::uint32_t level) {
    // A level of 1000 gives 80 nits and 2500 gives 200; level 0 gives the default instead of a
    // black white point.
    return level == 0 ? default_sdr_white_nits : static_cast<float>(level * 0.08);
}

}  // namespace velmora
