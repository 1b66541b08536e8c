// textinput_bench_win.cpp: the overlay's text editor with DirectWrite, the engine the program uses: the
// median cost of one key typed into (or taken back out of) a 500-character text being edited, with its
// relayout and frame, on a 1920 x 1080 session, and of one key that makes a text never drawn before; and
// of one colour-picker pointer move at scale 2. Run it
// under Wine (scripts/wine-env run DIR -- textinput_bench_win.exe).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/quiet_overlay_effects.h"
#include "overlay/frame.h"
#include "overlay/frame_pool.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_state.h"
#include "render/text_dwrite_win.h"

namespace velmora {
namespace {

using BenchEffects = PoolComposingEffects;

template <typename Fn>
double median_us(int runs, Fn&& fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto a = std::chrono::steady_clock::now();
        fn(i);
        t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The parts of a key's cost on an engine that keeps nothing: one measurement, one caret position and one
// drawing of 500 characters wrapped at 1300 pixels, each laid out afresh.
void print_parts() {
    const auto engine = make_directwrite_text_engine(TextCacheLimits::none());
    std::string s;
    for (int i = 0; i < 500; ++i) s += "the quick brown fox jumps over the lazy dog "[i % 44];
    const TextStyle style{"Microsoft YaHei UI", 24, false, false};
    auto canvas = Canvas::create(1400, 400);
    if (!canvas) return;
    const double measure = median_us(30, [&](int) { engine->measure_wrapped(s, style, 1300.0f); });
    const double caret = median_us(30, [&](int) { engine->caret_position(s, style, 1300.0f, 250); });
    const double draw = median_us(30, [&](int) {
        engine->draw_wrapped(*canvas, 10, 10, s, style, Rgba{255, 0, 0, 255}, Affine{}, 1300.0f);
    });
    std::printf("500 characters laid out afresh: measure %.0f us, caret %.0f us, draw %.0f us\n", measure,
                caret, draw);
}

int run() {
    install_text_engine(&directwrite_text_engine());
    print_parts();
    CapturedImage img = CapturedImage::blank(1920, 1080);
    std::fill(img.bgra.bytes().begin(), img.bgra.bytes().end(), std::uint8_t{180});
    for (float scale : {1.0f, 2.0f}) {
        FramePool pool{4};
        auto built = build_overlay_state(img, OverlayRequest{}, scale);
        if (!built) return 1;
        OverlayState state = std::move(*built);
        state.monitors = {IRect{0, 0, 1920, 1080}};
        BenchEffects fx(state, pool);
        NullPresenter presenter;
        repaint_all(state, presenter, FrameOptions{&pool, OverlayClock::now()});
        const auto send = [&](const OverlayEvent& e) { handle_event(state, e, fx); };
        if (scale == 2.0f) {
            const double us = median_us(400, [&](int i) {
                send(MouseMoveEvent{{600 + i % 7, 400 + i % 5}, {}, {}});
            });
            std::printf("picker pointer move at scale 2: median %.0f us\n", us);
            continue;
        }
        send(MouseDownEvent{MouseButton::Left, {100, 100}, {.left_button = true}, {}});
        send(MouseMoveEvent{{1500, 900}, {.left_button = true}, {}});
        send(MouseUpEvent{MouseButton::Left, {1500, 900}, {}, {}});
        state.tool = static_cast<std::uint8_t>(AnnotationKind::Text);
        send(MouseDownEvent{MouseButton::Left, {200, 200}, {.left_button = true}, {}});
        send(MouseUpEvent{MouseButton::Left, {200, 200}, {}, {}});
        if (!state.text_editor) return 1;
        const std::u16string words = u"the quick brown fox jumps over the lazy dog ";
        for (int i = 0; i < 500; ++i)
            send(
                ImeTextEvent{ImeTextKind::Char, std::u16string(1, words[std::size_t(i) % words.size()]), {}});
        const double us = median_us(200, [&](int i) {
            if (i % 2)
                send(KeyDownEvent{0x08, {}, false, false, false, {}});
            else
                send(ImeTextEvent{ImeTextKind::Char, u"x", {}});
        });
        std::printf("one key into a 500-character text (relayout and frame): median %.0f us\n", us);
        // Every key a new character at the end: no text is seen twice, nothing kept serves it whole.
        const double fresh = median_us(200, [&](int i) {
            send(ImeTextEvent{ImeTextKind::Char, std::u16string(1, char16_t(u'a' + i % 26)), {}});
        });
        std::printf("one key making a text never drawn before (500 to 700 characters): median %.0f us\n",
                    fresh);
    }
    return 0;
}

}  // namespace
}  // namespace velmora

int main() { return velmora::run(); }
