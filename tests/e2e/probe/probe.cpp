// probe.cpp: a small console program that the end-to-end tests run inside Wine to look at and poke the
// windows of velmora.exe, which are invisible from X while they are hidden.
//
//   velmora_probe count CLASS               number of top-level windows of CLASS
//   velmora_probe windows CLASS             every top-level window of the process that owns CLASS:
//                                           "class<TAB>visible<TAB>x,y,w,h<TAB>title"
//   velmora_probe post CLASS MSG [WP [LP]]  PostMessageW to the first window of CLASS, a visible one when
//                                           there is one (numbers in C syntax)
//   velmora_probe pattern X Y W H           shows a window of a known pattern at that screen rectangle,
//                                           prints "shown" once it is painted and stays until killed;
//                                           pixel (x, y) of it is R = x*3+y, G = (y*5)^x, B = x+y*7+40
//                                           (each modulo 256)
//   velmora_probe scroll X Y W H ROWS STEP  shows rows [top, top + H) of a page of ROWS rows (top 0 first)
//                                           in a window at that rectangle; each wheel notch down scrolls
//                                           STEP rows on (up: back), clamped to the page. Prints
//                                           "top N" each time rows are painted; stays until killed. Page
//                                           pixel (x, y): v = x * 0x9E3779B1 ^ (y + 1) * 0x85EBCA77,
//                                           v ^= v >> 15, v *= 0x2C1B3C6D, v ^= v >> 12 (32-bit), then
//                                           R = v & 255, G = (v >> 8) & 255, B = (v >> 16) & 255
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string narrow(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}


std::vector<HWND> top_level_windows() {
    std::vector<HWND> out;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::wstring class_of(HWND w) {
    wchar_t name[256] = {};
    GetClassNameW(w, name, 256);
    return name;
}

// Visible windows first: a verb that acts on "the" window of a class means the one on screen (the
// program keeps a hidden overlay window ready for its next session).
std::vector<HWND> windows_of_class(const std::wstring& cls) {
    std::vector<HWND> out;
    for (HWND w : top_level_windows())
        if (class_of(w) == cls) out.push_back(w);
    std::stable_partition(out.begin(), out.end(), [](HWND w) { return IsWindowVisible(w) != FALSE; });
    return out;
}

// Rows of the pattern in B, G, R, X order, as a 32-bit DIB takes them.
std::vector<std::uint32_t> pattern_pixels(int w, int h) {
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t r = (x * 3 + y) & 255, g = ((y * 5) ^ x) & 255, b = (x + y * 7 + 40) & 255;
            px[std::size_t(y) * w + x] = (r << 16) | (g << 8) | b;
        }
    return px;
}

struct Pattern {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    bool painted = false;
};
Pattern g_pattern;

LRESULT CALLBACK pattern_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = g_pattern.w;
        bi.bmiHeader.biHeight = -g_pattern.h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, g_pattern.w, g_pattern.h, 0, 0, 0, g_pattern.h, g_pattern.pixels.data(), &bi,
                          DIB_RGB_COLORS);
        EndPaint(window, &ps);
        if (!g_pattern.painted) {
            g_pattern.painted = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wparam, lparam);
}

int show_pattern(int x, int y, int w, int h) {
    g_pattern = {w, h, pattern_pixels(w, h), false};
    WNDCLASSW wc{};
    wc.lpfnWndProc = pattern_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"velmora.test.pattern";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"pattern", WS_POPUP, x, y,
                                  w, h, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 3;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}

std::uint32_t page_rgb(std::uint32_t x, std::uint32_t y) {
    std::uint32_t v = x * 0x9E3779B1u ^ (y + 1) * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    const std::uint32_t r = v & 255, g = (v >> 8) & 255, b = (v >> 16) & 255;
    return (r << 16) | (g << 8) | b;
}

struct ScrollPage {
    int w = 0, h = 0, rows = 0, step = 0, top = 0;
    int painted_top = -1;
    std::vector<std::uint32_t> pixels;  // the whole page, B, G, R, X rows
};
ScrollPage g_page;

