// Output benchmarks on a 3840 x 2160 screenshot-like image (flat window areas, text-like strokes, a noisy
// photo-like region): the PNG writer in several settings against libpng at its default level 6 in the
// same run, JPEG at quality 90 in both subsamplings, lossless WebP at the program's and other efforts,
// and the program's own work in a clipboard copy (the CF_DIB block and the "PNG" block), which must stay
// within 150 ms.
#include <benchmark/benchmark.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "output/dib_block.h"
#include "output/image_encode.h"
#include "output/rgba_image.h"
#include "render/canvas.h"

namespace velmora {
namespace {

constexpr std::uint32_t kW = 3840;
constexpr std::uint32_t kH = 2160;

struct Painter {
    StraightRgbaImage& img;
    void put(std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x >= img.width() || y >= img.height()) return;
        std::uint8_t* p = img.row(y) + 4 * std::size_t{x};
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    void rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint8_t r,
              std::uint8_t g, std::uint8_t b) {
        for (std::uint32_t y = y0; y < y0 + h; ++y)
            for (std::uint32_t x = x0; x < x0 + w; ++x) put(x, y, r, g, b);
    }
    // Ink over white with coverage c (0 ... 255), as anti-aliased text leaves it.
    void ink(std::uint32_t x, std::uint32_t y, int c) {
        const auto v = static_cast<std::uint8_t>(255 - c * 222 / 255);
        put(x, y, v, v, static_cast<std::uint8_t>(std::min(255, v + 6)));
    }
};

// Desktop, windows with title bars, lines of glyph-like strokes, toolbar blocks and a 1280 x 720 photo.
StraightRgbaImage make_screenshot() {
    auto made = StraightRgbaImage::create(kW, kH);
    if (!made) std::abort();
    StraightRgbaImage img = std::move(*made);
    Painter p{img};
    std::mt19937 rng(20260305);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    p.rect(0, 0, kW, kH, 0x1E, 0x3A, 0x5F);        // desktop
    p.rect(0, kH - 48, kW, 48, 0x20, 0x20, 0x24);  // taskbar
    struct Win {
        std::uint32_t x, y, w, h;
    };
    const Win wins[] = {{60, 40, 2200, 1500}, {1900, 300, 1800, 1700}, {300, 1100, 1500, 950}};
    for (const Win& w : wins) {
        p.rect(w.x - 1, w.y - 1, w.w + 2, w.h + 2, 0x70, 0x70, 0x78);
        p.rect(w.x, w.y, w.w, w.h, 255, 255, 255);
        p.rect(w.x, w.y, w.w, 34, 0x2B, 0x57, 0x9A);
        for (std::uint32_t k = 0; k < 12; ++k)
            p.rect(w.x + 10 + k * 40, w.y + 44, 30, 30, static_cast<std::uint8_t>(uni(60, 230)),
                   static_cast<std::uint8_t>(uni(60, 230)), static_cast<std::uint8_t>(uni(60, 230)));
        // Text: lines 20 px apart, words of 2 ... 9 glyphs 9 px wide, each glyph 2 ... 4 strokes.
        for (std::uint32_t ly = w.y + 90; ly + 16 < w.y + w.h; ly += 20) {
            std::uint32_t x = w.x + 16;
            const std::uint32_t right =
                w.x + static_cast<std::uint32_t>(uni(static_cast<int>(w.w) / 2, static_cast<int>(w.w) - 20));
            while (x + 90 < right) {
                const int glyphs = uni(2, 9);
                for (int g = 0; g < glyphs; ++g, x += 9) {
                    const int strokes = uni(2, 4);
                    for (int s = 0; s < strokes; ++s) {
                        const int kind = uni(0, 2);
                        const int ox = uni(0, 5), oy = uni(0, 10);
                        const int len = uni(3, 11);
                        for (int t = 0; t < len; ++t) {
                            const int gx = kind == 0 ? ox : kind == 1 ? t % 7 : (ox + t / 2) % 7;
                            const int gy = kind == 0 ? (oy + t) % 13 : kind == 1 ? oy : (oy + t) % 13;
                            p.ink(x + gx, ly + gy, 255);
                            p.ink(x + gx + 1, ly + gy, 90);  // the anti-aliased fringe
                        }
                    }
                }
                x += 9;
            }
        }
    }
    // The photo: smooth colour fields with sensor-like noise.
    const std::uint32_t px = 2300, py = 1200, pw = 1280, ph = 720;
    std::normal_distribution<float> noise(0.f, 6.f);
    for (std::uint32_t y = 0; y < ph; ++y) {
        for (std::uint32_t x = 0; x < pw; ++x) {
            const float fx = float(x) / pw, fy = float(y) / ph;
            const float r = 120 + 80 * std::sin(fx * 5.1f + fy * 2.3f) + noise(rng);
            const float g = 110 + 70 * std::sin(fx * 3.7f - fy * 4.1f + 1.f) + noise(rng);
            const float b = 100 + 90 * std::cos(fx * 2.2f + fy * 6.3f) + noise(rng);
            auto c = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f)); };
            p.put(px + x, py + y, c(r), c(g), c(b));
        }
    }
    return img;
}

