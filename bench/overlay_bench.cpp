// Overlay frame benchmarks on a 3840 x 2160 capture with a four-thread frame pool. Every step goes
// through handle_event and renders each rectangle the handlers ask for, as the overlay window does,
// and presents it into a DIB-sized buffer (the row copy of presentation; the blit is not measured):
//   - one step of dragging the selection's bottom-right handle (the corner moves 4 px) over a selection
//     holding ten finished annotations;
//   - the first frame of a session (the whole surface), and a full frame of the annotated selection with
//     the kept scene and with the scene built afresh;
//   - one step of drawing a freehand stroke with a gradient style that already has 2000 points (the
//     stroke grows by one point);
//   - at scale 2, the frame of a hover change on the toolbar (the pointer moves from one button to the
//     next) and one step of dragging the watermark row's opacity slider, with the defaults and with a
//     selected watermark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "support/quiet_overlay_effects.h"
#include "common/env.h"
#include "output/save_paths.h"
#include "overlay/frame.h"
#include "overlay/frame_pool.h"
#include "overlay/overlay_effects.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_state.h"
#include "render/text_freetype_linux.h"

namespace velmora {
namespace {

constexpr int kW = 3840, kH = 2160;
constexpr unsigned kPoolThreads = 4;

CapturedImage capture_4k() {
    CapturedImage img = CapturedImage::blank(kW, kH);
    std::mt19937 rng(11);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &img.bgra[(std::size_t(y) * kW + std::size_t(x)) * 4];
            p[0] = std::uint8_t(x / 16 + rng() % 16);
            p[1] = std::uint8_t(y / 9 + rng() % 16);
            p[2] = std::uint8_t(rng() % 256);
            p[3] = 255;
        }
    }
    return img;
}

const CapturedImage& shared_capture() {
    static const CapturedImage img = capture_4k();
    return img;
}

// Argument 1 adds a copy of the composed rows into a DIB of the surface's size, on the pool: what a
// window pays whose frame canvas is not made over its DIB section. The overlay window composes into its
// section directly, so argument 0 (the composition alone) is its figure.
bool g_present = true;
struct DibPresenter final : FramePresenter {
    FramePool* pool = nullptr;
    std::vector<std::uint8_t> dib = std::vector<std::uint8_t>(std::size_t(kW) * kH * 4);
    void present(const Canvas& frame, IRect rect) override {
        if (g_present) copy_rows_to_dib(frame, dib, rect, pool);
    }
};
void presenting(benchmark::State& st) {
    g_present = st.range(0) != 0;
    st.SetLabel(g_present ? "composed, then copied to a DIB" : "composed (the window's case)");
}

// Renders every requested rectangle at once, as the window does; everything else is a no-op.
class BenchEffects final : public QuietOverlayEffects {
  public:
    BenchEffects(OverlayState& state, FramePool& pool) : state_(state), pool_(pool) {
        presenter_.pool = &pool;
    }

    void repaint(IRect rect) override {
        repaint_rect(state_, rect, presenter_, FrameOptions{&pool_, OverlayClock::now()});
    }

    void repaint_all_now() { repaint_all(state_, presenter_, FrameOptions{&pool_, OverlayClock::now()}); }

  private:
    OverlayState& state_;
    FramePool& pool_;
    DibPresenter presenter_;
};

struct Session {
    FramePool pool{kPoolThreads};
    OverlayState state;
    std::optional<BenchEffects> fx;

    explicit Session(std::uint64_t color_index = 0, float scale = 1.0f) {
        OverlayRequest request;
        request.color_index = color_index;
        auto built = build_overlay_state(shared_capture(), request, scale, {}, &pool);
        if (!built) std::abort();
        state = std::move(*built);
        state.text = &freetype_text_engine();
        state.monitors = {IRect{0, 0, kW, kH}};
        fx.emplace(state, pool);
    }
    void send(const OverlayEvent& e) { handle_event(state, e, *fx); }
    void press(IPoint p) {
        send(MouseDownEvent{MouseButton::Left, p, ModifierState{.left_button = true}, {}});
    }
    void move(IPoint p) { send(MouseMoveEvent{p, ModifierState{.left_button = true}, {}}); }
    void release(IPoint p) { send(MouseUpEvent{MouseButton::Left, p, ModifierState{}, {}}); }
    void drag(IPoint from, IPoint to) {
        press(from);
        move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        move(to);
        release(to);
    }
};

constexpr IRect kSelection{200, 150, 3440, 1860};

