// png_filters.h: PNG's per-row filters for 4-byte pixels and the adaptive choice among them, in a plain
// reference form and the fast (SSE2) form the writer uses; tests hold the two equal byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::png_filter {

// The filter types of the format (the byte in front of each row).
inline constexpr std::uint8_t kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4;

// Writes row `cur` filtered with `type` against `prev` (the row above; zeros for the first) into `out`,
// n bytes, without the type byte.
void apply_reference(std::uint8_t type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                     std::uint8_t* out);
void apply_fast(std::uint8_t type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                std::uint8_t* out);

// libpng's heuristic: the type whose output has the smallest sum of bytes read as signed magnitudes;
// ties go to the lower type.
std::uint8_t choose_reference(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n);
std::uint8_t choose_fast(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n);

}  // namespace velmora::png_filter
