// text_dwrite_win.cpp: the DirectWrite text engine: the shared factory, family resolution,
// text formats and layouts, the program's own IDWriteTextRenderer that hands glyph runs to a GDI-interop
// bitmap render target (black on white; the blue byte is the coverage blended into the canvas), and a
// per-character IDWriteFontFallback, since the system fallback maps nothing under Wine and the program
// must never draw nothing for want of a font. The engine keeps its recent layouts (with their metrics,
// lines and clusters) and the coverage of recent drawings, and draws a text typed into by rendering
// only the rows its changed glyph runs reach.
#include "render/text_dwrite_win.h"

#include <dwrite_2.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "common/utf.h"
#include "render/text_cache.h"
#include "render/text_layout.h"

namespace velmora {

namespace {

using Microsoft::WRL::ComPtr;
static_assert(sizeof(WCHAR) == sizeof(char16_t));

const WCHAR* wide(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }
std::u16string_view u16(const WCHAR* s, std::size_t n) { return {reinterpret_cast<const char16_t*>(s), n}; }

// Layout boxes without a wrap are this wide and every box this high: far beyond any text drawn.
constexpr float kUnbounded = 100000;

// Control and format characters are drawn by no font: they stay in whatever run surrounds them.
bool is_invisible(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) || c == 0x2028 ||
           c == 0x2029 || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F);
}

// The localized name of a family: "zh-CN", else "en-US", else the first name.
std::string family_name(IDWriteFontFamily* family) {
    ComPtr<IDWriteLocalizedStrings> names;
    if (FAILED(family->GetFamilyNames(&names))) return {};
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (FAILED(names->FindLocaleName(L"zh-CN", &index, &exists)) || !exists) {
        if (FAILED(names->FindLocaleName(L"en-US", &index, &exists)) || !exists) index = 0;
    }
    UINT32 length = 0;
    if (FAILED(names->GetStringLength(index, &length))) return {};
    std::vector<WCHAR> buf(std::size_t(length) + 1);
    if (FAILED(names->GetString(index, buf.data(), length + 1))) return {};
    return utf16_to_utf8(u16(buf.data(), length));
}

// ---- Glyph bitmaps ----------------------------------------------------------------------------------

// One glyph run as DirectWrite hands it to the renderer, with the rows its ink can reach (bitmap pixels,
// conservatively: the glyphs' design boxes, their offsets and a margin for hinting, synthetic bold and
// anti-aliasing; unbounded when the boxes cannot be read).
struct GlyphRunRecord {
    float x = 0, y = 0;  // baseline origin
    ComPtr<IDWriteFontFace> face;
    float em = 0;
    std::vector<UINT16> glyphs;
    std::vector<FLOAT> advances;
    std::vector<std::pair<FLOAT, FLOAT>> offsets;
    BOOL sideways = FALSE;
    UINT32 bidi = 0;
    DWRITE_MEASURING_MODE mode = DWRITE_MEASURING_MODE_NATURAL;
    double top = -INFINITY, bottom = INFINITY;
    // The same run at the same place (the rows it reaches follow from that).
    bool same(const GlyphRunRecord& o) const {
        return x == o.x && y == o.y && face == o.face && em == o.em && glyphs == o.glyphs &&
               advances == o.advances && offsets == o.offsets && sideways == o.sideways && bidi == o.bidi &&
               mode == o.mode;
    }
};

// The program's text renderer (`BitmapTextRenderer`): DirectWrite hands it the laid-out
// glyph runs and it draws each into a GDI-interop bitmap render target in black, with the rendering
// parameters it holds. It reports an identity transform, one pixel per DIP and pixel snapping on, so
// runs arrive in bitmap pixels with their baselines on whole pixels. Created for one drawing call.
class BitmapTextRenderer final : public IDWriteTextRenderer {
  public:
    // Holds a reference to both; null when out of memory. With `only`, the n-th run of a drawing is drawn
    // only when only[n] is set (runs whose ink cannot reach the bitmap are left out; their pixels would
    // be white anyway).
    static BitmapTextRenderer* create(IDWriteBitmapRenderTarget* target, IDWriteRenderingParams* params,
                                      const std::vector<bool>* only = nullptr) {
        auto* r = new (std::nothrow) BitmapTextRenderer(target, params);
        if (r) r->only_ = only;
        return r;
    }
    // A renderer that draws nothing and records the runs it is handed.
    static BitmapTextRenderer* collecting(std::vector<GlyphRunRecord>* runs) {
        auto* r = new (std::nothrow) BitmapTextRenderer(nullptr, nullptr);
        if (r) r->collect_ = runs;
        return r;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWritePixelSnapping) ||
            iid == __uuidof(IDWriteTextRenderer)) {
            *object = static_cast<IDWriteTextRenderer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, WINBOOL* disabled) override {
        *disabled = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* m) override {
        *m = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* ppd) override {
        *ppd = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                           const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        const std::size_t index = next_run_++;
        if (collect_) {
            if (!run) return E_INVALIDARG;
            GlyphRunRecord r;
            r.x = x, r.y = y, r.face = run->fontFace, r.em = run->fontEmSize, r.mode = mode;
            r.glyphs.assign(run->glyphIndices, run->glyphIndices + run->glyphCount);
            if (run->glyphAdvances)
                r.advances.assign(run->glyphAdvances, run->glyphAdvances + run->glyphCount);
            if (run->glyphOffsets)
                for (UINT32 i = 0; i < run->glyphCount; ++i)
                    r.offsets.emplace_back(run->glyphOffsets[i].advanceOffset,
                                           run->glyphOffsets[i].ascenderOffset);
            r.sideways = run->isSideways, r.bidi = run->bidiLevel;
            collect_->push_back(std::move(r));
            return S_OK;
        }
        if (only_ && (index >= only_->size() || !(*only_)[index])) return S_OK;
        return target_->DrawGlyphRun(x, y, mode, run, params_.Get(), RGB(0, 0, 0), nullptr);
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*,
                                            IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*,
                                                IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, WINBOOL, WINBOOL,
                                               IUnknown*) override {
        return S_OK;
    }

  private:
    BitmapTextRenderer(IDWriteBitmapRenderTarget* target, IDWriteRenderingParams* params)
        : target_(target), params_(params) {}
    ~BitmapTextRenderer() = default;

    std::atomic<ULONG> refs_{1};
    ComPtr<IDWriteBitmapRenderTarget> target_;
    ComPtr<IDWriteRenderingParams> params_;
    const std::vector<bool>* only_ = nullptr;
    std::vector<GlyphRunRecord>* collect_ = nullptr;
    std::size_t next_run_ = 0;
};