Annotation annotation(AnnotationData d, Rgba color = {220, 30, 60, 255}, float width = 4) {
    Annotation a;
    a.data = std::move(d);
    a.style.color = color;
    a.style.width = width;
    return a;
}

// Ten finished annotations of several kinds spread over the selection.
void add_finished_annotations(OverlayState& s) {
    auto& o = s.document.objects;
    o.push_back(annotation(RectData{{400, 300, 1400, 900}, 12, false}));
    o.push_back(annotation(arrow_from_segment({1600, 400}, {2600, 1100}), {240, 200, 0, 255}, 6));
    o.push_back(annotation(BlurData{{2800, 300, 3500, 800}, 16, 0}));
    o.push_back(annotation(HighlightData{{500, 1100, 1500, 1160}, 0}, {255, 230, 0, 255}));
    o.push_back(annotation(EllipseData{{1700, 1300, 2400, 1800}, false}, {0, 160, 255, 255}, 5));
    o.push_back(annotation(LineData{{2600, 1300}, {3400, 1900}}, {0, 200, 80, 255}, 4));
    TextData text;
    text.x = 600, text.y = 1400;
    text.text = shared_text("Build 2041 fails here: see the log");
    text.font_family = shared_text("Sans");
    text.font_size = 32;
    o.push_back(annotation(std::move(text), {255, 255, 255, 255}));
    std::vector<PointF> pts;
    for (int i = 0; i < 300; ++i) pts.push_back({900 + 2.0f * float(i), 1700 + 60 * std::sin(float(i) / 20)});
    o.push_back(annotation(FreehandData{FreehandPoints(std::move(pts))}, {200, 0, 200, 255}, 6));
    NumberData badge;
    badge.center = badge.tail_tip = {3000, 1000};
    o.push_back(annotation(badge));
    o.push_back(annotation(RectData{{2900, 1100, 3300, 1250}, 0, true}, {30, 30, 30, 200}));
    for (Annotation& a : o) measure_annotation(a, *s.text);
}

Session& annotated_session() {
    static Session* s = [] {
        auto* session = new Session;
        session->fx->repaint_all_now();
        session->drag({kSelection.x, kSelection.y},
                      {kSelection.x + kSelection.width, kSelection.y + kSelection.height});
        add_finished_annotations(session->state);
        session->fx->repaint_all_now();
        return session;
    }();
    return *s;
}

