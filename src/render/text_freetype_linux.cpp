// text_freetype_linux.cpp: the FreeType + HarfBuzz text engine of the native build: font discovery,
// family resolution and per-character fallback, shaping into clusters, the shared line layout, and glyph
// outlines filled through the drawing module; with the recent layouts, glyph outlines and the coverage
// of recent drawings (whole texts and their lines) it keeps, and the blends that draw a kept coverage
// exactly as cairo's fill would.
#include "render/text_freetype_linux.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <cairo.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "render/draw.h"
#include "render/text_cache.h"
#include "render/text_layout.h"

namespace velmora {

namespace {

// The replacements of the Wine test prefix, so both test builds draw the same families.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"Segoe UI", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Consolas", "Liberation Mono"},
    {"Courier New", "Liberation Mono"},
    {"Microsoft YaHei UI", "Droid Sans Fallback"},
    {"Yu Gothic UI", "Droid Sans Fallback"},
};

constexpr const char* kFontDirs[] = {"/usr/share/fonts", "/usr/local/share/fonts"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct FontFile {
    std::string path;
    long index = 0;
    std::string family;
    bool bold = false;
    bool italic = false;
    FT_Face face = nullptr;  // opened on first use
    // HarfBuzz's font over the face, made on first shaping and kept: its face holds the shape plans and
    // its advance cache, which a font made per call would build again every time.
    hb_font_t* shaper = nullptr;
};

struct PlacedGlyph {
    FontFile* font = nullptr;
    unsigned glyph = 0;
    float dx = 0;  // from the cluster's left edge on the baseline
    float dy = 0;  // up, as FreeType measures
};

struct Shaped {
    LineLayout layout;
    std::vector<std::vector<PlacedGlyph>> glyphs;  // per cluster
    bool synth_bold = false;
    bool synth_italic = false;
    float size = 0;
};

// What a laid-out text holds, roughly, for the cache's byte bound.
std::size_t bytes_of(const Shaped& s, std::size_t text_bytes) {
    std::size_t n = sizeof(Shaped) + text_bytes + s.layout.block.lines.size() * sizeof(TextLine);
    n += s.layout.clusters.size() * (sizeof(LayoutCluster) + sizeof(std::size_t) + sizeof(float));
    for (const auto& g : s.glyphs) n += sizeof(g) + g.size() * sizeof(PlacedGlyph);
    return n;
}

// A glyph's outline as FreeType decomposed it (26.6 units, synthetic bold and slant applied), replayed
// at each origin exactly as the decomposition would have been drawn.
struct GlyphOutline {
    enum class Op : std::uint8_t { Move, Line, Conic, Cubic };
    std::vector<Op> ops;
    std::vector<FT_Vector> points;  // 1 for Move and Line, 2 for Conic, 3 for Cubic
    bool even_odd = false;
};

struct OutlineKey {
    const FontFile* font;
    unsigned glyph;
    float size;
    bool bold;
    bool italic;
    auto operator<=>(const OutlineKey&) const = default;
};

// The coverage of a drawing under a whole-pixel translation, independent of its colour: one byte per
// pixel of the rectangle (x, y, width, height) in canvas pixels.
struct Coverage {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
    int ink_top = 0, ink_bottom = 0;  // the canvas rows [top, bottom) holding any coverage
};

struct CoverageKey {
    TextLayoutKey layout;
    double tx = 0, ty = 0;
    bool operator==(const CoverageKey&) const = default;
};

// A drawn text's coverage: one piece for the whole text, or one per line when no two lines have ink in
// a common row (then blending the pieces one after the other is blending the whole).
struct DrawnText {
    std::vector<std::shared_ptr<const Coverage>> pieces;
};

// One glyph at its place in text space.
struct GlyphAt {
    const FontFile* font;
    unsigned glyph;
    float x, y;
    bool operator==(const GlyphAt&) const = default;
};

// What a line's coverage depends on: its glyphs where they stand, the size and synthetic styles, the
// fill rule of the whole text and the translation. A line that stays where it was when the text around
// it changes (typing after it) keeps its coverage.
struct LineCoverageKey {
    std::vector<GlyphAt> glyphs;
    float size = 0;
    bool synth_bold = false, synth_italic = false, even_odd = false;
    double tx = 0, ty = 0;
    bool operator==(const LineCoverageKey&) const = default;
};

// A mask larger than this is not made; the text is filled directly (1 Mi pixels = 1 MiB).
constexpr std::int64_t kMaxCoveragePixels = std::int64_t{1} << 20;

// The premultiplied pixel cairo paints a straight colour as (its own rounding).
std::uint32_t cairo_solid_pixel(Rgba color) {
    std::uint32_t pixel = 0;
    cairo_surface_t* one = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&pixel),
                                                               CAIRO_FORMAT_ARGB32, 1, 1, 4);
    cairo_t* cr = cairo_create(one);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(one);
    cairo_surface_destroy(one);
    return pixel;
}

