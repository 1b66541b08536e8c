// text.h: `TextEngine`, the one text interface of the program (measure a run, lay out a wrapped block,
// caret positions and hit tests, the font family list, drawing glyphs into a `Canvas`), the process-wide
// engine and the text entry points every painter calls (`measure_text`, `draw_text`, `ui_font`, ...).
//
// Engines: DirectWrite on Windows (text_dwrite_win.h), a FreeType + HarfBuzz stand-in natively
// (text_freetype_linux.h), and the estimating engine that is in place until the program installs one:
// it measures by the estimate below and draws nothing, which is the behaviour without a text system.
// Text is UTF-8; caret and character indices count Unicode code points (what the text editor stores).
// Positions are in text space: (0, 0) is the top-left corner of the layout box, y runs down, pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/rgba.h"
#include "i18n/texts.h"
#include "render/canvas.h"
#include "render/geometry.h"

namespace velmora {

// A font: family name, size in pixels, bold (weight 700 instead of 400), italic.
struct TextStyle {
    std::string family;
    float size = 0;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextStyle&) const = default;
};

struct TextSize {
    float width = 0;
    float height = 0;
    bool operator==(const TextSize&) const = default;
};

// The narrow view the shared painters need (paint.h): one line measured and drawn, the UI font.
class TextPainter {
  public:
    virtual ~TextPainter() = default;
    // The laid-out size of one line, each side at least 1.
    virtual TextSize measure(std::string_view text, const TextStyle& font) = 0;
    // Draws one line with its layout box's top-left corner at (x, y), mapped by the transform.
    virtual void draw(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& font,
                      Rgba color, const Affine& transform) = 0;
    // The user-interface family of the current language at this size.
    virtual TextStyle ui_font(float size) = 0;
};

// One line of a laid-out block: the code points [begin, end) it holds (a line feed that ends it and the
// white space that hangs past a wrap belong to it), its top, height and baseline in text space.
struct TextLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    float top = 0;
    float height = 0;
    float baseline = 0;  // from the line's top
    bool operator==(const TextLine&) const = default;
};

// A laid-out block: its measured size (trailing white space excluded, each side at least 1) and lines.
// A text ending in a line feed has an empty last line; the empty text has one empty line.
struct TextBlock {
    TextSize size;
    std::vector<TextLine> lines;
};

// Where the caret before a code point index stands: x, the top of its line and the line's height.
struct CaretPosition {
    float x = 0;
    float top = 0;
    float height = 0;
    bool operator==(const CaretPosition&) const = default;
};

// The full engine. Wrapping, when given, breaks lines at max(wrap, 1) pixels; without it a text breaks
// only at line feeds. Every call is safe from any thread. The platform engines keep a few recent
// layouts (and what they rasterised) within `TextCacheLimits`, so the measure, carets, hit tests and
// drawing of one string share one layout; what they answer is what a fresh layout would answer.
class TextEngine : public TextPainter {
  public:
    virtual TextSize measure_wrapped(std::string_view text, const TextStyle& style,
                                     std::optional<float> wrap) = 0;
    // Draws the laid-out text with its top-left corner at (x, y) in text space, mapped to the canvas by
    // `transform`, in the straight colour, anti-aliased source-over. The text lands on the nearest canvas
    // pixels, so a fractional position draws exactly like the whole one (no blur). DirectWrite renders
    // the glyphs upright into a bitmap and puts each of its pixels on the canvas pixel nearest to where
    // the transform takes it (no resampling, so a scale above 1 leaves gaps); the stand-in
    // engines fill the transformed outlines. Never fails: whatever cannot be laid out leaves the canvas
    // unchanged.
    virtual void draw_wrapped(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                              Rgba color, const Affine& transform, std::optional<float> wrap) = 0;
    virtual TextBlock layout_block(std::string_view text, const TextStyle& style,
                                   std::optional<float> wrap) = 0;
    // `index` is clamped to the number of code points. The caret at a soft wrap stands at the start of the
    // next line; after a line feed, at the start of the following line.
    virtual CaretPosition caret_position(std::string_view text, const TextStyle& style,
                                         std::optional<float> wrap, std::size_t index) = 0;
    // The caret index nearest to a point in text space (points beyond the text clamp to its lines).
    virtual std::size_t hit_test(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                                 PointF point) = 0;
    // The installed font families, sorted by their UTF-8 bytes, unique, never empty; built once per engine
    // and valid for the engine's life.
    virtual std::span<const std::string> font_families() = 0;

    TextSize measure(std::string_view text, const TextStyle& font) final {
        return measure_wrapped(text, font, std::nullopt);
    }
    void draw(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& font, Rgba color,
              const Affine& transform) final {
        draw_wrapped(canvas, x, y, text, font, color, transform, std::nullopt);
    }
    TextStyle ui_font(float size) override;
};

