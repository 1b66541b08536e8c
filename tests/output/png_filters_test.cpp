// PNG row filters: the SSE2 forms against the plain reference, byte for byte, on random and on
// structured rows of lengths around the vector width.
#include "output/png_filters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace velmora::png_filter {
namespace {

TEST(PngFilters, FastFormsEqualTheReference) {
    std::mt19937 rng(7);
    // Random bytes, then near-flat rows where ties between filters are common.
    for (int flat = 0; flat < 2; ++flat) {
        for (std::size_t n : {4u, 8u, 16u, 20u, 36u, 64u, 1000u, 15360u}) {
            for (int rep = 0; rep < 40; ++rep) {
                std::vector<std::uint8_t> cur(n), prev(n), a(n), b(n);
                for (std::size_t i = 0; i < n; ++i) {
                    cur[i] = static_cast<std::uint8_t>(flat ? 200 + rng() % 3 : rng());
                    prev[i] = static_cast<std::uint8_t>(flat ? 200 + rng() % 3 : rng());
                }
                ASSERT_EQ(choose_fast(cur.data(), prev.data(), n),
                          choose_reference(cur.data(), prev.data(), n))
                    << "n=" << n;
                for (std::uint8_t t = kNone; t <= kPaeth; ++t) {
                    apply_reference(t, cur.data(), prev.data(), n, a.data());
                    apply_fast(t, cur.data(), prev.data(), n, b.data());
                    ASSERT_EQ(a, b) << "type " << int(t) << " n=" << n;
                }
            }
        }
    }
}

TEST(PngFilters, ReferenceFollowsTheFormat) {
    // One pixel after a first pixel, above a known row: left a, above b, upper-left c.
    const std::uint8_t cur[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    const std::uint8_t prev[8] = {5, 5, 5, 5, 45, 100, 0, 255};
    std::uint8_t out[8];
    apply_reference(kSub, cur, prev, 8, out);
    EXPECT_EQ(out[4], 40);  // 50 - 10
    apply_reference(kUp, cur, prev, 8, out);
    EXPECT_EQ(out[5], static_cast<std::uint8_t>(60 - 100));
    apply_reference(kAverage, cur, prev, 8, out);
    EXPECT_EQ(out[0], 10 - 2);  // left is 0 outside the row: (0 + 5) / 2
    EXPECT_EQ(out[7], static_cast<std::uint8_t>(80 - (40 + 255) / 2));
    apply_reference(kPaeth, cur, prev, 8, out);
    // a=10, b=45, c=5: p = 50, |p-a| = 40, |p-b| = 5, |p-c| = 45 -> b.
    EXPECT_EQ(out[4], 50 - 45);
    // A flat row under an equal row: Up gives zeros and wins over None.
    const std::vector<std::uint8_t> flat(64, 77);
    EXPECT_EQ(choose_reference(flat.data(), flat.data(), flat.size()), kUp);
}

}  // namespace
}  // namespace velmora::png_filter