// The blends cairo's image compositor applies when it fills a path in a solid colour, OVER, per pixel of
// coverage a: an opaque colour is interpolated (lerp8x4), any other is composited source-over through
// the coverage (pixman's in and over). Two 8-bit channels at a time, as there.
constexpr std::uint32_t kRb = 0x00ff00ff;
inline std::uint32_t mul8x2_8(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = (x & kRb) * a + 0x007f007f;
    return ((t + ((t >> 8) & kRb)) >> 8) & kRb;
}
inline std::uint32_t add8x2_8x2(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x + y;
    t |= 0x01000100 - ((t >> 8) & kRb);
    return t & kRb;
}
inline std::uint32_t lerp8x4(std::uint32_t src, std::uint32_t a, std::uint32_t dst) {
    return add8x2_8x2(mul8x2_8(src, a), mul8x2_8(dst, 255 - a)) |
           add8x2_8x2(mul8x2_8(src >> 8, a), mul8x2_8(dst >> 8, 255 - a)) << 8;
}
inline std::uint32_t mul_un8x4(std::uint32_t x, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t t = ((x >> shift) & 0xff) * a + 0x80;
        out |= (((t + (t >> 8)) >> 8) & 0xff) << shift;
    }
    return out;
}
inline std::uint32_t over_un8x4(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t d = mul_un8x4(dst, 255 - (src >> 24));
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min<std::uint32_t>(((d >> shift) & 0xff) + ((src >> shift) & 0xff), 255) << shift;
    return out;
}

// The coverage blended into the canvas (its rows, and of a row-band view only the band's) as cairo would
// have filled the path it was rasterised from.
void blend_coverage(Canvas& canvas, const Coverage& c, Rgba color) {
    const std::uint32_t pixel = cairo_solid_pixel(color);
    const bool opaque = (pixel >> 24) == 255;
    const int x0 = std::max(c.x, 0), x1 = std::min(c.x + c.width, canvas.width());
    const int y0 = std::max(c.y, canvas.clip_top()), y1 = std::min(c.y + c.height, canvas.clip_bottom());
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* m = c.alpha.data() + std::size_t(y - c.y) * std::size_t(c.width);
        std::uint32_t* row = canvas.row(y);
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t a = m[x - c.x];
            if (a == 0) continue;
            std::uint32_t& d = row[x];
            if (opaque)
                d = a == 255 ? pixel : lerp8x4(pixel, a, d);
            else
                d = over_un8x4(a == 255 ? pixel : mul_un8x4(pixel, a), d);
        }
    }
}

