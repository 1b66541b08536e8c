// text_engine_checks.h: what the text-engine tests of both builds share: a canvas of random pixels, the
// UI language kept around a test, the table row of a text, and the check that two engines (one keeping
// its work, one doing everything afresh) give the same answers for a text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "i18n/texts.h"
#include "render/canvas.h"
#include "render/text.h"
#include "support/language_guard.h"

namespace velmora {

// Random premultiplied pixels, opaque or with random alpha of at least `min_alpha`, so every blend shows
// its rounding.
inline Canvas noise_canvas(int w, int h, unsigned seed, bool opaque, std::uint8_t min_alpha = 0) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t a = opaque ? 255 : std::uint8_t(rng() | min_alpha);
            const auto ch = [&] { return std::uint8_t(std::uint32_t(std::uint8_t(rng())) * a / 255); };
            c->set_pixel(x, y, PremulPixel{ch(), ch(), ch(), a});
        }
    return std::move(*c);
}

// Puts the UI language back as it was when the test began.
struct TextCase {
    const char* name;
    std::string text;
    TextStyle style;
    std::optional<float> wrap;
};

// How densely the answers are sampled: every `caret_step`-th caret from 0 to past the end (0: about 40
// carets over the text), hit tests on a grid of `hit_x` x `hit_y` pixels from `hit_from` to `hit_past`
// beyond the text's size.
struct AnswerSampling {
    std::size_t caret_step = 1;
    float hit_x = 17, hit_y = 11, hit_from = -5, hit_past = 10;
};

// The measure, lines, carets and hit tests of the case from both engines are the same; `cached` is asked
// each thing twice (the second time from what it kept).
inline void expect_same_answers(TextEngine& cached, TextEngine& fresh, const TextCase& c, AnswerSampling s) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cached.measure_wrapped(c.text, c.style, c.wrap), fresh.measure_wrapped(c.text, c.style, c.wrap));
        const TextBlock a = cached.layout_block(c.text, c.style, c.wrap);
        const TextBlock b = fresh.layout_block(c.text, c.style, c.wrap);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.lines, b.lines);
        const std::size_t n = decode_code_points(c.text).size();
        const std::size_t step = s.caret_step ? s.caret_step : 1 + n / 40;
        for (std::size_t i = 0; i <= n + 1; i += step)
            EXPECT_EQ(cached.caret_position(c.text, c.style, c.wrap, i),
                      fresh.caret_position(c.text, c.style, c.wrap, i))
                << "caret " << i;
        for (float y = s.hit_from; y < b.size.height + s.hit_past; y += s.hit_y)
            for (float x = s.hit_from; x < b.size.width + s.hit_past; x += s.hit_x)
                EXPECT_EQ(cached.hit_test(c.text, c.style, c.wrap, {x, y}), fresh.hit_test(c.text, c.style, c.wrap, {x, y}))
                    << "hit " << x << ", " << y;
    }
}

}  // namespace velmora
