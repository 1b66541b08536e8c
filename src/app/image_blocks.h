// image_blocks.h: the image blocks (PinImageBlock memory handles) that this process has posted to its own
// windows and not yet received. A block handle in a message is only a number: the receiver takes it over,
// reads and frees it only when it is in this list, so a number posted by another program is never
// treated as memory of ours. image_block_win.h posts and takes blocks through it.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>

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

}  // namespace velmora
