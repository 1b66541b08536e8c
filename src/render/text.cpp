// text.cpp: the process-wide text engine, the entry points on top of it, the estimates used without a
// text system, the estimating engine, and the helpers (font list, fallback order, indices) the engines share.
#include "render/text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <set>

#include "common/utf.h"
#include "render/text_layout.h"

namespace velmora {

namespace {

// Used both as the estimating engine's whole font list and as the entry build_font_family_list
// returns when no name is left.
constexpr std::string_view kDefaultFamily = "Microsoft YaHei UI";

// The engine without a text system. Its carets follow estimate_text_block; hit tests pick the nearest of
// those carets on the line under the point.
class EstimatingTextEngine final : public TextEngine {
  public:
    TextSize measure_wrapped(std::string_view text, const TextStyle& style,
                             std::optional<float> wrap) override {
        return estimate_text_wrapped(text, style.size, wrap);
    }
    void draw_wrapped(Canvas&, float, float, std::string_view, const TextStyle&, Rgba, const Affine&,
                      std::optional<float>) override {}
    // Cuts lines at line feeds only and works in code points, so that begin and end match the
    // indices taken by caret_position. At size 10 the text "ab\nc" gives the lines [0, 3) at top 0
    // and [3, 4) at top 14.
    TextBlock layout_block(std::string_view text, const TextStyle& style,
                           std::optional<float> wrap) override {
        TextBlock block{estimate_text_wrapped(text, style.size, wrap), {}};
        const std::u32string cps = decode_code_points(text);
        const float h = 1.4f * style.size;
        std::size_t begin = 0;
        // Runs one step past the last code point so that the text after the final line feed is
        // pushed too. This is why even an empty text yields one line, which hit_test relies on
        // when it takes size() - 1.
        for (std::size_t i = 0; i <= cps.size(); ++i) {
            if (i == cps.size() || cps[i] == U'\n') {
                const std::size_t end = i == cps.size() ? i : i + 1;
                const float top = float(block.lines.size()) * h;
                block.lines.push_back({begin, end, top, h, 1.1f * style.size});
                begin = end;
            }
        }
        return block;
    }
    // Measures the prefix before the caret: its width is x, and its height less one line is the
    // top of the line the caret is on. For "ab\nc" at size 10, index 3 gives x 0 and top 14, index
    // 4 gives x 19 and top 14. An index past the end acts as the end, because estimate_text_block
    // stops there.
    CaretPosition caret_position(std::string_view text, const TextStyle& style, std::optional<float>,
                                 std::size_t index) override {
        const TextSize end = estimate_text_block(text, style.size, index);
        const float h = 1.4f * style.size;
        return {end.width, end.height - h, h};
    }
    // Picks the line from y, then tries each caret index of that line and keeps the one nearest in
    // x. Each try measures the text again from its beginning, so the cost grows with the line's
    // length times the text before it.
    std::size_t hit_test(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                         PointF point) override {
        const TextBlock block = layout_block(text, style, wrap);
        const float h = 1.4f * style.size;
        // A size of 0 gives a line height of 0, and the test avoids dividing by it; every point
        // then falls on the first line.
        const float row = h > 0 ? std::floor(point.y / h) : 0;
        // Points above the text go to the first line and points below it to the last. The cap of
        // 1e9 comes before the cast because converting a float too large for the integer type is
        // undefined.
        const std::size_t line =
            row <= 0 ? 0 : std::min(block.lines.size() - 1, static_cast<std::size_t>(std::min(row, 1e9f)));
        const TextLine& l = block.lines[line];
        const std::u32string cps = decode_code_points(text);
        std::size_t last = l.end;
        // The index after a line feed is already the start of the next line, so the candidates
        // stop before it. On the first line of "ab\nc" they are 0, 1 and 2, although the line's
        // end is 3.
        if (last > l.begin && last <= cps.size() && cps[last - 1] == U'\n') --last;
        std::size_t best = l.begin;
        float best_d = INFINITY;
        for (std::size_t i = l.begin; i <= last; ++i) {
            const float d = std::fabs(caret_position(text, style, wrap, i).x - point.x);
            // The strict comparison keeps the lower index when two carets are equally far away.
            if (d < best_d) best = i, best_d = d;
        }
        return best;
    }
    std::span<const std::string> font_families() override {
        // Static, so the returned span stays valid after the call; the language makes its first
        // initialisation thread-safe.
        static const std::vector<std::string> list{std::string(kDefaultFamily)};
        return list;
    }
};

EstimatingTextEngine g_estimating;
// Not owned. Null means that no engine is installed and text_engine() answers with g_estimating.
std::atomic<TextEngine*> g_engine{nullptr};

}  // namespace

// The qualified name is needed: a plain ui_font(size) would find this member again and recurse
// without end.
TextStyle TextEngine::ui_font(float size) { return velmora::ui_font(size); }

// ---- The process-wide engine ------------------------------------------------------------------------

TextEngine& text_engine() {
    // The acquire load pairs with the release store in install_text_engine, so a thread that sees
    // the new pointer also sees the engine as it was fully built before installation.
    TextEngine* e = g_engine.load(std::memory_order_acquire);
    return e ? *e : g_estimating;
}

void install_text_engine(TextEngine* engine) { g_engine.store(engine, std::memory_order_release); }

TextEngine& estimating_text_engine() { return g_estimating; }

// ---- Entry points -----------------------------------------------------------------------------------

TextSize measure_text_wrapped(std::string_view text, const TextStyle& style, std::optional<float> wrap) {
    return text_engine().measure_wrapped(text, style, wrap);
}

TextSize measure_text(std::string_view text, const TextStyle& style) {
    return measure_text_wrapped(text, style, std::nullopt);
}

void rasterize_text(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                    Rgba color, const Affine& transform, std::optional<float> wrap) {
    text_engine().draw_wrapped(canvas, x, y, text, style, color, transform, wrap);
}

void draw_text(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style, Rgba color,
               const Affine& transform) {
    rasterize_text(canvas, x, y, text, style, color, transform, std::nullopt);
}

// Measures first, makes a canvas of that size, then draws with the same style and no wrap so that
// the drawing matches the measurement. While the estimating engine is in place the canvas has the
// estimated size and nothing is drawn on it.
std::optional<RenderedText> render_text_canvas(std::string_view text, const TextStyle& style, Rgba color) {
    const TextSize size = measure_text(text, style);
    // Written as a negated test so that a NaN side is refused as well; a plain "<= 0" would let it
    // through.
    if (!(size.width > 0 && size.height > 0)) return std::nullopt;
    // Bounded by the canvas's own limit, which refuses what cairo cannot hold.
    const auto side = [](float v) { return int(std::min(std::max(std::ceil(v), 1.0f), 1e9f)); };
    auto canvas = Canvas::create(side(size.width), side(size.height));
    if (!canvas) return std::nullopt;
    draw_text(*canvas, 0, 0, text, style, color, Affine{});
    return RenderedText{std::move(*canvas), size};
}

// The returned views point at string literals, so they never dangle. Each name must stay the first
// entry of the same language's list in fallback_families, and the names must differ from one
// another, since fallback_language finds a language by its name.
std::string_view ui_font_family(UiLanguage lang) {
    switch (lang) {
        case UiLanguage::ZhHans:
            return "Microsoft YaHei UI";
        case UiLanguage::ZhHant:
            return "Microsoft JhengHei UI";
        case UiLanguage::En:
            return "Segoe UI";
        case UiLanguage::Ja:
            return "Yu Gothic UI";
    }
    return "Segoe UI";
}

// The language is read on each call and the family copied into the style, so a style made earlier
// keeps its old family after the language changes.
TextStyle ui_font(float size) {
    return TextStyle{std::string(ui_font_family(current_ui_language())), size, false, false};
}

TextStyle mono_font(float size) { return TextStyle{"Consolas", size, false, false}; }

// The span belongs to the engine in place at the time of the call, so it should be fetched again
// after another engine is installed.
std::span<const std::string> font_family_list() { return text_engine().font_families(); }

// ---- Estimates --------------------------------------------------------------------------------------

TextSize estimate_text_size(std::string_view text, float size) {
    float units = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Counts lead bytes only, which avoids decoding: continuation bytes, 0x80 to 0xBF, match
        // neither branch and add nothing. One ASCII letter, one three-byte character and one
        // four-byte character make 4 units, which at size 10 is 4 x 9 + 10 = 46 wide and 14 high.
        if (b < 0x80 || (b >= 0xC0 && b <= 0xEF)) {
            units += 1;
        } else if (b >= 0xF0) {
            units += 2;
        }
    }
    return {std::max(units * size * 0.9f + size, 1.0f), 1.4f * size};
}

