// bake.h: baking a selection: the clean captured pixels of the selected rectangle with the session's
// annotations drawn on top, into a new canvas for the outputs and pins. The overlay's live frame draws
// the same things the same way (spotlights through restore_spotlight), without its own decorations.
//
// Takes plain data (the clean capture, the rectangle, the annotations, the text engine), not the
// overlay's state, so the overlay and the pin editor share it.
#pragma once

#include <span>

#include "capture/capture.h"
#include "common/result.h"
#include "editor/annotation.h"
#include "render/canvas.h"
#include "render/geometry.h"
#include "render/text.h"

namespace velmora {

// A canvas of max(width, 1) x max(height, 1) pixels: the capture's pixels where the selection covers the
// capture (anything of the selection outside the capture, on any side, stays transparent and is never
// read), dimmed outside the union of the spotlight boxes when there is a spotlight, then every other
// annotation in document order, translated by (-x, -y). Fails only when the canvas cannot be made (a side
// above Canvas::kMaxSide, or no memory).
Result<Canvas> bake_selection(const Canvas& clean, IRect selection, std::span<const Annotation> objects,
                              TextEngine& text);
// The same from a captured image's straight RGBA rows (premultiplied on the way in).
Result<Canvas> bake_selection(PixelView capture, IRect selection, std::span<const Annotation> objects,
                              TextEngine& text);

}  // namespace velmora
