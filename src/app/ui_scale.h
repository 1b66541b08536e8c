// ui_scale.h: the UI scale factor that multiplies every logical size, and the two ways a scaled size
// becomes whole pixels. ui_scale_factor (system_probes_win.h) measures the monitor for the auto option
// and hands the numbers to auto_ui_scale here.
#pragma once

#include <cstdint>
#include <optional>

#include "config/config.h"

namespace velmora {

// The fixed factor of a `ui_scale` option byte (1 "100" ... 5 "200"); none for auto (0) and for a byte
// that is no option, which are measured instead.
std::optional<float> fixed_ui_scale(std::uint8_t option);

// The auto factor of a monitor: the larger of its DPI scale (clamped to [1, 3]) and a size scale that
// grows with the pixel count, (w·h / 1920·1080)^0.3, clamped to [1, 3]. Sizes below 1 count as 1; a DPI
// below 1 counts as 1. All in 32-bit float, as the factor is used.
float auto_ui_scale(std::uint32_t dpi_x, std::int32_t monitor_width, std::int32_t monitor_height);

// The overlay, pins and the long screenshot: max(1, round(k·scale)), halves away from zero.
int scaled_size(float k, float scale);

// The settings window: the integer part of k·scale, no minimum, saturating. The product is a 32-bit float
// product on purpose: at 1.15, t(20) is 23 (in double it would be 22) and the layout depends on it.
std::int32_t settings_size(std::int32_t k, float scale);

}  // namespace velmora
