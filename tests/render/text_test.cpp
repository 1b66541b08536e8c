// The text module: estimates and the estimating engine, UI fonts and the font list, line layout, carets
// and hit tests over the fixed-metrics engine, and the FreeType stand-in drawing real glyphs with family
// and character fallback.
#include "render/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/golden.h"
#include "render/paint.h"
#include "render/text_freetype_linux.h"
#include "support/fixed_text.h"
#include "support/text_engine_checks.h"
#include "support/canvas_checks.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;
using testing::ScopedTextEngine;

Canvas blank(int w, int h) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c);
    return std::move(*c);
}

// Pixels with any coverage inside the rectangle.
int ink(const Canvas& c, IRect r) {
    int n = 0;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, c.height()); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, c.width()); ++x) n += c.pixel(x, y).a > 0;
    return n;
}
int ink(const Canvas& c) { return ink(c, {0, 0, c.width(), c.height()}); }

// ---- Estimates and the estimating engine ------------------------------------------------------------

TEST(TextEstimate, SizesAndWrapping) {
    struct Case {
        std::string text;
        float size;
        std::optional<float> wrap;
        TextSize want;
    };
    const Case cases[] = {
        {"abc", 10, {}, {37, 14}},
        {"\u4e2d\u6587", 20, {}, {56, 28}},             // two Chinese characters: 2 x 20 x 0.9 + 20
        {"\U0001F600", 10, {}, {28, 14}},               // four UTF-8 bytes count as two characters
        {"", 10, {}, {10, 14}},                         // the size alone
        {"", 0, {}, {1, 0}},                            // never narrower than 1
        {std::string(29, 'x'), 10, 100.0f, {100, 42}},  // 271 wide: three lines of the wrap width
        {"abc", 10, 100.0f, {37, 14}},                  // the wrap is wider than the text
        {"abcdef", 10, 0.0f, {64, 14}},                 // a wrap of 0 or less does not wrap
        {"abcdef", 10, -5.0f, {64, 14}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(estimate_text_wrapped(c.text, c.size, c.wrap), c.want) << c.text << " @ " << c.size;
}

TEST(TextEstimate, BlockEndsAtTheLastLineOfThePrefix) {
    struct Case {
        std::size_t n;
        TextSize want;
    };
    const Case cases[] = {{0, {0, 14}}, {2, {28, 14}}, {3, {0, 28}}, {4, {19, 28}}, {99, {28, 28}}};
    for (const Case& c : cases) EXPECT_EQ(estimate_text_block("ab\ncd", 10, c.n), c.want) << c.n;
    EXPECT_EQ(estimate_text_block("\u4e2d\n\u6587", 10, 1), (TextSize{19, 14}));  // counts code points
}

TEST(TextEngine, WithoutATextSystemSizesAreEstimatedAndNothingIsDrawn) {
    ASSERT_EQ(&text_engine(), &estimating_text_engine());
    const TextStyle style{"Segoe UI", 10};
    EXPECT_EQ(measure_text("abc", style), (TextSize{37, 14}));
    Canvas c = blank(40, 20);
    draw_text(c, 0, 0, "abc", style, {0, 0, 0, 255});
    EXPECT_EQ(ink(c), 0);
    ASSERT_EQ(font_family_list().size(), 1u);
    EXPECT_EQ(font_family_list()[0], "Microsoft YaHei UI");
    EXPECT_EQ(text_engine().caret_position("ab\ncd", style, {}, 3), (CaretPosition{0, 14, 14}));
    EXPECT_EQ(text_engine().hit_test("ab\ncd", style, {}, {15, 20}), 4u);
    // A watermark tile still gets a canvas of the estimated size, left transparent.
    const auto tile = render_text_canvas("abc", style, {0, 0, 0, 255});
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->canvas.width(), 37);
    EXPECT_EQ(tile->canvas.height(), 14);
    EXPECT_EQ(ink(tile->canvas), 0);
}

TEST(TextFonts, UiFontPerLanguageAndMono) {
    LanguageGuard guard;
    struct Case {
        UiLanguage lang;
        const char* family;
    };
    const Case cases[] = {{UiLanguage::ZhHans, "Microsoft YaHei UI"},
                          {UiLanguage::ZhHant, "Microsoft JhengHei UI"},
                          {UiLanguage::En, "Segoe UI"},
                          {UiLanguage::Ja, "Yu Gothic UI"}};
    for (const Case& c : cases) {
        set_current_ui_language(c.lang);
        EXPECT_EQ(ui_font(14), (TextStyle{c.family, 14, false, false}));
        EXPECT_EQ(text_engine().ui_font(9), (TextStyle{c.family, 9, false, false}));
        // A missing UI family falls back in its own language's order, starting with itself.
        EXPECT_EQ(fallback_families(fallback_language(c.family)).front(), c.family);
    }
    set_current_ui_language(UiLanguage::Ja);
    EXPECT_EQ(fallback_language("microsoft jhenghei ui"), UiLanguage::ZhHant);
    EXPECT_EQ(fallback_language("Fancy Serif"), UiLanguage::Ja);
    EXPECT_EQ(mono_font(12), (TextStyle{"Consolas", 12, false, false}));
}

TEST(TextFonts, FamilyListIsTrimmedFilteredUniqueAndSorted) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {{"Segoe UI", "  Arial ", "@Microsoft YaHei", "   ", "", "Arial", "arial"},
         {"Arial", "Segoe UI", "arial"}},                    // by bytes: upper case first
        {{"\u5b8b\u4f53", "Zed"}, {"Zed", "\u5b8b\u4f53"}},  // UTF-8 sorts after ASCII
        {{"@only vertical", " "}, {"Microsoft YaHei UI"}},   // nothing left
        {{}, {"Microsoft YaHei UI"}},
    };
    for (const Case& c : cases) EXPECT_EQ(build_font_family_list(c.names), c.want);
}