// The rows a run's ink can reach (see GlyphRunRecord).
void bound_run_rows(GlyphRunRecord& r) {
    DWRITE_FONT_METRICS fm{};
    std::vector<DWRITE_GLYPH_METRICS> metrics(r.glyphs.size());
    if (!r.face || r.sideways || r.glyphs.empty()) return;
    r.face->GetMetrics(&fm);
    if (fm.designUnitsPerEm == 0 || FAILED(r.face->GetDesignGlyphMetrics(
                                        r.glyphs.data(), UINT32(r.glyphs.size()), metrics.data(), FALSE)))
        return;
    const double scale = double(r.em) / fm.designUnitsPerEm;
    double up = -INFINITY, down = -INFINITY;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        const DWRITE_GLYPH_METRICS& g = metrics[i];
        const double rise = i < r.offsets.size() ? double(r.offsets[i].second) : 0;
        up = std::max(up, (double(g.verticalOriginY) - g.topSideBearing) * scale + rise);
        down = std::max(down,
                        (double(g.advanceHeight) - g.bottomSideBearing - g.verticalOriginY) * scale - rise);
    }
    if (!std::isfinite(up) || !std::isfinite(down) || up + down <= 0) return;
    const double margin = 2 + double(r.em) / 8;
    r.top = double(r.y) - up - margin;
    r.bottom = double(r.y) + down + margin;
}

