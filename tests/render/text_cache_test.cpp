// What the FreeType engine keeps of its work (layouts, glyph outlines, the coverage of drawn texts):
// a caching engine answers and draws exactly what an engine doing everything afresh does, over a table
// of texts and after any change of what a layout depends on; threads sharing it get one thread's pixels;
// and it never holds more than its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/text.h"
#include "render/text_freetype_linux.h"
#include "support/text_engine_checks.h"
#include "support/canvas_checks.h"

namespace velmora {
namespace {

int ink_changes(const Canvas& before, const Canvas& after) {
    int n = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) n += before.pixel(x, y) != after.pixel(x, y);
    return n;
}

std::vector<TextCase> text_cases() {
    std::string long_text;
    for (int i = 0; i < 300; ++i) long_text += "the quick brown fox jumps over the lazy dog "[i % 44];
    return {
        {"wrapped", long_text, {"Microsoft YaHei UI", 24}, 400.0f},
        {"line feeds", "first line\nsecond\n\nafter an empty one\n", {"Segoe UI", 16}, std::nullopt},
        {"cjk fallback",
         "Mixed \u4e2d\u6587\u6587\u5b57 and \u65e5\u672c\u8a9e text",
         {"Segoe UI", 20},
         120.0f},
        {"surrogate pairs", "emoji \U0001F600\U0001F680 and \U00020000 here", {"Segoe UI", 18}, std::nullopt},
        {"combining marks", "e\u0301a\u0300o\u0308 n\u0303 q\u0323\u0307", {"Segoe UI", 22}, std::nullopt},
        {"bold italic", "Bold and slanted", {"Consolas", 19, true, true}, 90.0f},
        {"missing family", "Fallback family", {"No Such Family", 15}, std::nullopt},
        {"spaces only", "   ", {"Segoe UI", 14}, std::nullopt},
        {"empty", "", {"Segoe UI", 14}, 50.0f},
    };
}

class TextCache : public ::testing::Test {
  protected:
    void SetUp() override {
        if (freetype_text_engine().font_families().size() < 2 ||
            freetype_resolved_family({"Segoe UI", 12}).empty())
            GTEST_SKIP() << "no font files under /usr/share/fonts";
        fresh_ = make_freetype_text_engine(TextCacheLimits::none());
        cached_ = make_freetype_text_engine(TextCacheLimits{});
    }
    TextEngine& fresh() { return *fresh_; }
    TextEngine& cached() { return *cached_; }

    // Every answer and every drawing of the case, from both engines, must be the same.
    void expect_same(const TextCase& c) {
        SCOPED_TRACE(c.name);
        expect_same_answers(cached(), fresh(), c, {});
        struct Draw {
            float x, y;
            Rgba color;
            Affine transform;
            bool opaque_background;
        };
        const Draw draws[] = {
            {10, 8, {20, 30, 200, 255}, {}, true},                        // opaque colour: interpolated
            {10, 8, {20, 30, 200, 255}, {}, true},                        // again, from the kept coverage
            {10.4f, 7.6f, {250, 120, 10, 200}, {}, false},                // translucent, on translucent
            {-30, -6, {0, 0, 0, 255}, {}, false},                         // crossing the canvas's edges
            {3, 2, {255, 255, 255, 128}, Affine::translate(5, 9), true},  // half alpha, shifted
            {12, 4, {90, 200, 60, 255}, Affine::rotate(0.3), true},       // rotated: filled directly
            {6, 6, {10, 10, 10, 255}, Affine::scale(1.5, 1.5), false},    // scaled: filled directly
        };
        unsigned seed = 1;
        for (const Draw& d : draws) {
            for (bool band : {false, true}) {
                Canvas want = noise_canvas(460, 220, seed, d.opaque_background);
                Canvas got = noise_canvas(460, 220, seed++, d.opaque_background);
                if (band) {
                    auto bw = want.row_band_view(17, 61), bg = got.row_band_view(17, 61);
                    ASSERT_TRUE(bw && bg);
                    fresh().draw_wrapped(*bw, d.x, d.y, c.text, c.style, d.color, d.transform, c.wrap);
                    cached().draw_wrapped(*bg, d.x, d.y, c.text, c.style, d.color, d.transform, c.wrap);
                } else {
                    fresh().draw_wrapped(want, d.x, d.y, c.text, c.style, d.color, d.transform, c.wrap);
                    cached().draw_wrapped(got, d.x, d.y, c.text, c.style, d.color, d.transform, c.wrap);
                }
                const auto at = first_difference(want, got);
                EXPECT_FALSE(at) << "drawn at " << d.x << ", " << d.y << (band ? " into a band" : "")
                                 << ": first difference at " << at->first << ", " << at->second;
            }
        }
    }

