// hint_panel_layer.cpp: the kept hint panel layer and its metrics.
#include "overlay/hint_panel_layer.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "render/draw.h"

namespace velmora {
namespace {

// The layer reaches this far past the panel's rectangle, for the ground's anti-aliased border.
constexpr int kMargin = 2;

// Snapshot of everything a cached result was made from, so a later call can tell whether that
// result still fits. The rows are held as elements of their own vector because a span only views
// the caller's storage.
struct Inputs {
    std::vector<HintRow> rows;
    float scale = 0;
    std::string ui_family;
    TextEngine* engine = nullptr;

    bool same(TextEngine& text, std::span<const HintRow> r, float s) const {
        // The cheap tests come first. The engine is compared by address alone, so the stored
        // pointer is never dereferenced.
        if (engine != &text || scale != s || rows.size() != r.size()) return false;
        // The family is asked of the engine again on each comparison, since the UI font can change
        // while the engine object stays the same.
        if (ui_family != text.ui_font(16 * s).family) return false;
        for (std::size_t i = 0; i < r.size(); ++i)
            if (rows[i].key != r[i].key || rows[i].description != r[i].description) return false;
        return true;
    }
    void set(TextEngine& text, std::span<const HintRow> r, float s) {
        rows.assign(r.begin(), r.end());
        scale = s;
        ui_family = text.ui_font(16 * s).family;
        engine = &text;
    }
};

// Two results with separate keys: the metrics belong to `measured_for`, the layer to `drawn_for`
// plus its size. Asking for metrics for other rows therefore leaves the layer's key untouched. The
// mutex guards every other field.
struct Cache {
    std::mutex mutex;
    Inputs measured_for;
    HintRowMetrics metrics;
    bool measured = false;
    Inputs drawn_for;
    int width = 0, height = 0;
    std::optional<Canvas> layer;
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe.
Cache& cache() {
    static Cache c;
    return c;
}

// With the cache's lock held.
HintRowMetrics metrics_locked(Cache& c, TextEngine& text, std::span<const HintRow> rows, float scale) {
    if (!c.measured || !c.measured_for.same(text, rows, scale)) {
        c.metrics = measure_hint_rows(text, rows, scale);
        c.measured_for.set(text, rows, scale);
        c.measured = true;
    }
    return c.metrics;
}

// The panel's ground and texts with the panel's top-left corner at (kMargin, kMargin).
void paint_panel(Canvas& layer, int width, int height, TextEngine& text, std::span<const HintRow> rows,
                 float s, const HintRowMetrics& m) {
    // The ground starts kMargin inside the layer, leaving its border room on all four sides.
    fill_rounded_rect(layer, IRect{kMargin, kMargin, width, height}, 8 * s, Rgba{28, 28, 28, 232},
                      Rgba{255, 255, 255, 46});
    TextStyle key_font = mono_font(16 * s);
    key_font.bold = true;
    const TextStyle label_font = text.ui_font(16 * s);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With scale 1 and a row height of 20, the row tops fall at 14, 42 and 70: margin 2 plus
        // padding 12, then 28 per row.
        const float top = float(kMargin) + 12 * s + float(i) * (m.row_height + 8 * s);
        const float kx = float(kMargin) + 12 * s;
        const float lx = kx + m.key_width + 16 * s;
        // Key and description are measured separately because each is centred in the row by its
        // own height: a 16-high text in a 20-high row starts 2 lower.
        const TextSize ks = text.measure(rows[i].key, key_font);
        const TextSize ls = text.measure(rows[i].description, label_font);
        text.draw(layer, kx, top + (m.row_height - ks.height) / 2, rows[i].key, key_font, Rgba{122, 184, 255, 255},
                  {});
        text.draw(layer, lx, top + (m.row_height - ls.height) / 2, rows[i].description, label_font,
                  Rgba{255, 255, 255, 240}, {});
    }
}

}  // namespace

HintRowMetrics hint_panel_metrics(TextEngine& text, std::span<const HintRow> rows, float scale) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return metrics_locked(c, text, rows, scale);
}

void draw_hint_panel(Canvas& frame, IRect rect, TextEngine& text, std::span<const HintRow> rows, float scale) {
    if (rect.width <= 0 || rect.height <= 0) return;
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    // The missing layer is tested first, so the size and `drawn_for` count only while a layer
    // exists. The rectangle's position is no part of the key: a moved panel reuses its pixels.
    if (!c.layer || c.width != rect.width || c.height != rect.height || !c.drawn_for.same(text, rows, scale)) {
        // Dropped before the new one is made: if creation fails, nothing is drawn and the next
        // call tries again instead of showing an outdated panel.
        c.layer.reset();
        Result<Canvas> layer = Canvas::create(rect.width + 2 * kMargin, rect.height + 2 * kMargin);
        if (!layer) return;
        // Uses the locked variant, as hint_panel_metrics would lock the already held,
        // non-recursive mutex a second time.
        paint_panel(*layer, rect.width, rect.height, text, rows, scale, metrics_locked(c, text, rows, scale));
        c.layer = std::move(*layer);
        c.width = rect.width;
        c.height = rect.height;
        c.drawn_for.set(text, rows, scale);
    }
    // Shifting back by kMargin puts the panel's corner exactly on `rect`: for x = 100 the layer
    // starts at 98. The shift is a whole number of pixels, so nearest sampling copies texels
    // unblended.
    draw_canvas(frame, *c.layer, Affine::translate(float(rect.x - kMargin), float(rect.y - kMargin)), 1,
                ImageFilter::Nearest);
}

}  // namespace velmora