LRESULT CALLBACK scroll_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = g_page.w;
        bi.bmiHeader.biHeight = -g_page.h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, g_page.w, g_page.h, 0, 0, 0, g_page.h,
                          g_page.pixels.data() + std::size_t(g_page.top) * g_page.w, &bi, DIB_RGB_COLORS);
        EndPaint(window, &ps);
        if (g_page.painted_top != g_page.top) {
            g_page.painted_top = g_page.top;
            GdiFlush();
            std::printf("top %d\n", g_page.top);
            std::fflush(stdout);
        }
        return 0;
    }
    if (message == WM_MOUSEWHEEL) {
        const int notches = GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA;
        const int top = std::max(0, std::min(g_page.rows - g_page.h, g_page.top - notches * g_page.step));
        if (top != g_page.top) {
            g_page.top = top;
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        } else {
            std::printf("top %d\n", g_page.top);  // at an end: nothing moves, but the notch is answered
            std::fflush(stdout);
        }
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wparam, lparam);
}

int show_scroll_page(int x, int y, int w, int h, int rows, int step) {
    g_page = {w, h, std::max(rows, h), step, 0, -1, {}};
    g_page.pixels.resize(std::size_t(w) * g_page.rows);
    for (int py = 0; py < g_page.rows; ++py)
        for (int px = 0; px < w; ++px) g_page.pixels[std::size_t(py) * w + px] = page_rgb(px, py);
    WNDCLASSW wc{};
    wc.lpfnWndProc = scroll_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"velmora.test.scroll";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"scroll", WS_POPUP, x, y,
                                  w, h, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 3;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 6 && std::wstring(argv[1]) == L"pattern") {
        const auto n = [&](int i) { return static_cast<int>(std::wcstol(argv[i], nullptr, 0)); };
        return show_pattern(n(2), n(3), n(4), n(5));
    }
    if (argc >= 8 && std::wstring(argv[1]) == L"scroll") {
        const auto n = [&](int i) { return static_cast<int>(std::wcstol(argv[i], nullptr, 0)); };
        return show_scroll_page(n(2), n(3), n(4), n(5), n(6), n(7));
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora_probe count|windows|client|post CLASS ...\n");
        return 2;
    }
    const std::wstring verb = argv[1];
    const std::wstring cls = argv[2];
    const std::vector<HWND> found = windows_of_class(cls);
    if (verb == L"count") {
        std::printf("%zu\n", found.size());
        return 0;
    }
    if (verb == L"windows") {
        if (found.empty()) return 1;
        DWORD pid = 0;
        GetWindowThreadProcessId(found.front(), &pid);
        for (HWND w : top_level_windows()) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner != pid) continue;
            RECT r{};
            GetWindowRect(w, &r);
            wchar_t title[256] = {};
            GetWindowTextW(w, title, 256);
            std::printf("%s\t%d\t%ld,%ld,%ld,%ld\t%s\n", narrow(class_of(w).c_str()).c_str(), IsWindowVisible(w) ? 1 : 0,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, narrow(title).c_str());
        }
        return 0;
    }
    if (verb == L"client") {
        // The client area of the first window of the class, in screen pixels: x, y, width, height.
        if (found.empty()) return 1;
        RECT r{};
        GetClientRect(found.front(), &r);
        POINT origin{0, 0};
        ClientToScreen(found.front(), &origin);
        std::printf("%ld,%ld,%ld,%ld\n", origin.x, origin.y, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (verb == L"post" && argc >= 4) {
        if (found.empty()) return 1;
        const auto num = [&](int i) { return i < argc ? std::wcstoull(argv[i], nullptr, 0) : 0ull; };
        return PostMessageW(found.front(), static_cast<UINT>(num(3)), static_cast<WPARAM>(num(4)),
                            static_cast<LPARAM>(num(5)))
                   ? 0
                   : 3;
    }
    std::fprintf(stderr, "unknown verb\n");
    return 2;
}
