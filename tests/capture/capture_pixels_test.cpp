// The pixel helpers of screen capture against plain byte-by-byte references: channel swap, the BGRA to
// RGBA conversion, alpha forcing, the captured image's pixel buffer, row copies, dimming, layer blits
// and the thread split.
#include "capture/capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes noise(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(gen());
    return b;
}

Bytes reference_swap(Bytes b) {
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4) std::swap(b[i], b[i + 2]);
    return b;
}

TEST(CapturePixels, SwapRedBlueMatchesReference) {
    // Around the 1 MiB threshold the work moves to helper threads; a trailing partial pixel stays.
    for (const std::size_t n : {0uz, 3uz, 4uz, 7uz, 64uz, 0xFFFFFuz, 0x100000uz, 0x100005uz, 1048580uz}) {
        SCOPED_TRACE(n);
        Bytes b = noise(n, static_cast<std::uint32_t>(n));
        const Bytes expected = reference_swap(b);
        swap_red_blue(b);
        EXPECT_EQ(b, expected);
    }
}

// Sizes around the 1 MiB threshold where the passes move to helper threads, odd pixel counts (rows of
// odd widths), a trailing partial pixel, and a 4K screen.
constexpr std::size_t kPassSizes[] = {0,        3,        4,       7 * 4,           1023 * 4 + 2,     0xFFFFF,
                                      0x100000, 0x100005, 1048580, 1921 * 1081 * 4, 3840uz * 2160 * 4};

TEST(CapturePixels, BgraToRgbaMatchesTheReferencePixelForPixel) {
    for (const std::size_t n : kPassSizes) {
        SCOPED_TRACE(n);
        const Bytes src = noise(n, static_cast<std::uint32_t>(n) + 1);
        Bytes expected(n, 0x5A), got(n, 0x5A);
        bgra_to_rgba_reference(src, expected);
        bgra_to_rgba(src, got);
        EXPECT_EQ(got, expected);
        // The reference itself: bytes 0 and 2 exchanged, G and A kept, a trailing partial pixel untouched.
        const Bytes swapped = reference_swap(src);
        const auto whole = std::ptrdiff_t(n / 4 * 4);
        EXPECT_EQ(Bytes(expected.begin(), expected.begin() + whole),
                  Bytes(swapped.begin(), swapped.begin() + whole));
        for (std::size_t i = n / 4 * 4; i < n; ++i) EXPECT_EQ(got[i], 0x5A);
    }
}

TEST(CapturePixels, BgraToRgbaCoversTheShorterBuffer) {
    const Bytes src = noise(40, 3);
    Bytes dst(24, 0);
    bgra_to_rgba(src, dst);
    Bytes expected(24, 0);
    bgra_to_rgba_reference(std::span(src).first(24), expected);
    EXPECT_EQ(dst, expected);
}

TEST(CapturePixels, MakeOpaqueSetsOnlyTheFourthByte) {
    for (const std::size_t n : kPassSizes) {
        SCOPED_TRACE(n);
        Bytes b = noise(n, static_cast<std::uint32_t>(n) + 9);
        Bytes expected = b;
        for (std::size_t i = 3; i < n / 4 * 4; i += 4) expected[i] = 255;
        make_opaque(b);
        EXPECT_EQ(b, expected);
    }
}

int releases = 0;
void count_release(void* handle) { releases += *static_cast<int*>(handle); }

TEST(CapturedImagePixels, AdoptedMemoryIsReleasedOnceByItsLastOwner) {
    releases = 0;
    int weight = 1;
    Bytes memory = noise(16, 5);
    {
        PixelBuffer a = PixelBuffer::adopt(memory, count_release, &weight);
        EXPECT_EQ(a.data(), memory.data());  // no copy
        PixelBuffer b = std::move(a);
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(b.data(), memory.data());
        PixelBuffer c(b);  // a copy is the program's own memory
        EXPECT_NE(c.data(), memory.data());
        EXPECT_TRUE(std::equal(c.bytes().begin(), c.bytes().end(), memory.begin(), memory.end()));
        c = std::move(b);
        EXPECT_EQ(releases, 0);
        EXPECT_EQ(c.data(), memory.data());
        c = PixelBuffer(8);  // the adopted memory goes back when it is replaced
        EXPECT_EQ(releases, 1);
        EXPECT_EQ(c.size(), 8u);
    }
    EXPECT_EQ(releases, 1);
}

