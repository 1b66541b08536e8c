// press_target.h: what a left press at a point would do (hit_test_handles): a handle of the selected
// annotation, an arrow control point, a selection handle, a move, an annotation under the pointer, a new
// annotation, or nothing. The press handler and the cursor choice both follow it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "overlay/overlay_state.h"

namespace velmora {

enum class PressKind : std::uint8_t {
    Outside = 0,          // outside the selection, or no selection
    ObjectHandle = 1,     // `handle` of the selected annotation
    ArrowControl = 2,     // `control` point of the selected arrow
    SelectionHandle = 3,  // `drag_kind` 0-7 of the selection
    MoveSelection = 4,
    MoveObject = 5,       // the annotation `index`
    ObjectPress = 6,      // the annotation `index` under a press with a tool armed
    NewObject = 7,
};

struct PressTarget {
    PressKind kind = PressKind::Outside;
    std::uint8_t handle = 0;
    std::uint8_t control = 0;
    std::uint8_t drag_kind = 0;
    std::size_t index = 0;
    bool operator==(const PressTarget&) const = default;
};

// `ctrl` and `space` are the keys held at the moment of the test.
PressTarget hit_test_handles(const OverlayState& state, PointF point, bool ctrl, bool space);

// The box the eight handles of an annotation stand on, as they are drawn and pressed: the watermark's
// unrotated box, else the pixel rectangle of its bounds (so a thick stroke's handles sit outside it).
RectF handle_box(const Annotation& a);

// The box a handle drag resizes: the geometry of the box kinds, the watermark's unrotated box, else the
// bounds. A drag moves its edges by the pointer's travel, so the edge keeps its distance to the handle.
RectF resize_box(const Annotation& a);

}  // namespace velmora