TEST(TextIndices, CodePointsAndUtf16Offsets) {
    const std::u16string u = u"a\U0001F600b";  // a, surrogate pair, b
    EXPECT_EQ(decode_code_points("a\U0001F600b"), U"a\U0001F600b");
    EXPECT_EQ(decode_code_points("a\xFF"), U"a\uFFFD");
    const std::size_t offsets[] = {0, 1, 3, 4, 4};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(utf16_offset_of(u, i), offsets[i]) << i;
    const std::size_t back[] = {0, 1, 2, 2, 3};  // offset 2 sits inside the pair
    for (std::size_t off = 0; off < 5; ++off) EXPECT_EQ(code_point_index_of(u, off), back[off]) << off;
}

// ---- Layout, carets and hit tests (fixed metrics: glyphs 10 x 20) -------------------------------------

TEST(TextLayout, LinesAndSizes) {
    FixedTextEngine fx;
    struct Case {
        std::string text;
        std::optional<float> wrap;
        TextSize size;
        std::vector<std::pair<std::size_t, std::size_t>> lines;
    };
    const Case cases[] = {
        {"abc", {}, {30, 20}, {{0, 3}}},
        {"", {}, {1, 20}, {{0, 0}}},
        {"abc def", 45.0f, {30, 40}, {{0, 4}, {4, 7}}},           // the space stays on the first line
        {"abc   def", 35.0f, {30, 40}, {{0, 6}, {6, 9}}},         // spaces hang past the wrap, unmeasured
        {"abcdefgh", 35.0f, {30, 60}, {{0, 3}, {3, 6}, {6, 8}}},  // a word wider than the wrap is cut
        {"ab\ncd\n", {}, {20, 60}, {{0, 3}, {3, 6}, {6, 6}}},     // a final line feed opens an empty line
        {"\u4e2d\u6587\u5b57\u7b26", 25.0f, {20, 40}, {{0, 2}, {2, 4}}},  // ideographs break anywhere
        // ... but closing punctuation never starts a line: it takes the ideograph before it along.
        {"\u4e2d\u6587\u3002\u5b57", 25.0f, {20, 60}, {{0, 1}, {1, 3}, {3, 4}}},
        {"ab", 0.0f, {10, 40}, {{0, 1}, {1, 2}}},  // wrap below 1 counts as 1
        {"ab cd", 1000.0f, {50, 20}, {{0, 5}}},
    };
    for (const Case& c : cases) {
        const TextBlock b = fx.layout_block(c.text, {}, c.wrap);
        EXPECT_EQ(b.size, c.size) << c.text;
        EXPECT_EQ(fx.measure_wrapped(c.text, {}, c.wrap), c.size) << c.text;
        std::vector<std::pair<std::size_t, std::size_t>> got;
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            got.emplace_back(b.lines[i].begin, b.lines[i].end);
            EXPECT_FLOAT_EQ(b.lines[i].top, 20.0f * float(i)) << c.text;
        }
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST(TextLayout, CaretsAndHitTests) {
    FixedTextEngine fx;
    struct Case {
        std::string text;
        std::optional<float> wrap;
        std::vector<CaretPosition> carets;  // for every index 0 ..= length
    };
    const Case cases[] = {
        {"ab cd", 35.0f, {{0, 0, 20}, {10, 0, 20}, {20, 0, 20}, {0, 20, 20}, {10, 20, 20}, {20, 20, 20}}},
        {"ab\nc", {}, {{0, 0, 20}, {10, 0, 20}, {20, 0, 20}, {0, 20, 20}, {10, 20, 20}}},
        {"a\n", {}, {{0, 0, 20}, {10, 0, 20}, {0, 20, 20}}},
        {"a\U0001F600b", {}, {{0, 0, 20}, {10, 0, 20}, {20, 0, 20}, {30, 0, 20}}},
        {"", {}, {{0, 0, 20}}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.carets.size(); ++i) {
            const CaretPosition p = fx.caret_position(c.text, {}, c.wrap, i);
            EXPECT_EQ(p, c.carets[i]) << c.text << " index " << i;
            // Clicking where a caret stands gives that caret back.
            EXPECT_EQ(fx.hit_test(c.text, {}, c.wrap, {p.x, p.top + p.height / 2}), i) << c.text << " " << i;
        }
        EXPECT_EQ(fx.caret_position(c.text, {}, c.wrap, 999), c.carets.back()) << c.text;
    }
    struct Hit {
        std::string text;
        std::optional<float> wrap;
        PointF point;
        std::size_t want;
    };
    const Hit hits[] = {
        {"abcd", {}, {14, 5}, 1},      {"abcd", {}, {16, 5}, 2},  // the nearer edge of the glyph
        {"abcd", {}, {-30, -30}, 0},   {"abcd", {}, {500, 500}, 4},
        {"ab cd", 35.0f, {100, 5}, 3},  // past the end of a wrapped line: its end, shown on the next line
        {"ab\ncd", {}, {100, 5}, 2},    // never after the line's own line feed
        {"ab\ncd", {}, {100, 25}, 5},
    };
    for (const Hit& h : hits) EXPECT_EQ(fx.hit_test(h.text, {}, h.wrap, h.point), h.want) << h.text;
}

TEST(TextLayout, EntryPointsUseTheInstalledEngine) {
    FixedTextEngine fx;
    ScopedTextEngine scoped(fx);
    EXPECT_EQ(measure_text("abc", {"Any", 50}), (TextSize{30, 20}));
    EXPECT_EQ(measure_text_wrapped("abc def", {"Any", 50}, 45.0f), (TextSize{30, 40}));
    EXPECT_EQ(font_family_list()[0], "Fixed Sans");

    const auto tile = render_text_canvas("a b", {"Any", 12}, {0, 0, 255, 255});
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->size, (TextSize{30, 20}));
    EXPECT_EQ(tile->canvas.width(), 30);
    EXPECT_EQ(ink(tile->canvas, {0, 0, 10, 20}), 200);  // "a" fills its cell
    EXPECT_EQ(ink(tile->canvas, {10, 0, 10, 20}), 0);   // the space draws nothing
    EXPECT_EQ(tile->canvas.pixel(25, 10), (PremulPixel{0, 0, 255, 255}));

    // A fractional position lands on whole pixels, as if it had been rounded: nothing is blurred.
    Canvas whole = blank(40, 40), frac = blank(40, 40);
    draw_text(whole, 3, 3, "ab", {"Any", 12}, {0, 0, 0, 255});
    draw_text(frac, 3.4f, 2.6f, "ab", {"Any", 12}, {0, 0, 0, 255});
    EXPECT_TRUE(same_pixels(whole, frac));
    EXPECT_EQ(whole.pixel(3, 3).a, 255);
    EXPECT_EQ(whole.pixel(2, 3).a, 0);

    // The shared painters take any engine.
    EXPECT_EQ(ellipsize_end(fx, "abcdef", {"Any", 12}, 45), "abc\u2026");
}

