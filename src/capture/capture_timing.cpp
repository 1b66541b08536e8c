// capture_timing.cpp: duration text of the timing lines.
#include "capture/capture_timing.h"

#include <fmt/format.h>

#include <cstdint>

namespace velmora {
namespace {

// whole units plus the remainder as a decimal fraction of `unit_ns` digits, trailing zeros dropped.
std::string with_fraction(std::uint64_t ns, std::uint64_t unit_ns, int digits, const char* suffix) {
    const std::uint64_t whole = ns / unit_ns;
    std::uint64_t frac = ns % unit_ns;
    if (frac == 0) return fmt::format("{}{}", whole, suffix);
    while (frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    return fmt::format("{}.{:0{}}{}", whole, frac, digits, suffix);
}

}  // namespace

std::string format_duration(std::chrono::nanoseconds d) {
    const std::uint64_t ns = d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count());
    if (ns >= 1'000'000'000) return with_fraction(ns, 1'000'000'000, 9, "s");
    if (ns >= 1'000'000) return with_fraction(ns, 1'000'000, 6, "ms");
    if (ns >= 1'000) return with_fraction(ns, 1'000, 3, "µs");
    return fmt::format("{}ns", ns);
}

}  // namespace velmora