// A rectangle of the text's bitmap in bitmap pixels: columns [x0, x1), rows [y0, y1).
struct BitmapRect {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The part of a W x H bitmap that is rendered for a canvas's rows [top, bottom) and columns [0, width)
// under `to_canvas` (bitmap pixel -> canvas position before rounding): the canvas rectangle grown by a
// pixel for the rounding, mapped back, bounded and intersected with the bitmap, but never cut more than
// the margin `m` on the left or at the top. The layout is then drawn at (m - x0, m - y0) >= 0: Wine's
// bitmap target puts a glyph whose pen stands at a negative position a pixel off, so no pen may stand
// there. The whole bitmap when the transform cannot be inverted.
BitmapRect visible_part(std::int64_t w, std::int64_t h, std::int64_t m, const Affine& to_canvas, int width,
                        int top, int bottom) {
    const BitmapRect all{0, 0, w, h};
    const double det = to_canvas.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return all;
    const Affine& t = to_canvas;
    const auto back = [&](double px, double py) {
        const double dx = px - t.tx, dy = py - t.ty;
        return std::pair{(t.sy * dx - t.kx * dy) / det, (t.sx * dy - t.ky * dx) / det};
    };
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [px, py] : {std::pair{-1.0, top - 1.0}, std::pair{width + 1.0, top - 1.0},
                                 std::pair{width + 1.0, bottom + 1.0}, std::pair{-1.0, bottom + 1.0}}) {
        const auto [bx, by] = back(px, py);
        x0 = std::min(x0, bx), y0 = std::min(y0, by), x1 = std::max(x1, bx), y1 = std::max(y1, by);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return all;
    const auto clamp = [](double v, std::int64_t hi) { return std::int64_t(std::clamp(v, 0.0, double(hi))); };
    return {std::min(clamp(std::floor(x0), w), m), std::min(clamp(std::floor(y0), h), m),
            clamp(std::ceil(x1) + 1, w), clamp(std::ceil(y1) + 1, h)};
}

// Glyph bitmaps larger than this are not made and the text is not drawn (only a huge text, or a text
// under a transform that cannot be inverted, comes near it): 64 Mi pixels, 256 MiB.
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 26;

// The text's bitmap rectangle `part`: a target of its size with one pixel per
// DIP, filled white, and the layout drawn into it through a `BitmapTextRenderer` with the default
// rendering parameters, the layout's top-left corner at (m, m) of the whole bitmap; then read back with
// GetDIBits as 32-bit top-down rows, 4 bytes per pixel with the blue byte first, `part`'s width apart.
// (GetDIBits, not the DIB section's own bits: Wine reports the target's top-down DIB with a positive
// height, so only a copy asked for top-down is the right way up everywhere.) Empty when any step fails;
// the caller then draws nothing.
std::vector<std::uint8_t> render_black_on_white(IDWriteFactory* factory, IDWriteTextLayout* layout, float m,
                                                const BitmapRect& part,
                                                const std::vector<bool>* only = nullptr) {
    const int w = int(part.x1 - part.x0), h = int(part.y1 - part.y0);
    std::vector<std::uint8_t> bits;
    // One text at a time: under Wine, bitmap render targets drawing on several threads at once now and
    // then come back with another thread's glyphs. Drawing a text costs a few milliseconds at most, and
    // the frames draw their text on one thread anyway.
    static std::mutex rasterizing;
    std::lock_guard lock(rasterizing);
    ComPtr<IDWriteGdiInterop> interop;
    ComPtr<IDWriteBitmapRenderTarget> target;
    ComPtr<IDWriteRenderingParams> params;
    if (FAILED(factory->GetGdiInterop(&interop))) return bits;
    // The DC the target is made compatible with and the bitmap is read through (GetDIBits wants a DC
    // the bitmap is not selected into).
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return bits;
    HDC memory = nullptr;
    if (SUCCEEDED(interop->CreateBitmapRenderTarget(dc, UINT32(w), UINT32(h), &target)) &&
        SUCCEEDED(target->SetPixelsPerDip(1.0f)) && SUCCEEDED(factory->CreateRenderingParams(&params)))
        memory = target->GetMemoryDC();
    BitmapTextRenderer* renderer = memory && PatBlt(memory, 0, 0, w, h, WHITENESS)
                                       ? BitmapTextRenderer::create(target.Get(), params.Get(), only)
                                       : nullptr;
    if (renderer) {
        const HRESULT drawn = layout->Draw(nullptr, renderer, m - float(part.x0), m - float(part.y0));
        renderer->Release();
        GdiFlush();
        HBITMAP bitmap =
            SUCCEEDED(drawn) ? static_cast<HBITMAP>(GetCurrentObject(memory, OBJ_BITMAP)) : nullptr;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        if (bitmap) {
            bits.resize(std::size_t(w) * std::size_t(h) * 4);
            if (GetDIBits(dc, bitmap, 0, UINT(h), bits.data(), &info, DIB_RGB_COLORS) != h) bits.clear();
        }
    }
    DeleteDC(dc);
    return bits;
}

// One coverage value blended into a premultiplied canvas pixel in the straight colour:
// a = coverage x alpha / 255; each channel ((255 - a) x dst + a x colour) / 255; alpha
// min(255, a + (255 - a) x dst alpha / 255); integer arithmetic, divisions truncate.
inline std::uint32_t blend_coverage(std::uint32_t dst, std::uint32_t coverage, Rgba color) {
    const std::uint32_t a = coverage * color.a / 255, rest = 255 - a;
    const PremulPixel d = unpack_premul(dst);
    return pack_premul({std::uint8_t((rest * d.r + a * color.r) / 255),
                        std::uint8_t((rest * d.g + a * color.g) / 255),
                        std::uint8_t((rest * d.b + a * color.b) / 255),
                        std::uint8_t(std::min<std::uint32_t>(255, a + rest * d.a / 255))});
}

// ---- Fonts ------------------------------------------------------------------------------------------

// Finds fonts in the system collection by family, and the font for a character no requested font has.
// Shared by every thread that lays out text; the caches are behind one mutex.
class FontFinder {
  public:
    explicit FontFinder(ComPtr<IDWriteFontCollection> collection) : collection_(std::move(collection)) {}
    IDWriteFontCollection* collection() const { return collection_.Get(); }

    bool installed(IDWriteFontCollection* collection, const std::u16string& family) const {
        UINT32 index = 0;
        BOOL exists = FALSE;
        return collection && SUCCEEDED(collection->FindFamilyName(wide(family), &index, &exists)) && exists;
    }

    // The family DirectWrite should be asked for in place of `family` (see the header).
    std::u16string resolve(std::string_view family) {
        std::lock_guard lock(mutex_);
        const std::string key(family);
        if (auto it = resolved_.find(key); it != resolved_.end()) return it->second;
        std::u16string found = utf8_to_utf16(family);
        if (collection_ && !installed(collection_.Get(), found)) {
            bool any = false;
            for (std::string_view candidate : fallback_families(fallback_language(family))) {
                const std::u16string c = utf8_to_utf16(candidate);
                if (installed(collection_.Get(), c)) {
                    found = c, any = true;
                    break;
                }
            }
            for (UINT32 i = 0; !any && i < collection_->GetFontFamilyCount(); ++i) {
                ComPtr<IDWriteFontFamily> fam;
                if (FAILED(collection_->GetFontFamily(i, &fam))) continue;
                const std::string name = family_name(fam.Get());
                if (!name.empty()) found = utf8_to_utf16(name), any = true;
            }
        }
        resolved_.emplace(key, found);
        return found;
    }

    // A font of `family` in `collection` closest to the weight, style and stretch; null when absent.
    ComPtr<IDWriteFont> font(IDWriteFontCollection* collection, const std::u16string& family,
                             DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                             DWRITE_FONT_STRETCH stretch) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        ComPtr<IDWriteFontFamily> fam;
        ComPtr<IDWriteFont> f;
        if (!collection || FAILED(collection->FindFamilyName(wide(family), &index, &exists)) || !exists ||
            FAILED(collection->GetFontFamily(index, &fam)) ||
            FAILED(fam->GetFirstMatchingFont(weight, stretch, style, &f)))
            return nullptr;
        return f;
    }

