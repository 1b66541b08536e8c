// Screen capture under Wine: a known pattern painted into a topmost window comes back pixel-exact and
// opaque from the rectangle grab and from the whole-virtual-screen grab; the display queries describe the
// one SDR monitor of the virtual desktop.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "capture/gdi_capture_win.h"
#include "capture/hdr/display_list_win.h"

namespace velmora {
namespace {

// Odd sizes and an offset position, so row and column mix-ups cannot cancel out.
constexpr int pattern_x = 123;
constexpr int pattern_y = 77;
constexpr int pattern_w = 257;
constexpr int pattern_h = 131;

// R, G, B of pattern pixel (x, y): every channel varies differently with both coordinates.
std::uint8_t pattern_r(int x, int y) { return static_cast<std::uint8_t>(x * 3 + y); }
std::uint8_t pattern_g(int x, int y) { return static_cast<std::uint8_t>((y * 5) ^ x); }
std::uint8_t pattern_b(int x, int y) { return static_cast<std::uint8_t>(x + y * 7 + 40); }

// The image of what is drawn, as the capture must return it: RGBA, opaque.
std::vector<std::uint8_t> expected_rgba() {
    std::vector<std::uint8_t> px;
    px.reserve(std::size_t{pattern_w} * pattern_h * 4);
    for (int y = 0; y < pattern_h; ++y) {
        for (int x = 0; x < pattern_w; ++x) px.insert(px.end(), {pattern_r(x, y), pattern_g(x, y), pattern_b(x, y), 255});
    }
    return px;
}

// A topmost popup that paints the pattern with SetDIBitsToDevice whenever asked.
class PatternWindow {
public:
    PatternWindow() {
        for (int y = 0; y < pattern_h; ++y) {
            for (int x = 0; x < pattern_w; ++x) {
                bgrx_.insert(bgrx_.end(), {pattern_b(x, y), pattern_g(x, y), pattern_r(x, y), 0});
            }
        }
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PatternWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"velmora.test.pattern";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc);  // a second registration fails harmlessly
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"pattern", WS_POPUP,
                                  pattern_x, pattern_y, pattern_w, pattern_h, nullptr, nullptr, wc.hInstance, this);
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
            info.bmiHeader.biWidth = pattern_w;
            info.bmiHeader.biHeight = -pattern_h;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, pattern_w, pattern_h, 0, 0, 0, pattern_h, self->bgrx_.data(), &info,
                              DIB_RGB_COLORS);
            EndPaint(hwnd, &ps);
            self->painted_ = true;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    std::vector<std::uint8_t> bgrx_;
    HWND window_ = nullptr;
    bool painted_ = false;
};

// Sub-image of a grab at virtual-screen position (x, y) with the pattern's size; empty when outside.
std::vector<std::uint8_t> crop(const CapturedImage& img, int x, int y) {
    std::vector<std::uint8_t> out;
    const int cx = x - img.x;
    const int cy = y - img.y;
    if (cx < 0 || cy < 0 || cx + pattern_w > static_cast<int>(img.width) || cy + pattern_h > static_cast<int>(img.height)) {
        return out;
    }
    for (int row = 0; row < pattern_h; ++row) {
        const auto begin = img.pixels.begin() + ((std::size_t(cy) + row) * img.width + std::size_t(cx)) * 4;
        out.insert(out.end(), begin, begin + std::ptrdiff_t(pattern_w) * 4);
    }
    return out;
}

std::size_t mismatching_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
    std::size_t bad = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) bad += !std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i);
    return bad;
}

