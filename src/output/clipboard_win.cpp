// clipboard_win.cpp: the clipboard sessions. Blocks are prepared before the clipboard is opened, so it is
// held open only for the moment of the SetClipboardData calls, and they are kept for the next attempt
// while their ownership has not passed to the system.
#include "output/clipboard_win.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "common/debug_log.h"
#include "common/shell_win.h"
#include "common/utf.h"
#include "output/dib_block.h"
#include "output/image_encode.h"

namespace velmora {
namespace {

constexpr std::size_t kMaxTextUnits = 0x100000;

// A movable global block we own until SetClipboardData takes it.
class GlobalBlock {
  public:
    explicit GlobalBlock(std::size_t bytes) : h_(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    ~GlobalBlock() {
        if (h_) GlobalFree(h_);
    }
    HGLOBAL get() const { return h_; }
    // Ownership has passed to the system.
    void release() { h_ = nullptr; }

  private:
    HGLOBAL h_ = nullptr;
};

// GlobalLock for the length of a scope.
class GlobalLockGuard {
  public:
    explicit GlobalLockGuard(HGLOBAL h) : h_(h), p_(h ? GlobalLock(h) : nullptr) {}
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    ~GlobalLockGuard() {
        if (p_) GlobalUnlock(h_);
    }
    void* get() const { return p_; }

