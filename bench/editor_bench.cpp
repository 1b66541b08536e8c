// Annotation benchmarks: a blur annotation of 800 x 600 on a 3840 x 2160 capture (square and rounded),
// a tiled text watermark over 1920 x 1080 (tiles cached, as on every repaint; tiles made afresh; the
// fast preview), and baking a 3840 x 2160 selection with 20 annotations of every kind.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "editor/annotation_render.h"
#include "editor/bake.h"
#include "render/canvas.h"
#include "render/text_freetype_linux.h"
#include "render/watermark/watermark.h"

namespace velmora {
namespace {

// Any failure to create the canvas ends the whole run through abort, so callers get a usable
// canvas and need no check of their own.
Canvas make(int w, int h) {
    auto c = Canvas::create(w, h);
    if (!c) std::abort();
    return std::move(*c);
}

// An opaque screen-like image: soft ramps with noise, so the blur has real work on every channel.
Canvas capture_4k() {
    Canvas c = make(3840, 2160);
    // The fixed seed gives the same noise on every run, so timings of different builds compare the
    // same pixels.
    std::mt19937 rng(5);
    for (int y = 0; y < c.height(); ++y) {
        std::uint32_t* row = c.row(y);
        // The ramps stay within a byte: at x = 3839, 3839 / 16 = 239 plus at most 15 is 254, and
        // at y = 2159, 2159 / 9 = 239 gives the same. A larger canvas would wrap round and put
        // hard edges into the ramp. The braces also fix the order of the three draws from rng.
        for (int x = 0; x < c.width(); ++x)
            row[x] = pack_premul({std::uint8_t(x / 16 + rng() % 16), std::uint8_t(y / 9 + rng() % 16),
                                  std::uint8_t(rng() % 256), 255});
    }
    return c;
}

// Takes the data by value, so a temporary is moved in, while a named object passed here is copied
// and can be changed and reused by the caller.
Annotation make_annotation(AnnotationData d, Rgba color = {220, 30, 60, 255}, float width = 4) {
    Annotation a;
    a.data = std::move(d);
    a.style.color = color;
    a.style.width = width;
    return a;
}

void BM_BlurAnnotation800x600On4K(benchmark::State& state) {
    Canvas c = capture_4k();
    TextEngine& text = freetype_text_engine();
    const Annotation blur = make_annotation(BlurData{{1000, 600, 1800, 1200}, 16, float(state.range(0))});
    for (auto _ : state) {
        // The canvas is built once, outside the timed loop, so each pass draws onto what the pass
        // before left.
        draw_annotation(c, blur, {0, 0, 3840, 2160}, text);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 800LL * 600LL);
    // The label names 24 for any non-zero argument, so registering another radius means changing
    // this text too.
    state.SetLabel(state.range(0) ? "corner radius 24" : "square");
}
BENCHMARK(BM_BlurAnnotation800x600On4K)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond);

Annotation tiled_text_watermark() {
    WatermarkData w;
    w.content = new_watermark_content(
        WatermarkText{true, false, shared_text("Velmora confidential"), shared_text("Segoe UI")});
    w.box = {0, 0, 1920, 1080};
    w.tiled = true;
    w.angle = 0.7853982f;
    w.opacity = 0.4f;
    w.spacing = 1.25f;
    return make_annotation(std::move(w), {40, 40, 40, 255});
}

// 0: tiles cached across repaints; 1: the tile made afresh every time; 2: fast preview, cached.
void BM_TiledTextWatermark1920x1080(benchmark::State& state) {
    Canvas c = make(1920, 1080);
    c.fill({250, 250, 250, 255});
    TextEngine& text = freetype_text_engine();
    const Annotation wm = tiled_text_watermark();
    const int mode = int(state.range(0));
    // The preview switch and the tile cache live outside this function and outlast it, so both are
    // put into a known state before timing. In mode 0 the first pass therefore starts without a
    // tile and later ones can reuse it.
    set_watermark_fast_preview(mode == 2);
    clear_watermark_tile_cache();
    for (auto _ : state) {
        // Clearing happens inside the timed loop, so mode 1 also counts the cost of emptying the
        // cache.
        if (mode == 1) clear_watermark_tile_cache();
        draw_annotation(c, wm, {0, 0, 1920, 1080}, text);
        benchmark::ClobberMemory();
    }
    // Without this reset, benchmarks that run later, such as the bake with its own watermark,
    // would draw in preview mode.
    set_watermark_fast_preview(false);
    state.SetItemsProcessed(state.iterations() * 1920LL * 1080LL);
    state.SetLabel(mode == 0 ? "tiles cached" : mode == 1 ? "tile made each time" : "fast preview");
}
BENCHMARK(BM_TiledTextWatermark1920x1080)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

std::vector<Annotation> twenty_annotations() {
    std::vector<Annotation> out;
    GradientColors g;
    // Runs from (0, 80, 250) at k = 0 to (210, 80, 40) at k = 7.
    for (int k = 0; k < 8; ++k)
        g[std::size_t(k)] = Rgba{std::uint8_t(30 * k), 80, std::uint8_t(250 - 30 * k), 255};
    out.push_back(make_annotation(GlowData{{300, 300, 1500, 1000}, 16}));
    out.push_back(make_annotation(GlowData{{2000, 900, 3200, 1700}}));
    out.push_back(make_annotation(RectData{{100, 100, 900, 500}, 12}));
    Annotation gr = make_annotation(RectData{{1200, 150, 2000, 700}});
    gr.style.gradient = g;
    out.push_back(gr);
    out.push_back(make_annotation(RectData{{2400, 200, 3000, 600}, 0, true}, {30, 140, 240, 160}));
    out.push_back(make_annotation(arrow_from_segment({200, 1800}, {1400, 1300}), {220, 30, 60, 255}, 6));
    out.push_back(make_annotation(ArrowData{{1600, 1900}, {1800, 1200}, {2600, 2000}, {3000, 1400}}));
    Annotation dashed = make_annotation(LineData{{100, 2000}, {3700, 2050}});
    dashed.style.line_style = LineStyle::Dashed;
    out.push_back(dashed);
    out.push_back(make_annotation(EllipseData{{2500, 1200, 3500, 1900}}));
    Annotation ge = make_annotation(EllipseData{{600, 1100, 1100, 1500}});
    ge.style.gradient = g;
    out.push_back(ge);
    std::vector<PointF> pts;
    // The 600 points run from x = 400 to 2796 along a sine wave 120 above and below y = 1500.
    for (int i = 0; i < 600; ++i) pts.push_back({400 + i * 4.0f, 1500 + 120 * std::sin(i * 0.05f)});
    out.push_back(make_annotation(FreehandData{FreehandPoints(pts)}));
    Annotation gf = make_annotation(FreehandData{FreehandPoints(pts)});
    // Moves the second stroke 200 down, so it doesn't cover the plain one built from the same
    // points.
    translate_annotation(gf, 0, 200);
    gf.style.gradient = g;
    out.push_back(gf);
    out.push_back(make_annotation(HighlightData{{1000, 1000, 2400, 1080}, 6}, {255, 230, 0, 255}));
    out.push_back(make_annotation(BlurData{{2600, 100, 3400, 500}, 12, 10}));
    TextData t;
    t.text = shared_text("Release build, step 3 of 5");
    t.font_family = shared_text("Segoe UI");
    t.font_size = 32;
    t.x = 1600, t.y = 800;
    out.push_back(make_annotation(t));
    // The first text was copied into its annotation, so changing t here leaves that one alone;
    // font, size and x carry over.
    t.text = shared_text("A longer note that wraps over several lines of the selection");
    t.wrap_width = 400;
    t.y = 1000;
    out.push_back(make_annotation(t, {20, 20, 20, 255}));
    for (int k = 0; k < 3; ++k) {
        NumberData n;
        n.number = std::uint32_t(k + 1);
        n.mark = k == 2 ? BadgeMark::Check : BadgeMark::Num;
        n.center = {500.0f + 300 * k, 700};
        // Only k = 1 gets a tip away from its centre, (900, 900) against (800, 700); for the
        // others the two points coincide.
        n.tail_tip = k == 1 ? PointF{900, 900} : n.center;
        n.font_size = 24;
        n.radius = 20;
        out.push_back(make_annotation(n));
    }
    WatermarkData w;
    w.content =
        new_watermark_content(WatermarkText{false, false, shared_text("Velmora"), shared_text("Segoe UI")});
    w.box = {2800, 1700, 3700, 2100};
    w.angle = -0.3f;
    w.opacity = 0.5f;
    out.push_back(make_annotation(w, {0, 0, 0, 255}));
    return out;
}

void BM_Bake4KWith20Annotations(benchmark::State& state) {
    const Canvas clean = capture_4k();
    TextEngine& text = freetype_text_engine();
    const std::vector<Annotation> objects = twenty_annotations();
    // Stops the run if an edit to the list makes the count disagree with the benchmark's name.
    if (objects.size() != 20) std::abort();
    for (auto _ : state) {
        // The source canvas is const and each pass bakes from it afresh, so passes don't build on
        // each other. The result is destroyed within the loop, and that is timed too.
        auto baked = bake_selection(clean, {0, 0, 3840, 2160}, objects, text);
        if (!baked) std::abort();
        benchmark::DoNotOptimize(baked->data());
    }
    state.SetItemsProcessed(state.iterations() * 3840LL * 2160LL);
}
BENCHMARK(BM_Bake4KWith20Annotations)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
