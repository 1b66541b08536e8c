// What the DirectWrite engine keeps (layouts with their metrics and clusters, the coverage of drawn
// texts): under Wine a caching engine answers and draws exactly what an engine doing everything afresh
// does, over a table of texts and after any change of what a layout depends on; threads sharing it get
// one thread's pixels; and it holds no more than its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render/text_dwrite_win.h"
#include "support/text_engine_checks.h"
#include "support/canvas_checks.h"

namespace velmora {
namespace {

// Gives the same text, style, wrap width and background to two DirectWrite engines, one built with
// TextCacheLimits::none() and one with the default limits, and requires equal results. The fixture
// builds a new pair for each test, so within a test the caching engine carries entries from one
// call to the next, and the order of cases and edits decides what it can reuse. The table here
// serves both the one-by-one comparison and the threaded test, which draws its reference images on
// a single thread first. The limits test builds a third engine with small limits and reads its
// usage counts instead of comparing pixels.
std::vector<TextCase> text_cases() {
    std::string long_text;
    for (int i = 0; i < 200; ++i) long_text += "the quick brown fox jumps over the lazy dog "[i % 44];
    return {
        {"wrapped", long_text, {"Microsoft YaHei UI", 24}, 400.0f},
        {"line feeds", "first line\nsecond\n\nafter an empty one\n", {"Segoe UI", 16}, std::nullopt},
        {"cjk fallback", "Mixed \u4e2d\u6587\u6587\u5b57 and \u65e5\u672c\u8a9e", {"Segoe UI", 20}, 120.0f},
        {"surrogate pairs", "emoji \U0001F600\U0001F680 here", {"Segoe UI", 18}, std::nullopt},
        {"combining marks", "e\u0301a\u0300o\u0308 n\u0303", {"Segoe UI", 22}, std::nullopt},
        {"bold italic", "Bold and slanted", {"Consolas", 19, true, true}, 90.0f},
        {"empty", "", {"Segoe UI", 14}, 50.0f},
    };
}

class DirectWriteCache : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use
        // engines that were never made.
        ASSERT_NE(dwrite_factory(), nullptr);
        fresh_ = make_directwrite_text_engine(TextCacheLimits::none());
        cached_ = make_directwrite_text_engine(TextCacheLimits{});
    }
    TextEngine& fresh() { return *fresh_; }
    TextEngine& cached() { return *cached_; }

    // Checks the measured answers first and then the pixels of four drawings. The caching engine
    // meets the drawings with whatever the answers and earlier cases left in it, which is the
    // state under test.
    void expect_same(const TextCase& c) {
        SCOPED_TRACE(c.name);
        expect_same_answers(cached(), fresh(), c, {0, 29, 13, -3, 6});
        struct Draw {
            float x, y;
            Rgba color;
            Affine transform;
        };
        // The third draw starts left of and above the canvas at fractional coordinates, so only
        // part of the text can land; the fourth adds a rotation to the text and style already
        // drawn upright.
        const Draw draws[] = {
            {10, 8, {20, 30, 200, 255}, {}},
            {10, 8, {250, 120, 10, 200}, {}},  // the same place in another colour: the kept coverage
            {-30.4f, -6.6f, {0, 0, 0, 255}, {}},
            {6, 6, {10, 10, 10, 255}, Affine::rotate(0.3)},
        };
        unsigned seed = 1;
        for (const Draw& d : draws) {
            // Both canvases of a pair get the same seed, since the increment takes effect only
            // after the second one has used the value: 1 and 1, then 2 and 2. A different seed
            // within a pair would make the backgrounds differ, and the comparison would fail
            // whatever the text looked like.
            Canvas want = noise_canvas(460, 200, seed, false, 1), got = noise_canvas(460, 200, seed++, false, 1);
            fresh().draw_wrapped(want, d.x, d.y, c.text, c.style, d.color, d.transform, c.wrap);
            cached().draw_wrapped(got, d.x, d.y, c.text, c.style, d.color, d.transform, c.wrap);
            EXPECT_TRUE(same_pixels(want, got)) << "drawn at " << d.x << ", " << d.y;
        }
    }

