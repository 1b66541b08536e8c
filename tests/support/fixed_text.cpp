// fixed_text.cpp: the fixed-metrics text engine of the layout tests.
#include "support/fixed_text.h"

#include "render/draw.h"

namespace velmora::testing {

FixedTextEngine::FixedTextEngine(float glyph_width, float line_height, std::vector<std::string> families)
    : glyph_width_(glyph_width), line_height_(line_height), families_(build_font_family_list(families)) {}

// The other methods all go through this function, so measuring, drawing, caret placement and hit
// testing agree on where each glyph is.
LineLayout FixedTextEngine::layout(std::string_view text, std::optional<float> wrap) const {
    const std::u32string cps = decode_code_points(text);
    std::vector<LayoutCluster> clusters;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const bool lf = cps[i] == U'\n';
        // One cluster per code point, so a three-byte character is as wide as a letter. A line
        // feed keeps its cluster, so indices still match the text, but takes no width.
        clusters.push_back({i, 1, lf ? 0 : glyph_width_, is_layout_space(cps[i]), lf, false});
        starts.push_back(i);
    }
    const std::vector<bool> breaks = break_opportunities(cps, starts);
    // Breaks depend on neighbouring code points, so they are filled in once the whole text has
    // been split.
    for (std::size_t k = 0; k < clusters.size(); ++k) clusters[k].break_before = breaks[k];
    return layout_lines(std::move(clusters), cps.size(), line_height_, 0.8f * line_height_, wrap);
}

TextSize FixedTextEngine::measure_wrapped(std::string_view text, const TextStyle&,
                                          std::optional<float> wrap) {
    return layout(text, wrap).block.size;
}

void FixedTextEngine::draw_wrapped(Canvas& canvas, float x, float y, std::string_view text,
                                   const TextStyle& style, Rgba color, const Affine& transform,
                                   std::optional<float> wrap) {
    // Recorded before any painting, so a test also sees calls that leave no pixels, such as blank
    // text.
    drawn.push_back({x, y, std::string(text), style, wrap});
    const LineLayout l = layout(text, wrap);
    Path cells;
    for (std::size_t k = 0; k < l.clusters.size(); ++k) {
        if (l.clusters[k].space || l.clusters[k].line_feed) continue;
        // Cells are placed relative to the text's own origin; x, y and the transform are applied
        // once, when the path is filled.
        const float left = l.cluster_x[k], top = float(l.cluster_line[k]) * line_height_;
        cells.add_rect({left, top, left + glyph_width_, top + line_height_});
    }
    // Text made only of white space adds no cells, and then nothing is filled.
    if (!cells.empty())
        fill_path(canvas, cells, Paint::solid(color), FillRule::NonZero,
                  snapped_text_transform(x, y, transform));
}

TextBlock FixedTextEngine::layout_block(std::string_view text, const TextStyle&, std::optional<float> wrap) {
    return layout(text, wrap).block;
}

CaretPosition FixedTextEngine::caret_position(std::string_view text, const TextStyle&,
                                              std::optional<float> wrap, std::size_t index) {
    return caret_in_layout(layout(text, wrap), index);
}

std::size_t FixedTextEngine::hit_test(std::string_view text, const TextStyle&, std::optional<float> wrap,
                                      PointF point) {
    return hit_test_layout(layout(text, wrap), point);
}

}  // namespace velmora::testing
