// pin_geometry.h: the numbers of a pin's place and size, without a window: the placement of a new pin
// (centred with the cascade, or at its original place, clamped into its bounds), zoom and opacity steps,
// arrow-key nudges, the content rectangle inside the border, the border toggle's new window rectangle
// and the edit area around a pin. All positions are virtual-screen pixels.
#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

struct PinPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PinPoint&) const = default;
};

struct PinSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PinSize&) const = default;
};

// A rectangle as left, top, width, height.
struct PinRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const PinRect&) const = default;
};

inline constexpr std::int32_t kPinCascadeStep = 20;
inline constexpr std::int32_t kPinEdgeMargin = 4;
inline constexpr float kPinMinZoom = 0.1f;
inline constexpr float kPinMaxZoom = 8.0f;
inline constexpr std::uint32_t kPinMaxSide = 4096;  // of the zoomed image
inline constexpr float kPinWheelDivisor = 1200.0f;
inline constexpr std::uint8_t kPinOpacityStep = 24;
inline constexpr std::uint8_t kPinOpacityFloor = 12;

// Keeps a pin of w x h (its image without border) 4 pixels inside `bounds`; when it is larger than the
// bounds less the margins, its left and top edges sit 4 pixels inside.
PinPoint clamp_pin_origin(PinRect bounds, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h);

// The image centred on the bounds, shifted 20 pixels right and down for each of `live_pins` (no wrap).
PinPoint centred_pin_origin(PinRect bounds, std::uint32_t w, std::uint32_t h, std::size_t live_pins);

// Where a new pin goes: at `position` inside the virtual screen when one is given and centring is off;
// otherwise centred on `monitor` (the virtual screen when none is known) with the cascade. Clamped.
PinPoint place_new_pin(bool centre, std::optional<PinPoint> position, PinRect virtual_screen,
                       std::optional<PinRect> monitor, std::uint32_t w, std::uint32_t h,
                       std::size_t live_pins);

// round(base x factor) per side with the factor kept to 0.1..8, each side then kept to 1..4096.
PinSize zoomed_pin_size(PinSize base, float factor);
// The zoom one wheel message asks for: zoom x (delta / 1200 + 1).
float wheel_zoom_factor(float zoom, std::int32_t delta);
// Ctrl+wheel: 24 up or down, never below 12 nor above 255.
std::uint8_t stepped_pin_opacity(std::uint8_t opacity, std::int32_t delta);

// The move of an arrow key (1 pixel, 5 with Shift); none for other keys.
std::optional<PinPoint> arrow_nudge_delta(std::uint32_t key, bool shift);

// The top-left corner that keeps the centre of the window rectangle (l, t, r, b) for a new size.
PinPoint keep_centre(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, PinSize size);

// The border inset at a zoom: round(border width x zoom).
std::int32_t border_inset(std::uint32_t border_width, float zoom);
// The image inside the border of a window whose top-left is (l, t), shown at `shown` size.
PinRect pin_content_rect(std::int32_t l, std::int32_t t, PinSize shown, std::uint32_t border_width,
                         float zoom);

// The border toggle of one pin at zoom `zoom`: the new window rectangle for a new base of `new_base`
// that keeps the image where it was.
struct BorderToggleGeometry {
    PinPoint origin;
    PinSize size;
    bool operator==(const BorderToggleGeometry&) const = default;
};
BorderToggleGeometry border_toggle_geometry(std::int32_t l, std::int32_t t, PinSize new_base, float zoom,
                                            std::uint32_t old_border, std::uint32_t new_border);

// The screen area captured for editing a pin whose content is at `content` (top-left) with size `size`:
// the image with a margin, room for a toolbar of `toolbar` below it, pushed inside the virtual screen.
struct PinEditArea {
    PinRect area;    // virtual-screen pixels
    PinPoint image;  // the image's top-left inside the area
    bool operator==(const PinEditArea&) const = default;
};
// None when the area does not fit the virtual screen.
std::optional<PinEditArea> pin_edit_area(PinPoint content, PinSize size, float scale, PinSize toolbar,
                                         PinRect virtual_screen);

}  // namespace velmora
