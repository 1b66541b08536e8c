// text_bench_win.cpp: the DirectWrite engine's glyph bitmaps (a GDI-interop bitmap render
// target, black on white, its blue byte blended in the colour) against the outline fill the engine used
// before (glyph-run outlines filled by cairo), on the same layouts. Prints the median cost of one draw of
// a toolbar label and of a larger text each way; with a folder argument it also writes the toolbar label
// drawn both ways as label_outline.png and label_bitmap.png there (tests/data/render/text-compare keeps
// them enlarged). Run it under Wine: scripts/bench-win does.
#include <d2d1.h>
#include <dwrite_2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "output/image_file.h"
#include "render/draw.h"
#include "render/text_dwrite_win.h"
#include "render/text_layout.h"

namespace velmora {
namespace {

// ---- The outline fill the engine used before (kept here as the reference) ---------------------------

// What a layout's glyphs become: paths in layout space, one per fill rule in the order they came.
struct Outlines {
    struct Shape {
        Path path;
        FillRule rule;
    };
    std::vector<Shape> shapes;
    Path& current(FillRule rule) {
        if (shapes.empty() || shapes.back().rule != rule) shapes.push_back({Path{}, rule});
        return shapes.back().path;
    }
};

// Receives one glyph run's outline. It lives inside the renderer and shares its reference count.
class OutlineSink final : public ID2D1SimplifiedGeometrySink {
  public:
    OutlineSink(IUnknown& owner, Outlines& out) : owner_(owner), out_(out) {}
    void place(float x, float y) { origin_ = {x, y}; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1SimplifiedGeometrySink)) {
            *object = static_cast<ID2D1SimplifiedGeometrySink*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE mode) override {
        rule_ = mode == D2D1_FILL_MODE_ALTERNATE ? FillRule::EvenOdd : FillRule::NonZero;
    }
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN) override {
        out_.current(rule_).move_to(at(p));
    }
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT count) override {
        Path& path = out_.current(rule_);
        for (UINT i = 0; i < count; ++i) path.line_to(at(points[i]));
    }
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT count) override {
        Path& path = out_.current(rule_);
        for (UINT i = 0; i < count; ++i)
            path.cubic_to(at(beziers[i].point1), at(beziers[i].point2), at(beziers[i].point3));
    }
    // A filled figure is closed whether or not the outline says so.
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END) override { out_.current(rule_).close(); }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

  private:
    PointF at(D2D1_POINT_2F p) const { return {origin_.x + p.x, origin_.y + p.y}; }

    IUnknown& owner_;
    Outlines& out_;
    PointF origin_{};
    FillRule rule_ = FillRule::NonZero;
};

// The engine's text renderer as it was: DirectWrite hands it the laid-out glyph runs and it collects their
// outlines. It reports an identity transform and one pixel per DIP, so runs arrive in layout pixels
// with baselines snapped to whole pixels; the caller maps the outlines to the canvas afterwards.
class OutlineRenderer final : public IDWriteTextRenderer {
  public:
    static OutlineRenderer* create() { return new (std::nothrow) OutlineRenderer(); }
    Outlines& outlines() { return outlines_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWritePixelSnapping) ||
            iid == __uuidof(IDWriteTextRenderer)) {
            *object = static_cast<IDWriteTextRenderer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, WINBOOL* disabled) override {
        *disabled = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* m) override {
        *m = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* ppd) override {
        *ppd = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE,
                                           const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        if (!run || !run->fontFace || run->glyphCount == 0) return S_OK;
        sink_.place(x, y);
        return run->fontFace->GetGlyphRunOutline(run->fontEmSize, run->glyphIndices, run->glyphAdvances,
                                                 run->glyphOffsets, run->glyphCount, run->isSideways,
                                                 run->bidiLevel % 2 == 1, &sink_);
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*,
                                            IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*,
                                                IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, WINBOOL, WINBOOL,
                                               IUnknown*) override {
        return S_OK;
    }

  private:
    OutlineRenderer() : sink_(*this, outlines_) {}
    ~OutlineRenderer() = default;

    std::atomic<ULONG> refs_{1};
    Outlines outlines_;
    OutlineSink sink_;
};