// The window reaches the screen some time after WM_PAINT: grab until the pattern shows or 5 s pass.
template <typename Grab>
std::size_t grab_until_shown(Grab grab, const std::vector<std::uint8_t>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t bad = expected.size();
    do {
        PatternWindow::pump();
        bad = grab();
        if (bad == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return bad;
}

TEST(GdiCapture, RectGrabOfAPaintedPatternIsPixelExact) {
    PatternWindow window;
    ASSERT_TRUE(window.get());
    const auto expected = expected_rgba();
    for (const bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "with CAPTUREBLT" : "without CAPTUREBLT");
        const std::size_t bad = grab_until_shown(
            [&] {
                const auto img = grab_screen_rect_gdi(pattern_x, pattern_y, pattern_w, pattern_h, layered);
                if (!img) {
                    ADD_FAILURE() << img.error();
                    return expected.size();
                }
                EXPECT_EQ(img->x, pattern_x);
                EXPECT_EQ(img->y, pattern_y);
                EXPECT_EQ(img->width, std::uint32_t(pattern_w));
                EXPECT_EQ(img->height, std::uint32_t(pattern_h));
                return mismatching_pixels(img->pixels, expected);
            },
            expected);
        EXPECT_TRUE(window.painted());
        EXPECT_EQ(bad, 0u) << "pixels differing from what was drawn";
    }
}

TEST(GdiCapture, VirtualScreenGrabHoldsThePatternAtItsPlace) {
    PatternWindow window;
    ASSERT_TRUE(window.get());
    const auto expected = expected_rgba();
    CapturedImage last;
    const std::size_t bad = grab_until_shown(
        [&] {
            auto img = capture_virtual_screen();
            if (!img) {
                ADD_FAILURE() << img.error();
                return expected.size();
            }
            last = std::move(*img);
            return mismatching_pixels(crop(last, pattern_x, pattern_y), expected);
        },
        expected);
    EXPECT_EQ(bad, 0u);
    const VirtualScreen screen = virtual_screen_metrics();
    EXPECT_EQ(last.x, screen.x);
    EXPECT_EQ(last.y, screen.y);
    EXPECT_EQ(last.width, std::uint32_t(screen.width));
    EXPECT_EQ(last.height, std::uint32_t(screen.height));
    ASSERT_EQ(last.pixels.size(), std::size_t{last.width} * last.height * 4);
    std::size_t transparent = 0;
    for (std::size_t i = 3; i < last.pixels.size(); i += 4) transparent += last.pixels[i] != 255;
    EXPECT_EQ(transparent, 0u) << "a GDI grab must come back opaque";
}

TEST(GdiCapture, RectGrabRefusesAnEmptyRectangle) {
    const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -5}, {0, 0}};
    for (const auto& [w, h] : sizes) {
        const auto img = grab_screen_rect_gdi(0, 0, w, h, true);
        ASSERT_FALSE(img) << w << "x" << h;
        EXPECT_EQ(img.error(), "Region has zero size");
    }
}

TEST(DisplayList, EveryDisplayOfTheVirtualDesktopIsSdr) {
    // Wine answers the advanced-colour queries with an error, which must read as SDR at 80 nits.
    const auto monitors = hdr_monitor_list();
    for (const HdrMonitorInfo& m : monitors) {
        EXPECT_FALSE(m.name.empty());
        EXPECT_FALSE(m.hdr) << m.name;
        EXPECT_EQ(m.sdr_white_nits, 80.0f) << m.name;
    }

    auto factory = create_dxgi_factory();
    ASSERT_TRUE(factory) << factory.error();
    const auto outputs = list_capture_outputs(*factory->get(), monitors);
    for (const CaptureOutput& o : outputs) {
        EXPECT_FALSE(o.hdr) << o.name;
        EXPECT_TRUE(o.output);
        EXPECT_LT(o.left, o.right) << o.name;
        EXPECT_LT(o.top, o.bottom) << o.name;
    }
}

TEST(DisplayList, MonitorInfoDescribesThePrimaryMonitor) {
    const auto monitors = monitor_info_list(hdr_monitor_list());
    ASSERT_FALSE(monitors.empty());
    int primaries = 0;
    const VirtualScreen screen = virtual_screen_metrics();
    for (const MonitorInfo& m : monitors) {
        SCOPED_TRACE(m.name);
        EXPECT_FALSE(m.name.empty());
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        EXPECT_GE(m.x, screen.x);
        EXPECT_LE(m.x + m.width, screen.x + screen.width);
        EXPECT_GT(m.dpi, 0u);
        EXPECT_FALSE(m.hdr);
        primaries += m.primary;
        if (m.primary) {
            EXPECT_EQ(m.x, 0);
            EXPECT_EQ(m.y, 0);
        }
    }
    EXPECT_EQ(primaries, 1);
}

}  // namespace
}  // namespace velmora