    // Any family of the system collection that has the character, once per character and style.
    ComPtr<IDWriteFont> any_font_with(char32_t c, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                                      DWRITE_FONT_STRETCH stretch) {
        const auto key = std::make_tuple(c, int(weight), int(style), int(stretch));
        {
            std::lock_guard lock(mutex_);
            if (auto it = by_char_.find(key); it != by_char_.end()) return it->second;
        }
        ComPtr<IDWriteFont> found;
        for (UINT32 i = 0; collection_ && !found && i < collection_->GetFontFamilyCount(); ++i) {
            ComPtr<IDWriteFontFamily> fam;
            ComPtr<IDWriteFont> f;
            BOOL has = FALSE;
            if (SUCCEEDED(collection_->GetFontFamily(i, &fam)) &&
                SUCCEEDED(fam->GetFirstMatchingFont(weight, stretch, style, &f)) &&
                SUCCEEDED(f->HasCharacter(c, &has)) && has)
                found = f;
        }
        std::lock_guard lock(mutex_);
        by_char_.emplace(key, found);
        return found;
    }

  private:
    ComPtr<IDWriteFontCollection> collection_;
    std::mutex mutex_;
    std::map<std::string, std::u16string> resolved_;
    std::map<std::tuple<char32_t, int, int, int>, ComPtr<IDWriteFont>> by_char_;
};

bool has_char(IDWriteFont* font, char32_t c) {
    BOOL has = FALSE;
    return font && SUCCEEDED(font->HasCharacter(c, &has)) && has;
}

// Maps each stretch of text to a font that has its characters: the requested family while it has them,
// else the language's fallback families, else any installed family; with no font at all for a
// character, the requested (or first fallback) font, which shows it as a missing glyph.
class CharacterFallback final : public IDWriteFontFallback {
  public:
    explicit CharacterFallback(FontFinder& finder) : finder_(finder) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWriteFontFallback)) {
            *object = static_cast<IDWriteFontFallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Owned by the engine for the life of the process; layouts only borrow it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE MapCharacters(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                            IDWriteFontCollection* base_collection, const WCHAR* base_family,
                                            DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                                            DWRITE_FONT_STRETCH stretch, UINT32* mapped_length,
                                            IDWriteFont** mapped_font, FLOAT* scale) override {
        if (!source || !mapped_length || !mapped_font || !scale) return E_INVALIDARG;
        *mapped_length = length;
        *mapped_font = nullptr;
        *scale = 1;
        if (length == 0) return S_OK;
        // The text may come in pieces.
        std::u16string text;
        for (UINT32 at = position; text.size() < length;) {
            const WCHAR* piece = nullptr;
            UINT32 n = 0;
            if (FAILED(source->GetTextAtPosition(at, &piece, &n)) || !piece || n == 0) break;
            n = std::min<UINT32>(n, length - UINT32(text.size()));
            text.append(u16(piece, n));
            at += n;
        }
        IDWriteFontCollection* collection = base_collection ? base_collection : finder_.collection();
        const std::u16string family =
            base_family ? std::u16string(u16(base_family, wcslen(base_family))) : u"";
        const ComPtr<IDWriteFont> base = finder_.font(collection, family, weight, style, stretch);
        const UiLanguage lang = fallback_language(utf16_to_utf8(family));

        std::vector<ComPtr<IDWriteFont>> chain;  // the fallback families, found on first need
        bool chain_built = false;
        const auto font_for = [&](char32_t c) -> ComPtr<IDWriteFont> {
            if (has_char(base.Get(), c)) return base;
            if (!chain_built) {
                for (std::string_view f : fallback_families(lang))
                    if (auto font =
                            finder_.font(finder_.collection(), utf8_to_utf16(f), weight, style, stretch))
                        chain.push_back(font);
                chain_built = true;
            }
            for (const auto& f : chain)
                if (has_char(f.Get(), c)) return f;
            return finder_.any_font_with(c, weight, style, stretch);
        };

        const std::u32string cps = decode_code_points(utf16_to_utf8(text));
        ComPtr<IDWriteFont> chosen;
        std::size_t units = 0;
        for (char32_t c : cps) {
            const std::size_t w = c >= 0x10000 ? 2 : 1;
            if (!is_invisible(c)) {
                if (!chosen) {
                    chosen = font_for(c);
                    if (!chosen) chosen = base;  // no font has it: shown as a missing glyph
                } else if (!has_char(chosen.Get(), c) || (chosen != base && has_char(base.Get(), c))) {
                    break;  // the next stretch needs another font, or can go back to the requested one
                }
            }
            units += w;
        }
        if (!chosen) chosen = base;
        if (!chosen) {
            if (!chain_built) font_for(U' ');
            if (!chain.empty()) chosen = chain.front();
        }
        if (!chosen) chosen = finder_.any_font_with(U'A', weight, style, stretch);
        *mapped_length = UINT32(std::clamp<std::size_t>(units, 1, length));
        *mapped_font = chosen.Detach();
        return S_OK;
    }

  private:
    FontFinder& finder_;
};

// ---- The engine -------------------------------------------------------------------------------------

