// Screen-capture pixel benchmarks on a 3840 x 2160 grab: the in-place channel swap, the alpha forcing a
// GDI section gets and the BGRA to RGBA conversion (both as shipped, threaded above 1 MiB), the
// byte-by-byte reference copy-and-swap, and the overlay's dimming.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "capture/capture.h"

namespace velmora {
namespace {

constexpr std::size_t grab_bytes = 3840uz * 2160 * 4;

std::vector<std::uint8_t> screen_like() {
    std::vector<std::uint8_t> b(grab_bytes);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return b;
}

void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grab_bytes));
}

void BM_SwapRedBlue4K(benchmark::State& state) {
    auto b = screen_like();
    for (auto _ : state) {
        swap_red_blue(b);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_SwapRedBlue4K)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a grab still does to its DIB section: the fourth byte of every pixel set, in place.
void BM_MakeOpaque4K(benchmark::State& state) {
    auto b = screen_like();
    for (auto _ : state) {
        make_opaque(b);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_MakeOpaque4K)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one conversion a consumer of straight RGBA makes.
void BM_BgraToRgba4K(benchmark::State& state) {
    const auto src = screen_like();
    std::vector<std::uint8_t> dst(grab_bytes);
    for (auto _ : state) {
        bgra_to_rgba(src, dst);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_BgraToRgba4K)->Unit(benchmark::kMillisecond)->UseRealTime();

// Plain reference: copy then swap byte by byte and set alpha, as a straightforward loop would.
void BM_ReferenceCopySwap4K(benchmark::State& state) {
    const auto src = screen_like();
    std::vector<std::uint8_t> dst(grab_bytes);
    for (auto _ : state) {
        for (std::size_t i = 0; i < grab_bytes; i += 4) {
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
            dst[i + 3] = 255;
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_ReferenceCopySwap4K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DimRgb4K(benchmark::State& state) {
    auto b = screen_like();
    for (auto _ : state) {
        dim_rgb_span(b, 255);  // 255 keeps the data from decaying to 0 over iterations
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_DimRgb4K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RectCopySwap4K(benchmark::State& state) {
    const auto src = screen_like();
    std::vector<std::uint8_t> dst(grab_bytes);
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        copy_rect_swap_rb(src, dst, 3840 * 4, 0, 0, 3840, 2160, threads);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}
BENCHMARK(BM_RectCopySwap4K)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora
