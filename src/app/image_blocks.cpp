// image_blocks.cpp: the list of posted, not yet received image blocks.
#include "app/image_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "output/rgba_image.h"

namespace velmora {

void ImageBlockRegistry::add(std::uintptr_t block) {
    if (block == 0) return;
    std::lock_guard lock(mutex_);
    in_flight_.insert(block);
}

bool ImageBlockRegistry::take(std::uintptr_t block) {
    if (block == 0) return false;
    std::lock_guard lock(mutex_);
    return in_flight_.erase(block) == 1;
}

std::optional<std::size_t> image_block_size(std::uint32_t width, std::uint32_t height) {
    const std::optional<std::size_t> pixels = rgba_byte_count(width, height);
    if (!pixels || *pixels > std::numeric_limits<std::size_t>::max() - kImageBlockHeader) return std::nullopt;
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
    put_u32(block.data() + 8, static_cast<std::uint32_t>(x));
    put_u32(block.data() + 12, static_cast<std::uint32_t>(y));
    std::memcpy(block.data() + kImageBlockHeader, rgba.data(), std::min(rgba.size(), block.size() - kImageBlockHeader));
}

ImageBlockRegistry& posted_image_blocks() {
    static ImageBlockRegistry registry;
    return registry;
}

}  // namespace velmora
