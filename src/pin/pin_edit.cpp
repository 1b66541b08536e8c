// pin_edit.cpp: the pin source and the toolbar room of a pin edit.
#include "pin/pin_edit.h"

namespace velmora {

PinSize pin_edit_toolbar_extent(const Config&, PinSize, float) { return {0, 0}; }

PinEditSource make_pin_edit_source(StraightRgbaImage content, PinPoint image, WindowHandle pin) {
    PinEditSource source;
    source.width = content.width();
    source.height = content.height();
    source.shown_width = content.width();
    source.shown_height = content.height();
    source.x = image.x;
    source.y = image.y;
    source.window = pin;
    source.pixels.assign(content.bytes().begin(), content.bytes().end());
    return source;
}

}  // namespace velmora
