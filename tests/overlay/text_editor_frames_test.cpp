// text_editor_frames_test.cpp: typing into the overlay's text editor with the FreeType engine that keeps
// its layouts and coverage gives, key after key, exactly the frames of an engine that lays out and fills
// everything afresh (typing at the end, in the middle, line feeds, a composition, select-all, a wrap).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "overlay/frame.h"
#include "overlay/frame_pool.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_state.h"
#include "render/text_freetype_linux.h"
#include "support/quiet_overlay_effects.h"
#include "support/canvas_checks.h"

namespace velmora {
namespace {

// Feeds one script of mouse, key and IME events to two overlay sessions that differ only in the
// cache limits of their FreeType engine, and compares the whole canvas after each event. The
// session with no cache is the reference, so a pixel that differs points to a kept layout or
// coverage that was used when it no longer fitted the text.
constexpr int kW = 640, kH = 400;

// The members are destroyed in reverse order, so the pool and the state outlive the effects built
// over them. The effects sit in an optional because they are built last, once the state has been
// moved in and has its engine and monitor.
struct Session {
    FramePool pool{2};
    OverlayState state;
    std::optional<PoolComposingEffects> fx;
    NullPresenter presenter;
    explicit Session(TextEngine& engine) {
        // Static, so both sessions start from the same noise image and it outlives them.
        static const CapturedImage img = noise_capture(kW, kH, 11);
        auto built = build_overlay_state(img, OverlayRequest{}, 1.0f);
        if (!built) std::abort();
        state = std::move(*built);
        state.text = &engine;
        state.monitors = {IRect{0, 0, kW, kH}};
        fx.emplace(state, pool);
        repaint_all(state, presenter, FrameOptions{&pool, OverlayClock::now()});
    }
    void send(const OverlayEvent& e) { handle_event(state, e, *fx); }
};

TEST(TextEditorFrames, KeptLayoutsAndCoverageGiveTheFramesOfFreshWork) {
    // The frames need real glyphs, so a machine without enough fonts skips the test instead of
    // failing it.
    if (freetype_text_engine().font_families().size() < 2 ||
        freetype_resolved_family({"Segoe UI", 12}).empty())
        GTEST_SKIP() << "no font files under /usr/share/fonts";
    const auto fresh_engine = make_freetype_text_engine(TextCacheLimits::none());
    const auto kept_engine = make_freetype_text_engine(TextCacheLimits{});
    Session fresh(*fresh_engine), kept(*kept_engine);
    for (Session* s : {&fresh, &kept}) {
        s->send(MouseDownEvent{MouseButton::Left, {40, 40}, {.left_button = true}, {}});
        s->send(MouseMoveEvent{{600, 360}, {.left_button = true}, {}});
        s->send(MouseUpEvent{MouseButton::Left, {600, 360}, {}, {}});
        s->state.tool = static_cast<std::uint8_t>(AnnotationKind::Text);
    }
    std::vector<OverlayEvent> events;
    const auto chars = [&](std::u16string_view s) {
        // One event per UTF-16 unit: U+1F600 goes in as two events, and the frames are also
        // compared between its halves.
        for (char16_t u : s) events.push_back(ImeTextEvent{ImeTextKind::Char, std::u16string(1, u), {}});
    };
    const auto key = [&](std::uint32_t vk, ModifierState mods = {}) {
        events.push_back(KeyDownEvent{vk, mods, false, false, false, {}});
    };
    events.push_back(MouseDownEvent{MouseButton::Left, {60, 60}, {.left_button = true}, {}});
    events.push_back(MouseUpEvent{MouseButton::Left, {60, 60}, {}, {}});
    chars(u"Typing into a text that wraps across the selection, line after line, ");
    chars(u"with \u4e2d\u6587 and \U0001F600 in it");
    key(0x08);                   // backspace
    key(0x24);                   // Home
    chars(u"Start ");            // in the first line: every line moves
    key(0x0D, {.shift = true});  // a line feed
    key(0x23);                   // End
    events.push_back(ImeTextEvent{ImeTextKind::Composition, u"\u3042\u3044", {}});
    events.push_back(ImeTextEvent{ImeTextKind::Result, u"\u611b", {}});
    key('A', {.ctrl = true});  // select all: the highlight
    chars(u"x");
    std::size_t step = 0;
    for (const OverlayEvent& e : events) {
        fresh.send(e);
        kept.send(e);
        ASSERT_TRUE(same_pixels(fresh.state.frame_canvas, kept.state.frame_canvas)) << "after event " << step;
        // Step 0 is the press that places the text; from the release at step 1 onwards the editor
        // has to be open.
        ASSERT_TRUE(step < 1 || kept.state.text_editor) << "the editor closed at event " << step;
        ++step;
    }
    ASSERT_TRUE(kept.state.text_editor.has_value());
    // Equal frames alone would also pass if the caching engine kept nothing, so this shows that
    // coverage really was stored.
    EXPECT_GT(freetype_text_cache_usage(*kept_engine).coverages, 0u);
}

}  // namespace
}  // namespace velmora