// The path as the painter gives it to cairo.
void append_to_cairo(cairo_t* cr, const Path& path) {
    const auto pts = path.points();
    std::size_t i = 0;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
            case Path::Verb::Move:
                cairo_move_to(cr, pts[i].x, pts[i].y);
                ++i;
                break;
            case Path::Verb::Line:
                cairo_line_to(cr, pts[i].x, pts[i].y);
                ++i;
                break;
            case Path::Verb::Cubic:
                cairo_curve_to(cr, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                               pts[i + 2].y);
                i += 3;
                break;
            case Path::Verb::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

// The path's coverage under a whole-pixel translation (tx, ty), rasterised by cairo into an A8 mask of
// its bounds (the same scan conversion as a fill on the canvas, shifted by whole pixels); none when the
// path is unusable or the mask would be too large.
std::optional<Coverage> rasterize_coverage(const Path& path, bool even_odd, double tx, double ty) {
    const auto bounds = path.bounds();
    if (!bounds || !path.all_finite()) return std::nullopt;
    const double left = std::floor(double(bounds->left) + tx) - 1,
                 top = std::floor(double(bounds->top) + ty) - 1;
    const double right = std::ceil(double(bounds->right) + tx) + 1,
                 bottom = std::ceil(double(bounds->bottom) + ty) + 1;
    if (!(left > -1e9 && top > -1e9 && right < 1e9 && bottom < 1e9)) return std::nullopt;
    const std::int64_t w = std::int64_t(right - left), h = std::int64_t(bottom - top);
    if (w <= 0 || h <= 0 || w * h > kMaxCoveragePixels) return std::nullopt;
    Coverage c{int(left), int(top), int(w), int(h), {}};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, c.width);
    std::vector<unsigned char> data(std::size_t(stride) * std::size_t(h), 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_A8, c.width, c.height, stride);
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, 0, 0, 1, tx - left, ty - top);
    cairo_set_matrix(cr, &m);
    append_to_cairo(cr, path);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!ok) return std::nullopt;
    c.alpha.resize(std::size_t(w) * std::size_t(h));
    c.ink_top = c.y + c.height;
    c.ink_bottom = c.y;
    for (std::int64_t y = 0; y < h; ++y) {
        const unsigned char* row = data.data() + y * stride;
        std::copy_n(row, w, c.alpha.data() + y * w);
        if (std::any_of(row, row + w, [](unsigned char v) { return v != 0; })) {
            c.ink_top = std::min(c.ink_top, c.y + int(y));
            c.ink_bottom = c.y + int(y) + 1;
        }
    }
    return c;
}

// Whether cairo would take the path for boxes (every segment horizontal or vertical), which it fills by
// another rule: a line of such glyphs alone must not be rasterised apart from the rest of its text.
bool rectilinear(const Path& path) {
    const auto pts = path.points();
    std::size_t i = 0;
    PointF at{}, start{};
    for (Path::Verb v : path.verbs()) {
        switch (v) {
            case Path::Verb::Move:
                at = start = pts[i++];
                break;
            case Path::Verb::Line:
                if (pts[i].x != at.x && pts[i].y != at.y) return false;
                at = pts[i++];
                break;
            case Path::Verb::Cubic:
                return false;
            case Path::Verb::Close:
                if (start.x != at.x && start.y != at.y) return false;
                at = start;
                break;
        }
    }
    return true;
}

class FreeTypeTextEngine final : public TextEngine {
  public:
    explicit FreeTypeTextEngine(const TextCacheLimits& limits)
        : limits_(limits),
          layouts_(limits.layouts, limits.layout_bytes),
          coverages_(limits.coverages, limits.coverage_bytes / 2),
          line_coverages_(limits.coverages * 8, limits.coverage_bytes / 2) {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        scan();
    }
    ~FreeTypeTextEngine() override {
        for (FontFile& f : files_) {
            if (f.shaper) hb_font_destroy(f.shaper);
            if (f.face) FT_Done_Face(f.face);
        }
        if (library_) FT_Done_FreeType(library_);
    }

    TextSize measure_wrapped(std::string_view text, const TextStyle& style,
                             std::optional<float> wrap) override {
        if (!resolve(style)) return estimate_text_wrapped(text, style.size, wrap);
        return shaped(text, style, wrap)->layout.block.size;
    }

