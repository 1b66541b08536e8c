// The DirectWrite engine under Wine: real glyphs in every UI font, family and character fallback (the
// system fallback maps nothing there), glyph bitmaps from the bitmap render target blended into the canvas
// (coverage, colour, nearest-pixel placement under every transform), carets and hit tests, the
// family list, and the entry points once the engine is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "render/golden.h"
#include "render/text_dwrite_win.h"
#include "support/canvas_checks.h"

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

// The glyphs come from a bitmap render target drawn black on white, and each pixel's
// coverage is 255 - its blue byte, blended into the canvas in the paint colour. On a transparent canvas
// an opaque black draw leaves alpha = coverage, so a second draw of the same text on an opaque canvas
// must give exactly the integer blend of that coverage, pixel for pixel.
TEST_F(DirectWriteText, CoverageIsBlendedInThePaintColourByTheIntegerBlend) {
    const TextStyle style{"Segoe UI", 18};
    const char* text = "Blend \u8bbe\u7f6e Ag";
    Canvas coverage = blank(160, 34);
    dw.draw(coverage, 3, 3, text, style, {0, 0, 0, 255}, Affine{});
    ASSERT_GT(ink(coverage), 100);

    const Rgba back{30, 60, 90, 255}, paint{200, 120, 10, 128};
    Canvas drawn = blank(160, 34);
    drawn.fill(back);
    dw.draw(drawn, 3, 3, text, style, paint, Affine{});
    int mismatches = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const std::uint32_t c = coverage.pixel(x, y).a, a = c * paint.a / 255;
            const auto mix = [&](std::uint32_t d, std::uint32_t s) {
                return std::uint8_t(((255 - a) * d + a * s) / 255);
            };
            const PremulPixel want{mix(back.r, paint.r), mix(back.g, paint.g), mix(back.b, paint.b), 255};
            if (drawn.pixel(x, y) != want && mismatches++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") coverage " << c;
        }
    EXPECT_EQ(mismatches, 0);
}

// The bitmap target's glyphs are grid-fitted (under Wine, FreeType's hinting puts horizontal edges on
// whole pixels): the bar of a "T" and of an "H" are rows of full ink in exactly the paint colour, an "l"
// stem starts and ends on a whole row, outside the text's box the background is untouched, and every
// other pixel lies between the background and the paint colour.
TEST_F(DirectWriteText, StemsAreFullInkInThePaintColourAndNothingElseChanges) {
    const Rgba back{250, 250, 250, 255}, paint{26, 115, 232, 255};
    const PremulPixel ink_colour = premultiply(paint), background = premultiply(back);
    const auto within = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    for (const float size : {13.0f, 14.0f, 16.0f, 18.0f, 21.0f}) {
        for (const char* glyph : {"T", "H", "l"}) {
            const TextStyle style{"Segoe UI", size};
            const TextSize box = dw.measure(glyph, style);
            Canvas canvas = blank(50, 40);
            canvas.fill(back);
            dw.draw(canvas, 10, 6, glyph, style, paint, Affine{});
            const IRect glyph_box{10 - 2, 6 - 2, int(std::ceil(box.width)) + 4,
                                  int(std::ceil(box.height)) + 4};
            int widest_full_row = 0, between = 0;
            for (int y = 0; y < canvas.height(); ++y) {
                int full = 0;
                for (int x = 0; x < canvas.width(); ++x) {
                    const PremulPixel p = canvas.pixel(x, y);
                    if (x < glyph_box.x || x >= glyph_box.x + glyph_box.width || y < glyph_box.y ||
                        y >= glyph_box.y + glyph_box.height) {
                        EXPECT_EQ(p, background) << size << " " << glyph << ": (" << x << ", " << y << ")";
                        continue;
                    }
                    full += p == ink_colour;
                    between += within(p.r, back.r, paint.r) && within(p.g, back.g, paint.g) &&
                               within(p.b, back.b, paint.b) && p.a == 255;
                }
                widest_full_row = std::max(widest_full_row, full);
            }
            EXPECT_EQ(between, glyph_box.width * glyph_box.height) << size << " " << glyph;
            if (glyph[0] != 'l') {
                EXPECT_GE(widest_full_row, int(0.45f * size))
                    << size << " " << glyph << ": the bar is full ink";
                continue;
            }
            // Every column of the stem has one coverage from its first row to its last.
            for (int x = glyph_box.x; x < glyph_box.x + glyph_box.width; ++x) {
                std::vector<PremulPixel> inked;
                for (int y = 0; y < canvas.height(); ++y)
                    if (canvas.pixel(x, y) != background) inked.push_back(canvas.pixel(x, y));
                EXPECT_TRUE(
                    std::all_of(inked.begin(), inked.end(), [&](PremulPixel p) { return p == inked[0]; }))
                    << size << ": column " << x << " of the l has anti-aliased ends";
            }
        }
    }
}

TEST_F(DirectWriteText, PixelsLandOnTheNearestCanvasPixel) {
    const TextStyle style{"Segoe UI", 18};
    Canvas whole = blank(120, 30), frac = blank(120, 30), up = blank(120, 30), next = blank(120, 30);
    dw.draw(whole, 5, 4, "Snap", style, {0, 0, 0, 255}, Affine{});
    dw.draw(frac, 5.3f, 3.7f, "Snap", style, {0, 0, 0, 255}, Affine{});
    dw.draw(up, 5.6f, 4.4f, "Snap", style, {0, 0, 0, 255}, Affine{});
    dw.draw(next, 6, 4, "Snap", style, {0, 0, 0, 255}, Affine{});
    EXPECT_TRUE(same_pixels(whole, frac));
    EXPECT_TRUE(same_pixels(up, next));
    // A whole-pixel move moves the same pixels: glyphs do not depend on where the text stands.
    int moved = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x + 1 < 120; ++x) moved += whole.pixel(x, y) != next.pixel(x + 1, y);
    EXPECT_EQ(moved, 0);
    // The same through the translation of a transform.
    Canvas shifted = blank(120, 30);
    dw.draw(shifted, 2, 1, "Snap", style, {0, 0, 0, 255}, Affine::translate(3.2, 2.9));
    EXPECT_TRUE(same_pixels(whole, shifted));
}

