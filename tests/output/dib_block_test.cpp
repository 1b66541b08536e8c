// CF_DIB blocks: the layout written for the clipboard, and the checked reading of foreign blocks whose
// declared sizes must never lead outside the block.
#include "output/dib_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "output/codec_support.h"

namespace velmora {
namespace {

// Checks the DIB conversion in both directions: written blocks are inspected at fixed byte
// offsets, and hand-built blocks are given to decode_dib_block. dib_of asks dib_block_size for the
// length and then has write_dib_block fill the buffer. header builds blocks whose declared sizes
// may contradict their real length, which is what the refusal cases rely on. Fields are copied
// with memcpy in host byte order, so no offset has to be aligned.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Dereferences the size without a check, so it may only be called with dimensions that
// dib_block_size accepts.
std::vector<std::uint8_t> dib_of(const StraightRgbaImage& img) {
    std::vector<std::uint8_t> b(*dib_block_size(img.width(), img.height()));
    write_dib_block(img, b);
    return b;
}

TEST(DibBlock, OnePixelIsFortyFourBytes) {
    const auto b = dib_of(test::make_image(1, 1, {10, 20, 30, 40}));
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(u32(b, 0), 40u);  // biSize
    EXPECT_EQ(u32(b, 4), 1u);   // width
    EXPECT_EQ(u32(b, 8), 1u);   // height, positive: bottom-up
    EXPECT_EQ(b[12], 1);        // planes
    EXPECT_EQ(b[14], 32);       // bits
    EXPECT_EQ(u32(b, 16), 0u);  // BI_RGB
    EXPECT_EQ(u32(b, 20), 4u);  // biSizeImage
    // Offsets 24, 28, 32 and 36: both resolutions and both colour counts stay zero.
    for (std::size_t at = 24; at < 40; at += 4) EXPECT_EQ(u32(b, at), 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 40, b.end()),
              (std::vector<std::uint8_t>{30, 20, 10, 40}));
}

TEST(DibBlock, RowsGoBottomUpInBgra) {
    // 5 wide so the vector path and its scalar tail both run.
    const StraightRgbaImage img = test::sample_image(5, 3, true);
    const auto b = dib_of(img);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) {
            const std::uint8_t* src = img.row(y) + 4 * x;
            // Source row y lands in stored row 2 - y. For y = 0, x = 1 that is (2 * 5 + 1) * 4 =
            // 44 bytes past the header, offset 84.
            const std::uint8_t* dst = b.data() + 40 + (std::size_t(2 - y) * 5 + x) * 4;
            EXPECT_EQ((std::vector<int>{dst[0], dst[1], dst[2], dst[3]}),
                      (std::vector<int>{src[2], src[1], src[0], src[3]}));
        }
    auto back = decode_dib_block(b);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(
        std::equal(back->bytes().begin(), back->bytes().end(), img.bytes().begin(), img.bytes().end()));
}

TEST(DibBlock, SizeOverflowHasNoBlock) {
    // A side of 2^31 does not fit the header's signed 32-bit field, and its pixels alone would
    // take 2^33 bytes.
    EXPECT_FALSE(dib_block_size(0x80000000u, 1));
    EXPECT_FALSE(dib_block_size(1, 0x80000000u));
    EXPECT_EQ(dib_block_size(3, 2), 40u + 24u);
}

// A header with the given fields, followed by `extra` bytes of pixel data.
std::vector<std::uint8_t> header(std::int32_t w, std::int32_t h, std::uint16_t bits,
                                 std::uint32_t compression, std::size_t extra, std::uint32_t size = 40,
                                 std::uint32_t colours = 0) {
    // The buffer is 40 + extra bytes whatever `size` claims, so a case can declare a header of 12
    // or 1000 bytes that the block contradicts.
    std::vector<std::uint8_t> b(40 + extra, 0);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put(0, size);
    put(4, static_cast<std::uint32_t>(w));
    put(8, static_cast<std::uint32_t>(h));
    b[12] = 1;
    b[14] = static_cast<std::uint8_t>(bits);
    // The image size at offset 20 stays zero, so the accepted cases also show that the reader does
    // not depend on it.
    put(16, compression);
    put(32, colours);
    return b;
}

