// The DirectWrite engine under Wine: real glyphs in every UI font, family and character fallback (the
// system fallback maps nothing there), coverage and placement, carets and hit tests, the family list,
// and the entry points once the engine is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "render/golden.h"
#include "render/text_dwrite_win.h"

namespace velmora {
namespace {

Canvas blank(int w, int h) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c);
    return std::move(*c);
}

int ink(const Canvas& c, IRect r) {
    int n = 0;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, c.height()); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, c.width()); ++x) n += c.pixel(x, y).a > 0;
    return n;
}
int ink(const Canvas& c) { return ink(c, {0, 0, c.width(), c.height()}); }

bool same_pixels(const Canvas& a, const Canvas& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

class DirectWriteText : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(dwrite_factory(), nullptr); }
    void TearDown() override { set_current_ui_language(saved_); }
    TextEngine& dw = directwrite_text_engine();
    UiLanguage saved_ = current_ui_language();
};

TEST_F(DirectWriteText, EveryUiFontDrawsItsLanguage) {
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
        const TextStyle style = dw.ui_font(20);
        const TextSize size = dw.measure(c.text, style);
        EXPECT_NE(size, estimate_text_size(c.text, 20)) << c.text;  // laid out, not estimated
        EXPECT_GT(size.height, 20.0f) << c.text;
        Canvas canvas = blank(260, 40);
        dw.draw(canvas, 4, 4, c.text, style, {0, 0, 0, 255}, Affine{});
        const int w = int(std::ceil(size.width)), h = int(std::ceil(size.height));
        EXPECT_GT(ink(canvas, {4, 4, w / 2, h}), 20) << c.text;
        EXPECT_GT(ink(canvas, {4 + w / 2, 4, w - w / 2, h}), 20) << c.text;
        EXPECT_EQ(ink(canvas) - ink(canvas, {2, 2, w + 4, h + 4}), 0) << c.text << ": ink outside its box";
        dw.draw(sheet, 4, float(4 + 34 * row++), c.text, style, {0, 0, 0, 255}, Affine{});
    }
    dw.draw(sheet, 4, float(4 + 34 * row), "Consolas 0O1lI", mono_font(18), {0, 0, 0, 255}, Affine{});
    testing::write_png(sheet, testing::test_out_dir() / "text" / "dwrite_ui_fonts.png");
}

TEST_F(DirectWriteText, MissingFamiliesAndCharactersFallBack) {
    set_current_ui_language(UiLanguage::En);
    const auto families = dw.font_families();
    struct Case {
        const char* family;
        const char* text;
    };
    const Case cases[] = {
        {"No Such Family", "Fallback"},
        {"Microsoft JhengHei UI", "\u7e41\u9ad4"},  // no stand-in in the prefix: another CJK font
        {"Segoe UI", "\u4e2d\u6587"},               // a Latin font lacking the characters
        {"", "empty name"},
    };
    for (const Case& c : cases) {
        const TextStyle style{c.family, 24};
        const std::string resolved = directwrite_resolved_family(style);
        EXPECT_FALSE(resolved.empty()) << c.family;
        const TextSize size = dw.measure(c.text, style);
        EXPECT_NE(size, estimate_text_size(c.text, 24)) << c.family;
        Canvas canvas = blank(200, 40);
        dw.draw(canvas, 2, 2, c.text, style, {0, 0, 0, 255}, Affine{});
        EXPECT_GT(ink(canvas), 50) << c.family << ": " << c.text << " (as " << resolved << ")";
        // Every character gets ink, the ones the requested font lacks too.
        const int half = int(size.width / 2);
        EXPECT_GT(ink(canvas, {2 + half, 0, half + 2, 40}), 10) << c.family;
    }
}

TEST_F(DirectWriteText, CoverageColourAndPlacement) {
    const TextStyle style{"Segoe UI", 18};
    Canvas half = blank(120, 30);
    dw.draw(half, 2, 2, "Half", style, {255, 0, 0, 128}, Affine{});
    std::uint8_t max_alpha = 0;
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x) max_alpha = std::max(max_alpha, half.pixel(x, y).a);
    EXPECT_GT(max_alpha, 100);
    EXPECT_LE(max_alpha, 128);

    Canvas whole = blank(120, 30), frac = blank(120, 30);
    dw.draw(whole, 5, 4, "Snap", style, {0, 0, 0, 255}, Affine{});
    dw.draw(frac, 5.3f, 3.7f, "Snap", style, {0, 0, 0, 255}, Affine{});
    EXPECT_TRUE(same_pixels(whole, frac));

    Canvas big = blank(240, 60), rotated = blank(120, 120);
    dw.draw(big, 5, 4, "Snap", style, {0, 0, 0, 255}, Affine::scale(2, 2));
    EXPECT_GT(ink(big), 3 * ink(whole));
    dw.draw(rotated, 40, 10, "Snap", style, {0, 0, 0, 255}, Affine::rotate(1.0));
    EXPECT_GT(ink(rotated), ink(whole) / 2);
    Canvas bold = blank(120, 30);
    dw.draw(bold, 5, 4, "Snap", {"Segoe UI", 18, true}, {0, 0, 0, 255}, Affine{});
    EXPECT_GT(ink(bold), ink(whole));
}