    std::unique_ptr<TextEngine> fresh_, cached_;
    // Read while the fixture is constructed, before SetUp runs, so TearDown can put back the
    // language that was current before the test.
    UiLanguage saved_ = current_ui_language();
    void TearDown() override { set_current_ui_language(saved_); }
};

TEST_F(DirectWriteCache, CachedAndFreshAnswersAndPixelsAreTheSame) {
    for (const TextCase& c : text_cases()) expect_same(c);
    // Equal pixels alone would also come from an engine that keeps nothing; this shows that
    // coverage really was kept during the comparisons.
    EXPECT_GT(directwrite_text_cache_usage(cached()).coverages, 0u);
}

TEST_F(DirectWriteCache, AChangeNeverReturnsAStaleLayout) {
    const TextCase base{"base", "Stale or fresh \u4e2d\u6587 wrapped text", {"Segoe UI", 18}, 150.0f};
    // Copies the base case and applies one change to the copy, so a mismatch points to the single
    // property named in the trace.
    const auto with = [&](const char* name, auto&& change) {
        TextCase c = base;
        c.name = name;
        change(c);
        return c;
    };
    // The size goes from 18 to 18.5, so a cache that told sizes apart only by their whole part
    // would hand back the base layout and be caught.
    const TextCase changed[] = {
        with("text", [](TextCase& c) { c.text += "!"; }),
        with("size", [](TextCase& c) { c.style.size = 18.5f; }),
        with("family", [](TextCase& c) { c.style.family = "Consolas"; }),
        with("bold", [](TextCase& c) { c.style.bold = true; }),
        with("italic", [](TextCase& c) { c.style.italic = true; }),
        with("narrower wrap", [](TextCase& c) { c.wrap = 90.0f; }),
        with("no wrap", [](TextCase& c) { c.wrap = std::nullopt; }),
    };
    for (const TextCase& c : changed) {
        // The base is measured and drawn again before each changed case, because the cases in
        // between may have pushed it out. Its results are thrown away: the calls only make sure a
        // stale entry is there to be returned by mistake.
        cached().measure_wrapped(base.text, base.style, base.wrap);
        Canvas scratch = noise_canvas(300, 120, 7, false, 1);
        cached().draw_wrapped(scratch, 4, 4, base.text, base.style, {0, 0, 0, 255}, {}, base.wrap);
        expect_same(c);
    }
}

// Typing changes a text from some glyph run on: each new text keeps the pixels a fresh engine gives,
// though the rows above the change come from the drawing of the text before.
TEST_F(DirectWriteCache, EditsKeepThePixelsOfAFreshDrawing) {
    const TextStyle style{"Segoe UI", 20};
    std::string text;
    for (int i = 0; i < 160; ++i) text += "pack my box with five dozen liquor jugs "[i % 40];
    std::vector<std::string> steps{text};
    // Each step appends one character to the step before, so the text grows from 160 to 165 bytes
    // and nearly all of it stays the same between two drawings.
    for (const char* typed : {"x", "y", " ", "Q", "g"}) steps.push_back(steps.back() + typed);
    // Dropping the "g" gives the text of two steps earlier again, so the engine also meets a text
    // it has drawn before.
    steps.push_back(steps.back().substr(0, steps.back().size() - 1));  // backspace
    steps.push_back(steps.back() + "\n\u00c5\u0301 tall");           // a new line with a tall glyph
    steps.push_back(steps.back() + "\ngjpqy \u4e2d\u6587 \U0001F600");
    steps.push_back(steps.back().insert(30, "\u00c5\u0301"));        // into the first line
    steps.push_back(steps.back().insert(60, "\n"));                    // a line feed: lines move
    steps.push_back(steps.back().substr(0, 100));                      // lines go
    // The steps must run in order on the same caching engine, as each drawing is meant to find
    // what the previous text left behind. The step number seeds both backgrounds alike.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Canvas want = noise_canvas(460, 260, unsigned(i), false, 1), got = noise_canvas(460, 260, unsigned(i), false, 1);
        fresh().draw_wrapped(want, 8, 6, steps[i], style, {0, 0, 0, 255}, {}, 400.0f);
        cached().draw_wrapped(got, 8, 6, steps[i], style, {0, 0, 0, 255}, {}, 400.0f);
        EXPECT_TRUE(same_pixels(want, got)) << "step " << i;
    }
}