TEST(DibBlock, ReadingChecksEveryDeclaredSize) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        bool ok;
    };
    // Compression 3 is BI_BITFIELDS: three 4-byte masks follow the header, so the single pixel
    // starts at offset 52.
    std::vector<std::uint8_t> masks = header(1, 1, 32, 3, 12 + 4);
    const std::uint32_t m[3] = {0xFF0000, 0xFF00, 0xFF};
    std::memcpy(masks.data() + 40, m, 12);
    std::vector<std::uint8_t> odd_masks = masks;
    // Changes the lowest byte of the red mask, turning 0xFF0000 into 0xFF0001.
    odd_masks[40] = 1;
    // The size cases sit on the boundary: 2 x 2 at 32 bits needs 16 bytes, so 15 is refused. At 24
    // bits a row of 3 pixels is 9 bytes padded to 12, so two rows need 24 and 23 is refused.
    // INT32_MIN is special as a height because its magnitude has no int32_t value.
    const Case cases[] = {
        {"shorter than its header", std::vector<std::uint8_t>(39, 0), false},
        {"header size below 40", header(1, 1, 32, 0, 4, 12), false},
        {"header size beyond the block", header(1, 1, 32, 0, 4, 1000), false},
        {"zero width", header(0, 1, 32, 0, 4), false},
        {"negative width", header(-1, 1, 32, 0, 4), false},
        {"zero height", header(1, 0, 32, 0, 4), false},
        {"height INT32_MIN", header(1, std::numeric_limits<std::int32_t>::min(), 32, 0, 4), false},
        {"pixels beyond the block", header(2, 2, 32, 0, 15), false},
        {"rows whose product overflows 64 bits", header(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 4), false},
        {"colour table beyond the block", header(1, 1, 32, 0, 4, 40, 0xFFFFFFFF), false},
        {"16 bits per pixel", header(1, 1, 16, 0, 4), false},
        {"run-length compression", header(1, 1, 32, 1, 4), false},
        {"unusual masks", odd_masks, false},
        {"exactly enough pixels", header(2, 2, 32, 0, 16), true},
        {"top-down", header(2, -2, 32, 0, 16), true},
        {"24 bits with padded rows", header(3, 2, 24, 0, 2 * 12), true},
        {"24 bits one byte short", header(3, 2, 24, 0, 2 * 12 - 1), false},
        {"bit fields with the usual masks", masks, true},
    };
    for (const Case& c : cases) {
        auto r = decode_dib_block(c.block);
        EXPECT_EQ(r.has_value(), c.ok) << c.what << (r ? "" : ": " + r.error());
    }
}

TEST(DibBlock, ReadsTopDownAnd24BitPixels) {
    // A negative height means the first stored row is the top one, so the rows keep their order
    // and only red and blue swap.
    auto top_down = header(1, -2, 32, 0, 8);
    const std::uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(top_down.data() + 40, px, 8);
    auto a = decode_dib_block(top_down);
    ASSERT_TRUE(a);
    EXPECT_EQ(std::vector<std::uint8_t>(a->bytes().begin(), a->bytes().end()),
              (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    auto rgb = header(1, 2, 24, 0, 8);  // rows padded to 4 bytes, bottom-up
    // Each row is one BGR pixel and a padding byte. The second stored row is the top one, so 40,
    // 50, 60 comes out first as 60, 50, 40, with alpha 255 supplied by the reader.
    const std::uint8_t rows[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    std::memcpy(rgb.data() + 40, rows, 8);
    auto b = decode_dib_block(rgb);
    ASSERT_TRUE(b);
    EXPECT_EQ(std::vector<std::uint8_t>(b->bytes().begin(), b->bytes().end()),
              (std::vector<std::uint8_t>{60, 50, 40, 255, 30, 20, 10, 255}));
}

}  // namespace
}  // namespace velmora
