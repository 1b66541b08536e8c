// clipboard_image_test.cpp: the CF_DIB reader over good blocks and a table of hostile headers, the
// clipboard PNG decoder's expansions and limits, the CF_BITMAP rows, and the image block reader.
#include "pin/clipboard_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <vector>

#include "app/image_blocks.h"
#include "editor/image_fixtures.h"

namespace velmora {
namespace {

// Builds clipboard blocks byte by byte in memory, hands them to the readers, and compares the
// straight RGBA that comes back or expects a refusal. The defaults here describe a valid 3 x 2,
// 24-bit uncompressed block, so a test changes just the fields it is about and dib() turns them
// into bytes. PNG input comes from make_png instead, once with its header patched afterwards. The
// tests share only the helpers and constant rows, so they can run in any order.
struct DibHeader {
    std::uint32_t size = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
};

// Writes x little-endian, lowest byte first, whatever the host's byte order: 40 becomes 28 00 00
// 00. It overwrites and never grows v, so the caller must have at + 4 bytes in place.
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A header of h.size bytes followed by `extra` bytes (masks, table, rows).
std::vector<std::uint8_t> dib(const DibHeader& h, const std::vector<std::uint8_t>& extra) {
    // Header sizes that lie (below 40, or past the block) still get the 40 bytes of the fields.
    std::vector<std::uint8_t> v(h.size >= 40 && h.size <= 256 ? h.size : 40, 0);
    // The claimed size is written even when the vector has another length. A size of 12 still
    // gives 40 real bytes whose first field says 12, which is how a lying header reaches the
    // parser.
    put32(v, 0, h.size);
    put32(v, 4, static_cast<std::uint32_t>(h.width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF and
    // reads back as negative.
    put32(v, 8, static_cast<std::uint32_t>(h.height));
    v[12] = static_cast<std::uint8_t>(h.planes);
    v[13] = static_cast<std::uint8_t>(h.planes >> 8);
    v[14] = static_cast<std::uint8_t>(h.bits);
    v[15] = static_cast<std::uint8_t>(h.bits >> 8);
    put32(v, 16, h.compression);
    put32(v, 32, h.colours_used);
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
}

// PNG stores its integers big-endian, hence the reversed shifts: 16384 becomes 00 00 40 00.
void put_be32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (24 - 8 * i));
}

std::vector<std::uint8_t> rgba_of(const StraightRgbaImage& img) {
    return {img.bytes().begin(), img.bytes().end()};
}

// 3 x 2 at 24 bits: stride 12 (9 bytes and 3 of padding), stored bottom row first.
const std::vector<std::uint8_t> kRows24 = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,  // stored row 0 (the bottom row)
    10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0,  // stored row 1 (the top row)
};

TEST(ClipboardDib, TwentyFourBitBottomUpShowsTheLastStoredRowFirst) {
    auto img = parse_clipboard_dib(dib({}, kRows24));
    ASSERT_TRUE(img) << img.error();
    ASSERT_EQ(img->width(), 3u);
    ASSERT_EQ(img->height(), 2u);
    // Stored pixels are blue, green, red. The top row's first pixel 10, 11, 12 therefore comes out
    // as 12, 11, 10 with alpha 255, and the three padding bytes of each row must not show up as
    // pixels.
    EXPECT_EQ(rgba_of(*img), (std::vector<std::uint8_t>{12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255,  //
                                                        3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255}));
    DibHeader top_down;
    // A negative height marks rows stored top first. The same bytes now begin with pixel 1, 2, 3,
    // whose red is 3.
    top_down.height = -2;
    img = parse_clipboard_dib(dib(top_down, kRows24));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->data()[0], 3);  // stored row 0 on top
}

