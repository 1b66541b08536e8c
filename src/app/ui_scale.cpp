// ui_scale.cpp: scale options and the auto-scale formula.
#include "app/ui_scale.h"

#include <algorithm>
#include <cmath>

#include "common/num.h"

namespace velmora {

// Maps a scale option to its fixed factor, or to nullopt so that the caller measures the monitor
// and takes the factor from auto_ui_scale; the two size functions then turn logical lengths into
// pixels with that factor, each rounding its own way.
std::optional<float> fixed_ui_scale(std::uint8_t option) {
    switch (option) {
        case 1:
            return 1.0f;
        case 2:
            return 1.25f;
        case 3:
            return 1.5f;
        case 4:
            return 1.75f;
        case 5:
            return 2.0f;
        default:
            return std::nullopt;
    }
}

float auto_ui_scale(std::uint32_t dpi_x, std::int32_t monitor_width, std::int32_t monitor_height) {
    const float w = static_cast<float>(std::max(monitor_width, 1));
    const float h = static_cast<float>(std::max(monitor_height, 1));
    const float dpi_scale =
        std::clamp(static_cast<float>(std::max<std::uint32_t>(dpi_x, 1)) / 96.0f, 1.0f, 3.0f);
    // 3840×2160 has four times the 2073600 reference pixels, so this gives about 1.52: more than
    // the DPI scale at 96 DPI (1.0), less than at 192 DPI (2.0).
    const float size_scale = std::pow(w * h / 2073600.0f, 0.3f);
    const float factor = std::isnan(size_scale) ? dpi_scale : std::max(dpi_scale, size_scale);
    return std::clamp(factor, 1.0f, 3.0f);
}

int scaled_size(float k, float scale) { return scaled_px(k, scale); }

std::int32_t settings_size(std::int32_t k, float scale) {
    const float product = static_cast<float>(k) * scale;
    return sat_cast<std::int32_t>(product);
}

}  // namespace velmora
