// capture_timing.h: durations as the timing lines print them ("46.12345ms", "1.5s", "850µs", "0ns"):
// the largest unit in which the value is at least 1, with as many decimals as it needs.
#pragma once

#include <chrono>
#include <string>

namespace velmora {

std::string format_duration(std::chrono::nanoseconds d);

}  // namespace velmora