TEST(CapturedImagePixels, ToRgbaAndBlank) {
    // Two opaque pixels and one no monitor covers.
    CapturedImage img{PixelBuffer(Bytes{10, 20, 30, 255, 1, 2, 3, 255, 0, 0, 0, 0}), 3, 1, -5, 7};
    EXPECT_EQ(img.to_rgba(), (Bytes{30, 20, 10, 255, 3, 2, 1, 255, 0, 0, 0, 0}));
    const CapturedImage blank = CapturedImage::blank(5, 3, -1920, 4);
    EXPECT_EQ(blank.bgra.size(), 5u * 3 * 4);
    EXPECT_TRUE(
        std::all_of(blank.bgra.bytes().begin(), blank.bgra.bytes().end(), [](auto v) { return v == 0; }));
    EXPECT_EQ(blank.x, -1920);
    EXPECT_EQ(blank.y, 4);
}

TEST(CapturePixels, SplitEvenCutsIntoCeilSizedChunks) {
    struct Case {
        std::size_t count, parts;
        std::vector<IndexRange> expected;
    };
    const Case cases[] = {
        {0, 4, {}},
        {5, 0, {{0, 5}}},
        {5, 1, {{0, 5}}},
        {3, 8, {{0, 1}, {1, 2}, {2, 3}}},
        {9, 8, {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 9}}},  // ceil(9 / 8) = 2: fewer chunks than parts
        {10, 3, {{0, 4}, {4, 8}, {8, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " / " << c.parts);
        EXPECT_EQ(split_even(c.count, c.parts), c.expected);
    }
}

TEST(CapturePixels, PixelPassGoesParallelFromOneMebibyte) {
    struct Case {
        std::size_t bytes;
        unsigned parallelism;
        std::size_t chunks;
    };
    const Case cases[] = {
        {0, 8, 0},
        {0xFFFFF, 8, 1},     // one byte short of 1 MiB: the calling thread
        {0x100000, 2, 2},
        {0x100000, 1, 1},    // a single processor never spawns
        {0x100000, 64, 8},   // at most eight threads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, " << c.parallelism << " processors");
        const auto chunks = pixel_pass_chunks(c.bytes, c.parallelism);
        ASSERT_EQ(chunks.size(), c.chunks);
        std::size_t next = 0;
        for (const IndexRange& r : chunks) {
            EXPECT_EQ(r.begin, next);
            next = r.end;
        }
        EXPECT_EQ(next, c.bytes / 4);
    }
    // 262,145 pixels on eight processors: chunks of 32,769, the eighth holds the remaining 32,762.
    const auto chunks = pixel_pass_chunks(1048580, 8);
    ASSERT_EQ(chunks.size(), 8u);
    EXPECT_EQ(chunks[0].end - chunks[0].begin, 32769u);
    EXPECT_EQ(chunks[7].end - chunks[7].begin, 32762u);
}

// Rectangle copy with R and B exchanged, everything else untouched.
Bytes reference_rect_copy(const Bytes& src, Bytes dst, std::size_t stride, std::size_t x, std::size_t y,
                          std::size_t w, std::size_t h) {
    for (std::size_t row = y; row < y + h; ++row) {
        for (std::size_t col = x; col < x + w; ++col) {
            const std::size_t i = row * stride + col * 4;
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
            dst[i + 3] = src[i + 3];
        }
    }
    return dst;
}

TEST(CapturePixels, RectCopySwapMatchesReferenceOnAnyThreadCount) {
    constexpr std::size_t width = 37, height = 29, stride = width * 4;
    const Bytes src = noise(stride * height, 1);
    const Bytes background = noise(stride * height, 2);
    struct Rect {
        std::size_t x, y, w, h;
    };
    for (const Rect r : {Rect{0, 0, width, height}, Rect{5, 3, 10, 20}, Rect{36, 28, 1, 1}, Rect{0, 7, 0, 4}}) {
        for (const unsigned threads : {0u, 1u, 3u, 8u, 64u}) {
            SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h << " threads " << threads);
            Bytes dst = background;
            copy_rect_swap_rb(src, dst, stride, r.x, r.y, r.w, r.h, threads);
            EXPECT_EQ(dst, reference_rect_copy(src, background, stride, r.x, r.y, r.w, r.h));
        }
    }
}

