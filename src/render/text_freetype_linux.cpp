// text_freetype_linux.cpp: the FreeType + HarfBuzz text engine of the native build: font discovery,
// family resolution and per-character fallback, shaping into clusters, the shared line layout, and glyph
// outlines filled through the drawing module.
#include "render/text_freetype_linux.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "render/draw.h"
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

class FreeTypeTextEngine final : public TextEngine {
  public:
    FreeTypeTextEngine() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        scan();
    }
    ~FreeTypeTextEngine() override {
        for (FontFile& f : files_)
            if (f.face) FT_Done_Face(f.face);
        if (library_) FT_Done_FreeType(library_);
    }

    TextSize measure_wrapped(std::string_view text, const TextStyle& style,
                             std::optional<float> wrap) override {
        std::lock_guard lock(mutex_);
        if (!resolve(style)) return estimate_text_wrapped(text, style.size, wrap);
        return shape(text, style, wrap).layout.block.size;
    }

    void draw_wrapped(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                      Rgba color, const Affine& transform, std::optional<float> wrap) override {
        std::lock_guard lock(mutex_);
        if (!resolve(style)) return;
        const Shaped s = shape(text, style, wrap);
        Path path;
        bool even_odd = false;
        for (std::size_t k = 0; k < s.glyphs.size(); ++k) {
            const TextLine& line = s.layout.block.lines[s.layout.cluster_line[k]];
            for (const PlacedGlyph& g : s.glyphs[k]) {
                const PointF origin{s.layout.cluster_x[k] + g.dx, line.top + line.baseline - g.dy};
                even_odd |= append_outline(path, g, origin, s);
            }
        }
        if (path.empty()) return;
        fill_path(canvas, path, Paint::solid(color), even_odd ? FillRule::EvenOdd : FillRule::NonZero,
                  snapped_text_transform(x, y, transform));
    }

    TextBlock layout_block(std::string_view text, const TextStyle& style,
                           std::optional<float> wrap) override {
        std::lock_guard lock(mutex_);
        if (!resolve(style)) return estimating_text_engine().layout_block(text, style, wrap);
        return shape(text, style, wrap).layout.block;
    }

    CaretPosition caret_position(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                                 std::size_t index) override {
        std::lock_guard lock(mutex_);
        if (!resolve(style)) return estimating_text_engine().caret_position(text, style, wrap, index);
        return caret_in_layout(shape(text, style, wrap).layout, index);
    }

    std::size_t hit_test(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                         PointF point) override {
        std::lock_guard lock(mutex_);
        if (!resolve(style)) return estimating_text_engine().hit_test(text, style, wrap, point);
        return hit_test_layout(shape(text, style, wrap).layout, point);
    }

    std::span<const std::string> font_families() override { return families_; }

    std::string resolved_family(const TextStyle& style) {
        std::lock_guard lock(mutex_);
        const FontFile* f = resolve(style);
        return f ? f->family : std::string();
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
            hb_font_t* font = hb_ft_font_create_referenced(face);
            hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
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
            hb_font_destroy(font);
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

    // Adds one glyph's outline at its baseline origin; reports whether the outline fills even-odd.
    bool append_outline(Path& path, const PlacedGlyph& g, PointF origin, const Shaped& s) {
        FT_Face face = open(*g.font);
        if (!face || s.size <= 0) return false;
        set_size(face, s.size);
        if (FT_Load_Glyph(face, g.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        FT_Outline* outline = &face->glyph->outline;
        if (s.synth_bold) {
            const FT_Pos strength = FT_Pos(std::lround(s.size * 64 / 24));
            FT_Outline_EmboldenXY(outline, strength, strength);
        }
        if (s.synth_italic) {
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // the slant FreeType's own oblique uses
            FT_Outline_Transform(outline, &shear);
        }
        struct Ctx {
            Path* path;
            PointF origin;
            bool open = false;
            PointF map(const FT_Vector* v) const {
                return {origin.x + float(v->x) / 64, origin.y - float(v->y) / 64};
            }
        } ctx{&path, origin};
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* u) {
            auto* c = static_cast<Ctx*>(u);
            if (c->open) c->path->close();
            c->path->move_to(c->map(to));
            c->open = true;
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* u) {
            auto* c = static_cast<Ctx*>(u);
            c->path->line_to(c->map(to));
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* u) {
            auto* c = static_cast<Ctx*>(u);
            c->path->quad_to(c->map(control), c->map(to));
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
            auto* c = static_cast<Ctx*>(u);
            c->path->cubic_to(c->map(c1), c->map(c2), c->map(to));
            return 0;
        };
        FT_Outline_Decompose(outline, &funcs, &ctx);
        if (ctx.open) path.close();
        return (outline->flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
    }

    std::mutex mutex_;  // FreeType faces and the caches are not safe across threads
    FT_Library library_ = nullptr;
    std::vector<FontFile> files_;
    std::map<std::string, std::vector<std::size_t>> by_family_;  // lower-case family -> files
    std::vector<std::string> families_;
    std::map<std::tuple<char32_t, UiLanguage, bool, bool>, FontFile*> fallback_cache_;
};

FreeTypeTextEngine& instance() {
    static FreeTypeTextEngine engine;
    return engine;
}

}  // namespace

TextEngine& freetype_text_engine() { return instance(); }

std::string freetype_resolved_family(const TextStyle& style) { return instance().resolved_family(style); }

}  // namespace velmora
