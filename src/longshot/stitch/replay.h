// replay.h: feeding a folder of recorded frames through the stitching engine as a session's ticks would,
// for velmora-stitch and the tests. The folder holds "NNNN.png" frames, taken in the order of their
// numbers, and empty "NNNN.undo" files: the user's undo, applied just before frame NNNN (an undo numbered
// past the last frame is applied after it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/result.h"
#include "longshot/engine/longshot_engine.h"
#include "output/rgba_image.h"

namespace velmora {

struct ReplayPlan {
    std::vector<std::filesystem::path> frames;  // in the order of their numbers
    std::vector<std::uint32_t> frame_numbers;
    std::vector<std::uint32_t> undo_before;  // frame numbers, ascending
};

// Reads the folder's names; other files are ignored. Fails when the folder cannot be listed or holds no
// frame.
Result<ReplayPlan> read_replay_plan(const std::filesystem::path& folder);

// An RGBA frame read from a PNG file.
struct ReplayFrame {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
Result<ReplayFrame> read_frame_png(const std::filesystem::path& path);

// Every frame through an engine of the first frame's size, then Done (finished) and the result, as the
// session would output it. The engine's lines go to `diagnostics`.
Result<StraightRgbaImage> replay_frames(const ReplayPlan& plan, std::uint64_t max_height,
                                        LongshotDiagnostics* diagnostics);

}  // namespace velmora
