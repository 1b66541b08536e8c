// longshot_fixture.h: synthetic scrolling pages for the stitching tests: a tall page of unique rows, the
// frames a region over it shows at a scroll position (with an optional fixed header and footer and a
// scroll bar whose thumb follows the position), and a frame source that plays a script of positions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "longshot/engine/longshot_engine.h"

namespace velmora::test {

inline std::uint32_t page_pixel(std::uint32_t x, std::uint32_t y, std::uint32_t period = 0) {
    if (period) y %= period;
    std::uint32_t v = x * 0x9E3779B1u ^ (y + 1) * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v | 0xFF000000u;  // opaque
}

struct PageScene {
    std::uint32_t width = 64;
    std::uint32_t height = 120;  // the region's height (frame height)
    std::uint32_t page_rows = 2000;
    std::uint32_t header = 0;  // fixed rows at the top of every frame
    std::uint32_t footer = 0;  // fixed rows at the bottom
    std::uint32_t period = 0;  // page rows repeat with this period (0: never)
    // A scroll bar of this many columns at the right edge: track colour with a thumb that moves with
    // the scroll position.
    std::uint32_t bar = 0;
    static constexpr std::uint32_t kTrack = 0xFFE0E0E0u;
    static constexpr std::uint32_t kThumb = 0xFF808080u;

    std::uint32_t content_rows() const { return height - header - footer; }
    std::uint32_t page(std::uint32_t x, std::uint32_t y) const { return page_pixel(x, y, period); }
    std::uint32_t header_pixel(std::uint32_t x, std::uint32_t y) const {
        return page_pixel(x + 7777, y + 90000);
    }
    std::uint32_t footer_pixel(std::uint32_t x, std::uint32_t y) const {
        return page_pixel(x + 5555, y + 70000);
    }

    // The frame at scroll position `pos` (the page row at the top of the content area).
    std::vector<std::uint8_t> frame(std::uint32_t pos) const {
        std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
        const std::uint32_t content = content_rows();
        const std::uint32_t thumb_h = std::max<std::uint32_t>(10, content / 6);
        const std::uint32_t thumb_y = static_cast<std::uint32_t>(
            std::uint64_t{pos} * (content - thumb_h) / std::max<std::uint32_t>(1, page_rows - content));
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint32_t v;
                if (y < header)
                    v = header_pixel(x, y);
                else if (y >= height - footer)
                    v = footer_pixel(x, y - (height - footer));
                else if (bar && x >= width - bar) {
                    const std::uint32_t cy = y - header;
                    v = cy >= thumb_y && cy < thumb_y + thumb_h ? kThumb : kTrack;
                } else
                    v = page(x, pos + y - header);
                store(out, x, y, v);
            }
        return out;
    }

    void store(std::vector<std::uint8_t>& out, std::uint32_t x, std::uint32_t y, std::uint32_t v) const {
        std::uint8_t* p = out.data() + (std::size_t{y} * width + x) * 4;
        for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
};

inline std::uint32_t pixel_at(const StraightRgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.row(y) + std::size_t{x} * 4;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// One scripted step: a frame at a scroll position, an undo, or a failed grab.
struct Tick {
    enum Kind { Frame, Undo, GrabError } kind = Frame;
    std::uint32_t pos = 0;
};
inline Tick at(std::uint32_t pos) { return {Tick::Frame, pos}; }
inline Tick undo() { return {Tick::Undo, 0}; }
inline Tick grab_error() { return {Tick::GrabError, 0}; }

class ScriptedSource final : public FrameSource {
  public:
    std::deque<Result<std::vector<std::uint8_t>>> frames;
    Result<std::vector<std::uint8_t>> grab() override {
        if (frames.empty()) return fail("script ended");
        Result<std::vector<std::uint8_t>> f = std::move(frames.front());
        frames.pop_front();
        return f;
    }
};

class RecordedLines final : public LongshotDiagnostics {
  public:
    std::vector<std::string> lines;
    void log(std::string_view line) override { lines.emplace_back(line); }
    std::size_t count_prefix(std::string_view prefix) const {
        std::size_t n = 0;
        for (const std::string& l : lines) n += l.starts_with(prefix);
        return n;
    }
};

// Runs the script through an engine: each frame is one tick; an undo is the bar's undo between ticks.
struct ScriptRun {
    std::unique_ptr<RecordedLines> lines = std::make_unique<RecordedLines>();
    std::unique_ptr<LongshotEngine> engine;
};

inline ScriptRun run_script(const PageScene& scene, const std::vector<Tick>& ticks,
                            std::uint64_t max_height = 30000) {
    ScriptRun run;
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource* src = source.get();
    run.engine = std::make_unique<LongshotEngine>(scene.width, scene.height, max_height, std::move(source),
                                                  run.lines.get());
    for (const Tick& t : ticks) {
        if (t.kind == Tick::Undo) {
            run.engine->undo();
            continue;
        }
        if (t.kind == Tick::GrabError)
            src->frames.push_back(fail("BitBlt failed"));
        else
            src->frames.push_back(scene.frame(t.pos));
        run.engine->step();
    }
    return run;
}

}  // namespace velmora::test