// ---- The FreeType stand-in ---------------------------------------------------------------------------

class FreeTypeText : public ::testing::Test {
  protected:
    void SetUp() override {
        if (freetype_text_engine().font_families().size() < 2 ||
            freetype_resolved_family({"Segoe UI", 12}).empty())
            GTEST_SKIP() << "no font files under /usr/share/fonts";
    }
    TextEngine& ft = freetype_text_engine();
    LanguageGuard guard;
};

TEST_F(FreeTypeText, EveryUiFontDrawsItsLanguage) {
    struct Case {
        UiLanguage lang;
        const char* text;
    };
    const Case cases[] = {{UiLanguage::ZhHans, "\u8bbe\u7f6e Settings"},
                          {UiLanguage::ZhHant, "\u8a2d\u5b9a Settings"},
                          {UiLanguage::En, "Settings"},
                          {UiLanguage::Ja, "\u8a2d\u5b9a \u305b\u3063\u3066\u3044"}};
    Canvas sheet = blank(260, 4 * 34 + 30);
    sheet.fill({255, 255, 255, 255});
    int row = 0;
    for (const Case& c : cases) {
        set_current_ui_language(c.lang);
        const TextStyle style = ft.ui_font(20);
        const TextSize size = ft.measure(c.text, style);
        EXPECT_NE(size, estimate_text_size(c.text, 20)) << c.text;
        EXPECT_GT(size.height, 20.0f) << c.text;
        Canvas canvas = blank(260, 40);
        ft.draw(canvas, 4, 4, c.text, style, {0, 0, 0, 255}, Affine{});
        // Ink in both halves of the text (the CJK part as well), and none outside its measured box.
        const int w = int(std::ceil(size.width)), h = int(std::ceil(size.height));
        EXPECT_GT(ink(canvas, {4, 4, w / 2, h}), 20) << c.text;
        EXPECT_GT(ink(canvas, {4 + w / 2, 4, w - w / 2, h}), 20) << c.text;
        EXPECT_EQ(ink(canvas) - ink(canvas, {2, 2, w + 4, h + 4}), 0) << c.text;
        ft.draw(sheet, 4, float(4 + 34 * row++), c.text, style, {0, 0, 0, 255}, Affine{});
    }
    ft.draw(sheet, 4, float(4 + 34 * row), "Consolas 0O1lI", mono_font(18), {0, 0, 0, 255}, Affine{});
    testing::write_png(sheet, std::filesystem::path(VELMORA_TEST_OUT) / "text" / "freetype_ui_fonts.png");
}

