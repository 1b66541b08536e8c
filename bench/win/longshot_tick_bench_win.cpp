// longshot_tick_bench_win.cpp: one long-screenshot tick under Wine: the region grab of the frame source
// alone, and the whole engine step on it (grab, signatures, overlap search), for a region of the whole
// screen. The screen does not move, so every step is a still one. Prints the medians; scripts/bench-win
// runs it at 1920x1080 and 3840x2160.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "longshot/engine/longshot_engine.h"
#include "longshot/frame_source_win.h"

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main() {
    using namespace velmora;
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    constexpr int runs = 15;

    Result<std::unique_ptr<FallbackFrameSource>> grabber = FallbackFrameSource::open(x, y, w, h);
    if (!grabber) {
        std::printf("frame source failed: %s\n", grabber.error().c_str());
        return 1;
    }
    std::vector<double> grabs;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        if (!(*grabber)->grab()) return 1;
        grabs.push_back(ms_since(t0));
    }

    Result<std::unique_ptr<FallbackFrameSource>> source = FallbackFrameSource::open(x, y, w, h);
    if (!source) return 1;
    LongshotEngine engine(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 30000,
                          std::move(*source), nullptr);
    engine.step();
    engine.step();
    std::vector<double> steps;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        engine.step();
        steps.push_back(ms_since(t0));
    }
    std::printf("long-shot tick %dx%d: region grab %.1f ms, whole step %.1f ms (medians of %d)\n", w, h,
                median_ms(grabs), median_ms(steps), runs);
    return 0;
}
