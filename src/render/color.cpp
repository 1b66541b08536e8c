// color.cpp: OKLab with the published coefficients, in single precision.
#include "render/color.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/num.h"

namespace velmora {

namespace {

// Converts between sRGB bytes, linear light, OKLab and OKLCh, and picks label colours. Input bytes
// go through linearize, three weighted sums and their cube roots; the way back cubes three such
// values and mixes them into linear channels, which may fall outside 0..1. oklab_to_srgb_mapped
// pulls such colours into gamut before to_byte clamps, encodes and rounds them. The functions
// share no state.
float linearize(std::uint8_t byte) {
    const float c = byte / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float encode(float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; }

std::uint8_t to_byte(float linear) {
    // The inner clamp absorbs the slack in_srgb_gamut allows: 1.0001 becomes 1, encodes to 1 and
    // rounds to 255.
    const float v = round_half_away(encode(std::clamp(linear, 0.0f, 1.0f)) * 255.0f);
    return sat_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

Oklab srgb_to_oklab(Rgba c) {
    const float r = linearize(c.r), g = linearize(c.g), b = linearize(c.b);
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return Oklab{0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
                 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
                 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

LinearRgb oklab_to_linear_srgb(Oklab c) {
    const float l_ = c.L + 0.3963377774f * c.a + 0.2158037573f * c.b;
    const float m_ = c.L - 0.1055613458f * c.a - 0.0638541728f * c.b;
    const float s_ = c.L - 0.0894841775f * c.a - 1.2914855480f * c.b;
    // Cubing keeps the sign, so an out-of-gamut colour can give negative channels, which
    // in_srgb_gamut needs to see.
    const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return LinearRgb{4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
                     -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
                     -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

Oklch oklab_to_oklch(Oklab c) {
    float h = std::atan2(c.b, c.a) * (180.0f / std::numbers::pi_v<float>);
    h = std::fmod(h, 360.0f);
    // atan2 gives -180 to 180 degrees: a = 0, b = -1 is -90 and becomes 270.
    if (h < 0) h += 360.0f;
    if (h >= 360.0f) h = 0;  // -tiny + 360 can round up to 360 itself
    return Oklch{c.L, std::sqrt(c.a * c.a + c.b * c.b), h};
}

Oklab oklch_to_oklab(Oklch c) {
    const float rad = c.h * (std::numbers::pi_v<float> / 180.0f);
    return Oklab{c.L, c.C * std::cos(rad), c.C * std::sin(rad)};
}

bool in_srgb_gamut(LinearRgb c) {
    auto in = [](float v) { return v >= -0.0001f && v <= 1.0001f; };
    return in(c.r) && in(c.g) && in(c.b);
}

Rgba oklab_to_srgb_mapped(Oklab c) {
    LinearRgb lin = oklab_to_linear_srgb(c);
    if (!in_srgb_gamut(lin)) {
        const float chroma = std::sqrt(c.a * c.a + c.b * c.b);
        const float h = std::atan2(c.b, c.a);
        const float ch = std::cos(h), sh = std::sin(h);
        // lo is the largest chroma found to fit. If even grey is out, as with L = 1.2 (about 1.728
        // per channel), it stays 0 and to_byte clamps to white.
        float lo = 0, hi = chroma;
        for (int i = 0; i < 24; ++i) {
            const float mid = (lo + hi) / 2;
            if (in_srgb_gamut(oklab_to_linear_srgb(Oklab{c.L, mid * ch, mid * sh}))) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        lin = oklab_to_linear_srgb(Oklab{c.L, lo * ch, lo * sh});
    }
    return Rgba{to_byte(lin.r), to_byte(lin.g), to_byte(lin.b), 255};
}

Rgba contrast_color(Rgba c) {
    // The weights add up to 1000, so grey 149 gives 149000 and a white label, grey 150 gives
    // 150000 and a black one.
    const int y = c.r * 299 + c.g * 587 + c.b * 114;
    return y < 150000 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
}

}  // namespace velmora