    // The glyph outlines filled in one path. Under a whole-pixel translation (every text the overlay
    // and the windows draw) the path's coverage is kept instead, rasterised by cairo as the fill would
    // be and blended as the fill blends (the same pixels): drawing the same text at the same place again
    // rasterises nothing, and a changed text rasterises only the lines that changed.
    void draw_wrapped(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                      Rgba color, const Affine& transform, std::optional<float> wrap) override {
        if (!resolve(style)) return;
        const Affine placed = snapped_text_transform(x, y, transform);
        const bool shifted = placed.sx == 1 && placed.sy == 1 && placed.kx == 0 && placed.ky == 0 &&
                             std::fabs(placed.tx) < 1e8 && std::fabs(placed.ty) < 1e8 &&
                             placed.tx == std::floor(placed.tx) && placed.ty == std::floor(placed.ty);
        if (shifted && coverages_.enabled()) {
            CoverageKey key{layout_key(text, style, wrap), placed.tx, placed.ty};
            auto kept = coverages_.find(key);
            if (!kept) {
                kept = drawn_text(*shaped(text, style, wrap), placed.tx, placed.ty);
                if (kept) {
                    std::size_t bytes = sizeof(DrawnText) + key.layout.text.size();
                    for (const auto& p : kept->pieces) bytes += sizeof(Coverage) + p->alpha.size();
                    coverages_.insert(std::move(key), kept, bytes);
                }
            }
            if (kept) {
                if (color.a != 0)
                    for (const auto& piece : kept->pieces) blend_coverage(canvas, *piece, color);
                return;
            }
        }
        const auto s = shaped(text, style, wrap);
        bool even_odd = false;
        const Path path = glyph_path(*s, 0, s->glyphs.size(), even_odd);
        if (path.empty()) return;
        fill_path(canvas, path, Paint::solid(color), even_odd ? FillRule::EvenOdd : FillRule::NonZero,
                  placed);
    }

    TextBlock layout_block(std::string_view text, const TextStyle& style,
                           std::optional<float> wrap) override {
        if (!resolve(style)) return estimating_text_engine().layout_block(text, style, wrap);
        return shaped(text, style, wrap)->layout.block;
    }

    CaretPosition caret_position(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                                 std::size_t index) override {
        if (!resolve(style)) return estimating_text_engine().caret_position(text, style, wrap, index);
        return caret_in_layout(shaped(text, style, wrap)->layout, index);
    }

    std::size_t hit_test(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                         PointF point) override {
        if (!resolve(style)) return estimating_text_engine().hit_test(text, style, wrap, point);
        return hit_test_layout(shaped(text, style, wrap)->layout, point);
    }

    std::span<const std::string> font_families() override { return families_; }

    std::string resolved_family(const TextStyle& style) {
        const FontFile* f = resolve(style);
        return f ? f->family : std::string();
    }

    TextCacheUsage cache_usage() {
        TextCacheUsage u;
        u.layouts = layouts_.size();
        u.layout_bytes = layouts_.bytes();
        u.coverages = coverages_.size() + line_coverages_.size();
        u.coverage_bytes = coverages_.bytes() + line_coverages_.bytes();
        std::lock_guard lock(mutex_);
        u.glyph_outlines = outlines_.size();
        u.glyph_outline_bytes = outline_bytes_;
        return u;
    }

