// handles_win.h: RAII owners for the Win32 handles the program holds, so no CloseHandle, DeleteObject
// or ReleaseDC is scattered through the logic.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>

namespace velmora {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct GdiObjectDeleter {
    void operator()(HGDIOBJ h) const {
        if (h) DeleteObject(h);
    }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

struct MemoryDcDeleter {
    void operator()(HDC dc) const {
        if (dc) DeleteDC(dc);
    }
};
using UniqueMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDeleter>;

struct IconDeleter {
    void operator()(HICON icon) const {
        if (icon) DestroyIcon(icon);
    }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A window DC borrowed from GetDC and given back on scope exit.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a DC and restores the previous one on scope exit.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// GlobalLock for the length of a scope, with the block's real size (GlobalSize), which may exceed what
// was asked for and is the only length a reader may trust.
class LockedGlobal {
public:
    explicit LockedGlobal(HGLOBAL block)
        : block_(block), bytes_(block ? static_cast<const std::uint8_t*>(GlobalLock(block)) : nullptr),
          size_(bytes_ ? GlobalSize(block) : 0) {}
    ~LockedGlobal() {
        if (bytes_) GlobalUnlock(block_);
    }
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;
    bool locked() const { return bytes_ != nullptr; }
    std::span<const std::uint8_t> bytes() const { return {bytes_, size_}; }

private:
    HGLOBAL block_;
    const std::uint8_t* bytes_;
    std::size_t size_;
};

}  // namespace velmora