    std::unique_ptr<TextEngine> fresh_, cached_;
    LanguageGuard guard_;
};

TEST_F(TextCache, CachedAndFreshAnswersAndPixelsAreTheSame) {
    for (const TextCase& c : text_cases()) expect_same(c);
    // The drawings were kept (only the rotated and scaled ones are filled directly).
    EXPECT_GT(freetype_text_cache_usage(cached()).coverages, 0u);
    EXPECT_GT(freetype_text_cache_usage(cached()).glyph_outlines, 0u);
}

// One string changed in any one thing a layout depends on is laid out and drawn anew, never taken from
// what was kept for the other.
TEST_F(TextCache, AChangeNeverReturnsAStaleLayout) {
    const TextCase base{"base", "Stale or fresh \u4e2d\u6587 wrapped text", {"Segoe UI", 18}, 150.0f};
    std::vector<TextCase> changed;
    const auto with = [&](const char* name, auto&& change) {
        TextCase c = base;
        c.name = name;
        change(c);
        changed.push_back(c);
    };
    with("text", [](TextCase& c) { c.text += "!"; });
    with("size", [](TextCase& c) { c.style.size = 18.5f; });
    with("family", [](TextCase& c) { c.style.family = "Consolas"; });
    with("bold", [](TextCase& c) { c.style.bold = true; });
    with("italic", [](TextCase& c) { c.style.italic = true; });
    with("narrower wrap", [](TextCase& c) { c.wrap = 90.0f; });
    with("no wrap", [](TextCase& c) { c.wrap = std::nullopt; });
    for (const TextCase& c : changed) {
        // Warm the cache with the base text, then ask for the changed one.
        cached().measure_wrapped(base.text, base.style, base.wrap);
        Canvas scratch = noise_canvas(300, 120, 7, true);
        cached().draw_wrapped(scratch, 4, 4, base.text, base.style, {0, 0, 0, 255}, {}, base.wrap);
        expect_same(c);
    }
    // The UI language decides the fallback of a family that is no UI family.
    const TextCase cjk{"language", "\u76f4\u9aa8\u6d77", {"No Such Family", 24}, std::nullopt};
    for (UiLanguage lang : {UiLanguage::ZhHans, UiLanguage::Ja, UiLanguage::ZhHant}) {
        set_current_ui_language(lang);
        expect_same(cjk);
    }
}

// Typing changes a text line by line: a drawing of each new text keeps the pixels a fresh engine gives,
// though the lines that did not change come from what was kept of the text before.
TEST_F(TextCache, EditsReuseUnchangedLinesWithTheSamePixels) {
    const TextStyle style{"Segoe UI", 20};
    std::string text;
    for (int i = 0; i < 160; ++i) text += "pack my box with five dozen liquor jugs "[i % 40];
    std::vector<std::string> steps{text};
    for (const char* typed : {"x", "y", " ", "Q"}) steps.push_back(steps.back() + typed);
    steps.push_back(steps.back().substr(0, steps.back().size() - 1));  // backspace
    steps.push_back(steps.back().insert(30, "\u00c5\u0301"));          // into the first line, tall
    steps.push_back(steps.back().insert(60, "\n"));                    // a line feed: lines move
    steps.push_back(steps.back() + "\ngjpqy \u4e2d\u6587 \U0001F600");
    std::size_t pieces_before = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Canvas want = noise_canvas(460, 260, unsigned(i), i % 2 == 0);
        Canvas got = noise_canvas(460, 260, unsigned(i), i % 2 == 0);
        const Rgba color = i % 3 == 0 ? Rgba{0, 0, 0, 255} : Rgba{230, 60, 20, 180};
        fresh().draw_wrapped(want, 8, 6, steps[i], style, color, {}, 400.0f);
        cached().draw_wrapped(got, 8, 6, steps[i], style, color, {}, 400.0f);
        const auto at = first_difference(want, got);
        EXPECT_FALSE(at) << "step " << i << ": first difference at " << at->first << ", " << at->second;
        const std::size_t pieces = freetype_text_cache_usage(cached()).coverages;
        // A key typed at the end adds the new text's entry and its last line, nothing more.
        if (i >= 1 && i <= 4) {
            EXPECT_LE(pieces, pieces_before + 2) << "step " << i;
        }
        pieces_before = pieces;
    }
}