  private:
    void scan() {
        std::vector<std::string> paths;
        for (const char* dir : kFontDirs) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                const std::string ext = lower(it->path().extension().string());
                if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") paths.push_back(it->path().string());
            }
        }
        std::sort(paths.begin(), paths.end());  // the same order on every run
        std::vector<std::string> names;
        for (const std::string& path : paths) {
            long count = 1;
            for (long i = 0; i < count; ++i) {
                FT_Face face = nullptr;
                if (FT_New_Face(library_, path.c_str(), i, &face) != 0) break;
                count = face->num_faces;
                if (face->family_name && FT_IS_SCALABLE(face)) {
                    files_.push_back({path, i, face->family_name,
                                      (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                                      (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, nullptr});
                    names.push_back(face->family_name);
                }
                FT_Done_Face(face);
            }
        }
        for (std::size_t i = 0; i < files_.size(); ++i) by_family_[lower(files_[i].family)].push_back(i);
        families_ = build_font_family_list(names);
    }

    // The installed family of a name, through the aliases; none when neither is installed.
    const std::vector<std::size_t>* installed(std::string_view family) const {
        auto it = by_family_.find(lower(family));
        if (it != by_family_.end()) return &it->second;
        for (const auto& [from, to] : kAliases) {
            if (lower(from) == lower(family)) {
                it = by_family_.find(lower(to));
                if (it != by_family_.end()) return &it->second;
            }
        }
        return nullptr;
    }

    FontFile* best_face(const std::vector<std::size_t>& members, bool bold, bool italic) {
        FontFile* best = nullptr;
        int best_score = -1;
        for (std::size_t i : members) {
            FontFile& f = files_[i];
            const int score = (f.bold == bold ? 2 : 0) + (f.italic == italic ? 1 : 0);
            if (score > best_score) best = &f, best_score = score;
        }
        return best;
    }

    // Reads only what scan() built (the faces it may open are not touched), so it needs no lock.
    FontFile* resolve(const TextStyle& style) {
        if (files_.empty()) return nullptr;
        const std::vector<std::size_t>* members = installed(style.family);
        for (std::size_t k = 0; !members; ++k) {
            const auto chain = fallback_families(fallback_language(style.family));
            if (k < chain.size()) {
                members = installed(chain[k]);
            } else {
                members = &by_family_.begin()->second;
            }
        }
        return best_face(*members, style.bold, style.italic);
    }

    FT_Face open(FontFile& f) {
        if (!f.face && FT_New_Face(library_, f.path.c_str(), f.index, &f.face) != 0) f.face = nullptr;
        return f.face;
    }

    bool has_char(FontFile& f, char32_t c) {
        FT_Face face = open(f);
        return face && FT_Get_Char_Index(face, c) != 0;
    }

    // The font for a character the requested one lacks: the fallback families first, then any font.
    FontFile* fallback_for(char32_t c, UiLanguage lang, bool bold, bool italic) {
        const auto key = std::make_tuple(c, lang, bold, italic);
        if (auto it = fallback_cache_.find(key); it != fallback_cache_.end()) return it->second;
        FontFile* found = nullptr;
        for (std::string_view fam : fallback_families(lang)) {
            const auto* members = installed(fam);
            if (!members) continue;
            FontFile* f = best_face(*members, bold, italic);
            if (f && has_char(*f, c)) {
                found = f;
                break;
            }
        }
        for (std::size_t i = 0; !found && i < files_.size(); ++i)
            if (has_char(files_[i], c)) found = &files_[i];
        fallback_cache_.emplace(key, found);
        return found;
    }

    static bool usable_size(float size) { return size > 0 && size <= 16384 && std::isfinite(size); }

    // The kept HarfBuzz font of an open face, told of the face's current size.
    hb_font_t* shaper_of(FontFile& f, FT_Face face) {
        if (!f.shaper) {
            f.shaper = hb_ft_font_create_referenced(face);
            hb_ft_font_set_load_flags(f.shaper, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        } else {
            hb_ft_font_changed(f.shaper);
        }
        return f.shaper;
    }

    void set_size(FT_Face face, float size) {
        FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
    }

    Shaped shape(std::string_view text, const TextStyle& style, std::optional<float> wrap) {
        Shaped out;
        const std::u32string cps = decode_code_points(text);
        FontFile* primary = resolve(style);
        const UiLanguage lang = fallback_language(style.family);
        FT_Face pface = open(*primary);
        const bool sized = pface && usable_size(style.size);
        out.size = sized ? style.size : 0;
        out.synth_bold = style.bold && !primary->bold;
        out.synth_italic = style.italic && !primary->italic;

        // Runs of one font, each line feed a run of its own.
        struct Run {
            std::size_t begin, end;
            FontFile* font;
        };
        std::vector<Run> runs;
        for (std::size_t i = 0; i < cps.size(); ++i) {
            FontFile* f = primary;
            if (cps[i] != U'\n' && !has_char(*primary, cps[i])) {
                if (!runs.empty() && runs.back().font && has_char(*runs.back().font, cps[i])) {
                    f = runs.back().font;
                } else if (FontFile* fb = fallback_for(cps[i], lang, style.bold, style.italic)) {
                    f = fb;
                }
            }
            if (cps[i] == U'\n') f = nullptr;
            if (runs.empty() || runs.back().font != f || !f) {
                runs.push_back({i, i + 1, f});
            } else {
                runs.back().end = i + 1;
            }
        }

        std::vector<LayoutCluster> clusters;
        std::vector<std::size_t> starts;
        hb_buffer_t* buf = hb_buffer_create();
        for (const Run& run : runs) {
            if (!run.font) {  // a line feed
                clusters.push_back({run.begin, 1, 0, false, true, false});
                out.glyphs.emplace_back();
                starts.push_back(run.begin);
                continue;
            }
            FT_Face face = open(*run.font);
            if (!face || !sized) {
                for (std::size_t i = run.begin; i < run.end; ++i) {
                    clusters.push_back({i, 1, 0, is_layout_space(cps[i]), false, false});
                    out.glyphs.emplace_back();
                    starts.push_back(i);
                }
                continue;
            }
            set_size(face, style.size);
            hb_font_t* font = shaper_of(*run.font, face);
            hb_buffer_clear_contents(buf);
            hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(cps.data()), int(cps.size()),
                                unsigned(run.begin), int(run.end - run.begin));
            hb_buffer_guess_segment_properties(buf);
            // Left to right always: the stand-in serves tests of left-to-right text only.
            hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
            hb_shape(font, buf, nullptr, 0);
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
            for (unsigned g = 0; g < n;) {
                const std::size_t begin = info[g].cluster;
                unsigned h = g;
                float pen = 0;
                std::vector<PlacedGlyph> placed;
                while (h < n && info[h].cluster == begin) {
                    placed.push_back({run.font, info[h].codepoint, pen + float(pos[h].x_offset) / 64,
                                      float(pos[h].y_offset) / 64});
                    pen += float(pos[h].x_advance) / 64;
                    ++h;
                }
                const std::size_t end = h < n ? std::size_t(info[h].cluster) : run.end;
                const std::size_t count = end > begin ? end - begin : 1;
                clusters.push_back({begin, count, pen, is_layout_space(cps[begin]), false, false});
                out.glyphs.push_back(std::move(placed));
                starts.push_back(begin);
                g = h;
            }
        }
        hb_buffer_destroy(buf);

        const std::vector<bool> breaks = break_opportunities(cps, starts);
        for (std::size_t k = 0; k < clusters.size(); ++k) clusters[k].break_before = breaks[k];
        // Line height and baseline from the requested font (hhea ascender, descender and line gap).
        float height = 0, ascent = 0;
        if (sized && pface->units_per_EM > 0) {
            const float em = style.size / float(pface->units_per_EM);
            height = float(pface->height) * em;
            ascent = float(pface->ascender) * em;
        }
        out.layout = layout_lines(std::move(clusters), cps.size(), height, ascent, wrap);
        return out;
    }

    TextLayoutKey layout_key(std::string_view text, const TextStyle& style, std::optional<float> wrap) const {
        return TextLayoutKey{std::string(text), style, wrap, current_ui_language()};
    }

    // The text laid out: a kept layout, or a new one (kept when it fits the cache).
    std::shared_ptr<const Shaped> shaped(std::string_view text, const TextStyle& style,
                                         std::optional<float> wrap) {
        std::optional<TextLayoutKey> key;
        if (layouts_.enabled()) {
            key = layout_key(text, style, wrap);
            if (auto kept = layouts_.find(*key)) return kept;
        }
        std::shared_ptr<const Shaped> s;
        {
            std::lock_guard lock(mutex_);
            s = std::make_shared<const Shaped>(shape(text, style, wrap));
        }
        if (key) layouts_.insert(std::move(*key), s, bytes_of(*s, text.size()));
        return s;
    }

    // The outlines of the glyphs of clusters [from, to) at their places in text space, in one path;
    // `even_odd` reports whether any outline fills even-odd.
    Path glyph_path(const Shaped& s, std::size_t from, std::size_t to, bool& even_odd) {
        std::lock_guard lock(mutex_);
        Path path;
        for (std::size_t k = from; k < to; ++k) {
            const TextLine& line = s.layout.block.lines[s.layout.cluster_line[k]];
            for (const PlacedGlyph& g : s.glyphs[k]) {
                const PointF origin{s.layout.cluster_x[k] + g.dx, line.top + line.baseline - g.dy};
                even_odd |= append_outline(path, g, origin, s);
            }
        }
        return path;
    }

    // Whether the text's path fills even-odd (any of its outlines does), as glyph_path reports it.
    bool fills_even_odd(const Shaped& s) {
        std::lock_guard lock(mutex_);
        GlyphOutline scratch;
        for (const auto& cluster : s.glyphs)
            for (const PlacedGlyph& g : cluster)
                if (outline_of(g, s, scratch)->even_odd) return true;
        return false;
    }

    // The coverage of a laid-out text drawn under the whole-pixel translation (tx, ty): a piece per
    // line (each kept on its own, so lines that did not change are not rasterised again) when no two
    // lines have ink in a common row and no line alone would be filled as boxes; else one piece for the
    // whole text. None when nothing can be rasterised (the caller fills the path itself).
    std::shared_ptr<const DrawnText> drawn_text(const Shaped& s, double tx, double ty) {
        const bool even_odd = fills_even_odd(s);
        auto out = std::make_shared<DrawnText>();
        bool apart = true;
        for (std::size_t from = 0, to = 0; apart && from < s.glyphs.size(); from = to) {
            while (to < s.glyphs.size() && s.layout.cluster_line[to] == s.layout.cluster_line[from]) ++to;
            LineCoverageKey key{{}, s.size, s.synth_bold, s.synth_italic, even_odd, tx, ty};
            const TextLine& line = s.layout.block.lines[s.layout.cluster_line[from]];
            for (std::size_t k = from; k < to; ++k)
                for (const PlacedGlyph& g : s.glyphs[k])
                    key.glyphs.push_back(
                        {g.font, g.glyph, s.layout.cluster_x[k] + g.dx, line.top + line.baseline - g.dy});
            if (key.glyphs.empty()) continue;
            auto piece = line_coverages_.find(key);
            if (!piece) {
                bool unused = false;
                const Path path = glyph_path(s, from, to, unused);
                if (path.empty()) continue;  // glyphs without outlines (white space)
                auto c = rectilinear(path) ? std::nullopt : rasterize_coverage(path, even_odd, tx, ty);
                if (!c) {
                    apart = false;
                    break;
                }
                piece = std::make_shared<const Coverage>(std::move(*c));
                const std::size_t bytes =
                    sizeof(Coverage) + piece->alpha.size() + key.glyphs.size() * sizeof(GlyphAt);
                line_coverages_.insert(std::move(key), piece, bytes);
            }
            out->pieces.push_back(std::move(piece));
        }
        if (apart) {
            std::vector<std::pair<int, int>> rows;
            for (const auto& p : out->pieces)
                if (p->ink_top < p->ink_bottom) rows.emplace_back(p->ink_top, p->ink_bottom);
            std::sort(rows.begin(), rows.end());
            for (std::size_t i = 1; i < rows.size(); ++i)
                apart = apart && rows[i - 1].second <= rows[i].first;
        }
        if (apart) return out;
        out->pieces.clear();
        bool unused = false;
        const Path whole = glyph_path(s, 0, s.glyphs.size(), unused);
        if (whole.empty()) return out;
        auto c = rasterize_coverage(whole, even_odd, tx, ty);
        if (!c) return nullptr;
        out->pieces.push_back(std::make_shared<const Coverage>(std::move(*c)));
        return out;
    }

    // The glyph's outline as FreeType decomposes it at the layout's size; kept while the cache has room
    // (a full cache starts over).
    const GlyphOutline* outline_of(const PlacedGlyph& g, const Shaped& s, GlyphOutline& scratch) {
        const OutlineKey key{g.font, g.glyph, s.size, s.synth_bold, s.synth_italic};
        if (auto it = outlines_.find(key); it != outlines_.end()) return &it->second;
        scratch = decompose(g, s);
        const std::size_t bytes =
            sizeof(GlyphOutline) + 64 + scratch.ops.size() + scratch.points.size() * sizeof(FT_Vector);
        if (limits_.glyph_outlines == 0 || bytes > limits_.glyph_outline_bytes) return &scratch;
        if (outlines_.size() >= limits_.glyph_outlines ||
            outline_bytes_ + bytes > limits_.glyph_outline_bytes) {
            outlines_.clear();
            outline_bytes_ = 0;
        }
        outline_bytes_ += bytes;
        return &outlines_.emplace(key, std::move(scratch)).first->second;
    }

    GlyphOutline decompose(const PlacedGlyph& g, const Shaped& s) {
        GlyphOutline out;
        FT_Face face = open(*g.font);
        if (!face || s.size <= 0) return out;
        set_size(face, s.size);
        if (FT_Load_Glyph(face, g.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return out;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return out;
        FT_Outline* outline = &face->glyph->outline;
        if (s.synth_bold) {
            const FT_Pos strength = FT_Pos(std::lround(s.size * 64 / 24));
            FT_Outline_EmboldenXY(outline, strength, strength);
        }
        if (s.synth_italic) {
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // the slant FreeType's own oblique uses
            FT_Outline_Transform(outline, &shear);
        }
        using Op = GlyphOutline::Op;
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* u) {
            auto* o = static_cast<GlyphOutline*>(u);
            o->ops.push_back(Op::Move);
            o->points.push_back(*to);
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* u) {
            auto* o = static_cast<GlyphOutline*>(u);
            o->ops.push_back(Op::Line);
            o->points.push_back(*to);
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* u) {
            auto* o = static_cast<GlyphOutline*>(u);
            o->ops.push_back(Op::Conic);
            o->points.insert(o->points.end(), {*control, *to});
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
            auto* o = static_cast<GlyphOutline*>(u);
            o->ops.push_back(Op::Cubic);
            o->points.insert(o->points.end(), {*c1, *c2, *to});
            return 0;
        };
        FT_Outline_Decompose(outline, &funcs, &out);
        out.even_odd = (outline->flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
        return out;
    }

    // Adds one glyph's outline at its baseline origin; reports whether the outline fills even-odd.
    bool append_outline(Path& path, const PlacedGlyph& g, PointF origin, const Shaped& s) {
        GlyphOutline scratch;
        const GlyphOutline& o = *outline_of(g, s, scratch);
        const auto map = [&](const FT_Vector& v) {
            return PointF{origin.x + float(v.x) / 64, origin.y - float(v.y) / 64};
        };
        bool open = false;
        std::size_t i = 0;
        for (GlyphOutline::Op op : o.ops) {
            switch (op) {
                case GlyphOutline::Op::Move:
                    if (open) path.close();
                    path.move_to(map(o.points[i++]));
                    open = true;
                    break;
                case GlyphOutline::Op::Line:
                    path.line_to(map(o.points[i++]));
                    break;
                case GlyphOutline::Op::Conic:
                    path.quad_to(map(o.points[i]), map(o.points[i + 1]));
                    i += 2;
                    break;
                case GlyphOutline::Op::Cubic:
                    path.cubic_to(map(o.points[i]), map(o.points[i + 1]), map(o.points[i + 2]));
                    i += 3;
                    break;
            }
        }
        if (open) path.close();
        return o.even_odd;
    }

    // FreeType faces, the fallback and outline caches: not safe across threads. Held while a text is
    // shaped or its path built, never while it is filled.
    std::mutex mutex_;
    const TextCacheLimits limits_;
    RecentCache<TextLayoutKey, Shaped> layouts_;
    RecentCache<CoverageKey, DrawnText> coverages_;
    RecentCache<LineCoverageKey, Coverage> line_coverages_;
    std::map<OutlineKey, GlyphOutline> outlines_;
    std::size_t outline_bytes_ = 0;  // counted as in outline_of
    FT_Library library_ = nullptr;
    std::vector<FontFile> files_;
    std::map<std::string, std::vector<std::size_t>> by_family_;  // lower-case family -> files
    std::vector<std::string> families_;
    std::map<std::tuple<char32_t, UiLanguage, bool, bool>, FontFile*> fallback_cache_;
};

FreeTypeTextEngine& instance() {
    static FreeTypeTextEngine engine{TextCacheLimits{}};
    return engine;
}

}  // namespace

TextEngine& freetype_text_engine() { return instance(); }

std::unique_ptr<TextEngine> make_freetype_text_engine(const TextCacheLimits& limits) {
    return std::make_unique<FreeTypeTextEngine>(limits);
}

TextCacheUsage freetype_text_cache_usage(TextEngine& engine) {
    auto* ft = dynamic_cast<FreeTypeTextEngine*>(&engine);
    return ft ? ft->cache_usage() : TextCacheUsage{};
}

std::string freetype_resolved_family(const TextStyle& style) { return instance().resolved_family(style); }

}  // namespace velmora
