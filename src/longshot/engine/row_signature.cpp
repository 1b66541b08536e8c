// row_signature.cpp: row signatures (FNV-1a over every other 8-byte word of eight row segments) and the
// overlap search over them.
#include "longshot/engine/row_signature.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace velmora {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// The 8-byte little-endian word at p, of which only `avail` bytes (1 ... 8) exist; the rest are zero.
inline std::uint64_t load_word(const std::uint8_t* p, std::size_t avail) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, avail < 8 ? avail : 8);
    if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
    return w;
}

inline std::uint64_t hash_segment(const std::uint8_t* seg, std::size_t len) {
    std::uint64_t h = kFnvOffset;
    std::size_t o = 0;
    // Whole words first; the loop below takes a last, shorter one.
    for (; o + 8 <= len; o += 16) h = (h ^ load_word(seg + o, 8)) * kFnvPrime;
    if (o < len) h = (h ^ load_word(seg + o, len - o)) * kFnvPrime;
    return h;
}

}  // namespace

std::vector<RowSignature> compute_row_signatures(std::span<const std::uint8_t> frame, std::uint32_t width,
                                                 std::uint32_t height) {
    const std::size_t row_bytes = std::size_t{width} * 4;
    std::size_t rows = height;
    if (row_bytes == 0) {
        rows = 0;
    } else {
        rows = std::min<std::size_t>(rows, frame.size() / row_bytes);
    }
    std::array<std::size_t, 9> cut{};
    for (std::size_t i = 0; i <= 8; ++i) cut[i] = (std::size_t{width} * i / 2) / 4 * 4;

    std::vector<RowSignature> sigs(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = frame.data() + r * row_bytes;
        RowSignature& s = sigs[r];
        for (std::size_t i = 0; i < 8; ++i) s.hashes[i] = hash_segment(row + cut[i], cut[i + 1] - cut[i]);
        s.differs = (r == 0 || s.hashes != sigs[r - 1].hashes) ? 1 : 0;
    }
    return sigs;
}

bool rows_match(const RowSignature& a, const RowSignature& b) {
    // Five of eight equal means at most three differ: most pairs of the overlap search are rows that do
    // not match at all, and they are rejected after four comparisons.
    int differ = 0;
    for (std::size_t i = 0; i < 8; ++i)
        if (a.hashes[i] != b.hashes[i] && ++differ > 3) return false;
    return true;
}

std::vector<std::uint32_t> informative_prefix(std::span<const RowSignature> sigs) {
    std::vector<std::uint32_t> prefix(sigs.size() + 1, 0);
    for (std::size_t k = 0; k < sigs.size(); ++k) prefix[k + 1] = prefix[k] + sigs[k].differs;
    return prefix;
}

// Down (the content moved up): reference rows top + j ... top + window - 1 against current rows
// top ... top + window - j - 1. Up: reference rows top ... top + window - j - 1 against current rows
// top + j ... top + window - 1.
ScoreResult score_scroll_offset(std::span<const RowSignature> reference,
                                std::span<const RowSignature> current, std::span<const std::uint32_t> prefix,
                                std::uint32_t top, std::uint32_t window, std::uint32_t shift,
                                ScrollDirection direction, float threshold) {
    if (shift > window) return {};
    const std::size_t count = window - shift;
    const std::size_t ref_begin = direction == ScrollDirection::Down ? top + shift : top;
    const std::size_t cur_begin = direction == ScrollDirection::Down ? top : top + shift;
    if (ref_begin + count > reference.size() || cur_begin + count > current.size() ||
        ref_begin + count >= prefix.size())
        return {};
    const std::uint32_t distinct = prefix[ref_begin + count] - prefix[ref_begin];
    if (distinct < 6) return {};

    const float need = threshold * static_cast<float>(distinct);
    std::uint32_t matched = 0, mismatches = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const RowSignature& r = reference[ref_begin + k];
        if (!r.differs) continue;
        if (rows_match(r, current[cur_begin + k])) {
            ++matched;
        } else {
            ++mismatches;
            if (need > static_cast<float>(distinct - mismatches)) return {};
        }
    }
    return {true, static_cast<float>(matched) / static_cast<float>(distinct)};
}

LocateResult locate_scroll_offset(std::span<const RowSignature> reference,
                                  std::span<const RowSignature> current, std::uint32_t h,
                                  std::uint32_t fixed_top, std::uint32_t fixed_bottom, float threshold) {
    const LocateResult none{0, h, h, false};
    const std::int64_t w64 = std::int64_t{h} - fixed_top - fixed_bottom;
    const std::uint32_t win = w64 > 0 ? static_cast<std::uint32_t>(w64) : 0;
    if (reference.size() < h || current.size() < h || win < 8) return none;
    const std::uint32_t m = std::max<std::uint32_t>(8, win / 5);
    const std::uint32_t steps = win > m ? win - m : 1;
    const std::vector<std::uint32_t> prefix = informative_prefix(reference);

    struct Best {
        std::uint32_t shift = 0;
        ScrollDirection direction = ScrollDirection::Down;
        float ratio = 0;
    };
    std::optional<Best> best;
    if (ScoreResult s0 =
            score_scroll_offset(reference, current, prefix, fixed_top, win, 0, ScrollDirection::Down, 0);
        s0.valid) {
        best = Best{0, ScrollDirection::Down, s0.ratio};
    } else {
        // Too few informative rows to score: a frame that mostly matches in place has not moved.
        std::uint32_t same = 0;
        for (std::uint32_t i = 0; i < win; ++i)
            same += rows_match(reference[fixed_top + i], current[fixed_top + i]);
        if (static_cast<float>(same) / static_cast<float>(win) >= threshold) return {0, h, h, true};
    }

    // A candidate must beat the best by more than 0.02, so among near-equal ones the smaller shift and
    // the downward direction win; the rising threshold rejects later candidates early. A valid shift 0
    // already sets that bar: walks that cannot pass it stop as early (a hair below it, so float rounding
    // of the stop test never drops a candidate that would have won).
    float t = threshold;
    if (best) t = std::max(t, std::min(best->ratio + 0.02f, 1.0f) * (1.0f - 1e-6f));
    for (ScrollDirection dir : {ScrollDirection::Down, ScrollDirection::Up}) {
        for (std::uint32_t j = 1; j <= steps; ++j) {
            const ScoreResult s = score_scroll_offset(reference, current, prefix, fixed_top, win, j, dir, t);
            if (!s.valid) continue;
            if (!best || s.ratio > best->ratio + 0.02f) {
                best = Best{j, dir, s.ratio};
                t = std::min(s.ratio + 0.02f, 1.0f);
            }
        }
    }

    if (!best || best->ratio < threshold) return none;
    if (best->shift == 0) return {0, h, h, true};
    const std::uint32_t j = best->shift;
    if (best->direction == ScrollDirection::Down)
        return {static_cast<std::int32_t>(j), fixed_top + win - j, fixed_top + win, true};
    return {-static_cast<std::int32_t>(j), fixed_top, fixed_top + j, true};
}

}  // namespace velmora