  private:
    HGLOBAL h_;
    void* p_;
};

// Closes the clipboard on scope exit, for the reading paths that have several exits.
struct ClipboardCloser {
    ClipboardCloser() = default;
    ClipboardCloser(const ClipboardCloser&) = delete;
    ClipboardCloser& operator=(const ClipboardCloser&) = delete;
    ~ClipboardCloser() { CloseClipboard(); }
};

Result<void> put_dib(const StraightRgbaImage& image, const SleepFn& sleep, DWORD& sequence) {
    const std::optional<std::size_t> size = dib_block_size(image.width(), image.height());
    if (!size || image.empty()) return fail("GlobalAlloc (CF_DIB) failed: the image size is invalid");
    GlobalBlock block(*size);
    if (!block.get()) return fail(fmt::format("GlobalAlloc (CF_DIB) failed: {}", last_error_text()));
    {
        GlobalLockGuard lock(block.get());
        if (!lock.get()) return fail("GlobalLock (CF_DIB) failed");
        write_dib_block(image, std::span(static_cast<std::uint8_t*>(lock.get()), *size));
    }
    return with_clipboard_retries(
        [&](int) -> Result<void> {
            if (auto r = open_clipboard(); !r)
                return fail(fmt::format("OpenClipboard failed: {}", r.error()));
            if (!empty_clipboard()) return fail(close_clipboard_take_error("EmptyClipboard failed"));
            if (!set_clipboard_data(CF_DIB, block.get()))
                return fail(close_clipboard_take_error("SetClipboardData (CF_DIB) failed"));
            block.release();
            CloseClipboard();
            // Read after closing: closing may itself count as a change (Wine synthesises the derived
            // formats there and bumps the number).
            sequence = GetClipboardSequenceNumber();
            return ok();
        },
        sleep);
}

// Attaches the PNG unless the clipboard changed since `sequence`. Failures are only logged by the caller.
Result<void> put_png(const std::vector<std::uint8_t>& png, const SleepFn& sleep, DWORD sequence) {
    GlobalBlock block(png.size());
    if (!block.get()) return fail(fmt::format("GlobalAlloc: {}", last_error_text()));
    {
        GlobalLockGuard lock(block.get());
        if (!lock.get()) return fail("GlobalLock failed");
        std::memcpy(lock.get(), png.data(), png.size());
    }
    bool superseded = false;
    auto r = with_clipboard_retries(
        [&](int) -> Result<void> {
            if (auto o = open_clipboard(); !o)
                return fail(fmt::format("OpenClipboard failed: {}", o.error()));
            const UINT format = RegisterClipboardFormatW(L"PNG");
            if (format == 0)
                return fail(close_clipboard_take_error("RegisterClipboardFormatW(PNG) returned 0"));
            // Checked while we hold the clipboard open, so nothing can change it between here and the
            // SetClipboardData below: what the user copied meanwhile never gets our PNG.
            if (GetClipboardSequenceNumber() != sequence) {
                CloseClipboard();
                superseded = true;
                return ok();
            }
            if (!set_clipboard_data(format, block.get()))
                return fail(close_clipboard_take_error("SetClipboardData (PNG) failed"));
            block.release();
            CloseClipboard();
            return ok();
        },
        sleep);
    if (r && superseded) log_clipboard_debug("PNG 附加格式已跳过（剪贴板内容已被替换）");
    return r;
}

}  // namespace

Result<void> open_clipboard() {
    if (!OpenClipboard(nullptr)) return fail(last_error_text());
    return ok();
}

Result<void> empty_clipboard() {
    if (!EmptyClipboard()) return fail(last_error_text());
    return ok();
}

Result<void> set_clipboard_data(UINT format, HANDLE data) {
    if (!SetClipboardData(format, data)) return fail(last_error_text());
    return ok();
}

std::string close_clipboard_take_error(std::string error) {
    CloseClipboard();
    return error;
}

void log_clipboard_debug(std::string_view text) { debug_line("clipboard: {}", text); }

Result<void> clipboard_set_image(const StraightRgbaImage& image, const ClipboardImageOptions& options) {
    // The PNG is encoded while the CF_DIB step runs: that step is mostly waiting (for the clipboard, for
    // the system to take 33 MB of a 4K image), so the copy takes about as long as the longer of the two.
    Result<std::vector<std::uint8_t>> png = fail("PNG encoding did not run");
    std::jthread encoder;
    try {
        encoder = std::jthread([&] { png = encode_png(image, kFastPngSettings); });
    } catch (const std::system_error&) {
        // No thread to spare: encode after the CF_DIB step instead.
    }
    DWORD sequence = 0;
    auto dib = put_dib(image, options.sleep, sequence);
    if (encoder.joinable()) {
        encoder.join();
    } else if (dib) {
        png = encode_png(image, kFastPngSettings);
    }
    if (!dib) return dib;
    if (options.before_png_step) options.before_png_step();

    // The image can already be pasted; the PNG is a bonus for programs that keep alpha, so its failures
    // are logged and the copy still succeeds.
    if (!png) {
        log_clipboard_debug(fmt::format("PNG 编码失败（图片已可粘贴）：{}", png.error()));
        return ok();
    }
    if (auto r = put_png(*png, options.sleep, sequence); !r)
        log_clipboard_debug(fmt::format("PNG 附加格式写入失败（图片已可粘贴）：{}", r.error()));
    return ok();
}

Result<void> clipboard_set_text(std::string_view text) {
    std::u16string units = utf8_to_utf16(text);
    units.push_back(u'\0');
    const std::size_t bytes = units.size() * sizeof(char16_t);
    GlobalBlock block(bytes);
    if (!block.get()) return fail(fmt::format("GlobalAlloc (text) failed: {}", last_error_text()));
    {
        GlobalLockGuard lock(block.get());
        if (!lock.get()) return fail("GlobalLock (text) failed");
        std::memcpy(lock.get(), units.data(), bytes);
    }
    if (!open_clipboard()) return fail("OpenClipboard failed");
    if (!empty_clipboard()) return fail(close_clipboard_take_error("EmptyClipboard failed"));
    if (!set_clipboard_data(CF_UNICODETEXT, block.get()))
        return fail(close_clipboard_take_error("SetClipboardData (CF_UNICODETEXT) failed"));
    block.release();
    CloseClipboard();
    return ok();
}

std::optional<std::string> clipboard_get_text() {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return std::nullopt;
    if (!open_clipboard()) return std::nullopt;
    ClipboardCloser closer;
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    if (!h) return std::nullopt;
    // The block may lack its terminating 0: never read past what it really holds.
    const std::size_t limit = std::min<std::size_t>(GlobalSize(h) / sizeof(char16_t), kMaxTextUnits);
    GlobalLockGuard lock(h);
    if (!lock.get()) return std::nullopt;
    const auto* units = static_cast<const char16_t*>(lock.get());
    std::size_t n = 0;
    while (n < limit && units[n] != 0) ++n;
    return utf16_to_utf8(std::u16string_view(units, n));
}

std::optional<std::vector<std::uint8_t>> clipboard_read_bytes(UINT format) {
    if (!IsClipboardFormatAvailable(format)) return std::nullopt;
    if (!open_clipboard()) return std::nullopt;
    ClipboardCloser closer;
    HANDLE h = GetClipboardData(format);
    if (!h) return std::nullopt;
    const std::size_t size = GlobalSize(h);
    GlobalLockGuard lock(h);
    if (!lock.get()) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(lock.get());
    try {
        return std::vector<std::uint8_t>(p, p + size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace velmora