TextSize estimate_text_wrapped(std::string_view text, float size, std::optional<float> wrap) {
    TextSize s = estimate_text_size(text, size);
    // An absent, zero or negative wrap, or one at least as wide as the text, leaves the one-line
    // estimate as it is. A width of 46 with a wrap of 20 gives ceil(2.3) = 3 lines, so 20 wide
    // and, at size 10, 42 high.
    if (wrap && *wrap > 0 && *wrap < s.width) {
        const float lines = std::ceil(s.width / *wrap);
        s.width = std::max(*wrap, 1.0f);
        s.height *= std::max(lines, 1.0f);
    }
    return s;
}

TextSize estimate_text_block(std::string_view text, float size, std::size_t n) {
    // The prefix of n code points, in bytes.
    std::size_t end = 0, count = 0;
    while (end < text.size() && count < n) {
        // Steps over one lead byte and then its continuation bytes, so the prefix never ends
        // inside a character. When n exceeds the number of characters, the loop stops at the end
        // of the text.
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++count;
    }
    const std::string_view prefix = text.substr(0, end);
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(prefix.begin(), prefix.end(), '\n'));
    const std::size_t last_start = prefix.rfind('\n') == std::string_view::npos ? 0 : prefix.rfind('\n') + 1;
    const std::string_view last = prefix.substr(last_start);
    // The empty line is handled apart because estimate_text_size adds one size of padding even to
    // an empty text, which would put the caret at a line's start that far to the right.
    return {last.empty() ? 0.0f : estimate_text_size(last, size).width, 1.4f * size * float(lines)};
}

