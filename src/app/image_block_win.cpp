// image_block_win.cpp: posting and taking image blocks through the in-flight list.
#include "app/image_block_win.h"

#include "app/image_blocks.h"
#include "common/shell_win.h"

namespace velmora {

Result<void> post_image_block(HWND target, UINT message, UniqueGlobal block, LPARAM lparam) {
    const auto id = reinterpret_cast<std::uintptr_t>(block.get());
    // Listed before the post: the receiver may run before PostMessageW returns to this thread.
    posted_image_blocks().add(id);
    if (PostMessageW(target, message, reinterpret_cast<WPARAM>(block.get()), lparam)) {
        (void)block.release();  // the receiver frees it
        return ok();
    }
    const std::string error = last_error_text();
    (void)posted_image_blocks().take(id);
    return fail(error);
}

UniqueGlobal take_posted_image_block(WPARAM wparam) {
    if (!posted_image_blocks().take(static_cast<std::uintptr_t>(wparam))) return nullptr;
    return UniqueGlobal(reinterpret_cast<HGLOBAL>(wparam));
}

}  // namespace velmora
