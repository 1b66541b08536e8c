// replay.cpp: the frames folder read and fed through the engine.
#include "longshot/stitch/replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>

#include "render/canvas.h"
#include "render/image_asset.h"

namespace velmora {
namespace fs = std::filesystem;
namespace {

// "0012" -> 12; none for anything but decimal digits.
std::optional<std::uint32_t> frame_number(const std::string& stem) {
    // Signs, spaces and the empty stem are turned away here, so "-3", "12a" and ".png" never count
    // as frames.
    if (stem.empty() || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t n = 0;
    const auto [p, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), n);
    // A stem of digits can still be too large: "4294967296" does not fit 32 bits, from_chars
    // reports out of range and the file is ignored like any other name.
    if (ec != std::errc() || p != stem.data() + stem.size()) return std::nullopt;
    return n;
}

// Hands out the frames one per grab, as the screen would on each tick.
class QueuedFrames final : public FrameSource {
  public:
    // The queue is borrowed, not owned: it must outlive this source, and replay_frames keeps
    // filling it through its own reference.
    explicit QueuedFrames(std::deque<Result<std::vector<std::uint8_t>>>* queue) : queue_(queue) {}
    Result<std::vector<std::uint8_t>> grab() override {
        if (queue_->empty()) return fail("No more frames");
        // Moved out before the pop, which destroys the front element.
        Result<std::vector<std::uint8_t>> f = std::move(queue_->front());
        queue_->pop_front();
        return f;
    }

  private:
    std::deque<Result<std::vector<std::uint8_t>>>* queue_;
};

}  // namespace

Result<ReplayPlan> read_replay_plan(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return fail(fmt::format("cannot read the folder {}: {}", folder.string(), ec.message()));
    std::vector<std::pair<std::uint32_t, fs::path>> frames;
    std::vector<std::uint32_t> undos;
    for (const fs::directory_entry& e : it) {
        // Only the stem is parsed, so "0012.png" and "0012.undo" both give 12 and the extension
        // decides the list. The extension compare is case-sensitive: "0012.PNG" is skipped.
        const std::optional<std::uint32_t> n = frame_number(e.path().stem().string());
        if (!n) continue;
        const std::string ext = e.path().extension().string();
        if (ext == ".png")
            frames.emplace_back(*n, e.path());
        else if (ext == ".undo")
            undos.push_back(*n);
    }
    // Undo files alone are not enough: replay_frames builds its engine from the first frame.
    if (frames.empty()) return fail(fmt::format("no NNNN.png frames in {}", folder.string()));
    // Directory order is unspecified. Sorting by number puts 9 before 10 whatever the zero
    // padding; equal numbers, as in "1.png" and "0001.png", are both kept, in path order.
    std::sort(frames.begin(), frames.end());
    std::sort(undos.begin(), undos.end());
    ReplayPlan plan;
    // Both lists grow together, so frame_numbers[i] is always the number of frames[i].
    for (auto& [n, p] : frames) {
        plan.frame_numbers.push_back(n);
        plan.frames.push_back(std::move(p));
    }
    plan.undo_before = std::move(undos);
    return plan;
}

Result<ReplayFrame> read_frame_png(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(fmt::format("cannot open {}", path.string()));
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    Result<Canvas> canvas = decode_png_rgba(bytes);
    if (!canvas) return fail(fmt::format("{}: {}", path.string(), canvas.error()));
    ReplayFrame f;
    f.width = static_cast<std::uint32_t>(canvas->width());
    f.height = static_cast<std::uint32_t>(canvas->height());
    // Rows are packed without padding, width * 4 bytes each; widening to size_t first keeps the
    // product from wrapping in 32 bits.
    f.pixels.resize(std::size_t{f.width} * f.height * 4);
    canvas->to_rgba(f.pixels.data(), std::size_t{f.width} * 4);
    return f;
}

// The plan must hold at least one frame, as read_replay_plan ensures, because the engine is
// created inside the loop and used after it.
Result<StraightRgbaImage> replay_frames(const ReplayPlan& plan, std::uint64_t max_height,
                                        LongshotDiagnostics* diagnostics) {
    // Declared before the engine, so it is destroyed after it: the engine's source points here.
    std::deque<Result<std::vector<std::uint8_t>>> queue;
    std::uint32_t width = 0, height = 0;
    auto undo = plan.undo_before.begin();
    // Frames are read one at a time, just before their tick, so a long recording is never all in memory.
    std::optional<LongshotEngine> engine;
    for (std::size_t i = 0; i < plan.frames.size(); ++i) {
        Result<ReplayFrame> f = read_frame_png(plan.frames[i]);
        if (!f) return fail(f.error());
        if (!engine) {
            width = f->width;
            height = f->height;
            engine.emplace(width, height, max_height, std::make_unique<QueuedFrames>(&queue), diagnostics);
        }
        // With frames 1, 2 and 5, an undo numbered 3 runs just before frame 5. Repeated numbers
        // each undo once.
        for (; undo != plan.undo_before.end() && *undo <= plan.frame_numbers[i]; ++undo) engine->undo();
        // A frame of another size is queued as a failed grab, so the engine meets it as a capture
        // error and the replay goes on; an unreadable PNG ends the replay instead.
        if (f->width != width || f->height != height)
            queue.push_back(fail("Frame size mismatch"));
        else
            queue.push_back(std::move(f->pixels));
        (void)engine->step();
    }
    for (; undo != plan.undo_before.end(); ++undo) engine->undo();
    if (engine->stopped()) return fail("The engine stopped");
    engine->set_finished(true);
    return engine->take_result();
}

}  // namespace velmora