// A text laid out once and kept: the layout (its methods are called only with `mutex` held, DirectWrite
// layouts not being safe across threads), what it measured, its lines and, on first need, its clusters.
struct LaidOutText {
    std::u16string u;
    ComPtr<IDWriteTextLayout> layout;  // null when DirectWrite refused the text
    std::optional<TextSize> size;      // none when GetMetrics failed
    std::optional<TextBlock> block;    // none when its lines could not be read
    mutable std::mutex mutex;
    mutable bool clusters_read = false;
    mutable std::optional<LineLayout> clusters;
    mutable bool runs_read = false;
    mutable double runs_margin = 0;
    mutable std::shared_ptr<const std::vector<GlyphRunRecord>> runs;
};

// The coverage (255 - the blue byte) of a rendered part of a text's bitmap, `width` bytes a row.
struct TextCoverage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
};

struct CoverageKey {
    TextLayoutKey layout;
    double margin = 0;
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const CoverageKey&) const = default;
};

class DirectWriteTextEngine final : public TextEngine {
  public:
    explicit DirectWriteTextEngine(const TextCacheLimits& limits)
        : factory_(dwrite_factory()),
          finder_(system_collection()),
          fallback_(finder_),
          layouts_(limits.layouts, limits.layout_bytes),
          coverages_(limits.coverages, limits.coverage_bytes),
          limits_(limits) {}

    TextSize measure_wrapped(std::string_view text, const TextStyle& style,
                             std::optional<float> wrap) override {
        const auto t = laid_out(text, style, wrap);
        return t->size ? *t->size : estimate_text_wrapped(text, style.size, wrap);
    }

    // `rasterize_text`: the layout drawn black on white into a bitmap with a margin of
    // ceil(0.3 x size) around its measured box, and every pixel that is not white blended in the colour
    // at the nearest canvas pixel of its mapped position (its blue byte is the coverage). The bitmap is
    // cut to what can land on the canvas's rows (see visible_part): glyph pixels do not depend on a
    // whole-pixel shift of the layout's origin, so the pixels drawn are those of the whole bitmap, and a
    // large text mostly off the canvas costs what its visible part costs. The coverage of the last few
    // parts rendered is kept: it does not depend on the colour or on where the part lands.
    void draw_wrapped(Canvas& canvas, float x, float y, std::string_view text, const TextStyle& style,
                      Rgba color, const Affine& transform, std::optional<float> wrap) override {
        if (!factory_ || canvas.empty() || color.a == 0) return;
        const auto t = laid_out(text, style, wrap);
        if (!t->layout) return;
        const TextSize size = t->size ? *t->size : estimate_text_wrapped(text, style.size, wrap);
        const double m = std::ceil(0.3 * double(style.size));
        const double wide_px = std::max(2 * m + std::ceil(double(size.width)), 4.0);
        const double high_px = std::max(2 * m + std::ceil(double(size.height)), 4.0);
        if (!(wide_px <= 1e9 && high_px <= 1e9)) return;  // NaN too
        // Bitmap pixel (i, j) stands at (i + x - m, j + y - m) in text space.
        const Affine tr = Affine::translate(double(x) - m, double(y) - m).then(transform);
        const BitmapRect part = visible_part(std::int64_t(wide_px), std::int64_t(high_px), std::int64_t(m),
                                             tr, canvas.width(), canvas.clip_top(), canvas.clip_bottom());
        if (part.empty() || (part.x1 - part.x0) * (part.y1 - part.y0) > kMaxBitmapPixels) return;
        const auto coverage = coverage_of(*t, text, style, wrap, m, part);
        if (!coverage) return;

        const int pw = coverage->width, ph = coverage->height;
        const double right = canvas.width(), top = canvas.clip_top(), bottom = canvas.clip_bottom();
        for (int j = 0; j < ph; ++j) {
            const std::uint8_t* row = coverage->alpha.data() + std::size_t(j) * std::size_t(pw);
            const double bj = double(part.y0 + j);
            const double row_x = tr.kx * bj + tr.tx, row_y = tr.sy * bj + tr.ty;
            for (int i = 0; i < pw; ++i) {
                const std::uint8_t c = row[i];
                if (c == 0) continue;
                const double bi = double(part.x0 + i);
                const double px = std::round(tr.sx * bi + row_x), py = std::round(tr.ky * bi + row_y);
                if (!(px >= 0 && px < right && py >= top && py < bottom)) continue;
                std::uint32_t& word = canvas.row(int(py))[int(px)];
                word = blend_coverage(word, c, color);
            }
        }
    }

    TextBlock layout_block(std::string_view text, const TextStyle& style,
                           std::optional<float> wrap) override {
        const auto t = laid_out(text, style, wrap);
        return t->block ? *t->block : estimating_text_engine().layout_block(text, style, wrap);
    }

    CaretPosition caret_position(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                                 std::size_t index) override {
        const auto t = laid_out(text, style, wrap);
        if (!t->layout) return estimating_text_engine().caret_position(text, style, wrap, index);
        std::lock_guard lock(t->mutex);
        FLOAT x = 0, y = 0;
        DWRITE_HIT_TEST_METRICS m{};
        if (SUCCEEDED(
                t->layout->HitTestTextPosition(UINT32(utf16_offset_of(t->u, index)), FALSE, &x, &y, &m)))
            return {x, y, m.height};
        if (const LineLayout* clusters = clusters_locked(*t)) return caret_in_layout(*clusters, index);
        return estimating_text_engine().caret_position(text, style, wrap, index);
    }

