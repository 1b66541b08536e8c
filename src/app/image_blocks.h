// image_blocks.h: the image blocks (PinImageBlock memory handles) that this process has posted to its own
// windows and not yet received. A block handle in a message is only a number: the receiver takes it over,
// reads and frees it only when it is in this list, so a number posted by another program is never
// treated as memory of ours. image_block_win.h posts and takes blocks through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_set>

#include "output/rgba_image.h"

namespace velmora {

class ImageBlockRegistry {
  public:
    // Called by the sender just before posting.
    void add(std::uintptr_t block);
    // True exactly once for a block that was added: the caller owns it from then on.
    bool take(std::uintptr_t block);

  private:
    std::mutex mutex_;
    std::unordered_set<std::uintptr_t> in_flight_;
};

ImageBlockRegistry& posted_image_blocks();

// The PinImageBlock layout: width (u32), height (u32), x (i32), y (i32), little-endian, then the pixels,
// 4 bytes per pixel R, G, B, A with straight alpha, rows top-down without padding.
inline constexpr std::size_t kImageBlockHeader = 16;
// 16 + 4 x width x height, or none when it does not fit in memory's address range.
std::optional<std::size_t> image_block_size(std::uint32_t width, std::uint32_t height);
// Writes the header and `rgba` (exactly 4 x width x height bytes) into `block` (image_block_size bytes).
void write_image_block(std::span<std::uint8_t> block, std::uint32_t width, std::uint32_t height, std::int32_t x,
                       std::int32_t y, std::span<const std::uint8_t> rgba);

// What a block carries: the image and the screen position of its top-left pixel.
struct ImageBlockContent {
    StraightRgbaImage image;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Reads a block whose real size (GlobalSize, not the header's word) is `block.size()`: none when it is
// shorter than its header says, or a side is 0 or above `max_side`. The sizes are checked in 64 bits, so
// a header cannot wrap the sum into something small.
std::optional<ImageBlockContent> read_image_block(std::span<const std::uint8_t> block,
                                                  std::uint32_t max_side);

}  // namespace velmora
