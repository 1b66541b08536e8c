// Display-list look-ups and the duration text of the capture timing lines.
#include "capture/capture_timing.h"
#include "capture/hdr/display_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace velmora {
namespace {

TEST(DisplayList, FindsTheFirstPathByNameIgnoringAsciiCase) {
    const std::vector<HdrMonitorInfo> monitors = {
        {"\\\\.\\DISPLAY1", 80.0f, false},
        {"\\\\.\\DISPLAY2", 240.0f, true},
        {"\\\\.\\display2", 100.0f, false},
        {"\\\\.\\DISPLAYÄ", 200.0f, true},
    };
    // Two entries match this name when case is ignored; the earlier one wins, so 240 nits is
    // expected and not the 100 of the later one.
    EXPECT_EQ(find_hdr_monitor(monitors, "\\\\.\\display2"), (HdrLookup{true, 240.0f}));
    EXPECT_EQ(find_hdr_monitor(monitors, "\\\\.\\DISPLAY1"), (HdrLookup{false, 80.0f}));
    EXPECT_EQ(find_hdr_monitor(monitors, "\\\\.\\DISPLAY3"), (HdrLookup{false, 80.0f}));
    // A name that is only the beginning of listed ones matches none of them and gets the answer
    // for an unlisted name: not HDR, 80 nits.
    EXPECT_EQ(find_hdr_monitor(monitors, "\\\\.\\DISPLAY"), (HdrLookup{false, 80.0f}));
    EXPECT_EQ(find_hdr_monitor(monitors, "\\\\.\\displayä"), (HdrLookup{false, 80.0f}));  // ASCII only
    EXPECT_EQ(find_hdr_monitor({}, "\\\\.\\DISPLAY1"), (HdrLookup{false, 80.0f}));
}

TEST(DisplayList, SdrWhiteLevelInNits) {
    EXPECT_EQ(sdr_white_nits_from_level(0), 80.0f);  // unknown
    // The level counts thousandths of 80 nits, so 3000 gives 3000 / 1000 × 80 = 240.
    EXPECT_EQ(sdr_white_nits_from_level(1000), 80.0f);
    EXPECT_EQ(sdr_white_nits_from_level(3000), 240.0f);
}

TEST(CaptureTiming, DurationText) {
    using std::chrono::nanoseconds;
    // The unit is the largest that leaves at least 1, and trailing zeros of the fraction are
    // dropped: 1001000 ns reads 1.001ms, 46000000 ns reads 46ms. Negative times read 0ns.
    const std::pair<long long, const char*> cases[] = {
        {0, "0ns"},          {999, "999ns"},         {1000, "1µs"},       {1500, "1.5µs"},
        {46123456, "46.123456ms"}, {46000000, "46ms"}, {1500000000, "1.5s"}, {2000000000, "2s"},
        {1000000001, "1.000000001s"}, {1001000, "1.001ms"}, {-5, "0ns"},
    };
    for (const auto& [ns, text] : cases) EXPECT_EQ(format_duration(nanoseconds(ns)), text) << ns;
}

}  // namespace
}  // namespace velmora