// The old engine's draw: the layout's outlines filled in the colour, the origin on the nearest pixel.
void draw_outlines(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                   Rgba color) {
    IDWriteTextLayout* layout = directwrite_text_layout(text, style, std::nullopt);
    if (!layout) return;
    OutlineRenderer* renderer = OutlineRenderer::create();
    if (renderer && SUCCEEDED(layout->Draw(nullptr, renderer, 0, 0))) {
        Painter painter(canvas);
        painter.set_transform(snapped_text_transform(x, y, Affine{}));
        for (const auto& shape : renderer->outlines().shapes)
            painter.fill(shape.path, Paint::solid(color), shape.rule);
    }
    if (renderer) renderer->Release();
    layout->Release();
}

void draw_bitmap(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                 Rgba color) {
    directwrite_text_engine().draw(canvas, x, y, text, style, color, Affine{});
}

// What every draw starts with: the layout made and measured.
void measure_only(Canvas&, float, float, std::string_view text, const TextStyle& style, Rgba) {
    (void)directwrite_text_engine().measure(text, style);
}

using DrawFn = void (*)(Canvas&, float, float, std::string_view, const TextStyle&, Rgba);

// The toolbar's labels at 14 px in the English UI font, dark on the light bar and light on the dark one.
constexpr const char* kLabels[] = {"Rectangle  Arrow  Text", "Copy to clipboard",
                                   "Save as\u2026  Pin  Long shot"};
constexpr int kRow = 20, kSheetWidth = 200;

Canvas label_sheet(DrawFn draw) {
    const TextStyle font{"Segoe UI", 14};
    constexpr int rows = int(std::size(kLabels));
    constexpr int half = rows * kRow + 4;
    auto sheet = Canvas::create(kSheetWidth, 2 * half);
    if (!sheet) return {};
    {
        Painter painter(*sheet);
        painter.fill_rect({0, 0, float(kSheetWidth), float(half)}, Paint::solid({243, 243, 243, 255}));
        painter.fill_rect({0, float(half), float(kSheetWidth), float(2 * half)},
                          Paint::solid({32, 32, 32, 255}));
    }
    for (int i = 0; i < rows; ++i) {
        draw(*sheet, 6, float(2 + i * kRow), kLabels[i], font, {26, 26, 26, 255});
        draw(*sheet, 6, float(half + 2 + i * kRow), kLabels[i], font, {240, 240, 240, 255});
    }
    return std::move(*sheet);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median microseconds of one call of each way, the ways taking turns so that a busy machine slows
// them alike.
std::vector<double> medians_us(std::initializer_list<DrawFn> ways, std::string_view text,
                               const TextStyle& style, int runs) {
    auto canvas = Canvas::create(1200, 400);
    std::vector<std::vector<double>> times(ways.size());
    for (int i = 0; i < runs; ++i) {
        std::size_t k = 0;
        for (DrawFn draw : ways) {
            const auto t0 = std::chrono::steady_clock::now();
            draw(*canvas, 10, 10, text, style, {20, 20, 20, 255});
            times[k++].push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::vector<double> out;
    for (auto& t : times) out.push_back(median(std::move(t)));
    return out;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    init_drawing();
    if (!dwrite_factory()) {
        std::printf("text bench: no DirectWrite factory\n");
        return 1;
    }
    if (argc > 1) {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        for (const auto& [name, fn] :
             {std::pair{"label_outline.png", &draw_outlines}, std::pair{"label_bitmap.png", &draw_bitmap}}) {
            if (auto written = encode_pixmap_png(label_sheet(fn), dir / name); !written) {
                std::printf("text bench: %s: %s\n", name, written.error().c_str());
                return 1;
            }
        }
    }
    struct Case {
        const char* what;
        const char* text;
        TextStyle style;
        int runs;
    };
    const Case cases[] = {
        {"toolbar label, 14 px", "Copy to clipboard", {"Segoe UI", 14}, 2000},
        {"text annotation, 48 px bold, Latin and CJK",
         "Velmora \u622a\u56fe annotation at 48 px, bold!",
         {"Segoe UI", 48, true},
         300},
    };
    for (const Case& c : cases) {
        medians_us({&draw_outlines, &draw_bitmap}, c.text, c.style, 20);  // warm the font caches
        const auto m = medians_us({&draw_outlines, &draw_bitmap, &measure_only}, c.text, c.style, c.runs);
        const double outline = m[0], bitmap = m[1], layout = m[2];
        std::printf(
            "text %s: outline fill %.1f us, bitmap target %.1f us, ratio %.2f (laying out and measuring"
            " alone %.1f us)\n",
            c.what, outline, bitmap, bitmap / outline, layout);
    }
    return 0;
}
