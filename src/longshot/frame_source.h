// frame_source.h: `FrameSource`, what the stitching engine grabs its frames from: the pixels of one
// screen region, again on every call. frame_source_win.h has the screen's source; tests and the
// velmora-stitch tool feed recorded frames.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"

namespace velmora {

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    // The region's pixels: width x height x 4 bytes, R, G, B, A, rows top-down; or an error text. A
    // failed call does not end the source: the next one starts again from the state it left.
    virtual Result<std::vector<std::uint8_t>> grab() = 0;
};

}  // namespace velmora
