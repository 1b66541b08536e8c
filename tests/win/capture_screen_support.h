// capture_screen_support.h: what the screen-capture tests under Wine share: topmost windows that paint a
// known pattern, the pattern as a grab must return it, comparisons of grabbed pixels, and a screenshot of
// the whole X screen taken from outside Wine (ImageMagick's `import`) to compare a grab against.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture.h"

namespace velmora::test {

// A rectangle of the virtual screen.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// R, G, B of pattern pixel (x, y): every channel varies differently with both coordinates.
inline std::uint8_t pattern_r(int x, int y) { return static_cast<std::uint8_t>(x * 3 + y); }
inline std::uint8_t pattern_g(int x, int y) { return static_cast<std::uint8_t>((y * 5) ^ x); }
inline std::uint8_t pattern_b(int x, int y) { return static_cast<std::uint8_t>(x + y * 7 + 40); }

// The pattern of a width × height window as the capture must return it: RGBA, opaque.
inline std::vector<std::uint8_t> expected_pattern_rgba(int width, int height) {
    std::vector<std::uint8_t> px;
    px.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) px.insert(px.end(), {pattern_r(x, y), pattern_g(x, y), pattern_b(x, y), 255});
    }
    return px;
}

// A topmost popup at `rect` that paints the pattern with SetDIBitsToDevice whenever asked.
class PatternWindow {
public:
    explicit PatternWindow(ScreenRect rect) : rect_(rect) {
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) bgrx_.insert(bgrx_.end(), {pattern_b(x, y), pattern_g(x, y), pattern_r(x, y), 0});
        }
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PatternWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"velmora.test.pattern";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc);  // a second registration fails harmlessly
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"pattern", WS_POPUP, rect.x,
                                  rect.y, rect.width, rect.height, nullptr, nullptr, wc.hInstance, this);
        if (window_) {
            ShowWindow(window_, SW_SHOWNOACTIVATE);
            UpdateWindow(window_);
        }
    }
    ~PatternWindow() {
        if (window_) DestroyWindow(window_);
        pump();
    }
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;

    HWND get() const { return window_; }
    bool painted() const { return painted_; }
    ScreenRect rect() const { return rect_; }

    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NCCREATE) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        }
        auto* self = reinterpret_cast<PatternWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_ERASEBKGND) return 1;
        if (msg == WM_PAINT && self) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = self->rect_.width;
            info.bmiHeader.biHeight = -self->rect_.height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, self->rect_.width, self->rect_.height, 0, 0, 0, self->rect_.height,
                              self->bgrx_.data(), &info, DIB_RGB_COLORS);
            EndPaint(hwnd, &ps);
            self->painted_ = true;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    ScreenRect rect_;
    std::vector<std::uint8_t> bgrx_;
    HWND window_ = nullptr;
    bool painted_ = false;
};

// The part of a grab at virtual-screen rectangle `r` as straight RGBA; empty when it does not lie inside
// the grab.
inline std::vector<std::uint8_t> crop(const CapturedImage& img, ScreenRect r) {
    std::vector<std::uint8_t> out;
    const int cx = r.x - img.x;
    const int cy = r.y - img.y;
    if (cx < 0 || cy < 0 || cx + r.width > static_cast<int>(img.width) || cy + r.height > static_cast<int>(img.height)) {
        return out;
    }
    for (int row = 0; row < r.height; ++row) {
        const auto begin = img.bgra.bytes().begin() +
                           std::ptrdiff_t(((std::size_t(cy) + row) * img.width + std::size_t(cx)) * 4);
        out.insert(out.end(), begin, begin + std::ptrdiff_t(r.width) * 4);
    }
    bgra_to_rgba(out, out);
    return out;
}

// Pixels of two RGBA lists that differ (all of them when the sizes differ).
inline std::size_t mismatching_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
    std::size_t bad = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) bad += !std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i);
    return bad;
}

