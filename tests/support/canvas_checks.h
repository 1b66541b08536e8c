// canvas_checks.h: pixel-for-pixel comparison of two canvases, shared by the tests of both builds.
#pragma once

#include <cstring>
#include <optional>
#include <utility>

#include "render/canvas.h"

namespace velmora {

// The first pixel (x, y) where two canvases differ, or none; canvases of different sizes differ at (0, 0).
inline std::optional<std::pair<int, int>> first_difference(const Canvas& a, const Canvas& b) {
    if (a.width() != b.width() || a.height() != b.height()) return std::pair{0, 0};
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) == 0) continue;
        for (int x = 0; x < a.width(); ++x)
            if (a.row(y)[x] != b.row(y)[x]) return std::pair{x, y};
    }
    return std::nullopt;
}

inline bool same_pixels(const Canvas& a, const Canvas& b) { return !first_difference(a, b); }

}  // namespace velmora
