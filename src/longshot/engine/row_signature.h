// row_signature.h: how the stitching engine compares frames: one signature of eight segment hashes per
// row, and the overlap search that finds by how many rows the content under the region moved.
//
// Signatures are cheap stand-ins for pixels: two rows "match" when at least 5 of their 8 segment hashes
// agree, so a caret or a small animated spot does not break an otherwise equal row. A row is
// informative when it differs from the row above it; plain runs of equal rows carry no position.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

struct RowSignature {
    std::array<std::uint64_t, 8> hashes{};
    std::uint8_t differs = 0;  // 1 when the hashes differ from the row above; always 1 for row 0
};

// What the overlap search found. offset > 0: the content moved up and the new rows are at the bottom;
// offset < 0: it moved down and they are at the top; 0: no movement. The new rows of the current frame are
// start <= r < end.
struct LocateResult {
    std::int32_t offset = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool confident = false;
    bool operator==(const LocateResult&) const = default;
};

enum class ScrollDirection : std::uint8_t { Down, Up };

struct ScoreResult {
    bool valid = false;
    float ratio = 0;
};

// One signature per row of a frame of RGBA bytes (width x 4 bytes per row, rows top-down). Rows that do
// not lie wholly inside `frame` get no signature, so the list is shorter than `height` then.
std::vector<RowSignature> compute_row_signatures(std::span<const std::uint8_t> frame, std::uint32_t width,
                                                 std::uint32_t height);

// At least 5 of the 8 hashes equal.
bool rows_match(const RowSignature& a, const RowSignature& b);

// prefix[k] = the number of informative rows before row k (k = 0 ... size).
std::vector<std::uint32_t> informative_prefix(std::span<const RowSignature> sigs);

// The match ratio of shift j over the window of `window` rows starting at row `top` (see the .cpp for the
// pairs compared). Not valid when fewer than 6 informative reference rows are compared, or as soon as the
// threshold can no longer be reached. All ratios and thresholds are 32-bit floats.
ScoreResult score_scroll_offset(std::span<const RowSignature> reference,
                                std::span<const RowSignature> current, std::span<const std::uint32_t> prefix,
                                std::uint32_t top, std::uint32_t window, std::uint32_t shift,
                                ScrollDirection direction, float threshold);

// The movement between two frames of height h whose first `fixed_top` and last `fixed_bottom` rows are
// left out of the search.
LocateResult locate_scroll_offset(std::span<const RowSignature> reference,
                                  std::span<const RowSignature> current, std::uint32_t h,
                                  std::uint32_t fixed_top, std::uint32_t fixed_bottom, float threshold);

}  // namespace velmora