TEST(ClipboardDib, ThirtyTwoBitAlphaOnlyWhenTheFirstRowHasSome) {
    DibHeader h;
    h.width = 2;
    h.height = 1;
    h.bits = 32;
    auto img = parse_clipboard_dib(dib(h, {10, 20, 30, 0, 40, 50, 60, 0}));
    ASSERT_TRUE(img);
    EXPECT_EQ(rgba_of(*img), (std::vector<std::uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));  // opaque
    // One non-zero alpha byte is enough for the alpha channel to be believed. The first pixel then
    // keeps its alpha of 0, and its colours stay 30, 20, 10 because the result is not
    // premultiplied.
    img = parse_clipboard_dib(dib(h, {10, 20, 30, 0, 40, 50, 60, 128}));
    ASSERT_TRUE(img);
    EXPECT_EQ(rgba_of(*img), (std::vector<std::uint8_t>{30, 20, 10, 0, 60, 50, 40, 128}));
}

TEST(ClipboardDib, BitfieldMasksAfterAFortyByteHeaderAreSkipped) {
    DibHeader h;
    h.width = 1;
    h.height = 1;
    h.bits = 32;
    h.compression = 3;
    // Three little-endian masks: red 0x00FF0000, green 0x0000FF00, blue 0x000000FF. A reader that
    // failed to skip these 12 bytes would take the red mask for the first pixel.
    const std::vector<std::uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    std::vector<std::uint8_t> rest = masks;
    rest.insert(rest.end(), {10, 20, 30, 255});
    auto img = parse_clipboard_dib(dib(h, rest));
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(rgba_of(*img), (std::vector<std::uint8_t>{30, 20, 10, 255}));
    // A V5 header (124 bytes) holds the masks itself; the rows follow it directly.
    DibHeader v5 = h;
    v5.size = 124;
    // Only the 4 pixel bytes follow the header here, so skipping another 12 bytes for masks would
    // run past the end of the block.
    auto bytes = dib(v5, {10, 20, 30, 255});
    std::memcpy(bytes.data() + 40, masks.data(), masks.size());
    img = parse_clipboard_dib(bytes);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(rgba_of(*img), (std::vector<std::uint8_t>{30, 20, 10, 255}));
}

// Each case breaks one rule of an otherwise plausible block. The default 3 x 2 image needs 24
// bytes of rows (2 x 12), or 24 as well at 32 bits, so most cases supply at least that much and
// the refusal has to come from the header. Four palette entries take 16 bytes and leave only 8 for
// the rows, while the 40000-pixel row has all its 120000 bytes and fails on its width alone.
TEST(ClipboardDib, HostileHeadersAreRefused) {
    struct Case {
        const char* what;
        DibHeader h;
        std::size_t data_bytes;  // bytes after the header
    };
    // Returns the valid default header with one change applied, so a table entry shows just what
    // is wrong with it.
    const auto with = [](auto change) {
        DibHeader h;
        change(h);
        return h;
    };
    const Case cases[] = {
        {"two planes", with([](DibHeader& h) { h.planes = 2; }), 24},
        {"16 bits", with([](DibHeader& h) { h.bits = 16; }), 24},
        {"8 bits with a palette", with([](DibHeader& h) { h.bits = 8; }), 1024 + 8},
        {"height 0", with([](DibHeader& h) { h.height = 0; }), 24},
        {"height INT32_MIN", with([](DibHeader& h) { h.height = std::numeric_limits<std::int32_t>::min(); }),
         24},
        {"width 0", with([](DibHeader& h) { h.width = 0; }), 24},
        {"negative width", with([](DibHeader& h) { h.width = -3; }), 24},
        {"rows cut short", DibHeader{}, 23},
        {"24 bits with bitfields", with([](DibHeader& h) { h.compression = 3; }), 36},
        {"32 bits JPEG-compressed", with([](DibHeader& h) { h.bits = 32, h.compression = 4; }), 32},
        {"32 bits RLE", with([](DibHeader& h) { h.bits = 32, h.compression = 1; }), 32},
        {"bitfields without the masks", with([](DibHeader& h) { h.bits = 32, h.compression = 3; }), 0},
        {"header size below 40", with([](DibHeader& h) { h.size = 12; }), 24},
        {"header size past the block", with([](DibHeader& h) { h.size = 0xFFFFFFF0u; }), 24},
        // Sizes whose byte counts wrap in 32 bits: 65536 x 65536 x 4 is 2^34.
        {"a stride x height that wraps",
         with([](DibHeader& h) { h.width = 65536, h.height = 65536, h.bits = 32; }), 64},
        {"above the pixel limit", with([](DibHeader& h) { h.width = 16384, h.height = 8192, h.bits = 32; }),
         64},
        {"a side above the canvas limit", with([](DibHeader& h) { h.width = 40000, h.height = 1; }), 120000},
        {"a huge colour table", with([](DibHeader& h) { h.colours_used = 0xFFFFFFFFu; }), 24},
        {"a colour table past the rows", with([](DibHeader& h) { h.colours_used = 4; }), 24},
    };
    for (const Case& c : cases) {
        const auto bytes = dib(c.h, std::vector<std::uint8_t>(c.data_bytes, 0x55));
        EXPECT_FALSE(parse_clipboard_dib(bytes)) << c.what;
    }
    EXPECT_FALSE(parse_clipboard_dib({}));
    // One byte short of the smallest header accepted, so the fields cannot all be read.
    EXPECT_FALSE(parse_clipboard_dib(std::vector<std::uint8_t>(39, 0)));
}

TEST(ClipboardPng, ExpansionsGiveStraightRgba) {
    using testing::make_png;
    using testing::PngSpec;
    struct Case {
        const char* what;
        PngSpec spec;
        std::function<void(std::uint32_t, png_bytep)> row;
        std::vector<std::uint8_t> expected;  // the first pixel
    };
    PngSpec palette{.width = 2,
                    .height = 1,
                    .color_type = PNG_COLOR_TYPE_PALETTE,
                    .bit_depth = 8,
                    .palette = {{10, 20, 30}, {40, 50, 60}}};
    PngSpec palette_trns = palette;
    // Only palette index 0 gets an alpha here. Entries beyond the end of a tRNS chunk are opaque.
    palette_trns.trns = {77};
    PngSpec palette_low = palette;
    palette_low.bit_depth = 1;
    const Case cases[] = {
        {"8-bit RGBA kept",
         {.width = 2, .height = 1},
         [](std::uint32_t, png_bytep r) {
             std::memset(r, 0, 8);
             r[0] = 9, r[3] = 100;
         },
         {9, 0, 0, 100}},
        {"8-bit RGB opaque",
         {.width = 2, .height = 1, .color_type = PNG_COLOR_TYPE_RGB},
         [](std::uint32_t, png_bytep r) { std::memset(r, 7, 6); },
         {7, 7, 7, 255}},
        {"palette", palette, [](std::uint32_t, png_bytep r) { r[0] = 1, r[1] = 0; }, {40, 50, 60, 255}},
        {"palette with tRNS",
         palette_trns,
         [](std::uint32_t, png_bytep r) { r[0] = 0, r[1] = 1; },
         {10, 20, 30, 77}},
        {"1-bit palette", palette_low, [](std::uint32_t, png_bytep r) { r[0] = 0x80; }, {40, 50, 60, 255}},
        {"16-bit RGBA stripped",
         {.width = 2, .height = 1, .bit_depth = 16},
         [](std::uint32_t, png_bytep r) {
             std::memset(r, 0, 16);
             // Samples of 16 bits are stored high byte first: red is 0xABCD and is cut to 0xAB,
             // and alpha sits in bytes 6 and 7.
             r[0] = 0xAB, r[1] = 0xCD, r[6] = 0xFF, r[7] = 0xFF;
         },
         {0xAB, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        auto img = decode_clipboard_png(make_png(c.spec, c.row));
        ASSERT_TRUE(img) << c.what << ": " << img.error();
        EXPECT_EQ(img->width(), c.spec.width) << c.what;
        EXPECT_EQ(std::vector<std::uint8_t>(img->data(), img->data() + 4), c.expected) << c.what;
    }
}

TEST(ClipboardPng, GreyTruncatedAndOversizedAreRefused) {
    using testing::make_png;
    using testing::PngSpec;
    const auto zero = [](std::uint32_t, png_bytep r) { std::memset(r, 0, 1); };
    EXPECT_FALSE(decode_clipboard_png(make_png({.color_type = PNG_COLOR_TYPE_GRAY}, zero)));
    EXPECT_FALSE(decode_clipboard_png(make_png({.color_type = PNG_COLOR_TYPE_GRAY_ALPHA},
                                               [](std::uint32_t, png_bytep r) { std::memset(r, 0, 2); })));
    auto good =
        make_png({.width = 4, .height = 4}, [](std::uint32_t, png_bytep r) { std::memset(r, 1, 16); });
    ASSERT_TRUE(decode_clipboard_png(good));
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes 8 bytes from the chunk
    // before it.
    good.resize(good.size() - 20);
    EXPECT_FALSE(decode_clipboard_png(good));
    // A header that claims 16384 x 8192 is above the pixel limit: refused before any row is read.
    auto big = make_png({}, [](std::uint32_t, png_bytep r) { std::memset(r, 0, 4); });
    // Width and height lie at 16 and 20, after the 8-byte signature and the chunk's length and
    // type. The checksum at 29 must be recomputed over the 17 bytes from 12, or the file would be
    // refused for a bad CRC before its size mattered.
    put_be32(big, 16, 16384);
    put_be32(big, 20, 8192);
    put_be32(big, 29, static_cast<std::uint32_t>(crc32(0, big.data() + 12, 17)));  // IHDR type and fields
    auto refused = decode_clipboard_png(big);
    ASSERT_FALSE(refused);
    // The message is checked too, since a refusal for some other reason would not show that the
    // limit works.
    EXPECT_NE(refused.error().find("limit"), std::string::npos) << refused.error();
}

TEST(ClipboardBitmap, RowsBecomeOpaqueRgba) {
    // The fourth byte of a pixel is ignored: both 0 and 9 become alpha 255.
    auto img = opaque_rgba_from_bgrx({1, 2, 3, 0, 4, 5, 6, 9}, 2, 1);
    ASSERT_TRUE(img);
    EXPECT_EQ(rgba_of(*img), (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
    // A 2 x 1 bitmap needs 8 bytes, so 3 are refused.
    EXPECT_FALSE(opaque_rgba_from_bgrx({1, 2, 3}, 2, 1));
}

TEST(ImageBlockReader, RealSizeIsCheckedAgainstTheHeader) {
    const std::vector<std::uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint8_t> block(*image_block_size(2, 1));
    // The negative x checks that the position survives the round trip as a signed number.
    write_image_block(block, 2, 1, -30, 40, px);
    auto read = read_image_block(block, 32767);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->x, -30);
    EXPECT_EQ(read->y, 40);
    EXPECT_EQ(rgba_of(read->image), px);
    // A block larger than needed (GlobalSize rounds up) is fine.
    block.resize(block.size() + 8);
    EXPECT_TRUE(read_image_block(block, 32767));

    struct Case {
        const char* what;
        std::uint32_t w, h;
        std::size_t real;
    };
    // A block is 16 header bytes plus width x height x 4, so 2 x 2 needs 32 and 31 is one short.
    // 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and seem to fit. The 32768-wide case
    // carries all its pixels, leaving the side limit of 32767 as the reason to refuse.
    const Case cases[] = {
        {"width 0", 0, 5, 16},
        {"height 0", 5, 0, 16},
        {"one byte short", 2, 2, 16 + 15},
        {"a header only", 2, 2, 16},
        {"shorter than a header", 1, 1, 15},
        {"sizes whose product wraps in 32 bits", 65536, 65536, 64},
        {"sizes whose byte count wraps in 64 bits", 0xFFFFFFFFu, 0xFFFFFFFFu, 64},
        {"a side above the limit", 32768, 1, 16 + 32768 * 4},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b(c.real, 0);
        if (c.real >= 16) {
            put32(b, 0, c.w);
            put32(b, 4, c.h);
        }
        EXPECT_FALSE(read_image_block(b, 32767)) << c.what;
    }
}

}  // namespace
}  // namespace velmora
