// rgba.h: the program's colour value. Four bytes R, G, B, A with straight (not premultiplied) alpha; it
// travels packed in a 32-bit word with R in the low byte until a paint is made.
#pragma once

#include <cstdint>

namespace velmora {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    bool operator==(const Rgba&) const = default;
};

// Bits 0-7 R, 8-15 G, 16-23 B, 24-31 A.
constexpr std::uint32_t pack_rgba(Rgba c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

constexpr Rgba unpack_rgba(std::uint32_t v) {
    return Rgba{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace velmora
