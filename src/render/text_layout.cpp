// text_layout.cpp: line breaking, carets and hit tests over clusters, for the engines that lay out text
// themselves rather than through the platform.
#include "render/text_layout.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Ideographs, kana, hangul and full-width forms: a line may break on either side of each.
bool is_wide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not begin a line (it closes what came before).
bool is_closing(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"\u3001\u3002\uFF0C\uFF0E\uFF01\uFF1F\uFF1A\uFF1B\uFF09\u300D\u300F\u3011\u300B\u3009\u30FC\u3005!?,"
        U".:;)]}";
    return kClosing.find(c) != std::u32string_view::npos;
}

}  // namespace

bool is_layout_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\u00A0' || (c >= 0x2000 && c <= 0x200B);
}

std::vector<bool> break_opportunities(std::u32string_view text, std::span<const std::size_t> starts) {
    std::vector<bool> out(starts.size(), false);
    for (std::size_t k = 1; k < starts.size(); ++k) {
        const char32_t cur = starts[k] < text.size() ? text[starts[k]] : U' ';
        const char32_t prev = starts[k - 1] < text.size() ? text[starts[k - 1]] : U' ';
        if (is_layout_space(cur) || is_closing(cur) || prev == U'\n' || cur == U'\n') continue;
        // No break at a no-break space either side.
        if (prev == U'\u00A0') continue;
        out[k] = is_layout_space(prev) || is_wide(cur) || is_wide(prev);
    }
    return out;
}

LineLayout layout_lines(std::vector<LayoutCluster> clusters, std::size_t code_points, float line_height,
                        float baseline, std::optional<float> wrap) {
    const std::optional<float> limit = wrap ? std::optional<float>(std::max(*wrap, 1.0f)) : std::nullopt;
    std::vector<std::size_t> line_starts{0};  // first cluster of each line
    std::size_t start = 0;
    float x = 0;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const LayoutCluster& c = clusters[i];
        if (limit && !c.space && !c.line_feed && i > start && x + c.advance > *limit) {
            std::size_t b = i;
            if (!c.break_before) {
                for (std::size_t k = i; k > start + 1;) {
                    --k;
                    if (clusters[k].break_before) {
                        b = k;
                        break;
                    }
                }
            }
            line_starts.push_back(b);
            start = b;
            x = 0;
            for (std::size_t k = b; k < i; ++k) x += clusters[k].advance;
        }
        x += c.advance;
        if (c.line_feed) {
            line_starts.push_back(i + 1);
            start = i + 1;
            x = 0;
        }
    }
    TextBlock block;
    for (std::size_t l = 0; l < line_starts.size(); ++l) {
        const std::size_t from = line_starts[l];
        const std::size_t to = l + 1 < line_starts.size() ? line_starts[l + 1] : clusters.size();
        const std::size_t begin = from < clusters.size() ? clusters[from].begin : code_points;
        const std::size_t end = to < clusters.size() ? clusters[to].begin : code_points;
        block.lines.push_back({begin, end, float(l) * line_height, line_height, baseline});
    }
    block.size.height = std::max(float(block.lines.size()) * line_height, 1.0f);
    LineLayout out = place_on_lines(std::move(clusters), code_points, std::move(block));
    // Measured: white space hanging at a line's end does not count.
    float widest = 0;
    std::vector<float> visible(out.block.lines.size(), 0);
    for (std::size_t k = 0; k < out.clusters.size(); ++k) {
        const LayoutCluster& c = out.clusters[k];
        if (!c.space && !c.line_feed) visible[out.cluster_line[k]] = out.cluster_x[k] + c.advance;
    }
    for (float w : visible) widest = std::max(widest, w);
    out.block.size.width = std::max(widest, 1.0f);
    return out;
}

LineLayout place_on_lines(std::vector<LayoutCluster> clusters, std::size_t code_points, TextBlock block) {
    LineLayout out;
    out.code_points = code_points;
    out.cluster_line.assign(clusters.size(), 0);
    out.cluster_x.assign(clusters.size(), 0);
    if (block.lines.empty()) block.lines.push_back({0, code_points, 0, block.size.height, 0});
    std::size_t line = 0;
    float x = 0;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        while (line + 1 < block.lines.size() && clusters[k].begin >= block.lines[line].end) ++line, x = 0;
        out.cluster_line[k] = line;
        out.cluster_x[k] = x;
        x += clusters[k].advance;
    }
    out.block = std::move(block);
    out.clusters = std::move(clusters);
    return out;
}

CaretPosition caret_in_layout(const LineLayout& layout, std::size_t index) {
    const auto& cl = layout.clusters;
    const auto& lines = layout.block.lines;
    index = std::min(index, layout.code_points);
    // The cluster holding the index; inside a cluster of several code points the caret is interpolated.
    const auto it = std::upper_bound(cl.begin(), cl.end(), index,
                                     [](std::size_t i, const LayoutCluster& c) { return i < c.begin; });
    if (it != cl.begin()) {
        const std::size_t k = std::size_t(it - cl.begin()) - 1;
        const LayoutCluster& c = cl[k];
        if (index < c.begin + c.count) {
            const float part = c.advance * float(index - c.begin) / float(c.count);
            const TextLine& l = lines[layout.cluster_line[k]];
            return {layout.cluster_x[k] + part, l.top, l.height};
        }
    }
    // The end of the text: after the last cluster, or at the start of the empty line a line feed opened.
    if (cl.empty() || cl.back().line_feed || layout.cluster_line.back() + 1 < lines.size())
        return {0, lines.back().top, lines.back().height};
    const TextLine& l = lines[layout.cluster_line.back()];
    return {layout.cluster_x.back() + cl.back().advance, l.top, l.height};
}

std::size_t hit_test_layout(const LineLayout& layout, PointF point) {
    const auto& lines = layout.block.lines;
    // The line under the point; above the first or below the last, that line.
    std::size_t line = 0;
    while (line + 1 < lines.size() && !(point.y < lines[line].top + lines[line].height)) ++line;
    const TextLine& l = lines[line];
    std::size_t last = l.end;
    float line_end_x = 0;
    bool lf_ends = false;
    for (std::size_t k = 0; k < layout.clusters.size(); ++k) {
        if (layout.cluster_line[k] != line) continue;
        line_end_x = layout.cluster_x[k] + layout.clusters[k].advance;
        lf_ends = layout.clusters[k].line_feed;
    }
    // The caret cannot stand after a line's own line feed (that index is the next line's start).
    if (lf_ends && last > l.begin) --last;
    std::size_t best = l.begin;
    float best_d = INFINITY;
    for (std::size_t i = l.begin; i <= last; ++i) {
        // The end of a wrapped line is shown at the next line's start; here it counts at this line's end.
        const float x = i == l.end && line + 1 < lines.size() ? line_end_x : caret_in_layout(layout, i).x;
        const float d = std::fabs(x - point.x);
        if (d < best_d) best = i, best_d = d;
    }
    return best;
}

Affine snapped_text_transform(float x, float y, const Affine& transform) {
    const Affine placed = Affine::translate(x, y).then(transform);
    const double ox = placed.tx, oy = placed.ty;
    if (!std::isfinite(ox) || !std::isfinite(oy)) return placed;
    return placed.then(Affine::translate(std::round(ox) - ox, std::round(oy) - oy));
}

}  // namespace velmora
