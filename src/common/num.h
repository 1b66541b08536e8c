// num.h: the program's numeric conventions. round() rounds halves away from zero; every float-to-integer
// conversion saturates at the target's limits and maps NaN to 0 (a plain cast of an out-of-range float is
// undefined behaviour in C++).
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace velmora {

// Halves away from zero: round_half_away(2.5) == 3, round_half_away(-2.5) == -3.
template <std::floating_point F>
constexpr F round_half_away(F v) {
    return std::round(v);
}

// Saturating conversion: NaN -> 0, values beyond the range -> the nearest limit, otherwise truncation.
template <std::integral I, std::floating_point F>
constexpr I sat_cast(F v) {
    if (std::isnan(v)) return 0;
    // Compare in long double so the limits of 64-bit types are represented exactly enough.
    const long double x = static_cast<long double>(v);
    if (x <= static_cast<long double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (x >= static_cast<long double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// round() then saturate: the usual way a float size becomes a pixel count.
template <std::integral I, std::floating_point F>
constexpr I round_to(F v) {
    return sat_cast<I>(std::round(v));
}

// An integer size of k logical pixels at a UI scale: max(1, round(k * scale)).
inline int scaled_px(float k, float scale) {
    const int v = round_to<int>(k * scale);
    return v < 1 ? 1 : v;
}

}  // namespace velmora
