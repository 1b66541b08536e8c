// floor_bench_win.cpp: the floor of hotkey-to-overlay, as a bare program does it with nothing of the
// product: one BitBlt of the virtual screen into a new 32-bit DIB section, then a new full-screen topmost
// popup shown with that image blitted to its DC, timed from the start to the image being on the window.
// Prints the median of its runs and the runs themselves ("floor runs: ..."), which
// bench/win/hotkey_bench.py reads. Beside them, the same on a new thread each time, as a capture session
// runs: under Wine a thread's first window call also sets up its own display connection.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t kClass[] = L"velmora.floor";

LRESULT CALLBACK floor_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
        // The image was blitted when the window was shown; later paints are not measured.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Grab, window, show and blit of each run.
struct Steps {
    double grab, window, show, blit;
};
std::vector<Steps> steps;

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One run; negative when a call failed.
double floor_ms(HINSTANCE instance, int x, int y, int w, int h) {
    const auto start = Clock::now();
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    const bool grabbed = BitBlt(mem, 0, 0, w, h, screen, x, y, SRCCOPY | CAPTUREBLT) != FALSE;
    GdiFlush();
    ReleaseDC(nullptr, screen);
    const auto grab_end = Clock::now();

    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClass, kClass, WS_POPUP, x, y, w, h,
                                nullptr, nullptr, instance, nullptr);
    const auto window_end = Clock::now();
    auto show_end = window_end;
    bool shown = false;
    if (hwnd) {
        SetWindowPos(hwnd, HWND_TOPMOST, x, y, w, h, SWP_SHOWWINDOW);
        show_end = Clock::now();
        if (HDC dc = GetDC(hwnd)) {
            shown = BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY) != FALSE;
            GdiFlush();
            ReleaseDC(hwnd, dc);
        }
    }
    const auto end = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    steps.push_back({ms_between(start, grab_end), ms_between(grab_end, window_end),
                     ms_between(window_end, show_end), ms_between(show_end, end)});

    if (hwnd) DestroyWindow(hwnd);
    pump();
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    return grabbed && shown ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = floor_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);

    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    std::vector<double> times, fresh;
    for (int i = 0; i < 2 * runs; ++i) {
        double ms = -1;
        if (i % 2 == 0) {
            ms = floor_ms(instance, x, y, w, h);
            times.push_back(ms);
        } else {
            std::thread([&] { ms = floor_ms(instance, x, y, w, h); }).join();
            steps.pop_back();  // the step figures are the main thread's
            fresh.push_back(ms);
        }
        if (ms < 0) {
            std::printf("floor run failed: %lu\n", GetLastError());
            return 1;
        }
        Sleep(50);  // the desktop repaints where the window was before the next grab
        pump();
    }
    const auto step = [](double Steps::*field) {
        std::vector<double> v;
        for (const Steps& s : steps) v.push_back(s.*field);
        return median_of(v);
    };
    std::printf(
        "floor %dx%d (one BitBlt into a DIB section, a full-screen topmost popup shown with it), "
        "median of %d: %.1f ms (min %.1f, max %.1f)\n",
        w, h, runs, median_of(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()));
    std::printf(
        "  steps' medians: grab %.1f ms, CreateWindowEx %.1f ms, SetWindowPos %.1f ms, blit to the "
        "window %.1f ms\n",
        step(&Steps::grab), step(&Steps::window), step(&Steps::show), step(&Steps::blit));
    std::printf("  the same on a new thread each run: median %.1f ms\n", median_of(fresh));
    std::printf("floor runs:");
    for (double t : times) std::printf(" %.2f", t);
    std::printf("\n");
    return 0;
}
