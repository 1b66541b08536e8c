// fixed_text.h: a text engine with fixed metrics for layout tests: every code point but a line feed is
// one glyph `glyph_width` wide, every line `line_height` high, whatever the font; glyphs draw as solid
// cells. Lines break by the shared layout rules, so the numbers of a test never depend on installed fonts.
// Also ScopedTextEngine, which installs an engine for one test and puts the previous one back.
#pragma once

#include <string>
#include <vector>

#include "render/text.h"
#include "render/text_layout.h"

namespace velmora::testing {

class FixedTextEngine final : public TextEngine {
  public:
    explicit FixedTextEngine(float glyph_width = 10, float line_height = 20,
                             std::vector<std::string> families = {"Fixed Sans"});

    TextSize measure_wrapped(std::string_view text, const TextStyle& style,
                             std::optional<float> wrap) override;
    // Each glyph other than white space fills its cell (glyph_width x line_height) in the colour.
    void draw_wrapped(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                      Rgba color, const Affine& transform, std::optional<float> wrap) override;
    TextBlock layout_block(std::string_view text, const TextStyle& style, std::optional<float> wrap) override;
    CaretPosition caret_position(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                                 std::size_t index) override;
    std::size_t hit_test(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                         PointF point) override;
    std::span<const std::string> font_families() override { return families_; }

    LineLayout layout(std::string_view text, std::optional<float> wrap) const;

    struct DrawCall {
        float x, y;
        std::string text;
        TextStyle style;
        std::optional<float> wrap;
    };
    std::vector<DrawCall> drawn;

  private:
    float glyph_width_;
    float line_height_;
    std::vector<std::string> families_;
};

class ScopedTextEngine {
  public:
    explicit ScopedTextEngine(TextEngine& engine) : previous_(&text_engine()) {
        install_text_engine(&engine);
    }
    ~ScopedTextEngine() { install_text_engine(previous_); }
    ScopedTextEngine(const ScopedTextEngine&) = delete;
    ScopedTextEngine& operator=(const ScopedTextEngine&) = delete;

  private:
    TextEngine* previous_;
};

}  // namespace velmora::testing