    std::size_t hit_test(std::string_view text, const TextStyle& style, std::optional<float> wrap,
                         PointF point) override {
        const auto t = laid_out(text, style, wrap);
        if (!t->layout) return estimating_text_engine().hit_test(text, style, wrap, point);
        std::lock_guard lock(t->mutex);
        BOOL trailing = FALSE, inside = FALSE;
        DWRITE_HIT_TEST_METRICS m{};
        if (SUCCEEDED(t->layout->HitTestPoint(point.x, point.y, &trailing, &inside, &m)))
            return code_point_index_of(t->u, std::size_t(m.textPosition) + (trailing ? m.length : 0));
        if (const LineLayout* clusters = clusters_locked(*t)) return hit_test_layout(*clusters, point);
        return estimating_text_engine().hit_test(text, style, wrap, point);
    }

    TextCacheUsage cache_usage() const {
        TextCacheUsage u;
        u.layouts = layouts_.size();
        u.layout_bytes = layouts_.bytes();
        u.coverages = coverages_.size();
        u.coverage_bytes = coverages_.bytes();
        return u;
    }

    std::span<const std::string> font_families() override {
        std::call_once(families_once_, [this] {
            std::vector<std::string> names;
            IDWriteFontCollection* c = finder_.collection();
            for (UINT32 i = 0; c && i < c->GetFontFamilyCount(); ++i) {
                ComPtr<IDWriteFontFamily> family;
                if (FAILED(c->GetFontFamily(i, &family))) continue;
                names.push_back(family_name(family.Get()));
            }
            families_ = build_font_family_list(names);
        });
        return families_;
    }

    ComPtr<IDWriteTextLayout> layout(std::string_view text, const TextStyle& style,
                                     std::optional<float> wrap) {
        return create_text_layout(text, style, wrap);
    }

    std::string resolved_family(const TextStyle& style) {
        return finder_.collection() ? utf16_to_utf8(finder_.resolve(style.family)) : std::string();
    }

  private:
    // The text laid out: a kept layout, or a new one with its metrics and lines read (kept when it fits
    // the cache). DirectWrite's own work (shaping, font fallback) happens here, once per kept text.
    std::shared_ptr<const LaidOutText> laid_out(std::string_view text, const TextStyle& style,
                                                std::optional<float> wrap) {
        std::optional<TextLayoutKey> key;
        if (layouts_.enabled()) {
            key = TextLayoutKey{std::string(text), style, wrap, current_ui_language()};
            if (auto kept = layouts_.find(*key)) return kept;
        }
        auto t = std::make_shared<LaidOutText>();
        t->u = utf8_to_utf16(text);
        t->layout = create_text_layout(text, style, wrap);
        if (t->layout) {
            DWRITE_TEXT_METRICS m{};
            if (SUCCEEDED(t->layout->GetMetrics(&m)))
                t->size = TextSize{std::max(m.width, 1.0f), std::max(m.height, 1.0f)};
            t->block = lines_of(t->layout.Get(), t->u);
        }
        // DirectWrite's own memory for a layout is not visible; a few hundred bytes a character is generous.
        const std::size_t bytes = 4096 + text.size() + t->u.size() * 256;
        if (key) layouts_.insert(std::move(*key), t, bytes);
        return t;
    }

    // The clusters of a kept text (see clusters_of), read on first need; `t.mutex` is held.
    static const LineLayout* clusters_locked(const LaidOutText& t) {
        if (!t.clusters_read) {
            t.clusters = clusters_of(t.layout.Get(), t.u);
            t.clusters_read = true;
        }
        return t.clusters ? &*t.clusters : nullptr;
    }

    // The coverage of the bitmap rectangle `part` of a text drawn with margin m: kept, or rendered. A
    // text that differs from the one drawn last only from some glyph run on (a key typed into it) takes
    // the rows above what the differing runs can reach from that drawing, and renders only the rest
    // with the runs that can reach it.
    std::shared_ptr<const TextCoverage> coverage_of(const LaidOutText& t, std::string_view text,
                                                    const TextStyle& style, std::optional<float> wrap,
                                                    double m, const BitmapRect& part) {
        if (!coverages_.enabled()) return render_rows(t, m, part, part.y0, nullptr, nullptr);
        CoverageKey key{TextLayoutKey{std::string(text), style, wrap, current_ui_language()},
                        m,
                        part.x0,
                        part.y0,
                        part.x1,
                        part.y1};
        if (auto kept = coverages_.find(key)) return kept;
        const std::shared_ptr<const std::vector<GlyphRunRecord>> runs = runs_of(t, m);
        // The latest drawing of the same geometry that starts with the same run: most likely the text
        // as it was before the key.
        std::shared_ptr<const LastDrawn> last;
        if (runs && !runs->empty()) {
            std::lock_guard lock(last_mutex_);
            for (const auto& d : last_drawn_) {
                if (d->m == m && d->part.x0 == part.x0 && d->part.x1 == part.x1 && d->part.y0 == part.y0 &&
                    !d->runs->empty() && d->runs->front().same(runs->front())) {
                    last = d;
                    break;
                }
            }
        }
        std::shared_ptr<const TextCoverage> c;
        if (last) c = render_after(t, m, part, *runs, *last);
        if (!c) c = render_rows(t, m, part, part.y0, nullptr, nullptr);
        if (!c) return nullptr;
        const std::size_t bytes = sizeof(TextCoverage) + c->alpha.size() + text.size();
        coverages_.insert(std::move(key), c, bytes);
        if (runs && bytes <= limits_.coverage_bytes / 8) {
            auto drawn = std::make_shared<const LastDrawn>(LastDrawn{m, part, runs, c});
            std::lock_guard lock(last_mutex_);
            last_drawn_.insert(last_drawn_.begin(), std::move(drawn));
            if (last_drawn_.size() > kLastDrawn) last_drawn_.pop_back();
        }
        return c;
    }

