// text_layout.cpp: line breaking, carets and hit tests over clusters, for the engines that lay out text
// themselves rather than through the platform.
#include "render/text_layout.h"

#include <algorithm>
#include <cmath>

#include "common/num.h"

namespace velmora {

namespace {

// Ideographs, kana, hangul and full-width forms: a line may break on either side of each.
bool is_wide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not begin a line (it closes what came before).
bool is_closing(char32_t c) {
    switch (c) {
        case U'\u3001': case U'\u3002': case U'\uFF0C': case U'\uFF0E': case U'\uFF01': case U'\uFF1F':
        case U'\uFF1A': case U'\uFF1B': case U'\uFF09': case U'\u300D': case U'\u300F': case U'\u3011':
        case U'\u300B': case U'\u3009': case U'\u30FC': case U'\u3005': case U'!': case U'?': case U',':
        case U'.': case U':': case U';': case U')': case U']': case U'}':
            return true;
        default:
            return false;
    }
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
    LineLayout out;
    out.code_points = code_points;
    out.line_height = line_height;
    out.cluster_line.assign(clusters.size(), 0);
    out.cluster_x.assign(clusters.size(), 0);
    const std::optional<float> limit = wrap ? std::optional<float>(std::max(*wrap, 1.0f)) : std::nullopt;

    std::vector<std::size_t> line_starts{0};  // first cluster of each line
    std::vector<float> line_widths;
    std::size_t start = 0;
    float x = 0;
    const auto width_of = [&](std::size_t from, std::size_t to) {  // measured: trailing spaces hang
        float w = 0, visible = 0;
        for (std::size_t k = from; k < to; ++k) {
            w += clusters[k].advance;
            if (!clusters[k].space && !clusters[k].line_feed) visible = w;
        }
        return visible;
    };
    const auto end_line = [&](std::size_t next) {
        line_widths.push_back(width_of(start, next));
        line_starts.push_back(next);
        start = next;
    };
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
            end_line(b);
            x = 0;
            for (std::size_t k = b; k < i; ++k) x += clusters[k].advance;
        }
        out.cluster_x[i] = x;
        x += c.advance;
        if (c.line_feed) {
            end_line(i + 1);
            x = 0;
        }
    }
    line_widths.push_back(width_of(start, clusters.size()));

    // Positions again, line by line, now that every break is known.
    for (std::size_t l = 0; l < line_widths.size(); ++l) {
        const std::size_t from = line_starts[l];
        const std::size_t to = l + 1 < line_starts.size() ? line_starts[l + 1] : clusters.size();
        float px = 0;
        for (std::size_t k = from; k < to; ++k) {
            out.cluster_line[k] = l;
            out.cluster_x[k] = px;
            px += clusters[k].advance;
        }
        const std::size_t begin = from < clusters.size() ? clusters[from].begin : code_points;
        const std::size_t end = to < clusters.size() ? clusters[to].begin : code_points;
        out.block.lines.push_back({begin, end, float(l) * line_height, line_height, baseline});
    }
    const float widest = *std::max_element(line_widths.begin(), line_widths.end());
    out.block.size = {std::max(widest, 1.0f), std::max(float(line_widths.size()) * line_height, 1.0f)};
    out.clusters = std::move(clusters);
    return out;
}

CaretPosition caret_in_layout(const LineLayout& layout, std::size_t index) {
    const auto& cl = layout.clusters;
    const float h = layout.line_height;
    index = std::min(index, layout.code_points);
    // The cluster holding the index; inside a cluster of several code points the caret is interpolated.
    const auto it = std::upper_bound(cl.begin(), cl.end(), index,
                                     [](std::size_t i, const LayoutCluster& c) { return i < c.begin; });
    if (it != cl.begin()) {
        const std::size_t k = std::size_t(it - cl.begin()) - 1;
        const LayoutCluster& c = cl[k];
        if (index < c.begin + c.count) {
            const float part = c.advance * float(index - c.begin) / float(c.count);
            const float top = float(layout.cluster_line[k]) * h;
            return {layout.cluster_x[k] + part, top, h};
        }
    }
    // The end of the text: after the last cluster, or at the start of the empty line a line feed opened.
    const std::size_t last_line = layout.block.lines.size() - 1;
    if (cl.empty() || cl.back().line_feed) return {0, float(last_line) * h, h};
    return {layout.cluster_x.back() + cl.back().advance, float(layout.cluster_line.back()) * h, h};
}

std::size_t hit_test_layout(const LineLayout& layout, PointF point) {
    const auto& lines = layout.block.lines;
    const float h = layout.line_height;
    const float row = h > 0 && std::isfinite(point.y) ? std::floor(point.y / h) : 0;
    const std::size_t line = row <= 0 ? 0 : std::min(lines.size() - 1, sat_cast<std::size_t>(row));
    const TextLine& l = lines[line];
    std::size_t last = l.end;
    // The caret cannot stand after a line's own line feed (that index is the next line's start).
    const bool lf_ends = std::any_of(layout.clusters.begin(), layout.clusters.end(), [&](const LayoutCluster& c) {
        return c.line_feed && c.begin + 1 == l.end;
    });
    if (lf_ends && last > l.begin) --last;
    float line_end_x = 0;
    for (std::size_t k = 0; k < layout.clusters.size(); ++k)
        if (layout.cluster_line[k] == line) line_end_x = layout.cluster_x[k] + layout.clusters[k].advance;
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
