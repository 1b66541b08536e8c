// HDR tone map of a 3840 x 2160 FP16 frame as Desktop Duplication maps it (a padded row pitch), on one
// thread and on the threads the capture uses, tables included; the table of one SDR white on its own;
// and the rotation of a portrait output's frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/hdr/hdr_frame.h"
#include "capture/hdr/tone_map.h"

namespace velmora {
namespace {

constexpr std::uint32_t frame_width = 3840, frame_height = 2160;
constexpr std::size_t frame_pitch = std::size_t{frame_width} * 8 + 256;

// Scene values spread over [0, 2) with some negatives, so every lookup lands somewhere else.
std::vector<std::uint8_t> fp16_frame() {
    std::vector<std::uint8_t> bytes(frame_pitch * frame_height);
    for (std::size_t y = 0; y < frame_height; ++y) {
        for (std::size_t x = 0; x < frame_width; ++x) {
            const std::uint32_t n = static_cast<std::uint32_t>((y * frame_width + x) * 2654435761u);
            const std::uint16_t texel[4] = {static_cast<std::uint16_t>(n & 0xBFFF),
                                            static_cast<std::uint16_t>((n >> 7) & 0x3FFF),
                                            static_cast<std::uint16_t>((n >> 13) & 0x3FFF), 0x3C00};
            std::memcpy(&bytes[y * frame_pitch + x * 8], texel, 8);
        }
    }
    return bytes;
}

void BM_ToneMapFrame4K(benchmark::State& state) {
    const auto bytes = fp16_frame();
    const FrameTexture tex{bytes, frame_pitch, frame_width, frame_height, FrameFormat::rgba16_float};
    const unsigned threads = state.range(0) == 0 ? tone_map_threads() : static_cast<unsigned>(state.range(0));
    state.SetLabel(std::to_string(threads) + " thread(s)");
    for (auto _ : state) {
        auto out = convert_frame(tex, 240.0f, PixelOrder::bgra, threads);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frame_width * frame_height);
}
// 1: one thread; 0: as the capture runs it (the processors available, at most 8).
BENCHMARK(BM_ToneMapFrame4K)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same into a buffer that is already there: what the conversion costs without the allocation and the
// first touch of 33 MB of fresh pages.
void BM_ToneMapFrameInto4K(benchmark::State& state) {
    const auto bytes = fp16_frame();
    const FrameTexture tex{bytes, frame_pitch, frame_width, frame_height, FrameFormat::rgba16_float};
    const unsigned threads = state.range(0) == 0 ? tone_map_threads() : static_cast<unsigned>(state.range(0));
    state.SetLabel(std::to_string(threads) + " thread(s)");
    std::vector<std::uint8_t> out(std::size_t{frame_width} * frame_height * 4);
    for (auto _ : state) {
        convert_frame_into(tex, 240.0f, PixelOrder::bgra, threads, out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frame_width * frame_height);
}
BENCHMARK(BM_ToneMapFrameInto4K)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToneMapTable(benchmark::State& state) {
    for (auto _ : state) {
        const ToneMapTable table(240.0f);
        benchmark::DoNotOptimize(table[0x3C00]);
    }
}
BENCHMARK(BM_ToneMapTable)->Unit(benchmark::kMicrosecond);

void BM_RotatePortrait4K(benchmark::State& state) {
    RgbaFrame frame{std::vector<std::uint8_t>(std::size_t{frame_width} * frame_height * 4, 9), frame_width,
                    frame_height, PixelOrder::bgra};
    for (auto _ : state) {
        frame = rotate_to_desktop(std::move(frame), OutputRotation::rotate90);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_RotatePortrait4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora
