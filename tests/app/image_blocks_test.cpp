// image_blocks_test.cpp: the image block layout (header, little-endian fields, straight RGBA rows) and the
// list of blocks posted but not yet taken.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "app/image_blocks.h"

namespace velmora {
namespace {

TEST(ImageBlocks, LayoutIsTheHeaderThenThePixels) {
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 1
    ASSERT_EQ(image_block_size(2, 1), std::optional<std::size_t>(24));
    std::vector<std::uint8_t> block(24, 0xEE);
    write_image_block(block, 2, 1, -1870, 60, rgba);
    EXPECT_EQ(block, (std::vector<std::uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 0xB2, 0xF8, 0xFF, 0xFF, 60, 0, 0, 0,  //
                                                1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ImageBlocks, SizeOverflowIsRefused) {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    EXPECT_FALSE(image_block_size(max, max));  // 2^66 bytes
    EXPECT_EQ(image_block_size(0, max), std::optional<std::size_t>(16));
}

TEST(ImageBlocks, APostedBlockIsTakenOnce) {
    ImageBlockRegistry r;
    r.add(0x1000);
    EXPECT_FALSE(r.take(0x2000));  // never posted
    EXPECT_TRUE(r.take(0x1000));
    EXPECT_FALSE(r.take(0x1000));
    EXPECT_FALSE(r.take(0));
}

}  // namespace
}  // namespace velmora
