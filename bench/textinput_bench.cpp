// Text input and picker benchmarks on a 1920 x 1080 capture with a four-thread frame pool, each step
// through handle_event with every asked-for rectangle composed at once, as the overlay window does:
//   - one key typed into (or, every other step, taken back out of) a 500-character text being edited:
//     the editor's relayout and its frame (the two texts alternate, so the engine's kept layouts and
//     coverage serve both after the first steps);
//   - the same with every key a new character at the end, so no text is ever seen twice (what typing
//     costs when nothing kept can serve the new text itself);
//   - at scale 2, one pointer move of the colour picker before a selection: the new sample, the box laid
//     out again (its texts' sizes cached) and the frame of the old and the new box.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <random>

#include "overlay/frame.h"
#include "overlay/frame_pool.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_state.h"
#include "render/text_freetype_linux.h"
#include "support/quiet_overlay_effects.h"

namespace velmora {
namespace {

constexpr int kW = 1920, kH = 1080;

using BenchEffects = PoolComposingEffects;

struct Session {
    FramePool pool{4};
    OverlayState state;
    std::optional<BenchEffects> fx;
    explicit Session(float scale) {
        static const CapturedImage img = noise_capture(kW, kH, 5);
        auto built = build_overlay_state(img, OverlayRequest{}, scale);
        if (!built) std::abort();
        state = std::move(*built);
        state.text = &freetype_text_engine();
        state.monitors = {IRect{0, 0, kW, kH}};
        fx.emplace(state, pool);
        repaint_all(state, presenter, FrameOptions{&pool, OverlayClock::now()});
    }
    void send(const OverlayEvent& e) { handle_event(state, e, *fx); }
    NullPresenter presenter;
};

// A session editing a new text of 500 characters, wrapped in a selection.
void start_500_char_text(Session& s) {
    s.send(MouseDownEvent{MouseButton::Left, {100, 100}, {.left_button = true}, {}});
    s.send(MouseMoveEvent{{1500, 900}, {.left_button = true}, {}});
    s.send(MouseUpEvent{MouseButton::Left, {1500, 900}, {}, {}});
    s.state.tool = static_cast<std::uint8_t>(AnnotationKind::Text);
    s.send(MouseDownEvent{MouseButton::Left, {200, 200}, {.left_button = true}, {}});
    s.send(MouseUpEvent{MouseButton::Left, {200, 200}, {}, {}});
    if (!s.state.text_editor) std::abort();
    const std::u16string words = u"the quick brown fox jumps over the lazy dog ";
    for (int i = 0; i < 500; ++i)
        s.send(ImeTextEvent{ImeTextKind::Char, std::u16string(1, words[std::size_t(i) % words.size()]), {}});
}

void BM_KeyInto500CharText(benchmark::State& st) {
    Session s(1.0f);
    start_500_char_text(s);
    bool typed = false;
    for (auto _ : st) {
        if (typed)
            s.send(KeyDownEvent{0x08, {}, false, false, false, {}});
        else
            s.send(ImeTextEvent{ImeTextKind::Char, u"x", {}});
        typed = !typed;
    }
    st.SetLabel("one key: relayout and frame");
}
BENCHMARK(BM_KeyInto500CharText)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KeyInto500CharTextEveryTextNew(benchmark::State& st) {
    Session s(1.0f);
    start_500_char_text(s);
    int k = 0;
    for (auto _ : st) {
        s.send(ImeTextEvent{ImeTextKind::Char, std::u16string(1, char16_t(u'a' + k % 26)), {}});
        ++k;
    }
    st.SetLabel("one key, a text never drawn before (500 to 700 characters)");
}
// A fixed count, so the text grows from 500 to 700 characters in every run.
BENCHMARK(BM_KeyInto500CharTextEveryTextNew)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_PickerMoveAtScale2(benchmark::State& st) {
    Session s(2.0f);
    int step = 0;
    for (auto _ : st) {
        s.send(MouseMoveEvent{{600 + step % 7, 400 + step % 5}, {}, {}});
        ++step;
    }
    if (!s.state.picker_box) std::abort();
    st.SetLabel("pointer move: sample, box and its frame");
}
BENCHMARK(BM_PickerMoveAtScale2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The parts of a key's cost: one measurement, one caret position and one drawing of the 500 characters.
void BM_Text500Parts(benchmark::State& st) {
    TextEngine& text = freetype_text_engine();
    std::string s;
    for (int i = 0; i < 500; ++i) s += "the quick brown fox jumps over the lazy dog "[i % 44];
    const TextStyle style{"Microsoft YaHei UI", 24, false, false};
    auto canvas = Canvas::create(1400, 400);
    if (!canvas) std::abort();
    for (auto _ : st) {
        switch (st.range(0)) {
            case 0:
                benchmark::DoNotOptimize(text.measure_wrapped(s, style, 1300.0f));
                break;
            case 1:
                benchmark::DoNotOptimize(text.caret_position(s, style, 1300.0f, 250));
                break;
            default:
                text.draw_wrapped(*canvas, 10, 10, s, style, Rgba{255, 0, 0, 255}, Affine{}, 1300.0f);
                break;
        }
    }
    st.SetLabel(st.range(0) == 0 ? "measure" : st.range(0) == 1 ? "caret" : "draw");
}
BENCHMARK(BM_Text500Parts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace velmora
