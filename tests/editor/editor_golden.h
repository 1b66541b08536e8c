// editor_golden.h: golden PNGs of the annotation renderer under tests/data/editor, compared pixel for
// pixel (VELMORA_UPDATE_GOLDEN=1 writes them instead; a mismatch leaves the actual image under
// <build>/test-out/editor).
#pragma once

#include <string>

#include "render/canvas.h"
#include "render/golden.h"

namespace velmora::testing {

inline void expect_matches_editor_golden(const Canvas& canvas, const std::string& name) {
    expect_matches_golden_in("editor", canvas, name);
}

}  // namespace velmora::testing
