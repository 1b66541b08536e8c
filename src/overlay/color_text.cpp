// color_text.cpp: colour texts and the RGB to HSV conversion.
#include "overlay/color_text.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace velmora {

Hsv rgb_to_hsv(Rgba color) {
    const float r = static_cast<float>(color.r) / 255.0f;
    const float g = static_cast<float>(color.g) / 255.0f;
    const float b = static_cast<float>(color.b) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    float hue = 0;
    // Greys have no spread between channels; they keep hue 0 and avoid a division by zero.
    if (d >= 0.000001f) {
        // fmod keeps the sign, so reds that lean to blue come out negative: (255, 0, 128) gives
        // about -30.1, which the wrap below turns into 329.9.
        if (max == r) hue = 60.0f * std::fmod((g - b) / d, 6.0f);
        else if (max == g) hue = 60.0f * ((b - r) / d + 2.0f);
        else hue = 60.0f * ((r - g) / d + 4.0f);
        if (hue < 0) hue += 360.0f;
    }
    const float saturation = max < 0.000001f ? 0.0f : d / max;
    return {hue, saturation, max};
}

std::optional<std::string> format_color_text(std::optional<Rgba> color, ColorTextFormat format) {
    if (!color) return std::nullopt;
    const Rgba c = *color;
    switch (format) {
    case ColorTextFormat::Hex: return fmt::format("#{:02X}{:02X}{:02X}", c.r, c.g, c.b);
    case ColorTextFormat::Rgb: return fmt::format("rgb({}, {}, {})", c.r, c.g, c.b);
    case ColorTextFormat::Hsl: {
        const Hsv hsv = rgb_to_hsv(c);
        const double v = hsv.value, sv = hsv.saturation;
        const double l = v * (1.0 - sv / 2.0);
        // Black and white would divide by zero, so their saturation is 0. For pure red v = 1 and l
        // = 0.5, which gives 0.5 / 0.5, or 100 %.
        const long s = (l <= 0.0 || l >= 1.0) ? 0 : std::lround((v - l) / std::min(l, 1.0 - l) * 100.0);
        // A hue of 359.6 rounds to 360, and the remainder brings it back to 0.
        const long h = std::lround(static_cast<double>(hsv.hue)) % 360;
        return fmt::format("hsl({}, {}%, {}%)", h, s, std::lround(l * 100.0));
    }
    }
    // Reached only by a format value outside the cases above.
    return std::nullopt;
}

}  // namespace velmora
