// clipboard_win.h: images and texts onto the Windows clipboard, texts and raw blocks back. An image goes
// on twice: CF_DIB first (its success is the result), then in a second session the registered "PNG"
// format, attached only while the clipboard still holds that CF_DIB. Error texts are fixed developer
// texts; callers wrap them into their localized messages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "output/clipboard_retry.h"
#include "output/rgba_image.h"

namespace velmora {

struct ClipboardImageOptions {
    SleepFn sleep;  // null: really sleep between attempts
    // Called between the two steps, while the PNG is being made: tests copy something else there.
    std::function<void()> before_png_step;
};

// Blocking: the retries sleep on the calling (worker) thread, up to 630 ms per step.
Result<void> clipboard_set_image(const StraightRgbaImage& image, const ClipboardImageOptions& options = {});
// One attempt.
Result<void> clipboard_set_text(std::string_view text);
// CF_UNICODETEXT up to its first 0, at most 1,048,576 units and never beyond the block's real size;
// invalid UTF-16 becomes U+FFFD. None when there is no text or the clipboard cannot be opened.
std::optional<std::string> clipboard_get_text();
// A copy of the block of one format, exactly GlobalSize bytes; none when absent or unreadable.
std::optional<std::vector<std::uint8_t>> clipboard_read_bytes(UINT format);

// The steps, each mapped to success or the system's error text.
Result<void> open_clipboard();
Result<void> empty_clipboard();
Result<void> set_clipboard_data(UINT format, HANDLE data);
// CloseClipboard, then hands the error on (for `return fail(close_clipboard_take_error(...))`).
std::string close_clipboard_take_error(std::string error);

// "[velmora] clipboard: {}" while VELMORA_DEBUG is set.
void log_clipboard_debug(std::string_view text);

}  // namespace velmora