// A window reaches the screen some time after WM_PAINT: calls grab() (which returns the number of wrong
// pixels) until it returns 0 or 5 s pass, and returns its last answer.
template <typename Grab>
std::size_t grab_until_shown(Grab grab) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t bad = 0;
    do {
        PatternWindow::pump();
        bad = grab();
        if (bad == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return bad;
}

// The whole X screen as RGB, rows top-down, X root coordinates.
struct XScreenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Whether there is an X display and ImageMagick's `import` to take x_screenshot() with.
inline bool x_screenshot_available() {
    return std::getenv("DISPLAY") && GetFileAttributesW(L"Z:\\usr\\bin\\import") != INVALID_FILE_ATTRIBUTES;
}

// Runs `import -window root` through /bin/sh (the Z: drive maps the Unix root). Wine hands a Unix child
// no usable process handle, so the shell writes the exit code to a file when it is done. Returns nothing,
// with the reason in `why`, when the screenshot fails.
inline std::optional<XScreenshot> x_screenshot(std::string& why) {
    const std::string base = "/tmp/velmora-xshot-" + std::to_string(GetCurrentProcessId());
    const std::string ppm = base + ".ppm", rc = base + ".rc";
    const std::wstring ppm_w = L"Z:" + std::wstring(ppm.begin(), ppm.end());
    const std::wstring rc_w = L"Z:" + std::wstring(rc.begin(), rc.end());
    DeleteFileW(rc_w.c_str());
    const std::string script = "/usr/bin/import -window root -depth 8 ppm:" + ppm + " 2>/dev/null; echo $? >" + rc +
                               ".part; mv " + rc + ".part " + rc;
    std::wstring cmd = L"/bin/sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(L"Z:\\bin\\sh", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        why = "cannot start /bin/sh";
        return std::nullopt;
    }
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    for (int i = 0; i < 1500 && GetFileAttributesW(rc_w.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    std::ifstream rc_in{std::filesystem::path(rc_w)};
    int code = -1;
    rc_in >> code;
    rc_in.close();
    DeleteFileW(rc_w.c_str());
    std::ifstream in(std::filesystem::path(ppm_w), std::ios::binary);
    std::string magic;
    int maxval = 0;
    XScreenshot shot;
    in >> magic >> shot.width >> shot.height >> maxval;
    in.get();  // the single white space before the samples
    if (code == 0 && magic == "P6" && maxval == 255 && shot.width > 0 && shot.height > 0) {
        shot.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    in.close();
    DeleteFileW(ppm_w.c_str());
    if (code != 0 || magic != "P6" || maxval != 255) {
        why = "import failed (exit code " + std::to_string(code) + ")";
        return std::nullopt;
    }
    if (shot.width <= 0 || shot.height <= 0 || shot.rgb.size() != std::size_t(shot.width) * std::size_t(shot.height) * 3) {
        why = "short screenshot";
        return std::nullopt;
    }
    return shot;
}

// Pixels of `grab` whose R, G, B differ from the X screenshot or whose alpha is not 255, the grab's
// top-left pixel being X root pixel (root_x, root_y). All of them when the grab does not lie inside the
// X screen.
inline std::size_t pixels_differing_from_x(const CapturedImage& grab, const XScreenshot& shot, int root_x = 0,
                                           int root_y = 0) {
    const std::size_t n = std::size_t(grab.width) * grab.height;
    if (root_x < 0 || root_y < 0 || root_x + std::int64_t(grab.width) > shot.width ||
        root_y + std::int64_t(grab.height) > shot.height || grab.bgra.size() != n * 4) {
        return n;
    }
    std::size_t bad = 0;
    for (std::size_t row = 0; row < grab.height; ++row) {
        for (std::size_t col = 0; col < grab.width; ++col) {
            const std::uint8_t* g = &grab.bgra[(row * grab.width + col) * 4];  // B, G, R, A
            const std::uint8_t* x = &shot.rgb[((root_y + row) * std::size_t(shot.width) + root_x + col) * 3];
            bad += g[2] != x[0] || g[1] != x[1] || g[0] != x[2] || g[3] != 255;
        }
    }
    return bad;
}

}  // namespace velmora::test