// Threads measuring and drawing different texts at once through one caching engine get the pixels one
// thread gets from an engine that keeps nothing.
TEST_F(TextCache, ThreadsSharingTheCachesGetOneThreadsPixels) {
    const std::vector<TextCase> cases = text_cases();
    std::vector<Canvas> want;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Canvas c = noise_canvas(460, 220, unsigned(i), true);
        fresh().draw_wrapped(c, 5, 5, cases[i].text, cases[i].style, {200, 40, 40, 255}, {}, cases[i].wrap);
        want.push_back(std::move(c));
    }
    constexpr int kThreads = 6, kRounds = 8;
    std::vector<std::vector<Canvas>> got(kThreads);
    std::vector<std::vector<TextSize>> sizes(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int r = 0; r < kRounds; ++r) {
                    const std::size_t i = std::size_t(t + r) % cases.size();
                    const TextCase& c = cases[i];
                    sizes[t].push_back(cached().measure_wrapped(c.text, c.style, c.wrap));
                    Canvas canvas = noise_canvas(460, 220, unsigned(i), true);
                    cached().draw_wrapped(canvas, 5, 5, c.text, c.style, {200, 40, 40, 255}, {}, c.wrap);
                    got[t].push_back(std::move(canvas));
                }
            });
    }
    for (int t = 0; t < kThreads; ++t)
        for (int r = 0; r < kRounds; ++r) {
            const std::size_t i = std::size_t(t + r) % cases.size();
            EXPECT_EQ(sizes[t][r], fresh().measure_wrapped(cases[i].text, cases[i].style, cases[i].wrap));
            EXPECT_FALSE(first_difference(got[t][r], want[i])) << cases[i].name << " on thread " << t;
        }
}

TEST_F(TextCache, StaysWithinItsLimits) {
    // The defaults: many texts, drawn and measured, leave at most the bounded number of each.
    const TextStyle style{"Segoe UI", 16};
    for (int i = 0; i < 60; ++i) {
        const std::string text = "text number " + std::to_string(i);
        cached().measure_wrapped(text, style, std::nullopt);
        Canvas c = noise_canvas(200, 40, 3, true);
        cached().draw_wrapped(c, 2, 2, text, style, {0, 0, 0, 255}, {}, std::nullopt);
    }
    const TextCacheLimits defaults;
    const TextCacheUsage u = freetype_text_cache_usage(cached());
    EXPECT_EQ(u.layouts, defaults.layouts);
    EXPECT_LE(u.layout_bytes, defaults.layout_bytes);
    EXPECT_GE(u.coverages, defaults.coverages);  // the texts, and lines of them
    EXPECT_LE(u.coverages, 9 * defaults.coverages);
    EXPECT_LE(u.coverage_bytes, defaults.coverage_bytes);
    EXPECT_LE(u.glyph_outlines, defaults.glyph_outlines);
    EXPECT_LE(u.glyph_outline_bytes, defaults.glyph_outline_bytes);

    // Tight limits: counts and bytes both bound what is kept; what alone exceeds them is never kept,
    // and is drawn all the same.
    TextCacheLimits tight;
    tight.layouts = 3;
    tight.layout_bytes = 64 * 1024;
    tight.coverages = 2;
    tight.coverage_bytes = 12000;
    tight.glyph_outlines = 10;
    tight.glyph_outline_bytes = 3000;
    auto small = make_freetype_text_engine(tight);
    for (int i = 0; i < 20; ++i) {
        const std::string text = "n" + std::to_string(i) + " abcdefghij";
        small->measure_wrapped(text, style, std::nullopt);
        Canvas c = noise_canvas(200, 40, 3, true);
        small->draw_wrapped(c, 2, 2, text, style, {0, 0, 0, 255}, {}, std::nullopt);
        const TextCacheUsage t = freetype_text_cache_usage(*small);
        EXPECT_LE(t.layouts, 3u);
        EXPECT_LE(t.layout_bytes, tight.layout_bytes);
        EXPECT_LE(t.coverages, 2u + 16u);
        EXPECT_LE(t.coverage_bytes, tight.coverage_bytes);
        EXPECT_LE(t.glyph_outlines, 10u);
        EXPECT_LE(t.glyph_outline_bytes, tight.glyph_outline_bytes);
    }
    const std::string big(400, 'W');  // its coverage alone is larger than 12000 bytes
    Canvas want = noise_canvas(460, 60, 9, true), got = noise_canvas(460, 60, 9, true);
    fresh().draw_wrapped(want, 2, 2, big, style, {0, 0, 0, 255}, {}, 440.0f);
    const std::size_t before = freetype_text_cache_usage(*small).coverage_bytes;
    small->draw_wrapped(got, 2, 2, big, style, {0, 0, 0, 255}, {}, 440.0f);
    EXPECT_FALSE(first_difference(want, got));
    EXPECT_GT(ink_changes(noise_canvas(460, 60, 9, true), got), 100);
    EXPECT_LE(freetype_text_cache_usage(*small).coverage_bytes, std::max(before, tight.coverage_bytes));

    // An engine that keeps nothing holds nothing.
    const TextCacheUsage none = freetype_text_cache_usage(fresh());
    EXPECT_EQ(none.layouts + none.coverages + none.glyph_outlines + none.layout_bytes + none.coverage_bytes +
                  none.glyph_outline_bytes,
              0u);
}

}  // namespace
}  // namespace velmora