TEST_F(DirectWriteCache, ThreadsSharingTheCachesGetOneThreadsPixels) {
    const std::vector<TextCase> cases = text_cases();
    std::vector<Canvas> want;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Canvas c = noise_canvas(460, 200, unsigned(i), false, 1);
        fresh().draw_wrapped(c, 5, 5, cases[i].text, cases[i].style, {200, 40, 40, 255}, {}, cases[i].wrap);
        want.push_back(std::move(c));
    }
    constexpr int kThreads = 4, kRounds = 6;
    // Sized before the threads start, and each thread appends only to its own got[t], so the
    // results need no lock. The case index is stored with each canvas to find its reference later.
    std::vector<std::vector<std::pair<std::size_t, Canvas>>> got(kThreads);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int r = 0; r < kRounds; ++r) {
                    // Thread t starts at case t and moves on by one each round: with seven cases,
                    // thread 0 takes 0 to 5 and thread 3 takes 3, 4, 5, 6, 0, 1. Threads thus fill
                    // entries for different texts at once and later come to texts another thread
                    // has already used.
                    const std::size_t i = std::size_t(t + r) % cases.size();
                    const TextCase& c = cases[i];
                    cached().measure_wrapped(c.text, c.style, c.wrap);
                    // Seeded by the case and not by the thread or round, to match the background
                    // of that case's reference image.
                    Canvas canvas = noise_canvas(460, 200, unsigned(i), false, 1);
                    cached().draw_wrapped(canvas, 5, 5, c.text, c.style, {200, 40, 40, 255}, {}, c.wrap);
                    got[t].emplace_back(i, std::move(canvas));
                }
            });
        // Joining has to come before the vector goes out of scope, since destroying a joinable
        // thread ends the program, and before the results are read below.
        for (std::thread& th : threads) th.join();
    }
    for (int t = 0; t < kThreads; ++t)
        for (const auto& [i, canvas] : got[t]) EXPECT_TRUE(same_pixels(canvas, want[i])) << cases[i].name;
}

TEST_F(DirectWriteCache, StaysWithinItsLimits) {
    TextCacheLimits tight;
    tight.layouts = 3;
    tight.layout_bytes = 64 * 1024;
    tight.coverages = 2;
    tight.coverage_bytes = 20000;
    auto small = make_directwrite_text_engine(tight);
    const TextStyle style{"Segoe UI", 16};
    // Twelve different texts against room for three layouts and two coverages: from the fourth
    // text on, a new layout can be kept only if an older one goes.
    for (int i = 0; i < 12; ++i) {
        const std::string text = "n" + std::to_string(i) + " abcdefghij";
        small->measure_wrapped(text, style, std::nullopt);
        Canvas c = noise_canvas(200, 40, 3, false, 1);
        small->draw_wrapped(c, 2, 2, text, style, {0, 0, 0, 255}, {}, std::nullopt);
        // Read after every text and not just at the end, so going over a limit part-way is seen
        // even if a later call would bring the usage down again.
        const TextCacheUsage u = directwrite_text_cache_usage(*small);
        EXPECT_LE(u.layouts, 3u);
        EXPECT_LE(u.layout_bytes, tight.layout_bytes);
        EXPECT_LE(u.coverages, 2u);
        EXPECT_LE(u.coverage_bytes, tight.coverage_bytes);
    }
    const TextCacheUsage none = directwrite_text_cache_usage(fresh());
    EXPECT_EQ(none.layouts + none.coverages + none.layout_bytes + none.coverage_bytes, 0u);
}

}  // namespace
}  // namespace velmora
