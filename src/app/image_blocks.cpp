// image_blocks.cpp: the list of posted, not yet received image blocks.
#include "app/image_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "output/rgba_image.h"

namespace velmora {

// Tracks the image blocks on their way between windows and converts between an image and the bytes
// of a block. image_block_size and write_image_block serve the sending side, and read_image_block
// turns the bytes back into an image on the receiving side. The shared registry links the two: a
// number is added before the post and taken out on receipt, under a mutex so that sender and
// receiver may be on different threads. The number 0 is never listed, so a message without a block
// finds nothing to take.
void ImageBlockRegistry::add(std::uintptr_t block) {
    if (block == 0) return;
    std::lock_guard lock(mutex_);
    in_flight_.insert(block);
}

bool ImageBlockRegistry::take(std::uintptr_t block) {
    if (block == 0) return false;
    std::lock_guard lock(mutex_);
    // Lookup and removal are one step under the lock, so of two callers with the same number only
    // one gets true.
    return in_flight_.erase(block) == 1;
}

std::optional<std::size_t> image_block_size(std::uint32_t width, std::uint32_t height) {
    const std::optional<std::size_t> pixels = rgba_byte_count(width, height);
    if (!pixels || *pixels > std::numeric_limits<std::size_t>::max() - kImageBlockHeader) return std::nullopt;
    // A 2 x 3 image needs 16 + 24 = 40 bytes.
    return kImageBlockHeader + *pixels;
}

namespace {
void put_u32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

void write_image_block(std::span<std::uint8_t> block, std::uint32_t width, std::uint32_t height, std::int32_t x,
                       std::int32_t y, std::span<const std::uint8_t> rgba) {
    put_u32(block.data(), width);
    put_u32(block.data() + 4, height);
    // Negative positions survive the unsigned round trip: -5 is stored as 0xFFFFFFFB and read back
    // as -5.
    put_u32(block.data() + 8, static_cast<std::uint32_t>(x));
    put_u32(block.data() + 12, static_cast<std::uint32_t>(y));
    std::memcpy(block.data() + kImageBlockHeader, rgba.data(), std::min(rgba.size(), block.size() - kImageBlockHeader));
}

namespace {
std::uint32_t get_u32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    // The byte is widened to 32 unsigned bits first; as a promoted int, a shift by 24 could reach
    // the sign bit.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{at[i]} << (8 * i);
    return v;
}
}  // namespace

std::optional<ImageBlockContent> read_image_block(std::span<const std::uint8_t> block,
                                                  std::uint32_t max_side) {
    if (block.size() < kImageBlockHeader) return std::nullopt;
    const std::uint32_t width = get_u32(block.data()), height = get_u32(block.data() + 4);
    if (width == 0 || height == 0 || width > max_side || height > max_side) return std::nullopt;
    // Each side is below 2^32, so the pixel count fits 64 bits; the byte count is compared by division
    // so it cannot wrap into something small.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // A 40-byte block leaves 24 bytes, room for 6 pixels: a 2 x 3 header passes and 7 x 1 is
    // refused. Spare bytes at the end are accepted and ignored.
    const std::uint64_t room = block.size() - kImageBlockHeader;
    if (pixels > room / 4) return std::nullopt;
    const std::size_t bytes = static_cast<std::size_t>(pixels * 4);
    auto image = StraightRgbaImage::create(width, height);
    if (!image) return std::nullopt;
    std::memcpy(image->data(), block.data() + kImageBlockHeader, bytes);
    return ImageBlockContent{std::move(*image), static_cast<std::int32_t>(get_u32(block.data() + 8)),
                             static_cast<std::int32_t>(get_u32(block.data() + 12))};
}

ImageBlockRegistry& posted_image_blocks() {
    static ImageBlockRegistry registry;
    return registry;
}

}  // namespace velmora