void BM_SelectionDragStep(benchmark::State& st) {
    presenting(st);
    Session& s = annotated_session();
    const IPoint corner{kSelection.x + kSelection.width, kSelection.y + kSelection.height};
    s.press(corner);
    bool out = false;
    for (auto _ : st) {
        out = !out;
        s.move(out ? IPoint{corner.x + 4, corner.y + 4} : corner);
    }
    s.release(corner);
}
BENCHMARK(BM_SelectionDragStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFullFrame(benchmark::State& st) {
    presenting(st);
    std::unique_ptr<Session> s;  // (an optional here trips a false maybe-uninitialized warning in GCC 12)
    for (auto _ : st) {
        st.PauseTiming();
        s.reset();  // the last session's teardown is not part of the figure
        s = std::make_unique<Session>();
        st.ResumeTiming();
        s->fx->repaint_all_now();
    }
}

// The record's set-up on a 4K grab, as a session makes it: the clean canvas over the grab's pixels, the
// dimmed canvas and the first frame in one pass over the pool (the grab's own copy is not counted).
void BM_SetUp4K(benchmark::State& st) {
    FramePool pool{kPoolThreads};
    pool.start_helpers();
    for (auto _ : st) {
        st.PauseTiming();
        CapturedImage image = shared_capture();
        st.ResumeTiming();
        auto built = build_overlay_state(std::move(image), OverlayRequest{}, 1.0f, {}, &pool);
        if (!built) std::abort();
        benchmark::DoNotOptimize(built->frame_canvas.data());
        st.PauseTiming();
        built = fail("");  // the teardown is not part of the figure
        st.ResumeTiming();
    }
}
BENCHMARK(BM_SetUp4K)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
// A new 4K session per iteration takes long to set up: a fixed number of them.
BENCHMARK(BM_FirstFullFrame)->Arg(1)->Arg(0)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullFrameOfAnnotatedSelection(benchmark::State& st) {
    presenting(st);
    Session& s = annotated_session();
    for (auto _ : st) s.fx->repaint_all_now();
}
BENCHMARK(BM_FullFrameOfAnnotatedSelection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the kept scene dropped first: what the frame costs when the scene is built afresh (the
// first frame after the first annotation appears, or after a recapture).
void BM_ColdFullFrameOfAnnotatedSelection(benchmark::State& st) {
    presenting(st);
    Session& s = annotated_session();
    for (auto _ : st) {
        s.state.scene_valid = false;
        s.fx->repaint_all_now();
    }
}
BENCHMARK(BM_ColdFullFrameOfAnnotatedSelection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scribble of 2000 points about 4 px apart over 1600 x 900 pixels.
PointF scribble_point(int i) {
    const float t = float(i) * 0.0016f;
    return {1900 + 800 * std::sin(3 * t + 0.3f) + 6 * std::sin(float(i) * 0.7f),
            1100 + 450 * std::sin(2 * t)};
}

void BM_GradientFreehandStep(benchmark::State& st) {
    presenting(st);
    Session s(2);  // the first generated colour slot: the style carries the gradient palette
    s.fx->repaint_all_now();
    s.drag({kSelection.x, kSelection.y}, {kSelection.x + kSelection.width, kSelection.y + kSelection.height});
    add_finished_annotations(s.state);
    s.fx->repaint_all_now();
    s.state.tool = std::uint8_t(AnnotationKind::Freehand);
    IPoint last{int(std::lround(scribble_point(0).x)), int(std::lround(scribble_point(0).y))};
    s.press(last);
    s.move({last.x + 4, last.y});
    if (!s.state.drawing) std::abort();
    // The rest of the 2000 points as the moves would have added them.
    std::vector<PointF>& points = s.state.drawing->as<FreehandData>()->points.edit();
    for (int i = 1; points.size() < 2000; ++i) points.push_back(scribble_point(i));
    last = {int(std::lround(points.back().x)), int(std::lround(points.back().y))};
    s.fx->repaint_all_now();
    if (!s.state.drawing->style.gradient) std::abort();
    const IPoint next{last.x + 5, last.y + 3};
    for (auto _ : st) {
        s.move(next);
        st.PauseTiming();
        s.state.drawing->as<FreehandData>()->points.edit().pop_back();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_GradientFreehandStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Toolbar at scale 2 ----------------------------------------------------------------------------

// The annotated selection at scale 2 with the watermark tool armed: the bar has its watermark row.
Session& toolbar_session() {
    static Session* s = [] {
        auto* session = new Session(0, 2.0f);
        session->fx->repaint_all_now();
        session->drag({kSelection.x, kSelection.y},
                      {kSelection.x + kSelection.width, kSelection.y + kSelection.height});
        add_finished_annotations(session->state);
        session->send(KeyDownEvent{'W', {}, false, false, false, {}});  // the watermark tool
        // A single text watermark, last in the document, for the slider to edit when it is selected.
        WatermarkData mark;
        mark.content = new_watermark_content(
            WatermarkText{false, false, shared_text("CONFIDENTIAL"), shared_text("Sans")});
        mark.box = {400, 200, 1260, 420};
        session->state.document.objects.push_back(annotation(mark, {200, 30, 30, 255}));
        session->fx->repaint_all_now();
        if (!session->state.toolbar || !session->state.toolbar->property_row_shown) std::abort();
        return session;
    }();
    return *s;
}

IPoint button_point(const OverlayState& st, std::uint8_t code, std::uint8_t arg = 0) {
    for (const ToolbarButton& b : st.toolbar->buttons)
        if (b.command.code == code && b.command.arg == arg) return {b.rect.x + 4, b.rect.y + 4};
    std::abort();
}

void BM_ToolbarHoverChange(benchmark::State& st) {
    presenting(st);
    Session& s = toolbar_session();
    const IPoint a = button_point(s.state, 0, 1), b = button_point(s.state, 0, 2);
    bool on_b = false;
    for (auto _ : st) {
        on_b = !on_b;
        s.send(MouseMoveEvent{on_b ? b : a, ModifierState{}, {}});
    }
}
BENCHMARK(BM_ToolbarHoverChange)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 1: a single watermark is selected, so every step also repaints it (in its fast preview).
void BM_SliderDragStep(benchmark::State& st) {
    g_present = false;
    Session& s = toolbar_session();
    const bool with_object = st.range(0) != 0;
    if (with_object) s.state.selected_object = s.state.document.objects.size() - 1;
    st.SetLabel(with_object ? "a selected watermark follows" : "the defaults");
    const IPoint track = button_point(s.state, 24);
    s.press(track);
    bool right = false;
    for (auto _ : st) {
        right = !right;
        s.move({track.x + (right ? 60 : 0), track.y});
    }
    s.release(track);
    s.state.selected_object.reset();
}
BENCHMARK(BM_SliderDragStep)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora
