// image_blocks.cpp: the list of posted, not yet received image blocks.
#include "app/image_blocks.h"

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

ImageBlockRegistry& posted_image_blocks() {
    static ImageBlockRegistry registry;
    return registry;
}

}  // namespace velmora
