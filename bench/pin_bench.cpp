// Pin zoom benchmarks: one wheel notch (the nearest-neighbour resample of the base and the rows for the
// layered window, at full and at reduced opacity), the smooth pass after the last notch (box filter when
// shrinking, bilinear when enlarging; made on a worker thread) and what the UI thread does with its
// result, on a 1920 x 1080 pin and on the largest shown size, 4096 x 4096.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "pin/pin_geometry.h"
#include "pin/pin_pixels.h"

namespace velmora {
namespace {

Canvas pattern(int w, int h) {
    auto c = Canvas::create(w, h);
    if (!c) std::abort();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c->row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13);
    return std::move(*c);
}

PinSize size_of(const Canvas& c) { return {std::uint32_t(c.width()), std::uint32_t(c.height())}; }

// One notch from zoom 1 by `delta`: resample, then the presented rows.
void notch(benchmark::State& state, int w, int h, int delta, std::uint8_t opacity) {
    const Canvas base = pattern(w, h);
    const PinSize size = zoomed_pin_size(size_of(base), wheel_zoom_factor(1.0f, delta));
    std::vector<std::uint8_t> dib(std::size_t{size.width} * size.height * 4);
    for (auto _ : state) {
        std::optional<Canvas> shown = sample_nearest(base, size);
        pin_present_rows(*shown, opacity, dib);
        benchmark::DoNotOptimize(dib.data());
    }
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}

void smooth(benchmark::State& state, int w, int h, int delta) {
    const Canvas base = pattern(w, h);
    const PinSize size = zoomed_pin_size(size_of(base), wheel_zoom_factor(1.0f, delta));
    std::vector<std::uint8_t> dib(std::size_t{size.width} * size.height * 4);
    for (auto _ : state) {
        std::optional<Canvas> shown = resize_pin_image(base, size);
        pin_present_rows(*shown, 255, dib);
        benchmark::DoNotOptimize(dib.data());
    }
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}

// What the UI thread does when a smooth pass made on a worker arrives: the rows for the layered window.
void present(benchmark::State& state, int w, int h, std::uint8_t opacity) {
    const Canvas shown = pattern(w, h);
    std::vector<std::uint8_t> dib(std::size_t(w) * h * 4);
    for (auto _ : state) {
        pin_present_rows(shown, opacity, dib);
        benchmark::DoNotOptimize(dib.data());
    }
}

BENCHMARK_CAPTURE(present, opaque_4096x4096, 4096, 4096, 255)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(present, opacity_200_4096x4096, 4096, 4096, 200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(notch, up_1920x1080, 1920, 1080, 120, 255)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(notch, up_1920x1080_opacity_200, 1920, 1080, 120, 200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(notch, down_4096x4096, 4096, 4096, -120, 255)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(notch, up_3724x3724_to_4096, 3724, 3724, 120, 255)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smooth, bilinear_up_1920x1080, 1920, 1080, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smooth, box_down_1920x1080, 1920, 1080, -120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smooth, box_down_4096x4096, 4096, 4096, -120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smooth, bilinear_up_3724x3724_to_4096, 3724, 3724, 120)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
