// golden_scenes.h: the golden scenes of the drawing core, drawn by both test builds and compared with the
// same PNGs under tests/data/render: the native build writes them, the Windows build must match them.
#pragma once

#include "render/canvas.h"

namespace velmora::testing {

// One scene of every drawing primitive, 120 x 96 logical pixels at scale s.
Canvas primitives_scene(float s);
// The icons, seven to a row, each in a cell of size + 4 pixels.
Canvas icon_sheet(int size);

}  // namespace velmora::testing
