// Long-screenshot benchmarks: one engine step (grab hand-over, row signatures, the overlap search and the
// push of the new rows) for a page scrolled by 120 rows (the first push, which also looks for still
// columns, and a later one) and for a still page, on 1920 x 1080 and
// 3840 x 2160 frames; and the memory a 30,000-row result takes against the image's own size, while it is
// stitched and at its peak while it is handed over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "longshot/longshot_fixture.h"

namespace velmora {
namespace {

using test::PageScene;

PageScene scene_of(std::uint32_t w, std::uint32_t h) {
    PageScene s;
    s.width = w;
    s.height = h;
    s.page_rows = h * 4;
    return s;
}

// The engine after its first frame, with the next frame queued: the timed step is the second
// comparison, the steady state of a session.
// `earlier` pushes of `scroll` rows come first: the first three pushes also look for still columns.
void step_bench(benchmark::State& state, std::uint32_t w, std::uint32_t h, std::uint32_t scroll,
                std::uint32_t earlier = 0) {
    const PageScene s = scene_of(w, h);
    std::vector<std::vector<std::uint8_t>> frames{s.frame(0)};
    for (std::uint32_t i = 0; i <= earlier; ++i) frames.push_back(s.frame((i + 1) * scroll));
    for (auto _ : state) {
        auto source = std::make_unique<test::ScriptedSource>();
        source->frames.push_back(frames[0]);
        for (const auto& f : frames) source->frames.push_back(f);
        LongshotEngine engine(w, h, 30000, std::move(source), nullptr);
        for (std::uint32_t i = 0; i < earlier + 2; ++i) engine.step();
        // Only the step is timed: setting up and dropping the engine are not part of a tick.
        const auto start = std::chrono::steady_clock::now();
        engine.step();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (engine.rows() != h + (earlier + 1) * scroll) state.SkipWithError("the scroll was not found");
    }
}

void BM_StepScrolled1080p(benchmark::State& state) { step_bench(state, 1920, 1080, 120); }
void BM_StepScrolledSteady1080p(benchmark::State& state) { step_bench(state, 1920, 1080, 120, 3); }
void BM_StepStill1080p(benchmark::State& state) { step_bench(state, 1920, 1080, 0); }
void BM_StepScrolled2160p(benchmark::State& state) { step_bench(state, 3840, 2160, 120); }
void BM_StepScrolledSteady2160p(benchmark::State& state) { step_bench(state, 3840, 2160, 120, 3); }
void BM_StepStill2160p(benchmark::State& state) { step_bench(state, 3840, 2160, 0); }
BENCHMARK(BM_StepScrolled1080p)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StepScrolledSteady1080p)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StepStill1080p)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StepScrolled2160p)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StepScrolledSteady2160p)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StepStill2160p)->Unit(benchmark::kMillisecond)->UseManualTime();

// VmRSS or VmHWM of this process in bytes (Linux).
std::uint64_t proc_status_bytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// 30,000 rows of 1920 pixels stitched from 200-row frames scrolled 150 rows a tick, then handed over.
void BM_Memory30000Rows(benchmark::State& state) {
    constexpr std::uint32_t w = 1920, h = 200, step = 150, total = 30000;
    PageScene s = scene_of(w, h);
    s.page_rows = total + h;
    for (auto _ : state) {
        auto source = std::make_unique<test::ScriptedSource>();
        test::ScriptedSource* src = source.get();
        LongshotEngine engine(w, h, total, std::move(source), nullptr);
        src->frames.push_back(s.frame(0));
        engine.step();
        for (std::uint32_t pos = 0; engine.rows() < total && !engine.finished(); pos += step) {
            src->frames.push_back(s.frame(std::min(pos, total - h)));
            engine.step();
        }
        const double image = double(w) * engine.total_rows() * 4;
        const double stitched = double(engine.allocated_bytes());
        const std::uint64_t before = proc_status_bytes("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts the high-water mark from now
        Result<StraightRgbaImage> result = engine.take_result();
        const std::uint64_t peak = proc_status_bytes("VmHWM");
        if (!result) state.SkipWithError("no result");
        // While stitching: the engine's rows against the image; at the hand-over: the highest the process
        // rose above its size with every row in the engine, plus those rows, against the image.
        state.counters["rows"] = result ? result->height() : 0;
        state.counters["stitched_x"] = stitched / image;
        state.counters["handover_peak_x"] = (double(peak) - double(before) + image) / image;
    }
}
BENCHMARK(BM_Memory30000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora
