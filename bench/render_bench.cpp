// Drawing-core benchmarks: a translucent fill of a 4K canvas, a rounded rectangle, gradient strokes along
// freehand paths, one icon and all 27 at 24 px, a 50-character text, and the canvas edge conversions
// (fast path against its reference).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "render/canvas.h"
#include "render/color.h"
#include "render/draw.h"
#include "render/gradient.h"
#include "render/icon/icon_set.h"
#include "render/paint.h"
#include "render/text.h"
#include "render/text_freetype_linux.h"

namespace velmora {
namespace {

// Times single operations of the drawing core: fills, strokes, icons, text and pixel conversions.
// Each benchmark builds its canvas, path, palette or pixel buffer before the timing loop, so the
// loop holds just the operation itself. Canvases are not cleared between iterations, so each pass
// draws over the last one's result. ClobberMemory after a pass makes the compiler treat the pixels
// as read, which keeps it from dropping the writes. A canvas that can't be created aborts the
// whole run.
Canvas make(int w, int h) {
    auto c = Canvas::create(w, h);
    if (!c) std::abort();
    return std::move(*c);
}

void BM_TranslucentFill4K(benchmark::State& state) {
    Canvas c = make(3840, 2160);
    c.fill({30, 60, 90, 255});
    for (auto _ : state) {
        Painter p(c);
        p.fill_rect({0, 0, 3840, 2160}, Paint::solid({0, 0, 0, 128}));
        benchmark::ClobberMemory();
    }
    // One iteration covers 8,294,400 pixels. The product is taken in 64 bits because a 32-bit int
    // would overflow at the 259th iteration.
    state.SetItemsProcessed(state.iterations() * 3840LL * 2160LL);
    state.SetLabel("pixels");
}
BENCHMARK(BM_TranslucentFill4K)->Unit(benchmark::kMillisecond);

void BM_RoundedRect(benchmark::State& state) {
    Canvas c = make(400, 200);
    for (auto _ : state) {
        fill_rounded_rect(c, {20, 20, 360, 160}, 12, {40, 40, 48, 230}, Rgba{255, 255, 255, 40});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RoundedRect)->Unit(benchmark::kMicrosecond);

// A hand-drawn-looking stroke of `points` points, about 3 px apart, wandering over 1920 x 1080.
Path freehand_path(int points = 4000) {
    Path p;
    for (int i = 0; i < points; ++i) {
        // The step in t is fixed, not scaled to `points`: 4000 points run t from 0 to about 10,
        // and 2000 points stop near 5. The shorter path is therefore the first half of the longer
        // one at the same spacing, not a sparser copy.
        const float t = float(i) * 0.0025f;
        // x stays within 160 to 1760 and y within 90 to 990, so a 6 px stroke lies wholly inside a
        // 1920 x 1080 canvas and none of it is clipped away.
        const PointF q{960 + 800 * std::sin(t * 3.1f) * std::cos(t * 0.7f),
                       540 + 450 * std::sin(t * 5.3f + 1)};
        if (i == 0) {
            p.move_to(q);
        } else {
            p.line_to(q);
        }
    }
    return p;
}

GradientColors rainbow() {
    GradientColors g;
    // Eight hues 45 degrees apart at equal lightness and chroma. The last is 315, since 360 would
    // repeat the first.
    for (int k = 0; k < 8; ++k) g[k] = oklab_to_srgb_mapped(oklch_to_oklab({0.7f, 0.15f, 45.0f * k}));
    return g;
}

void BM_GradientStrokeLongPath(benchmark::State& state) {
    Canvas c = make(1920, 1080);
    const Path path = freehand_path();
    const GradientColors g = rainbow();
    // The benchmark argument is the numeric value of the LineStyle, so the Arg list below has to
    // hold valid enumerators. The label calls whatever isn't Solid dashed.
    const auto style = static_cast<LineStyle>(state.range(0));
    for (auto _ : state) {
        gradient_stroke_path(c, path, g, 6, style, Affine{});
        benchmark::ClobberMemory();
    }
    // Counted after the loop, so the extra split of the path is not timed. It depends on the path
    // alone and is the same for both styles.
    state.counters["pieces"] = double(gradient_stroke_pieces(path).size());
    state.SetLabel(style == LineStyle::Solid ? "solid" : "dashed");
}
BENCHMARK(BM_GradientStrokeLongPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The freehand stroke the overlay draws: 2000 points with a gradient style.
void BM_GradientStrokeFreehand2000(benchmark::State& state) {
    Canvas c = make(1920, 1080);
    const Path path = freehand_path(2000);
    const GradientColors g = rainbow();
    for (auto _ : state) {
        gradient_stroke_path(c, path, g, 6, LineStyle::Solid, Affine{});
        benchmark::ClobberMemory();
    }
    state.counters["pieces"] = double(gradient_stroke_pieces(path).size());
}
BENCHMARK(BM_GradientStrokeFreehand2000)->Unit(benchmark::kMillisecond);

void BM_OneIconAt24(benchmark::State& state) {
    Canvas c = make(28, 28);
    (void)icon_set();
    for (auto _ : state) {
        draw_icon(c, IconId(3), 14, 14, 24, {0, 0, 0, 255});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneIconAt24)->Unit(benchmark::kMicrosecond);

// 50 characters of mixed Latin and CJK text through the FreeType stand-in (measure, then draw).
void BM_Text50(benchmark::State& state) {
    // measure_text and draw_text take no engine argument, so one has to be installed before the
    // loop.
    install_text_engine(&freetype_text_engine());
    Canvas c = make(900, 40);
    const std::string text = "Velmora 截图 and pins 贴图 at 16 px, measured + drawn!";
    const TextStyle style{.family = "Segoe UI", .size = 16};
    for (auto _ : state) {
        // The result is otherwise unused; without DoNotOptimize the measurement could be removed.
        benchmark::DoNotOptimize(measure_text(text, style));
        draw_text(c, 4, 8, text, style, {20, 20, 20, 255});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Text50)->Unit(benchmark::kMicrosecond);

void BM_Icons27At24(benchmark::State& state) {
    // One 28 px cell per icon: icon i is placed at x = 14 + 28 * i, so the last of 27 is at 742 in
    // a canvas 756 wide. The 27 here has to keep up with kIconCount.
    Canvas c = make(27 * 28, 28);
    (void)icon_set();  // parsing once is not part of the figure
    for (auto _ : state) {
        for (std::size_t i = 0; i < kIconCount; ++i)
            draw_icon(c, IconId(i), 14.0f + 28.0f * i, 14, 24, {0, 0, 0, 255});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kIconCount));
}
BENCHMARK(BM_Icons27At24)->Unit(benchmark::kMicrosecond);

void BM_ParseIconSet(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_icon_set());
}
BENCHMARK(BM_ParseIconSet)->Unit(benchmark::kMicrosecond);

// 1920 x 1080 translucent pixels through the conversions; arg 1 = fast path, 0 = reference.
std::vector<std::uint8_t> translucent_rgba(int n) {
    std::vector<std::uint8_t> v(std::size_t(n) * 4);
    for (int i = 0; i < n; ++i) {
        v[i * 4 + 0] = std::uint8_t(i * 7), v[i * 4 + 1] = std::uint8_t(i * 13),
                  v[i * 4 + 2] = std::uint8_t(i * 29);
        // Every third pixel is opaque and the rest take i * 31 modulo 256: pixel 1 gets 31, pixel
        // 2 gets 62 and pixel 256 gets 0. The conversions thus meet opaque, partial and fully
        // transparent alpha.
        v[i * 4 + 3] = std::uint8_t(i % 3 == 0 ? 255 : i * 31);
    }
    return v;
}

void BM_RgbaToCanvas(benchmark::State& state) {
    const int n = 1920 * 1080;
    const auto src = translucent_rgba(n);
    std::vector<std::uint32_t> dst(n);
    for (auto _ : state) {
        if (state.range(0)) {
            convert::rgba_to_premul_fast(src.data(), dst.data(), n);
        } else {
            convert::rgba_to_premul_reference(src.data(), dst.data(), n);
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) ? "fast" : "reference");
}
BENCHMARK(BM_RgbaToCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CanvasToRgba(benchmark::State& state) {
    const int n = 1920 * 1080;
    const auto rgba = translucent_rgba(n);
    std::vector<std::uint32_t> src(n);
    // The premultiplied input comes from the reference conversion for both arguments, so the fast
    // path and the reference read identical pixels.
    convert::rgba_to_premul_reference(rgba.data(), src.data(), n);
    std::vector<std::uint8_t> dst(std::size_t(n) * 4);
    for (auto _ : state) {
        if (state.range(0)) {
            convert::premul_to_rgba_fast(src.data(), dst.data(), n);
        } else {
            convert::premul_to_rgba_reference(src.data(), dst.data(), n);
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) ? "fast" : "reference");
}
BENCHMARK(BM_CanvasToRgba)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