    // What was drawn last: enough to draw a text that differs from it only at its end.
    struct LastDrawn {
        double m;
        BitmapRect part;
        std::shared_ptr<const std::vector<GlyphRunRecord>> runs;
        std::shared_ptr<const TextCoverage> coverage;
    };

    // The runs of a kept text drawn with margin m (with the layout's top-left corner at (m, m) of the
    // whole bitmap), read once; none when DirectWrite refuses.
    std::shared_ptr<const std::vector<GlyphRunRecord>> runs_of(const LaidOutText& t, double m) {
        std::lock_guard lock(t.mutex);
        if (t.runs_read && t.runs_margin == m) return t.runs;
        auto runs = std::make_shared<std::vector<GlyphRunRecord>>();
        BitmapTextRenderer* collector = BitmapTextRenderer::collecting(runs.get());
        const bool ok = collector && SUCCEEDED(t.layout->Draw(nullptr, collector, float(m), float(m)));
        if (collector) collector->Release();
        for (GlyphRunRecord& r : *runs) bound_run_rows(r);
        t.runs = ok ? std::shared_ptr<const std::vector<GlyphRunRecord>>(std::move(runs)) : nullptr;
        t.runs_margin = m;
        t.runs_read = true;
        return t.runs;
    }

    // `part` from the last drawing's rows above what the differing runs reach, the rest rendered; none
    // when nothing of the last drawing can be used.
    std::shared_ptr<const TextCoverage> render_after(const LaidOutText& t, double m, const BitmapRect& part,
                                                     const std::vector<GlyphRunRecord>& runs,
                                                     const LastDrawn& last) {
        const std::vector<GlyphRunRecord>& old = *last.runs;
        std::size_t k = 0;
        while (k < runs.size() && k < old.size() && runs[k].same(old[k])) ++k;
        // Rows above `keep` hold ink of the common runs only, in both drawings.
        double keep = double(std::min(part.y1, last.part.y1));
        for (std::size_t i = k; i < runs.size(); ++i) keep = std::min(keep, runs[i].top);
        for (std::size_t i = k; i < old.size(); ++i) keep = std::min(keep, old[i].top);
        if (!(keep > double(part.y0) + 1)) return nullptr;
        const std::int64_t kept_rows = std::int64_t(std::floor(keep));
        // The rest is rendered from a row at or above every drawn run's pen (no pen may stand above the
        // bitmap), with the runs that reach it.
        std::int64_t from = kept_rows;
        std::vector<bool> only(runs.size(), false);
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t i = 0; i < runs.size(); ++i) {
                if (only[i] || !(runs[i].bottom > double(from) && runs[i].top < double(part.y1))) continue;
                only[i] = true;
                const std::int64_t pen = std::int64_t(std::floor(double(runs[i].y)));
                if (pen < from) from = std::max(pen, part.y0), grew = true;
            }
        }
        if (from <= part.y0) return nullptr;  // as good as rendering it all
        return render_rows(t, m, part, from, &only, &last);
    }

    // The coverage of `part`, its rows from `from` on rendered (with only the runs `only` marks, when
    // given), the rows above taken from the last drawing.
    std::shared_ptr<const TextCoverage> render_rows(const LaidOutText& t, double m, const BitmapRect& part,
                                                    std::int64_t from, const std::vector<bool>* only,
                                                    const LastDrawn* last) {
        const BitmapRect rendered{part.x0, from, part.x1, part.y1};
        std::vector<std::uint8_t> bits;
        {
            std::lock_guard lock(t.mutex);
            bits = render_black_on_white(factory_, t.layout.Get(), float(m), rendered, only);
        }
        if (bits.empty()) return nullptr;
        auto c = std::make_shared<TextCoverage>();
        c->width = int(part.x1 - part.x0);
        c->height = int(part.y1 - part.y0);
        c->alpha.assign(std::size_t(c->width) * std::size_t(c->height), 0);
        const std::size_t skip = std::size_t(from - part.y0) * std::size_t(c->width);
        if (last) std::copy_n(last->coverage->alpha.begin(), skip, c->alpha.begin());
        for (std::size_t i = 0; i < bits.size() / 4; ++i)
            c->alpha[skip + i] = std::uint8_t(255 - bits[i * 4]);
        return c;
    }

    // The layout's lines in code points, with its measured size; none when DirectWrite refuses.
    static std::optional<TextBlock> lines_of(IDWriteTextLayout* layout, const std::u16string& u) {
        DWRITE_TEXT_METRICS m{};
        UINT32 count = 0;
        if (FAILED(layout->GetMetrics(&m))) return std::nullopt;
        layout->GetLineMetrics(nullptr, 0, &count);  // fails, giving the count
        std::vector<DWRITE_LINE_METRICS> lines(count);
        if (count == 0 || FAILED(layout->GetLineMetrics(lines.data(), count, &count))) return std::nullopt;
        TextBlock block{{std::max(m.width, 1.0f), std::max(m.height, 1.0f)}, {}};
        std::size_t offset = 0;
        float top = 0;
        for (const DWRITE_LINE_METRICS& l : lines) {
            const std::size_t begin = code_point_index_of(u, offset);
            offset += l.length;
            block.lines.push_back({begin, code_point_index_of(u, offset), top, l.height, l.baseline});
            top += l.height;
        }
        return block;
    }

    // Carets from the layout's clusters and lines, for when its hit tests are not implemented (Wine 8
    // answers E_NOTIMPL to all three): clusters in logical order, left to right on their lines.
    static std::optional<LineLayout> clusters_of(IDWriteTextLayout* layout, const std::u16string& u) {
        auto block = lines_of(layout, u);
        UINT32 count = 0;
        if (!block) return std::nullopt;
        layout->GetClusterMetrics(nullptr, 0, &count);  // fails, giving the count
        std::vector<DWRITE_CLUSTER_METRICS> metrics(count);
        if (count > 0 && FAILED(layout->GetClusterMetrics(metrics.data(), count, &count)))
            return std::nullopt;
        std::vector<LayoutCluster> clusters;
        std::size_t offset = 0;
        for (const DWRITE_CLUSTER_METRICS& c : metrics) {
            const std::size_t begin = code_point_index_of(u, offset);
            offset += c.length;
            const std::size_t end = code_point_index_of(u, offset);
            clusters.push_back({begin, std::max<std::size_t>(end - begin, 1), c.width, c.isWhitespace != 0,
                                c.isNewline != 0, false});
        }
        return place_on_lines(std::move(clusters), code_point_index_of(u, u.size()), std::move(*block));
    }

    ComPtr<IDWriteFontCollection> system_collection() const {
        ComPtr<IDWriteFontCollection> c;
        if (!factory_ || FAILED(factory_->GetSystemFontCollection(&c, FALSE))) return nullptr;
        return c;
    }

    ComPtr<IDWriteTextFormat> create_text_format(const TextStyle& style) {
        if (!factory_) return nullptr;
        ComPtr<IDWriteTextFormat> format;
        const std::u16string family = finder_.resolve(style.family);
        if (FAILED(factory_->CreateTextFormat(
                wide(family), nullptr, style.bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
                style.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                DWRITE_FONT_STRETCH_NORMAL, style.size, L"zh-CN", &format)))
            return nullptr;
        return format;
    }

    ComPtr<IDWriteTextLayout> create_text_layout(std::string_view text, const TextStyle& style,
                                                 std::optional<float> wrap) {
        const std::u16string u = utf8_to_utf16(text);
        if (u.size() > std::numeric_limits<UINT32>::max()) return nullptr;
        const auto format = create_text_format(style);
        if (!format) return nullptr;
        const float width = wrap ? std::max(*wrap, 1.0f) : kUnbounded;
        ComPtr<IDWriteTextLayout> layout;
        if (FAILED(factory_->CreateTextLayout(wide(u), UINT32(u.size()), format.Get(),
                                              std::isfinite(width) ? width : kUnbounded, kUnbounded,
                                              &layout)))
            return nullptr;
        ComPtr<IDWriteTextLayout2> layout2;
        if (SUCCEEDED(layout.As(&layout2))) layout2->SetFontFallback(&fallback_);
        return layout;
    }

    IDWriteFactory* factory_;
    FontFinder finder_;
    CharacterFallback fallback_;
    std::once_flag families_once_;
    std::vector<std::string> families_;
    RecentCache<TextLayoutKey, LaidOutText> layouts_;
    RecentCache<CoverageKey, TextCoverage> coverages_;
    const TextCacheLimits limits_;
    // The latest drawings (each at most coverage_bytes / 8), to draw a text typed into from: beside the
    // cache's coverage_bytes, at most half as much again.
    static constexpr std::size_t kLastDrawn = 4;
    std::mutex last_mutex_;
    std::vector<std::shared_ptr<const LastDrawn>> last_drawn_;
};

DirectWriteTextEngine& instance() {
    static DirectWriteTextEngine engine{TextCacheLimits{}};
    return engine;
}

}  // namespace

IDWriteFactory* dwrite_factory() {
    static IDWriteFactory* const factory = [] {
        IUnknown* made = nullptr;
        if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), &made)))
            return static_cast<IDWriteFactory*>(nullptr);
        return static_cast<IDWriteFactory*>(made);
    }();
    return factory;
}

TextEngine& directwrite_text_engine() { return instance(); }

std::unique_ptr<TextEngine> make_directwrite_text_engine(const TextCacheLimits& limits) {
    return std::make_unique<DirectWriteTextEngine>(limits);
}

TextCacheUsage directwrite_text_cache_usage(TextEngine& engine) {
    auto* dw = dynamic_cast<DirectWriteTextEngine*>(&engine);
    return dw ? dw->cache_usage() : TextCacheUsage{};
}

IDWriteTextLayout* directwrite_text_layout(std::string_view text, const TextStyle& style,
                                           std::optional<float> wrap) {
    return instance().layout(text, style, wrap).Detach();
}

std::string directwrite_resolved_family(const TextStyle& style) { return instance().resolved_family(style); }

}  // namespace velmora
