// velmora_stitch.cpp: velmora-stitch FRAMES_DIR OUT.png [--max-height N]. Replays a long screenshot's
// recorded frames (NNNN.png, NNNN.undo) through the stitching engine, writes the result as the session's
// Done would, and prints the engine's log lines, so a failing stitch can be reproduced from its frames.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "config/config.h"
#include "longshot/stitch/replay.h"
#include "output/image_file.h"

namespace {

class PrintedLines final : public velmora::LongshotDiagnostics {
  public:
    void log(std::string_view line) override {
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    }
};

int usage() {
    std::fprintf(stderr, "usage: velmora-stitch FRAMES_DIR OUT.png [--max-height N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t max_height = velmora::Config{}.longshot_max_height;
    std::string frames, out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--max-height") {
            if (++i >= argc) return usage();
            const std::string_view v = argv[i];
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), max_height);
            if (ec != std::errc() || p != v.data() + v.size()) return usage();
        } else if (frames.empty()) {
            frames = a;
        } else if (out.empty()) {
            out = a;
        } else {
            return usage();
        }
    }
    if (frames.empty() || out.empty()) return usage();

    velmora::Result<velmora::ReplayPlan> plan = velmora::read_replay_plan(frames);
    if (!plan) {
        std::fprintf(stderr, "velmora-stitch: %s\n", plan.error().c_str());
        return 1;
    }
    PrintedLines lines;
    velmora::Result<velmora::StraightRgbaImage> image = velmora::replay_frames(*plan, max_height, &lines);
    if (!image) {
        std::fprintf(stderr, "velmora-stitch: %s\n", image.error().c_str());
        return 1;
    }
    if (velmora::Result<void> w = velmora::write_image_file(*image, out); !w) {
        std::fprintf(stderr, "velmora-stitch: %s\n", w.error().c_str());
        return 1;
    }
    std::printf("wrote %s: %ux%u\n", out.c_str(), image->width(), image->height());
    return 0;
}
