// text_layout.h: the line layout of the engines that do not lay out text themselves (the native
// FreeType stand-in and the fixed-metrics fake of the tests): clusters with advances broken into lines,
// caret positions and hit tests over the result, and the pixel snap the outline-filling engines apply.
// DirectWrite lays out, breaks and hit-tests by itself; these rules imitate its left-to-right behaviour.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "render/geometry.h"
#include "render/text.h"

namespace velmora {

// One unit of layout: code points that are drawn and measured together (a character, or a ligature or
// base with its marks). Line feeds are clusters of their own with no advance.
struct LayoutCluster {
    std::size_t begin = 0;  // first code point
    std::size_t count = 1;  // code points, at least 1
    float advance = 0;
    bool space = false;         // white space: hangs past a wrap and is not measured at a line's end
    bool line_feed = false;     // ends its line
    bool break_before = false;  // a wrapped line may start here
};

// Where lines may start: after white space, before and after ideographs and kana (except before
// closing punctuation), never right after a line feed's own cluster (that line has ended anyway).
// `starts` are the first code points of the clusters; the result has one flag per cluster.
std::vector<bool> break_opportunities(std::u32string_view text, std::span<const std::size_t> starts);
bool is_layout_space(char32_t c);

struct LineLayout {
    TextBlock block;
    std::vector<LayoutCluster> clusters;
    std::vector<std::size_t> cluster_line;  // the line of each cluster
    std::vector<float> cluster_x;           // the left edge of each cluster on its line
    std::size_t code_points = 0;
};

// Breaks the clusters into lines of `line_height` (baseline `baseline` below each line's top). With a
// wrap, a line that would grow past max(wrap, 1) breaks at its last opportunity, or before the cluster
// that overflows when it has none; a single cluster wider than the wrap keeps its own line.
LineLayout layout_lines(std::vector<LayoutCluster> clusters, std::size_t code_points, float line_height,
                        float baseline, std::optional<float> wrap);
// The same record for lines broken elsewhere (by DirectWrite): each cluster goes to the line whose code
// points hold its first one, left-aligned in logical order.
LineLayout place_on_lines(std::vector<LayoutCluster> clusters, std::size_t code_points, TextBlock block);
CaretPosition caret_in_layout(const LineLayout& layout, std::size_t index);
std::size_t hit_test_layout(const LineLayout& layout, PointF point);

// The transform that draws text placed at (x, y) in text space: the placement, then `transform`, then
// the shift that puts the mapped origin on a whole canvas pixel (halves away from zero).
Affine snapped_text_transform(float x, float y, const Affine& transform);

}  // namespace velmora