// How much an engine keeps of its recent work; a bound of 0 keeps nothing of that kind, and the engine
// then lays out (or rasterises) every call afresh.
struct TextCacheLimits {
    std::size_t layouts = 16;                         // laid-out texts (text, style, wrap, UI language)
    std::size_t layout_bytes = std::size_t{8} << 20;  // their estimated size
    // Rasterised coverage of drawn texts, colour-free; an engine that also keeps the lines of a text
    // apart (FreeType) keeps up to 8 times as many line pieces. All of it within coverage_bytes.
    std::size_t coverages = 8;
    std::size_t coverage_bytes = std::size_t{16} << 20;
    // Decomposed glyph outlines (outline-filling engines); a full store starts over.
    std::size_t glyph_outlines = 8192;
    std::size_t glyph_outline_bytes = std::size_t{4} << 20;
    static TextCacheLimits none() { return {0, 0, 0, 0, 0, 0}; }
};

// What an engine holds now, within its limits.
struct TextCacheUsage {
    std::size_t layouts = 0;
    std::size_t layout_bytes = 0;
    std::size_t coverages = 0;
    std::size_t coverage_bytes = 0;
    std::size_t glyph_outlines = 0;
    std::size_t glyph_outline_bytes = 0;
};

// ---- The process-wide engine ------------------------------------------------------------------------

// The engine every entry point below uses: the installed one, or the estimating engine. The program
// installs its platform engine at start-up, before any thread draws; the engine must live as long as the
// process (or until it is replaced). Passing null goes back to the estimating engine.
TextEngine& text_engine();
void install_text_engine(TextEngine* engine);
// The engine without a text system: estimates, draws nothing, carets by `estimate_text_block`, and the
// one-family list ["Microsoft YaHei UI"].
TextEngine& estimating_text_engine();

// ---- Entry points -----------------------------------------------------------------------------------

TextSize measure_text_wrapped(std::string_view text, const TextStyle& style, std::optional<float> wrap);
// The one-line measurement every painter uses.
TextSize measure_text(std::string_view text, const TextStyle& style);
void rasterize_text(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                    Rgba color, const Affine& transform, std::optional<float> wrap);
void draw_text(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style, Rgba color,
               const Affine& transform = {});

// A text drawn once into its own canvas (watermark tiles): max(ceil(w), 1) x max(ceil(h), 1) pixels,
// transparent, the text at (0, 0); with the measured size. None when the measured size is not positive
// or the canvas cannot be made.
struct RenderedText {
    Canvas canvas;
    TextSize size;
};
std::optional<RenderedText> render_text_canvas(std::string_view text, const TextStyle& style, Rgba color);

// The UI family of a language ("Microsoft YaHei UI", "Microsoft JhengHei UI", "Segoe UI", "Yu Gothic UI").
std::string_view ui_font_family(UiLanguage lang);
// That family of the current UI language at `size` pixels, regular.
TextStyle ui_font(float size);
// "Consolas" at `size` pixels, regular.
TextStyle mono_font(float size);
// The installed families (see TextEngine::font_families); the overlay's font list reads it.
std::span<const std::string> font_family_list();

// ---- Estimates (no text system, or a layout that failed) -------------------------------------------

// Characters of four UTF-8 bytes count twice: width = max(units x size x 0.9 + size, 1), height 1.4 x size.
TextSize estimate_text_size(std::string_view text, float size);
// With a positive wrap narrower than the estimate: ceil(width / wrap) lines of the wrap's width.
TextSize estimate_text_wrapped(std::string_view text, float size, std::optional<float> wrap);
// The end of the first n code points of a multi-line text: the width of its last line (0 when that line
// is empty) and 1.4 x size per line.
TextSize estimate_text_block(std::string_view text, float size, std::size_t n);

// ---- Helpers the engines share ----------------------------------------------------------------------

// The sorted, unique list of family names as the font list shows them: names trimmed of white space,
// empty ones and vertical-writing ones (beginning with "@") dropped; ["Microsoft YaHei UI"] when nothing
// is left.
std::vector<std::string> build_font_family_list(std::span<const std::string> names);
// Families tried, in order, when a requested family is not installed or lacks a character: the UI family
// of the language first, then the other UI and common families, CJK families in the language's order.
std::span<const std::string_view> fallback_families(UiLanguage lang);
// The language whose UI family `family` names (ignoring ASCII case), else the current UI language: a
// missing UI family falls back in its own language's order ("Microsoft JhengHei UI" to another CJK font).
UiLanguage fallback_language(std::string_view family);
// The text as code points (malformed UTF-8 becomes U+FFFD, as in utf.h).
std::u32string decode_code_points(std::string_view text);
// The UTF-16 offset of code point `index` (clamped to the length) and back; an offset inside a
// surrogate pair counts the whole pair.
std::size_t utf16_offset_of(std::u16string_view text, std::size_t index);
std::size_t code_point_index_of(std::u16string_view text, std::size_t utf16_offset);

}  // namespace velmora
