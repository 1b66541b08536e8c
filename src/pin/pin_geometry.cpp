// pin_geometry.cpp: placement, zoom, opacity and edit-area arithmetic of the pin windows. Sums are done
// in 64 bits and saturated to 32, so an extreme monitor rectangle or position cannot overflow.
#include "pin/pin_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ui_scale.h"
#include "common/num.h"

namespace velmora {
namespace {

// Works out where pin windows lie and how large they are, purely from the values passed in. A new
// pin goes through place_new_pin, which picks a starting point and passes it to clamp_pin_origin.
// Zooming goes through zoomed_pin_size, which limits the factor and then each side. The border and
// edit-area functions convert between an outer rectangle and the image inside it, so their insets
// and offsets must be applied on both sides of that conversion.
std::int32_t sat32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Limits a position on one axis so that the margin stays free at both ends. With start 0, extent
// 1000 and size 200, the range runs from the margin to 800 minus the margin. If the size does not
// fit, hi falls back to lo and the left or top edge stays visible.
std::int64_t keep_inside(std::int64_t v, std::int64_t start, std::int64_t extent, std::int64_t size) {
    const std::int64_t lo = start + kPinEdgeMargin;
    const std::int64_t hi = std::max(lo, start + extent - size - kPinEdgeMargin);
    return std::min(std::max(v, lo), hi);
}

// Halves round away from zero, so a base of 3 at 0.5 gives 2. The lower limit of 1 keeps a tiny
// image from vanishing.
std::uint32_t zoomed_side(std::uint32_t base, float factor) {
    const float v = round_half_away(static_cast<float>(base) * factor);
    const std::uint32_t side = v < 0 ? 0 : sat_cast<std::uint32_t>(v);
    return std::clamp<std::uint32_t>(side, 1, kPinMaxSide);
}

}  // namespace

PinPoint clamp_pin_origin(PinRect bounds, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return {sat32(keep_inside(x, bounds.x, bounds.width, w)),
            sat32(keep_inside(y, bounds.y, bounds.height, h))};
}

// Each live pin moves the new one a further step right and down. In bounds 1920 wide starting at
// 0, the first 300-wide pin gets x = 960 - 150 = 810. The result may leave the bounds;
// place_new_pin clamps it afterwards.
PinPoint centred_pin_origin(PinRect bounds, std::uint32_t w, std::uint32_t h, std::size_t live_pins) {
    const std::int64_t shift = std::int64_t{kPinCascadeStep} * static_cast<std::int64_t>(live_pins);
    // Both halves truncate toward zero, as signed 32-bit divisions do.
    const std::int64_t x = bounds.x + shift - std::int64_t{w} / 2 + bounds.width / 2;
    const std::int64_t y = bounds.y + shift - std::int64_t{h} / 2 + bounds.height / 2;
    return {sat32(x), sat32(y)};
}

// A given position counts only when centring is off, and it is clamped to the whole virtual
// screen. Otherwise the pin is centred on the monitor, or on the virtual screen when no monitor is
// given.
PinPoint place_new_pin(bool centre, std::optional<PinPoint> position, PinRect virtual_screen,
                       std::optional<PinRect> monitor, std::uint32_t w, std::uint32_t h,
                       std::size_t live_pins) {
    PinRect bounds = virtual_screen;
    PinPoint origin;
    if (!centre && position) {
        origin = *position;
    } else {
        if (monitor) bounds = *monitor;
        origin = centred_pin_origin(bounds, w, h, live_pins);
    }
    return clamp_pin_origin(bounds, origin.x, origin.y, w, h);
}

PinSize zoomed_pin_size(PinSize base, float factor) {
    // NaN has to be replaced first, because its comparisons are false and it would pass through
    // the limits below.
    if (std::isnan(factor)) factor = kPinMinZoom;
    factor = std::min(std::max(factor, kPinMinZoom), kPinMaxZoom);
    return {zoomed_side(base.width, factor), zoomed_side(base.height, factor)};
}

// A delta of half the divisor multiplies the zoom by 1.5. The result is not limited here, and a
// large negative delta can make it zero or less; zoomed_pin_size raises such a factor to
// kPinMinZoom.
float wheel_zoom_factor(float zoom, std::int32_t delta) {
    return zoom * (static_cast<float>(delta) / kPinWheelDivisor + 1.0f);
}

std::uint8_t stepped_pin_opacity(std::uint8_t opacity, std::int32_t delta) {
    // The sum is kept in an int, so a step above 255 is cut to 255 instead of wrapping to a nearly
    // transparent value.
    int o = delta > 0 ? opacity + kPinOpacityStep : opacity - kPinOpacityStep;
    if (o < kPinOpacityFloor + 1) o = kPinOpacityFloor;
    if (o > 255) o = 255;
    return static_cast<std::uint8_t>(o);
}

std::optional<PinPoint> arrow_nudge_delta(std::uint32_t key, bool shift) {
    const std::int32_t s = shift ? 5 : 1;
    switch (key) {
        case 0x25:
            return PinPoint{-s, 0};  // VK_LEFT
        case 0x26:
            return PinPoint{0, -s};  // VK_UP
        case 0x27:
            return PinPoint{s, 0};  // VK_RIGHT
        case 0x28:
            return PinPoint{0, s};  // VK_DOWN
        default:
            return std::nullopt;
    }
}

// Returns the origin that puts a window of the new size on the centre of the old rectangle. For l
// = 100, r = 300 and a width of 100, x is 200 - 50 = 150.
PinPoint keep_centre(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, PinSize size) {
    const std::int64_t x = (std::int64_t{l} + r) / 2 - std::int64_t{size.width} / 2;
    const std::int64_t y = (std::int64_t{t} + b) / 2 - std::int64_t{size.height} / 2;
    return {sat32(x), sat32(y)};
}

std::int32_t border_inset(std::uint32_t border_width, float zoom) {
    return round_to<std::int32_t>(static_cast<float>(border_width) * zoom);
}

// The border lies on both sides, so the size shrinks by twice the inset: 220 shown with a border
// of 10 at zoom 1 leaves 200. A border that uses up the whole side still leaves 1.
PinRect pin_content_rect(std::int32_t l, std::int32_t t, PinSize shown, std::uint32_t border_width,
                         float zoom) {
    const std::int64_t d = border_inset(border_width, zoom);
    return {sat32(l + d), sat32(t + d), sat32(std::max<std::int64_t>(1, std::int64_t{shown.width} - 2 * d)),
            sat32(std::max<std::int64_t>(1, std::int64_t{shown.height} - 2 * d))};
}

// Shifts the origin by the difference between the insets, so the window grows or shrinks around
// the image. At zoom 2, going from no border to 3 moves l from 100 to 94.
BorderToggleGeometry border_toggle_geometry(std::int32_t l, std::int32_t t, PinSize new_base, float zoom,
                                            std::uint32_t old_border, std::uint32_t new_border) {
    const std::int64_t old_inset = sat_cast<std::int32_t>(static_cast<float>(old_border) * zoom);
    const std::int64_t new_inset = sat_cast<std::int32_t>(static_cast<float>(new_border) * zoom);
    const auto side = [zoom](std::uint32_t base) {
        const float v = round_half_away(static_cast<float>(base) * zoom);
        return std::clamp<std::uint32_t>(v < 0 ? 0 : sat_cast<std::uint32_t>(v), 1, kPinMaxSide);
    };
    return {{sat32(l + old_inset - new_inset), sat32(t + old_inset - new_inset)},
            {side(new_base.width), side(new_base.height)}};
}

// Surrounds the image with a margin and adds a gap and the bar below when there is a bar. With m =
// 4, g = 8, a 400 x 300 image and a 600 x 40 bar, the area is 608 x 356 and the image sits at
// (104, 4) in it.
std::optional<PinEditArea> pin_edit_area(PinPoint content, PinSize size, float scale, PinSize toolbar,
                                         PinRect vs) {
    const std::int64_t m = scaled_size(4, scale);
    const std::int64_t g = scaled_size(8, scale);
    const std::int64_t w = size.width, h = size.height, tw = toolbar.width, th = toolbar.height;
    const std::int64_t width = std::max(w, tw) + 2 * m;
    const std::int64_t height = h + 2 * m + (th > 0 ? g + th : 0);
    // This check must precede the clamps below, since std::clamp requires its lower limit not to
    // exceed its upper one.
    if (width > vs.width || height > vs.height) return std::nullopt;
    const std::int64_t offset = std::max<std::int64_t>(tw - w, 0) / 2;
    // Near a screen edge the area is pushed back inside while the image keeps its offset within
    // it, so the image may appear away from the pin's own place.
    const std::int64_t x =
        std::clamp<std::int64_t>(content.x - m - offset, vs.x, std::int64_t{vs.x} + vs.width - width);
    const std::int64_t y =
        std::clamp<std::int64_t>(content.y - m, vs.y, std::int64_t{vs.y} + vs.height - height);
    return PinEditArea{{sat32(x), sat32(y), sat32(width), sat32(height)}, {sat32(m + offset), sat32(m)}};
}

}  // namespace velmora