TEST_F(FreeTypeText, MissingFamiliesAndCharactersFallBack) {
    set_current_ui_language(UiLanguage::En);
    const auto families = ft.font_families();
    struct Case {
        const char* family;
        const char* text;
    };
    const Case cases[] = {
        {"No Such Family", "Fallback"},
        {"Microsoft JhengHei UI", "\u7e41\u9ad4"},  // not a stand-in here: another CJK font takes over
        {"Segoe UI", "\u4e2d\u6587"},               // a Latin font lacking the characters
        {"", "empty name"},
    };
    for (const Case& c : cases) {
        const TextStyle style{c.family, 24};
        const std::string resolved = freetype_resolved_family(style);
        EXPECT_TRUE(std::find(families.begin(), families.end(), resolved) != families.end()) << c.family;
        Canvas canvas = blank(200, 40);
        ft.draw(canvas, 2, 2, c.text, style, {0, 0, 0, 255}, Affine{});
        EXPECT_GT(ink(canvas), 50) << c.family << ": " << c.text;
    }
}

TEST_F(FreeTypeText, CoverageColourAndPlacement) {
    const TextStyle style{"Segoe UI", 18};
    Canvas half = blank(120, 30);
    ft.draw(half, 2, 2, "Half", style, {255, 0, 0, 128}, Affine{});
    std::uint8_t max_alpha = 0;
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x) max_alpha = std::max(max_alpha, half.pixel(x, y).a);
    EXPECT_GT(max_alpha, 100);
    EXPECT_LE(max_alpha, 128);

    Canvas whole = blank(120, 30), frac = blank(120, 30);
    ft.draw(whole, 5, 4, "Snap", style, {0, 0, 0, 255}, Affine{});
    ft.draw(frac, 5.3f, 3.7f, "Snap", style, {0, 0, 0, 255}, Affine{});
    EXPECT_TRUE(same_pixels(whole, frac));

    // Under a scale the glyphs grow with it; bold ink is heavier than regular ink.
    Canvas big = blank(240, 60);
    ft.draw(big, 5, 4, "Snap", style, {0, 0, 0, 255}, Affine::scale(2, 2));
    EXPECT_GT(ink(big), 3 * ink(whole));
    Canvas bold = blank(120, 30);
    ft.draw(bold, 5, 4, "Snap", {"Segoe UI", 18, true}, {0, 0, 0, 255}, Affine{});
    EXPECT_GT(ink(bold), ink(whole));
}

