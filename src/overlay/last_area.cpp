// last_area.cpp: the last-area slot behind its mutex.
#include "overlay/last_area.h"

#include "app/relay_slots.h"

namespace velmora {

namespace {

// Keeps the last selected area in one function-local static slot, in virtual-screen coordinates;
// an empty rectangle is ignored on storing, so it cannot overwrite the last usable area.
MutexSlot<IRect>& last_area_slot() {
    static MutexSlot<IRect> slot;
    return slot;
}

}  // namespace

void store_last_area(IPoint origin, IRect selection) {
    if (selection.width <= 0 || selection.height <= 0) return;
    last_area_slot().put(IRect{origin.x + selection.x, origin.y + selection.y, selection.width, selection.height});
}

std::optional<IRect> read_last_area() { return last_area_slot().get(); }

void clear_last_area() { last_area_slot().clear(); }

}  // namespace velmora