// ---- Shared helpers ---------------------------------------------------------------------------------

std::vector<std::string> build_font_family_list(std::span<const std::string> names) {
    std::set<std::string> set;  // std::string orders by its bytes, which is the list's order
    for (const std::string& name : names) {
        const auto first = name.find_first_not_of(" \t\r\n\f\v");
        // A name of white space only is skipped here, so the trimmed name has at least one
        // character and front() is valid. Trimming comes before the "@" test, so a vertical
        // variant with leading spaces is dropped too.
        if (first == std::string::npos) continue;
        const auto last = name.find_last_not_of(" \t\r\n\f\v");
        std::string trimmed = name.substr(first, last - first + 1);
        // Vertical-writing variants of CJK families are listed with a leading "@".
        if (trimmed.front() == '@') continue;
        set.insert(std::move(trimmed));
    }
    if (set.empty()) return {std::string(kDefaultFamily)};
    return {set.begin(), set.end()};
}

// The lists are static, so the returned spans stay valid for the whole run. Order is priority:
// each list starts with the family ui_font_family gives for that language and ends with the symbol
// and emoji fonts, which are therefore tried last.
std::span<const std::string_view> fallback_families(UiLanguage lang) {
    // The Windows families first (in the language's order of preference for CJK), then families that
    // stand in for them elsewhere, so the first installed one wins on any system.
    static constexpr std::string_view zh_hans[] = {"Microsoft YaHei UI",
                                                   "Microsoft YaHei",
                                                   "SimSun",
                                                   "Microsoft JhengHei UI",
                                                   "Yu Gothic UI",
                                                   "Segoe UI",
                                                   "Arial",
                                                   "Tahoma",
                                                   "Liberation Sans",
                                                   "DejaVu Sans",
                                                   "Droid Sans Fallback",
                                                   "Noto Sans CJK SC",
                                                   "Segoe UI Symbol",
                                                   "Segoe UI Emoji"};
    static constexpr std::string_view zh_hant[] = {"Microsoft JhengHei UI",
                                                   "Microsoft JhengHei",
                                                   "PMingLiU",
                                                   "Microsoft YaHei UI",
                                                   "Microsoft YaHei",
                                                   "Yu Gothic UI",
                                                   "Segoe UI",
                                                   "Arial",
                                                   "Tahoma",
                                                   "Liberation Sans",
                                                   "DejaVu Sans",
                                                   "Droid Sans Fallback",
                                                   "Noto Sans CJK TC",
                                                   "Segoe UI Symbol",
                                                   "Segoe UI Emoji"};
    static constexpr std::string_view en[] = {"Segoe UI",
                                              "Arial",
                                              "Tahoma",
                                              "Liberation Sans",
                                              "DejaVu Sans",
                                              "Microsoft YaHei UI",
                                              "Microsoft YaHei",
                                              "Yu Gothic UI",
                                              "Microsoft JhengHei UI",
                                              "Droid Sans Fallback",
                                              "Noto Sans CJK SC",
                                              "Segoe UI Symbol",
                                              "Segoe UI Emoji"};
    static constexpr std::string_view ja[] = {"Yu Gothic UI",
                                              "Meiryo UI",
                                              "Meiryo",
                                              "MS Gothic",
                                              "Microsoft YaHei UI",
                                              "Microsoft YaHei",
                                              "Segoe UI",
                                              "Arial",
                                              "Tahoma",
                                              "Liberation Sans",
                                              "DejaVu Sans",
                                              "Droid Sans Fallback",
                                              "Noto Sans CJK JP",
                                              "Segoe UI Symbol",
                                              "Segoe UI Emoji"};
    switch (lang) {
        case UiLanguage::ZhHans:
            return zh_hans;
        case UiLanguage::ZhHant:
            return zh_hant;
        case UiLanguage::Ja:
            return ja;
        // English leaves the switch and shares the final return with any value outside the
        // enumeration.
        case UiLanguage::En:
            break;
    }
    return en;
}