TEST_F(DirectWriteText, CaretsRunInReadingOrder) {
    const TextStyle style{"Segoe UI", 16};
    const std::string text = "Hello \u4e16\u754c and more \U0001F600 words";
    const std::size_t n = decode_code_points(text).size();
    const TextSize one = dw.measure(text, style);
    const TextSize wrapped = dw.measure_wrapped(text, style, 80.0f);
    EXPECT_LE(wrapped.width, 80.0f);
    EXPECT_GT(wrapped.height, 2 * one.height - 0.01f);

    CaretPosition prev{-1, 0, 0};
    for (std::size_t i = 0; i <= n; ++i) {
        const CaretPosition p = dw.caret_position(text, style, 80.0f, i);
        if (p.top == prev.top) {
            EXPECT_GT(p.x, prev.x) << i;
        } else {
            EXPECT_GT(p.top, prev.top) << i;
        }
        EXPECT_GT(p.height, 0.0f) << i;
        EXPECT_EQ(dw.hit_test(text, style, 80.0f, {p.x + 0.5f, p.top + p.height / 2}), i) << i;
        prev = p;
    }
    // A caret stands where the laid-out text before it ends.
    for (const char* prefix : {"H", "Hello", "Hello \u4e16"}) {
        const std::size_t k = decode_code_points(prefix).size();
        EXPECT_NEAR(dw.caret_position(text, style, {}, k).x, dw.measure(prefix, style).width, 0.5f) << prefix;
    }
    const TextBlock block = dw.layout_block(text, style, 80.0f);
    ASSERT_GE(block.lines.size(), 3u);
    EXPECT_EQ(block.lines.front().begin, 0u);
    EXPECT_EQ(block.lines.back().end, n);
    for (std::size_t i = 1; i < block.lines.size(); ++i) {
        EXPECT_EQ(block.lines[i].begin, block.lines[i - 1].end);
        EXPECT_GT(block.lines[i].top, block.lines[i - 1].top);
    }
    // After a final line feed the caret stands at the start of a new line.
    const CaretPosition end = dw.caret_position("ab\n", style, {}, 3);
    EXPECT_FLOAT_EQ(end.x, 0);
    EXPECT_GT(end.top, 0);
}

TEST_F(DirectWriteText, FamilyListIsSortedUniqueAndClean) {
    const auto families = dw.font_families();
    ASSERT_FALSE(families.empty());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    for (const std::string& f : families) {
        EXPECT_FALSE(f.empty());
        EXPECT_NE(f.front(), '@') << f;
        EXPECT_NE(f.front(), ' ') << f;
        EXPECT_NE(f.back(), ' ') << f;
    }
    EXPECT_TRUE(std::find(families.begin(), families.end(), "Liberation Sans") != families.end());
    EXPECT_EQ(dw.font_families().data(), families.data());  // built once
}

TEST_F(DirectWriteText, ThreadsDrawingAtOnceGetTheSamePixels) {
    // Fresh families and characters, so the font caches fill while the threads race.
    const TextStyle style{"Another Missing Family", 17};
    const char* text = "Race \u7ade\u4e89 \u30c6\u30b9\u30c8";
    std::vector<Canvas> canvases;
    for (int i = 0; i < 4; ++i) canvases.push_back(blank(200, 30));
    std::vector<std::thread> threads;
    for (Canvas& c : canvases)
        threads.emplace_back([&] {
            for (int k = 0; k < 10; ++k) dw.draw(c, 2, 2, text, style, {0, 0, 0, 40}, Affine{});
        });
    for (std::thread& t : threads) t.join();
    Canvas reference = blank(200, 30);
    for (int k = 0; k < 10; ++k) dw.draw(reference, 2, 2, text, style, {0, 0, 0, 40}, Affine{});
    EXPECT_GT(ink(reference), 100);
    for (const Canvas& c : canvases) EXPECT_TRUE(same_pixels(c, reference));
}

TEST_F(DirectWriteText, EntryPointsUseTheInstalledEngine) {
    install_text_engine(&dw);
    const TextStyle style{"Segoe UI", 14};
    EXPECT_EQ(measure_text("Watermark", style), dw.measure("Watermark", style));
    const auto tile = render_text_canvas("Watermark", style, {0, 0, 0, 255});
    install_text_engine(nullptr);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->canvas.width(), int(std::ceil(tile->size.width)));
    EXPECT_GT(ink(tile->canvas), 50);
}

}  // namespace
}  // namespace velmora
