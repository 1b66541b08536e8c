// pin_clipboard_win.cpp: the clipboard read of a pin. The clipboard is open only while the image is
// copied out; the pin window is made after it is closed.
#include "pin/pin_clipboard_win.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "common/debug_log.h"
#include "common/handles_win.h"
#include "common/shell_win.h"
#include "i18n/texts.h"
#include "pin/clipboard_image.h"
#include "pin/pin_window_win.h"

namespace velmora {
namespace {

// Copies one image out of the clipboard and creates a pin from that copy. pin_from_clipboard holds
// an OpenClipboardScope in an inner block, and read_clipboard_image tries the formats in turn; a
// reader that fails returns nullopt, which lets the next one try. Handles from GetClipboardData
// belong to the clipboard, so the readers must finish with them while the scope is alive and must
// not free them. The destructor closes the clipboard only if this scope opened it.
struct OpenClipboardScope {
    bool open = OpenClipboard(nullptr) != FALSE;
    ~OpenClipboardScope() {
        if (open) CloseClipboard();
    }
};

template <typename Parse>
std::optional<StraightRgbaImage> read_block(UINT format, Parse parse, const char* what) {
    // RegisterClipboardFormatW returns 0 when it fails, so a format of 0 counts as absent.
    if (format == 0 || !IsClipboardFormatAvailable(format)) return std::nullopt;
    HANDLE data = GetClipboardData(format);
    if (!data) return std::nullopt;
    LockedGlobal locked(static_cast<HGLOBAL>(data));
    if (!locked.locked()) return std::nullopt;
    // The parsed image must hold its own pixels, because the lock does not outlive this function.
    Result<StraightRgbaImage> image = parse(locked.bytes());
    if (!image) {
        debug_line("剪贴板 {} 不可用：{}", what, image.error());
        return std::nullopt;
    }
    return std::move(*image);
}

std::optional<StraightRgbaImage> read_bitmap() {
    if (!IsClipboardFormatAvailable(CF_BITMAP)) return std::nullopt;
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));  // stays the clipboard's
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth < 1 || info.bmHeight == 0)
        return std::nullopt;
    const std::uint32_t w = static_cast<std::uint32_t>(info.bmWidth);
    // The height is widened before abs because the smallest LONG has no positive value in its own
    // type.
    const std::uint32_t h = static_cast<std::uint32_t>(std::abs(static_cast<long long>(info.bmHeight)));
    if (!clipboard_image_size_ok(w, h)) return std::nullopt;  // before the buffer is taken
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) return std::nullopt;
    std::vector<std::uint8_t> bgrx;
    // At the size limit this buffer is 256 MiB, so a failed allocation is treated as having no
    // image.
    try {
        bgrx.resize(std::size_t{w} * h * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = static_cast<LONG>(w);
    // A negative height asks for top-down rows, the order opaque_rgba_from_bgrx expects. Rows of
    // 32-bit pixels have no padding, so w * h * 4 bytes are enough.
    bi.bmiHeader.biHeight = -static_cast<LONG>(h);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // GetDIBits returns the number of lines copied. A partial copy is refused too, since the
    // remaining rows would come out black.
    if (GetDIBits(dc.get(), bitmap, 0, h, bgrx.data(), &bi, DIB_RGB_COLORS) < static_cast<int>(h))
        return std::nullopt;
    auto image = opaque_rgba_from_bgrx(std::move(bgrx), w, h);
    if (!image) return std::nullopt;
    return std::move(*image);
}

std::optional<StraightRgbaImage> read_clipboard_image() {
    const UINT png = RegisterClipboardFormatW(L"PNG");
    if (auto image = read_block(png, decode_clipboard_png, "PNG")) return image;
    if (auto image = read_block(CF_DIB, parse_clipboard_dib, "CF_DIB")) return image;
    // The bitmap comes last because its result is made opaque, while the two formats before it can
    // keep alpha.
    return read_bitmap();
}

}  // namespace

void pin_from_clipboard(HINSTANCE instance, bool centre, bool border) {
    std::optional<StraightRgbaImage> image;
    {
        OpenClipboardScope clipboard;
        if (!clipboard.open) {
            show_message_box(nullptr, overlay_text(OverlayText::ClipboardOpenFailed), MB_ICONERROR);
            return;
        }
        image = read_clipboard_image();
    }
    if (!image) return;
    // Errors end silently here; the limit has shown its own box.
    if (auto pin = create_pin(PinArgs{std::move(*image), instance, centre, std::nullopt, border}); !pin)
        debug_line("剪贴板钉图失败：{}", pin.error());
}

}  // namespace velmora