// Sizes are compared before std::equal, which reads as many characters from b as a has. The casts
// to unsigned char are needed because std::tolower is undefined for negative values. "segoe ui"
// gives En whatever the current language is, while "Arial" matches no UI family and gives the
// current one.
UiLanguage fallback_language(std::string_view family) {
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (UiLanguage lang : {UiLanguage::ZhHans, UiLanguage::ZhHant, UiLanguage::En, UiLanguage::Ja})
        if (same(family, ui_font_family(lang))) return lang;
    return current_ui_language();
}

std::u32string decode_code_points(std::string_view text) {
    const std::u16string u = utf8_to_utf16(text);
    std::u32string out;
    out.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        const char16_t c = u[i];
        // Joins a high and a low surrogate into one code point: 0xD83D 0xDE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The bounds test comes before u[i + 1] is read, and a
        // surrogate without its partner is passed on as a single unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {
bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

// Walks from the start, taking two units for a surrogate pair and one for anything else. This must
// stay the pairing rule of decode_code_points, or the indices of the two would drift apart. With
// "a", one surrogate pair and "b", index 2 gives offset 3, and index 9 gives the length, 4.
std::size_t utf16_offset_of(std::u16string_view text, std::size_t index) {
    std::size_t off = 0;
    for (std::size_t n = 0; n < index && off < text.size(); ++n) {
        off +=
            is_high_surrogate(text[off]) && off + 1 < text.size() && is_low_surrogate(text[off + 1]) ? 2 : 1;
    }
    return off;
}

// Counts the code points that begin before the offset. In the same four-unit text, offset 1 gives
// 1, while offset 2, between the two halves of the pair, and offset 3 both give 2.
std::size_t code_point_index_of(std::u16string_view text, std::size_t utf16_offset) {
    std::size_t n = 0;
    for (std::size_t off = 0; off < utf16_offset && off < text.size(); ++n) {
        off +=
            is_high_surrogate(text[off]) && off + 1 < text.size() && is_low_surrogate(text[off + 1]) ? 2 : 1;
    }
    return n;
}

}  // namespace velmora