TEST(CapturePixels, RowCopyIntoABandAndOutOfBoundsSpans) {
    constexpr std::size_t width = 8, height = 6, stride = width * 4;
    const Bytes src = noise(stride * height, 3);
    // The destination is the band of rows 2..4 of the same image.
    Bytes band(stride * 3, 0);
    copy_rows_swap_chunk(src, band, stride, 2, 1, 5, {2, 5});
    const Bytes full_expected = reference_rect_copy(src, Bytes(stride * height, 0), stride, 1, 2, 5, 3);
    EXPECT_EQ(band, Bytes(full_expected.begin() + 2 * stride, full_expected.begin() + 5 * stride));

    // Spans outside either buffer, or outside the row, are not copied (and do not touch memory).
    Bytes dst(stride * height, 0);
    copy_row_swap_rb(src, dst, stride, 0, 0, width, height);         // row past the end
    copy_row_swap_rb(src, dst, stride, 0, 4, 5, 0);                  // span past the row's end
    copy_row_swap_rb(src, dst, stride, 3, 0, width, 1);              // row before the band
    copy_row_swap_rb(src, dst, stride, 0, std::numeric_limits<std::size_t>::max(), 2, 0);
    copy_row_swap_rb(src, dst, 0, 0, 0, 1, 0);                       // no stride at all
    copy_row_swap_rb(src, std::span<std::uint8_t>(dst).first(stride), stride, 0, 0, width, 1);  // dst too short
    EXPECT_EQ(dst, Bytes(stride * height, 0));
}

TEST(CapturePixels, DimRgbSpanAndCopyMatchReference) {
    const Bytes src = noise(4 * 50 + 3, 4);  // with a trailing partial pixel
    for (const std::uint32_t factor : {0u, 1u, 135u, 256u, 300u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(factor);
        Bytes expected = src;
        for (std::size_t i = 0; i + 4 <= expected.size(); i += 4) {
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint64_t v = (std::uint64_t{src[i + k]} * factor) >> 8;
                expected[i + k] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
            }
        }
        Bytes b = src;
        dim_rgb_span(b, factor);
        EXPECT_EQ(b, expected);
        // The copying form leaves its source alone and writes whole pixels only.
        Bytes copy(src.size(), 0x77);
        dim_rgb_copy(src, copy, factor);
        Bytes expected_copy = expected;
        for (std::size_t i = src.size() / 4 * 4; i < src.size(); ++i) expected_copy[i] = 0x77;
        EXPECT_EQ(copy, expected_copy);
    }
}

// Pixel-by-pixel reference of a clipped blit; pixels are compared as whole 4-byte groups.
Bytes reference_blit(Bytes dst, std::int64_t dw, std::int64_t dh, std::int64_t dx, std::int64_t dy, const Bytes& src,
                     std::int64_t sw, std::int64_t sh) {
    for (std::int64_t y = 0; y < sh; ++y) {
        for (std::int64_t x = 0; x < sw; ++x) {
            const std::int64_t tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= dw || ty >= dh) continue;
            for (int k = 0; k < 4; ++k) dst[(ty * dw + tx) * 4 + k] = src[(y * sw + x) * 4 + k];
        }
    }
    return dst;
}

TEST(CapturePixels, BlitLayerClipsToTheDestination) {
    constexpr std::uint32_t dw = 10, dh = 7, sw = 4, sh = 3;
    const Bytes src = noise(sw * sh * 4, 5);
    const Bytes background(dw * dh * 4, 0);
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t small = std::numeric_limits<std::int32_t>::min();
    const std::pair<std::int32_t, std::int32_t> offsets[] = {
        {0, 0}, {3, 2}, {-2, -1}, {8, 5}, {-3, 6}, {9, -2}, {10, 0}, {0, 7}, {-4, 0}, {big, big}, {small, small}, {small, 0},
    };
    for (const auto& [dx, dy] : offsets) {
        SCOPED_TRACE(testing::Message() << dx << "," << dy);
        Bytes dst = background;
        ASSERT_TRUE(blit_layer(dst, dw, dh, dx, dy, {src, sw, sh}));
        EXPECT_EQ(dst, reference_blit(background, dw, dh, dx, dy, src, sw, sh));
    }
}

TEST(CapturePixels, BlitLayerStopsAtAShortPixelList) {
    constexpr std::uint32_t dw = 6, dh = 4;
    const Bytes src = noise(4 * 3 * 4, 6);
    // The source claims 4 × 4 pixels but holds 3 rows: rows 0..2 land, the fourth is refused.
    Bytes dst(dw * dh * 4, 0);
    const auto r = blit_layer(dst, dw, dh, 1, 0, {src, 4, 4});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Pin layer out of bounds");
    EXPECT_EQ(dst, reference_blit(Bytes(dw * dh * 4, 0), dw, dh, 1, 0, src, 4, 3));

    // A destination list shorter than its stated size is refused the same way.
    Bytes short_dst(dw * 2 * 4, 0);
    EXPECT_FALSE(blit_layer(short_dst, dw, dh, 0, 0, {src, 4, 3}));
}

}  // namespace
}  // namespace velmora