TEST_F(FreeTypeText, MeasuresWrapsAndPlacesCarets) {
    const TextStyle style{"Segoe UI", 16};
    const std::string text = "Hello \u4e16\u754c and more words";
    const TextSize one = ft.measure(text, style);
    const TextSize wrapped = ft.measure_wrapped(text, style, 80.0f);
    EXPECT_LE(wrapped.width, 80.0f);
    EXPECT_GT(wrapped.height, 2 * one.height - 0.01f);
    EXPECT_LT(ft.measure("Hello", style).width, ft.measure("Hello, world", style).width);
    EXPECT_GE(ft.measure(" ", style).width, 1.0f);

    // Carets run left to right on a line and down from line to line; hit tests give them back.
    const std::size_t n = decode_code_points(text).size();
    CaretPosition prev{-1, 0, 0};
    for (std::size_t i = 0; i <= n; ++i) {
        const CaretPosition p = ft.caret_position(text, style, 80.0f, i);
        if (p.top == prev.top) {
            EXPECT_GT(p.x, prev.x) << i;
        } else {
            EXPECT_GT(p.top, prev.top) << i;
            EXPECT_FLOAT_EQ(p.x, 0) << i;
        }
        EXPECT_EQ(ft.hit_test(text, style, 80.0f, {p.x, p.top + p.height / 2}), i) << i;
        prev = p;
    }
    // A caret stands where the laid-out text before it ends.
    for (const char* prefix : {"H", "Hello", "Hello \u4e16"}) {
        const std::size_t k = decode_code_points(prefix).size();
        EXPECT_NEAR(ft.caret_position(text, style, {}, k).x, ft.measure(prefix, style).width, 0.5f) << prefix;
    }
    const TextBlock block = ft.layout_block(text, style, 80.0f);
    EXPECT_GE(block.lines.size(), 3u);
    EXPECT_EQ(block.lines.back().end, n);
}

TEST_F(FreeTypeText, FamilyListIsSortedAndUnique) {
    const auto families = ft.font_families();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    EXPECT_TRUE(std::find(families.begin(), families.end(), "Liberation Sans") != families.end());
}

}  // namespace
}  // namespace velmora
