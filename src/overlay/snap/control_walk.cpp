// control_walk.cpp: the bounded descent through a window's UI elements and the worker's answer.
#include "overlay/snap/control_walk.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "common/debug_log.h"
#include "overlay/overlay_geometry.h"

namespace velmora {

namespace {

// Descends from a window's root element, at each level taking the smallest child that contains the
// pointer, and gathers the chosen rectangles clipped to the window's frame. A point on a left or
// top edge is inside; one on a right or bottom edge is not. Rectangles pile up outermost first and
// are reversed just before the walk returns. The answer function times that walk and copies the
// request's sequence and window into the reply, so the two can be matched. Nothing is kept between
// calls.
bool holds(IRect r, int x, int y) { return x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height; }

// The sides are widened before multiplying: 65536 by 65536 gives 4294967296, which a 32-bit
// product cannot hold.
std::int64_t area(IRect r) { return std::int64_t(r.width) * std::int64_t(r.height); }

struct Kept {
    std::unique_ptr<AutomationNode> node;
    IRect rect;
};

std::string rects_text(const std::vector<IRect>& rects) {
    std::string out;
    for (const IRect& r : rects) {
        if (!out.empty()) out += ' ';
        out += fmt::format("({},{} {}x{})", r.x, r.y, r.width, r.height);
    }
    return out;
}

std::string rect_text(IRect r) { return fmt::format("({},{} {}x{})", r.x, r.y, r.width, r.height); }

}  // namespace

ControlWalk walk_control_rects(AutomationTree& tree, const ControlSnapRequest& request) {
    ControlWalk walk;
    const IRect frame = request.frame;
    std::unique_ptr<AutomationNode> current = tree.root(request.window);
    // The first child of the chosen element, when it was already fetched to choose it.
    std::unique_ptr<AutomationNode> next_first;
    for (int level = 0; current && level < kControlWalkLevels; ++level) {
        // Moving out of next_first leaves it null, so the test at the end of the level sees only
        // what this level's probing found.
        std::unique_ptr<AutomationNode> child =
            next_first ? std::move(next_first) : tree.first_child(*current);
        if (!child) break;
        std::vector<Kept> kept;
        // The count runs across levels: 390 elements read higher up leave 10 here. Hits found
        // before the budget ran out still compete.
        while (child && walk.examined < kControlWalkElements) {
            ++walk.examined;
            std::unique_ptr<AutomationNode> sibling;
            // The sibling is fetched while child still owns its node, because a hit moves that
            // node into kept.
            if (walk.examined < kControlWalkElements) sibling = tree.next_sibling(*child);
            if (const auto r = tree.bounds(*child); r && holds(*r, request.x, request.y))
                kept.push_back({std::move(child), *r});
            child = std::move(sibling);
        }
        if (kept.empty()) break;
        // Areas 5000, 1200 and 1200 give a smallest of 1200 and candidates 1 and 2; if only
        // element 2 has a child, it is chosen.
        std::int64_t smallest = area(kept.front().rect);
        for (const Kept& k : kept) smallest = std::min(smallest, area(k.rect));
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (area(kept[i].rect) == smallest) candidates.push_back(i);
        // Among elements of one size (a pane that only wraps a list, say) the walk prefers one it can go
        // into: the first of up to five candidates that has a child, else the first.
        std::size_t chosen = candidates.front();
        for (std::size_t c = 0; c < candidates.size() && c < 5; ++c) {
            if (auto first = tree.first_child(*kept[candidates[c]].node)) {
                chosen = candidates[c];
                next_first = std::move(first);
                break;
            }
        }
        const std::optional<IRect> clipped = intersect_rect(kept[chosen].rect, frame);
        if (!clipped) break;
        ++walk.levels;
        // The clipped rectangle lies inside the frame, so equal sides mean the frame itself. In an
        // 800x600 frame an 800x600 pane is walked through but not recorded, while an 800x560 one
        // is.
        if (clipped->width < frame.width || clipped->height < frame.height) walk.rects.push_back(*clipped);
        current = std::move(kept[chosen].node);
        if (!next_first) break;  // the chosen element has no child: nothing below
    }
    if (walk.rects.empty()) {
        // One side differing by more than 4 is enough: for an 800x600 frame a 784x561 client area
        // is added, a 798x597 one is not.
        if (const auto client = tree.client_rect(request.window);
            client && client->width > 0 && client->height > 0) {
            if (const auto inside = intersect_rect(*client, frame);
                inside &&
                (std::abs(inside->width - frame.width) > 4 || std::abs(inside->height - frame.height) > 4))
                walk.rects.push_back(*inside);
        }
    }
    if (debug_enabled())
        log_uia_debug(fmt::format("点({},{}) 框 {} → 下钻 {} 层 {}", request.x, request.y, rect_text(frame),
                                  walk.rects.size(), rects_text(walk.rects)));
    std::reverse(walk.rects.begin(), walk.rects.end());
    return walk;
}

ControlSnapReply answer_control_request(AutomationTree& tree, const ControlSnapRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    ControlWalk walk = walk_control_rects(tree, request);
    const auto spent = std::chrono::steady_clock::now() - start;
    ControlSnapReply reply;
    reply.rects = std::move(walk.rects);
    reply.seq = request.seq;
    reply.window = request.window;
    // The cast truncates, so 1.9 ms is reported as 1.
    reply.elapsed_ms = std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
    return reply;
}

void log_control_reply(const ControlSnapRequest& request, const ControlSnapReply& reply) {
    if (!debug_enabled()) return;
    log_uia_debug(fmt::format("seq={} 点({},{}) → 层级 {} 耗时 {}ms 错误 {}", reply.seq, request.x, request.y,
                              reply.rects.size(), reply.elapsed_ms, reply.error.value_or("none")));
}

void log_reply_sent(std::uint64_t seq) {
    if (debug_enabled()) log_uia_debug(fmt::format("seq={} 已回包并唤醒覆盖层", seq));
}

}  // namespace velmora
