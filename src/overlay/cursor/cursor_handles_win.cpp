// cursor_handles_win.cpp: system cursors by kind, and the drawn cursors' handles with their size cache.
#include "overlay/cursor/cursor_handles_win.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "common/handles_win.h"
#include "overlay/cursor/drawn_cursors.h"

namespace velmora {
namespace {

// One slot per drawn cursor. `built` with a null handle remembers a failure for that size, so a cursor
// that cannot be made is not retried on every mouse move.
struct CachedCursor {
    HCURSOR handle = nullptr;
    int size = 0;
    bool built = false;
};

struct CursorCache {
    std::mutex mutex;  // sessions run one at a time, but a pin-edit and a capture thread are both possible
    CachedCursor crosshair, hand, corner_radius, rotate;

    CachedCursor* slot(CursorKind kind) {
        switch (kind) {
            case CursorKind::Crosshair:
                return &crosshair;
            case CursorKind::Hand:
                return &hand;
            case CursorKind::CornerRadius:
                return &corner_radius;
            case CursorKind::Rotate:
                return &rotate;
            default:
                return nullptr;
        }
    }
};

CursorCache& cache() {
    static CursorCache c;  // the handles live as long as the process
    return c;
}

const wchar_t* system_cursor_id(CursorKind kind) {
    switch (kind) {
        case CursorKind::SizeAll:
            return IDC_SIZEALL;
        case CursorKind::SizeNS:
            return IDC_SIZENS;
        case CursorKind::SizeWE:
            return IDC_SIZEWE;
        case CursorKind::SizeNWSE:
            return IDC_SIZENWSE;
        case CursorKind::SizeNESW:
            return IDC_SIZENESW;
        case CursorKind::Crosshair:
            return IDC_CROSS;
        case CursorKind::Hand:
            return IDC_HAND;
        default:
            return IDC_ARROW;
    }
}

HCURSOR build_cursor(const DrawnCursor& image) {
    const int u = image.size;
    if (u <= 0 || image.bgra.size() < std::size_t(u) * std::size_t(u) * 4) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = u;
    info.bmiHeader.biHeight = -u;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap color(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits) return nullptr;
    std::memcpy(bits, image.bgra.data(), std::size_t(u) * std::size_t(u) * 4);
    // An all-zero mask: with a 32-bit colour bitmap the alpha channel decides what shows.
    const std::vector<std::uint8_t> zeros(std::size_t((u + 15) / 16 * 2) * std::size_t(u), 0);
    UniqueBitmap mask(CreateBitmap(u, u, 1, 1, zeros.data()));
    if (!mask) return nullptr;
    ICONINFO icon{};
    icon.fIcon = FALSE;
    icon.xHotspot = DWORD(image.hot_spot.x);
    icon.yHotspot = DWORD(image.hot_spot.y);
    icon.hbmMask = mask.get();
    icon.hbmColor = color.get();
    return CreateIconIndirect(&icon);  // copies both bitmaps; ours go with their owners
}

}  // namespace

HCURSOR overlay_cursor(CursorKind kind, float scale) {
    CursorCache& c = cache();
    CachedCursor* slot = c.slot(kind);
    if (!slot) return LoadCursorW(nullptr, system_cursor_id(kind));
    const int size = drawn_cursor_size(scale);
    std::lock_guard lock(c.mutex);
    if (!slot->built || slot->size != size) {
        if (slot->handle) DestroyCursor(slot->handle);
        slot->handle = build_cursor(draw_cursor(kind, scale));
        slot->size = size;
        slot->built = true;
    }
    return slot->handle ? slot->handle : LoadCursorW(nullptr, system_cursor_id(kind));
}

void set_overlay_cursor(CursorKind kind, float scale) { SetCursor(overlay_cursor(kind, scale)); }

}  // namespace velmora
