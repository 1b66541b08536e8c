// last_area.h: the process-wide last selected area, in virtual-screen coordinates. A session writes it
// when a selection is finished; a later session's last-area key reads it.
#pragma once

#include <optional>

#include "overlay/overlay_types.h"
#include "render/geometry.h"

namespace velmora {

// Stores (origin + selection position, its size) when the size is not empty.
void store_last_area(IPoint origin, IRect selection);
std::optional<IRect> read_last_area();
// Forgets it (for tests and a fresh start).
void clear_last_area();

}  // namespace velmora
