// image_block_win.h: moving an image block (a movable global memory block, PinImageBlock layout) to a
// window of this process by a posted message, and taking it over on the receiving side. The receiver owns
// and frees every block it takes; a number that this process did not post is never touched.
#pragma once

#include <windows.h>

#include <memory>

#include "common/result.h"

namespace velmora {

struct GlobalFreer {
    void operator()(HGLOBAL block) const {
        if (block) GlobalFree(block);
    }
};
using UniqueGlobal = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalFreer>;

// Posts `message` with the block in wParam and `lparam`. The block belongs to the receiver from here on;
// when the post fails it is freed here and the error returned.
Result<void> post_image_block(HWND target, UINT message, UniqueGlobal block, LPARAM lparam);

// The block a message carries in wParam, owned by the caller; null for 0 and for any number that is not
// a block this process posted and has not yet taken.
UniqueGlobal take_posted_image_block(WPARAM wparam);

}  // namespace velmora
