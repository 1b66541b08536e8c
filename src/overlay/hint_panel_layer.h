// hint_panel_layer.h: the idle hint panel drawn once into a layer of its own and kept for the process.
// Its pixels depend only on its rows, the UI scale, the UI font and the text engine, never on the image
// under it, and its dozen texts would otherwise be laid out and rasterised on every frame that touches
// it, the first frame of every session included (milliseconds under DirectWrite).
#pragma once

#include <span>

#include "render/canvas.h"
#include "render/geometry.h"
#include "render/paint.h"
#include "render/text.h"

namespace velmora {

// The rows' metrics (measure_hint_rows), measured once for the same rows, scale and engine.
HintRowMetrics hint_panel_metrics(TextEngine& text, std::span<const HintRow> rows, float scale);

// Draws the panel of `rows` with its rectangle at `rect` over `frame`: the rounded ground, then each
// row's key and description, as one layer composed source-over. The layer is made again only when the
// rows, the scale, the rectangle's size, the UI font or the engine differ from the last panel's.
void draw_hint_panel(Canvas& frame, IRect rect, TextEngine& text, std::span<const HintRow> rows, float scale);

}  // namespace velmora