const StraightRgbaImage& screenshot() {
    static const StraightRgbaImage img = make_screenshot();
    return img;
}

void write_to_vector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// libpng as a program would call it by default: zlib level 6, every filter tried per row.
std::vector<std::uint8_t> libpng_default(const StraightRgbaImage& img) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, write_to_vector, nullptr);
    png_set_IHDR(png, info, img.width(), img.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < img.height(); ++y) png_write_row(png, const_cast<png_bytep>(img.row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::size_t libpng_level6_size() {
    static const std::size_t n = libpng_default(screenshot()).size();
    return n;
}

void report_size(benchmark::State& state, std::size_t bytes) {
    state.counters["KiB"] = double(bytes) / 1024.0;
    state.counters["x_level6"] = double(bytes) / double(libpng_level6_size());
}

void BM_LibpngLevel6(benchmark::State& state) {
    const auto& img = screenshot();
    std::size_t n = 0;
    for (auto _ : state) {
        auto out = libpng_default(img);
        n = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    report_size(state, n);
}
BENCHMARK(BM_LibpngLevel6)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Args: zlib level, strategy (0 default, 1 filtered, 2 RLE), filter (0-4 fixed, 5 adaptive), threads.
void BM_PngWriter(benchmark::State& state) {
    const auto& img = screenshot();
    const PngSettings s{.zlib_level = static_cast<int>(state.range(0)),
                        .strategy = static_cast<PngStrategy>(state.range(1)),
                        .filter = static_cast<PngFilter>(state.range(2)),
                        .threads = static_cast<unsigned>(state.range(3))};
    std::size_t n = 0;
    for (auto _ : state) {
        auto out = encode_png(img, s);
        if (!out) std::abort();
        n = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    report_size(state, n);
}
BENCHMARK(BM_PngWriter)
    ->ArgNames({"level", "strategy", "filter", "threads"})
    ->Args({4, 1, 5, 0})  // the program's files and clipboard (kFastPngSettings)
    ->Args({4, 1, 5, 1})
    ->Args({4, 1, 5, 4})
    ->Args({4, 1, 5, 8})
    ->Args({6, 1, 5, 0})  // debug frames (kLevel6PngSettings)
    ->Args({6, 1, 5, 1})  // one stream: what libpng at level 6 does
    ->Args({6, 0, 5, 0})
    ->Args({3, 0, 5, 0})
    ->Args({1, 0, 5, 0})
    ->Args({1, 2, 2, 0})  // RLE with the Up filter
    ->Args({1, 2, 1, 0})  // RLE with the Sub filter
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Jpeg90(benchmark::State& state) {
    const auto& img = screenshot();
    const JpegSettings s{.quality = 90, .subsampling = static_cast<ChromaSubsampling>(state.range(0))};
    std::size_t n = 0;
    for (auto _ : state) {
        auto out = encode_jpeg(img, s);
        if (!out) std::abort();
        n = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    state.counters["KiB"] = double(n) / 1024.0;
    state.SetLabel(s.subsampling == ChromaSubsampling::None444 ? "4:4:4 (files)" : "4:2:0");
}
BENCHMARK(BM_Jpeg90)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WebpLossless(benchmark::State& state) {
    const auto& img = screenshot();
    std::size_t n = 0;
    for (auto _ : state) {
        auto out = encode_webp_lossless(img);
        if (!out) std::abort();
        n = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    report_size(state, n);
}
BENCHMARK(BM_WebpLossless)->Unit(benchmark::kMillisecond)->UseRealTime();

// libwebp's lossless effort: Args are method (0 ... 6) and quality (0 ... 100, more effort).
void BM_WebpLosslessEffort(benchmark::State& state) {
    const auto& img = screenshot();
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    config.method = static_cast<int>(state.range(0));
    config.quality = static_cast<float>(state.range(1));
    config.thread_level = 1;
    std::size_t n = 0;
    for (auto _ : state) {
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.use_argb = 1;
        pic.width = int(kW);
        pic.height = int(kH);
        WebPPictureImportRGBA(&pic, img.data(), int(img.stride()));
        WebPMemoryWriter w;
        WebPMemoryWriterInit(&w);
        pic.writer = WebPMemoryWrite;
        pic.custom_ptr = &w;
        if (!WebPEncode(&config, &pic)) std::abort();
        n = w.size;
        WebPMemoryWriterClear(&w);
        WebPPictureFree(&pic);
    }
    report_size(state, n);
}
BENCHMARK(BM_WebpLosslessEffort)
    ->ArgNames({"method", "quality"})
    ->Args({0, 0})
    ->Args({0, 25})
    ->Args({1, 25})
    ->Args({2, 25})
    ->Args({3, 50})
    ->Args({4, 60})
    ->Args({4, 75})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DibBlock(benchmark::State& state) {
    const auto& img = screenshot();
    std::vector<std::uint8_t> dib(*dib_block_size(img.width(), img.height()));
    for (auto _ : state) {
        write_dib_block(img, dib);
        benchmark::DoNotOptimize(dib.data());
    }
}
BENCHMARK(BM_DibBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StraightFromCanvas(benchmark::State& state) {
    const auto& img = screenshot();
    auto canvas = Canvas::from_rgba(img.data(), int(kW), int(kH), img.stride());
    if (!canvas) std::abort();
    for (auto _ : state) {
        auto straight = StraightRgbaImage::from_canvas(*canvas);
        benchmark::DoNotOptimize(straight->data());
    }
}
BENCHMARK(BM_StraightFromCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own work in a clipboard copy, as clipboard_set_image arranges it: a fresh CF_DIB block
// written (GlobalAlloc gives untouched memory, so page faults are part of the cost) while the "PNG" block
// is encoded on another thread. The system's part (SetClipboardData) is not included.
void clipboard_work(const StraightRgbaImage& img) {
    Result<std::vector<std::uint8_t>> png = fail("");
    {
        std::jthread encoder([&] { png = encode_png(img, kFastPngSettings); });
        const std::size_t n = *dib_block_size(img.width(), img.height());
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[n]);
        write_dib_block(img, std::span(block.get(), n));
        benchmark::DoNotOptimize(block.get());
    }
    if (!png) std::abort();
    benchmark::DoNotOptimize(png->data());
}

void BM_ClipboardCopyWork(benchmark::State& state) {
    const auto& img = screenshot();
    for (auto _ : state) clipboard_work(img);
}
BENCHMARK(BM_ClipboardCopyWork)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, starting from the overlay's premultiplied canvas (the demultiplication at the hand-over).
void BM_ClipboardCopyWorkFromCanvas(benchmark::State& state) {
    const auto& img = screenshot();
    auto canvas = Canvas::from_rgba(img.data(), int(kW), int(kH), img.stride());
    if (!canvas) std::abort();
    for (auto _ : state) {
        auto straight = StraightRgbaImage::from_canvas(*canvas);
        if (!straight) std::abort();
        clipboard_work(*straight);
    }
}
BENCHMARK(BM_ClipboardCopyWorkFromCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora
