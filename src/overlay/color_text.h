// color_text.h: colours as the picker shows and copies them, and the HSV form the colour panel edits.
#pragma once

#include <optional>
#include <string>

#include "common/rgba.h"
#include "config/config.h"

namespace velmora {

struct Hsv {
    float hue = 0;         // degrees, [0, 360)
    float saturation = 0;  // 0..1
    float value = 0;       // 0..1
};

// The colour's red, green and blue as hue, saturation and value (alpha is not read).
Hsv rgb_to_hsv(Rgba color);

// "#RRGGBB" (upper-case), "rgb(r, g, b)" or "hsl(h, s%, l%)"; none without a colour.
std::optional<std::string> format_color_text(std::optional<Rgba> color, ColorTextFormat format);

}  // namespace velmora