// A text crossing the canvas's edges, or drawn into a band of its rows, gives there exactly the pixels of
// the whole drawing (only the part that can land is rendered).
TEST_F(DirectWriteText, CutTextDrawsThePixelsOfTheWholeText) {
    const TextStyle style{"Segoe UI", 24};
    const char* text = "Edges \u8fb9\u7f18 gjy";
    Canvas big = blank(260, 80);
    dw.draw(big, 30, 20, text, style, {10, 20, 30, 255}, Affine{});
    Canvas small = blank(90, 25);
    dw.draw(small, -20, -5, text, style, {10, 20, 30, 255}, Affine{});
    ASSERT_GT(ink(small), 30);
    int differ = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) differ += small.pixel(x, y) != big.pixel(x + 50, y + 25);
    EXPECT_EQ(differ, 0);

    Canvas banded = blank(260, 80);
    {
        auto band = banded.row_band_view(28, 36);
        ASSERT_TRUE(band);
        dw.draw(*band, 30, 20, text, style, {10, 20, 30, 255}, Affine{});
    }
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 260; ++x) {
            const PremulPixel want = y >= 28 && y < 36 ? big.pixel(x, y) : PremulPixel{};
            if (banded.pixel(x, y) != want) {
                ADD_FAILURE() << "(" << x << ", " << y << ") in a band of rows 28-35";
                return;
            }
        }
}

// Under a scaling or rotating transform each bitmap pixel still lands on the one canvas pixel nearest to
// its mapped position (no resampling): scaled by 2, the identity drawing's pixels stand on the
// even positions and the odd ones stay empty; rotated, no pixel gains ink that no bitmap pixel gave.
TEST_F(DirectWriteText, ScaledAndRotatedTextPlacesEachPixelOnce) {
    const TextStyle style{"Segoe UI", 18};
    Canvas whole = blank(120, 30), big = blank(240, 60), rotated = blank(120, 120);
    dw.draw(whole, 5, 4, "Snap", style, {0, 0, 0, 255}, Affine{});
    dw.draw(big, 5, 4, "Snap", style, {0, 0, 0, 255}, Affine::scale(2, 2));
    int differ = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 240; ++x) {
            const PremulPixel want = x % 2 == 0 && y % 2 == 0 ? whole.pixel(x / 2, y / 2) : PremulPixel{};
            differ += big.pixel(x, y) != want;
        }
    EXPECT_EQ(differ, 0);
    dw.draw(rotated, 40, 10, "Snap", style, {0, 0, 0, 255}, Affine::rotate(1.0));
    EXPECT_GT(ink(rotated), ink(whole) / 2);
    EXPECT_LE(ink(rotated), ink(whole));
    // The rotated ink stands where the rotation takes the upright ink (centres of coverage).
    const auto centre = [](const Canvas& c) {
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const double a = c.pixel(x, y).a;
                sx += a * x, sy += a * y, n += a;
            }
        return PointF{float(sx / n), float(sy / n)};
    };
    Canvas upright = blank(120, 120);
    dw.draw(upright, 40, 10, "Snap", style, {0, 0, 0, 255}, Affine{});
    const PointF want = Affine::rotate(1.0).map(centre(upright)), got = centre(rotated);
    EXPECT_NEAR(got.x, want.x, 1.0f);
    EXPECT_NEAR(got.y, want.y, 1.0f);

    Canvas half = blank(120, 30);
    dw.draw(half, 2, 2, "Half", style, {255, 0, 0, 128}, Affine{});
    std::uint8_t max_alpha = 0;
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x) max_alpha = std::max(max_alpha, half.pixel(x, y).a);
    EXPECT_EQ(max_alpha, 128);  // full coverage of half alpha

    Canvas bold = blank(120, 30);
    dw.draw(bold, 5, 4, "Snap", {"Segoe UI", 18, true}, {0, 0, 0, 255}, Affine{});
    EXPECT_GT(ink(bold), ink(whole));
}

// The toolbar's labels (14 px in the English UI font, Liberation Sans under the test prefix) on the
// light and the dark bar, against the image this build wrote when the bitmap target came in. Wine's
// DirectWrite and the prefix's fonts are part of what it checks.
TEST_F(DirectWriteText, ToolbarLabelsMatchTheirGolden) {
    const char* labels[] = {"Rectangle  Arrow  Text", "Copy to clipboard", "Save as\u2026  Pin  Long shot"};
    constexpr int rows = 3, row = 20, half = rows * row + 4, width = 200;
    Canvas sheet = blank(width, 2 * half);
    for (int y = 0; y < 2 * half; ++y)
        for (int x = 0; x < width; ++x)
            sheet.set_pixel(x, y, y < half ? PremulPixel{243, 243, 243, 255} : PremulPixel{32, 32, 32, 255});
    const TextStyle font{"Segoe UI", 14};
    for (int i = 0; i < rows; ++i) {
        dw.draw(sheet, 6, float(2 + i * row), labels[i], font, {26, 26, 26, 255}, Affine{});
        dw.draw(sheet, 6, float(half + 2 + i * row), labels[i], font, {240, 240, 240, 255}, Affine{});
    }
    testing::expect_matches_golden_in("render/text-win", sheet, "toolbar_labels_14.png");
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
